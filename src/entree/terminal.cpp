#include "entree/terminal.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The signals a hidden entry looks after: first those that end the program,
// then those that stop it (Ctrl-Z, and a read or a change of the terminal's
// modes from the background).
constexpr int SIGNAUX[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int NOMBRE_DE_SIGNAUX = sizeof SIGNAUX / sizeof SIGNAUX[0];
constexpr int PREMIER_SIGNAL_D_ARRET = 4;

// While a hidden word is read: the terminal's settings to put back, and the
// signal handlers in place before. Part of the console's state, kept here
// because the signal handlers need it.
struct TerminalMasque {
    termios reglages;             // the settings before the echo was turned off
    volatile sig_atomic_t enCours; // a hidden word is being read
    volatile sig_atomic_t masque;  // the echo is off by our doing: `reglages` to put back
    struct sigaction anciennes[NOMBRE_DE_SIGNAUX];
};

TerminalMasque terminal;

// True when the program's process group is the terminal's foreground group:
// the only time it may change the terminal's modes. From the background it
// would change them under another program's feet, or be stopped for trying.
bool auPremierPlan()
{
    pid_t groupe = tcgetpgrp(STDIN_FILENO);
    return groupe != -1 && groupe == getpgrp();
}

// Turns the echo off from the terminal's present settings, kept to be put
// back; only in the foreground, and only once. Async-signal-safe.
void eteindreEcho()
{
    if (terminal.masque || !auPremierPlan() || tcgetattr(STDIN_FILENO, &terminal.reglages) != 0) {
        return;
    }
    termios sansEcho = terminal.reglages;
    sansEcho.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK | ECHONL));
    if (tcsetattr(STDIN_FILENO, TCSANOW, &sansEcho) == 0) {
        terminal.masque = 1;
    }
}

// Puts back the settings the echo was turned off from, if it is off by our
// doing; only in the foreground (in the background the settings stay to be
// put back later). Async-signal-safe.
void rallumerEcho()
{
    if (terminal.masque && auPremierPlan()) {
        tcsetattr(STDIN_FILENO, TCSANOW, &terminal.reglages);
        terminal.masque = 0;
    }
}

int indexDuSignal(int signal)
{
    int i = 0;
    while (i < NOMBRE_DE_SIGNAUX - 1 && SIGNAUX[i] != signal) {
        ++i;
    }
    return i;
}

void surSignalDeFin(int signal);
void surSignalDArret(int signal);

// Puts this module's handler in the place of the signal number i.
void installer(int i)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = i < PREMIER_SIGNAL_D_ARRET ? surSignalDeFin : surSignalDArret;
    // One handler at a time; an interrupted read goes on.
    sigemptyset(&action.sa_mask);
    for (int signal : SIGNAUX) {
        sigaddset(&action.sa_mask, signal);
    }
    action.sa_flags = SA_RESTART;
    sigaction(SIGNAUX[i], &action, nullptr);
}

// Puts the terminal back, then lets the signal end the program as it would
// have done without the hidden entry.
void surSignalDeFin(int signal)
{
    int erreur = errno;
    rallumerEcho();
    sigaction(signal, &terminal.anciennes[indexDuSignal(signal)], nullptr);
    raise(signal); // delivered when the handler returns
    errno = erreur;
}

// Puts the terminal back, stops the program as the signal would have done,
// and once it is continued turns the echo off again if it is in the
// foreground (in the background, its next read stops it again, until `fg`).
void surSignalDArret(int signal)
{
    int erreur = errno;
    int i = indexDuSignal(signal);
    rallumerEcho();
    sigaction(signal, &terminal.anciennes[i], nullptr);
    raise(signal);
    sigset_t celuiCi;
    sigemptyset(&celuiCi);
    sigaddset(&celuiCi, signal);
    sigprocmask(SIG_UNBLOCK, &celuiCi, nullptr); // stopped here until continued
    installer(i);
    if (terminal.enCours) {
        eteindreEcho();
    }
    errno = erreur;
}

// True when `action` ignores its signal.
bool estIgnore(const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

// Holds back the signals the entry looks after while its state changes;
// `avant` receives the mask to put back.
void retenirSignaux(sigset_t& avant)
{
    sigset_t retenus;
    sigemptyset(&retenus);
    for (int signal : SIGNAUX) {
        sigaddset(&retenus, signal);
    }
    sigprocmask(SIG_BLOCK, &retenus, &avant);
}

} // namespace

void retablirTerminal()
{
    sigset_t avant;
    retenirSignaux(avant);
    terminal.enCours = 0;
    rallumerEcho();
    sigprocmask(SIG_SETMASK, &avant, nullptr);
}

bool masquerTerminal()
{
    termios essai;
    if (tcgetattr(STDIN_FILENO, &essai) != 0) {
        return false;
    }
    sigset_t avant;
    retenirSignaux(avant);
    for (int i = 0; i < NOMBRE_DE_SIGNAUX; ++i) {
        // A signal ignored by whoever started the program stays ignored.
        sigaction(SIGNAUX[i], nullptr, &terminal.anciennes[i]);
        if (!estIgnore(terminal.anciennes[i])) {
            installer(i);
        }
    }
    terminal.enCours = 1;
    eteindreEcho();
    sigprocmask(SIG_SETMASK, &avant, nullptr);
    return true;
}

void demasquerTerminal()
{
    sigset_t avant;
    retenirSignaux(avant);
    terminal.enCours = 0;
    rallumerEcho();
    for (int i = 0; i < NOMBRE_DE_SIGNAUX; ++i) {
        sigaction(SIGNAUX[i], &terminal.anciennes[i], nullptr);
    }
    sigprocmask(SIG_SETMASK, &avant, nullptr);
    int tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (tty >= 0) {
        ssize_t ignore = write(tty, "\n", 1);
        (void)ignore;
        close(tty);
    }
}
