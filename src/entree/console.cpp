#include "entree/console.h"

#include "entree/flux.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// While a hidden word is read: the terminal's settings to put back, and the
// signal handlers in place before.
struct TerminalMasque {
    termios reglages;
    volatile sig_atomic_t actif;
    struct sigaction anciennes[3];
};

// The console's own state: standard input read ahead through a window, the
// buffer of standard output, and the terminal while a word is hidden.
struct Console {
    char fenetre[FENETRE_CONSOLE];
    Flux entree;
    bool prete;
    void (*fin)();
    char sortie[1 << 16];
    TerminalMasque terminal;
};

Console console;

constexpr int SIGNAUX_DE_FIN[3] = {SIGINT, SIGQUIT, SIGHUP};

void retablirTerminal()
{
    if (console.terminal.actif) {
        tcsetattr(STDIN_FILENO, TCSANOW, &console.terminal.reglages);
        console.terminal.actif = 0;
    }
}

// Puts the terminal back, then lets the signal end the program as it would
// have done without the hidden entry.
void surSignalDeFin(int signal)
{
    retablirTerminal();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

bool masquerTerminal()
{
    if (tcgetattr(STDIN_FILENO, &console.terminal.reglages) != 0) {
        return false;
    }
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = surSignalDeFin;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i) {
        sigaction(SIGNAUX_DE_FIN[i], &action, &console.terminal.anciennes[i]);
    }
    termios sansEcho = console.terminal.reglages;
    sansEcho.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK | ECHONL));
    console.terminal.actif = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &sansEcho) != 0) {
        console.terminal.actif = 0;
    }
    return true;
}

void demasquerTerminal()
{
    retablirTerminal();
    for (int i = 0; i < 3; ++i) {
        sigaction(SIGNAUX_DE_FIN[i], &console.terminal.anciennes[i], nullptr);
    }
    int tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (tty >= 0) {
        ssize_t ignore = write(tty, "\n", 1);
        (void)ignore;
        close(tty);
    }
}

void viderSortie()
{
    std::fflush(stdout);
}

Flux& entree()
{
    if (!console.prete) {
        ouvrirFlux(console.entree, STDIN_FILENO, console.fenetre, sizeof console.fenetre, viderSortie);
        console.prete = true;
    }
    return console.entree;
}

// Turns the outcome of a conversion into the console's answer.
bool resultat(Lu lu)
{
    if (lu == Lu::Fin) {
        finDeSaisie();
    }
    return lu == Lu::Valeur;
}

} // namespace

void initialiserConsole()
{
    std::setvbuf(stdout, console.sortie, _IOFBF, sizeof console.sortie);
}

void finDeSaisie()
{
    retablirTerminal();
    if (console.fin != nullptr) {
        console.fin();
    }
    std::fflush(stdout);
    std::exit(0);
}

void remplacerFinDeSaisie(void (*remplacement)())
{
    console.fin = remplacement;
}

void reinitialiserConsole(int fd)
{
    ouvrirFlux(console.entree, fd, console.fenetre, sizeof console.fenetre, viderSortie);
    console.prete = true;
}

bool saisirEntier(std::int32_t& valeur)
{
    return resultat(lireEntier(entree(), valeur));
}

bool saisirReel(float& valeur)
{
    return resultat(lireReel(entree(), valeur));
}

bool saisirDouble(double& valeur)
{
    return resultat(lireDouble(entree(), valeur));
}

std::size_t saisirMot(char* mot, std::size_t capacite)
{
    std::size_t longueur = 0;
    resultat(lireMot(entree(), mot, capacite, longueur));
    return longueur;
}

std::size_t saisirMotMasque(char* mot, std::size_t capacite)
{
    // A word already typed ahead on the line was echoed when it was typed:
    // hide only what is still to come.
    bool masquer = saisieAuTerminal() && resteQueDesBlancsEnAttente(entree()) && masquerTerminal();
    std::size_t longueur = saisirMot(mot, capacite);
    if (masquer) {
        demasquerTerminal();
    }
    return longueur;
}

void viderLigne()
{
    viderLigne(entree());
}

bool saisieAuTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}

void ecrireErreur(const char* format, ...)
{
    std::fflush(stdout);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}

void rapportSysteme(const char* etiquette, int erreur)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", etiquette, std::strerror(erreur));
}
