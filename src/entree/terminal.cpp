#include "entree/terminal.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// While a hidden word is read: the terminal's settings to put back, and the
// signal handlers in place before. Part of the console's state, kept here
// because the signal handlers need it.
struct TerminalMasque {
    termios reglages;
    volatile sig_atomic_t actif;
    struct sigaction anciennes[4];
};

TerminalMasque terminal;

constexpr int SIGNAUX_DE_FIN[4] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};

// Puts the terminal back, then lets the signal end the program as it would
// have done without the hidden entry.
void surSignalDeFin(int signal)
{
    retablirTerminal();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// True when `action` ignores its signal.
bool ignore(const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

} // namespace

void retablirTerminal()
{
    if (terminal.actif) {
        tcsetattr(STDIN_FILENO, TCSANOW, &terminal.reglages);
        terminal.actif = 0;
    }
}

bool masquerTerminal()
{
    if (tcgetattr(STDIN_FILENO, &terminal.reglages) != 0) {
        return false;
    }
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = surSignalDeFin;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 4; ++i) {
        // A signal ignored by whoever started the program stays ignored.
        sigaction(SIGNAUX_DE_FIN[i], nullptr, &terminal.anciennes[i]);
        if (!ignore(terminal.anciennes[i])) {
            sigaction(SIGNAUX_DE_FIN[i], &action, nullptr);
        }
    }
    termios sansEcho = terminal.reglages;
    sansEcho.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK | ECHONL));
    terminal.actif = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &sansEcho) != 0) {
        terminal.actif = 0;
    }
    return true;
}

void demasquerTerminal()
{
    retablirTerminal();
    for (int i = 0; i < 4; ++i) {
        sigaction(SIGNAUX_DE_FIN[i], &terminal.anciennes[i], nullptr);
    }
    int tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (tty >= 0) {
        ssize_t ignore = write(tty, "\n", 1);
        (void)ignore;
        close(tty);
    }
}
