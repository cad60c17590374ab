#include "entree/console.h"

#include "entree/flux.h"
#include "entree/terminal.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// The console's own state: standard input read ahead through a window and the
// buffer of standard output (sortie[0, rempli) waits to be written).
struct Console {
    char fenetre[FENETRE_CONSOLE];
    Flux entree;
    bool prete;
    void (*fin)();
    char sortie[1 << 16];
    std::size_t rempli;
};

Console console;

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

#ifndef BOUTIQUE_SORTIE_VFPRINTF

void initialiserConsole()
{
    console.rempli = 0;
}

void ecrireSortie(const char* octets, std::size_t n)
{
    for (;;) {
        const std::size_t place = sizeof console.sortie - console.rempli;
        if (n <= place) {
            std::memcpy(console.sortie + console.rempli, octets, n);
            console.rempli += n;
            return;
        }
        std::memcpy(console.sortie + console.rempli, octets, place);
        console.rempli += place;
        octets += place;
        n -= place;
        viderSortie();
    }
}

PlaceEnSortie placeEnSortie()
{
    return {console.sortie + console.rempli, console.sortie + sizeof console.sortie};
}

void sortieRemplieJusqua(const char* fin)
{
    console.rempli = static_cast<std::size_t>(fin - console.sortie);
}

void viderSortie()
{
    std::size_t ecrit = 0;
    while (ecrit < console.rempli) {
        ssize_t n = write(STDOUT_FILENO, console.sortie + ecrit, console.rempli - ecrit);
        if (n > 0) {
            ecrit += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    console.rempli = 0;
}

#else

// The formatting floor: stdio's buffer over the same storage, flushed at the
// same moments.
void initialiserConsole()
{
    std::setvbuf(stdout, console.sortie, _IOFBF, sizeof console.sortie);
}

void ecrireSortie(const char* octets, std::size_t n)
{
    std::fwrite(octets, 1, n, stdout);
}

void viderSortie()
{
    std::fflush(stdout);
}

#endif

void finDeSaisie()
{
    retablirTerminal();
    if (console.fin != nullptr) {
        console.fin();
    }
    viderSortie();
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
    viderSortie();
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}

void rapportSysteme(const char* etiquette, int erreur)
{
    viderSortie();
    std::fprintf(stderr, "%s: %s\n", etiquette, std::strerror(erreur));
}
