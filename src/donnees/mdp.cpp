#include "donnees/mdp.h"

#include "donnees/ouverture.h"
#include "donnees/remplacement.h"
#include "donnees/verrou.h"
#include "entree/console.h"
#include "entree/ecriture.h"
#include "entree/flux.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

char decaler(char c, char premiere, std::int32_t decalage)
{
    // The sum is formed in 64 bits: position + INT32_MAX does not overflow.
    std::int64_t reste = (static_cast<std::int64_t>(c - premiere) + decalage) % 26;
    return static_cast<char>(premiere + reste);
}

bool memesOctets(const char a[], std::size_t la, const char b[], std::size_t lb)
{
    return la == lb && std::memcmp(a, b, la) == 0;
}

// Reads the stored password and its shift. Returns false when the file does
// not open (a FIFO or a device is not opened: see donnees/ouverture.h),
// cannot be read, or does not hold a word of at most LONGUEUR_MAX_MDP bytes
// followed by an integer.
bool lireFichierMDP(char stocke[], std::size_t& longueur, std::int32_t& decalage)
{
    struct stat etat;
    int erreur = 0;
    int fd = ouvrirEnLecture(FICHIER_MDP, &etat, &erreur);
    if (fd < 0) {
        return false;
    }
    char fenetre[FENETRE_MDP];
    Flux flux;
    ouvrirFlux(flux, fd, fenetre, sizeof fenetre);
    bool lu = lireMot(flux, stocke, LONGUEUR_MAX_MDP + 1, longueur) == Lu::Valeur &&
              longueur <= LONGUEUR_MAX_MDP && lireEntier(flux, decalage) == Lu::Valeur &&
              flux.erreur == 0;
    close(fd);
    return lu;
}

} // namespace

void chiffrementCesar(char texte[], std::size_t longueur, std::int32_t decalage)
{
    for (std::size_t i = 0; i < longueur; ++i) {
        char c = texte[i];
        if (c >= 'a' && c <= 'z') {
            texte[i] = decaler(c, 'a', decalage);
        } else if (c >= 'A' && c <= 'Z') {
            texte[i] = decaler(c, 'A', decalage);
        }
    }
}

void dechiffrerCesar(char texte[], std::size_t longueur, std::int32_t decalage)
{
    chiffrementCesar(texte, longueur, decalage);
}

std::int32_t decodageMDP(char saisi[], std::size_t longueur)
{
    char stocke[LONGUEUR_MAX_MDP + 1];
    std::size_t longueurStockee = 0;
    std::int32_t decalage = 0;
    if (!lireFichierMDP(stocke, longueurStockee, decalage)) {
        return -1;
    }
    chiffrementCesar(saisi, longueur, decalage);
    return memesOctets(stocke, longueurStockee, saisi, longueur) ? 0 : -2;
}

std::int32_t enregistrerMotDePasse(char nouveau[], std::size_t longueur, std::int32_t decalage)
{
    // The change is serialised with the saves of the other sessions.
    // Nothing waits on a stream while the lock is held.
    viderSortie();
    Cible cible;
    resoudre(cible, FICHIER_MDP);
    Verrou verrou;
    if (prendreVerrou(verrou, cible)) {
        retirerNouveauxAbandonnes(cible);
    }
    Remplacement r;
    bool fait = ouvrirRemplacement(r, cible, 0600, Droits::Reserves);
    if (fait) {
        chiffrementCesar(nouveau, longueur, decalage);
        ecrireOctets(r, nouveau, longueur);
        ecrireTexte(r, " %d", decalage);
        fait = terminerRemplacement(r);
    }
    rendreVerrou(verrou);
    if (!fait) {
        ecrireErreur("Erreur lors de l'ouverture du fichier.\n");
        return -1;
    }
    return 0;
}

std::int32_t verifModifMDP(char nouveau[], std::size_t longueurNouveau, char confirmation[],
                           std::size_t longueurConfirmation, std::int32_t decalage)
{
    if (!memesOctets(nouveau, longueurNouveau, confirmation, longueurConfirmation)) {
        ecrireErreur("\tLes mot de passe ne sont pas identiques !\n");
        return -1;
    }
    return enregistrerMotDePasse(nouveau, longueurNouveau, decalage);
}
