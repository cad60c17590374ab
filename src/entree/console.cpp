#include "entree/console.h"

#include "entree/ecriture.h"
#include "entree/flux.h"
#include "entree/terminal.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// The console's own state: standard input read ahead through a window.
struct Console {
    char fenetre[FENETRE_CONSOLE];
    Flux entree;
    bool prete;
    void (*fin)();
};

// Static storage zeroes it: prete false makes the first read open standard input, fin null leaves
// the exit in place.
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

void finDeSaisie()
{
    // Comes before the replacement, which throws or jumps and so never gets back here.
    retablirTerminal();
    if (console.fin != nullptr) {
        console.fin();
    }
    // std::exit() does not know the buffer of ecriture.cpp; its text would be lost without this.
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
    // The outcome can be dropped: resultat() never returns on Lu::Fin, and lireMot otherwise sets
    // longueur.
    resultat(lireMot(entree(), mot, capacite, longueur));
    return longueur;
}

std::size_t saisirMotMasque(char* mot, std::size_t capacite)
{
    // A word already typed ahead on the line was echoed when it was typed:
    // hide only what is still to come.
    bool masquer = saisieAuTerminal() && resteQueDesBlancsEnAttente(entree()) && masquerTerminal();
    std::size_t longueur = saisirMot(mot, capacite);
    // Not reached at end of input, where finDeSaisie() restores the terminal instead.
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

void rapportSysteme(const char* etiquette, int erreur)
{
    ecrireErreur("%s: %s\n", etiquette, std::strerror(erreur));
}
