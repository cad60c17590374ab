#include "donnees/fichiers.h"

#include "donnees/ouverture.h"
#include "donnees/rapport.h"
#include "donnees/remplacement.h"
#include "entree/console.h"
#include "entree/ecriture.h"
#include "entree/flux.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A first field that meets the end is the clean end only when nothing but
// blanks was left: a sign or a point alone before the end is not a number.
IssueDeLecture issue(Flux& flux, Lu premier, bool complet)
{
    if (premier == Lu::Fin && resteQueDesBlancs(flux)) {
        return IssueDeLecture::Absent;
    }
    return complet ? IssueDeLecture::Complet : IssueDeLecture::Illisible;
}

// An article record, "%d %f %f %f": ref, poids, volume, prix.
IssueDeLecture lireArticle(Flux& flux, Ligne& ligne)
{
    std::int32_t ref = 0;
    float poids = 0, volume = 0, prix = 0;
    Lu premier = lireEntier(flux, ref);
    bool complet = premier == Lu::Valeur && lireReel(flux, poids, true) == Lu::Valeur &&
                   lireReel(flux, volume, true) == Lu::Valeur &&
                   lireReel(flux, prix, true) == Lu::Valeur;
    ligne = ligneArticle(ref, poids, volume, prix);
    return issue(flux, premier, complet);
}

// A client record, "%d %f %d": numClient, cagnotte, etat.
IssueDeLecture lireClient(Flux& flux, Ligne& ligne)
{
    std::int32_t numClient = 0, etat = 0;
    float cagnotte = 0;
    Lu premier = lireEntier(flux, numClient);
    bool complet = premier == Lu::Valeur && lireReel(flux, cagnotte, true) == Lu::Valeur &&
                   lireEntier(flux, etat) == Lu::Valeur;
    ligne = ligneClient(numClient, cagnotte, etat);
    return issue(flux, premier, complet);
}

// An article's row as the catalogue file holds it.
void ecrireArticle(Remplacement& r, const Ligne& l)
{
    ecrireTexte(r, "\t %d\t  %.2f\t %.2f\t %.2f\n", l.cle, static_cast<double>(reelDe(l.champ[0])),
                static_cast<double>(reelDe(l.champ[1])), static_cast<double>(reelDe(l.champ[2])));
}

// A client's row as the client file holds it.
void ecrireClient(Remplacement& r, const Ligne& l)
{
    ecrireTexte(r, "%d %.2f %d\n", l.cle, static_cast<double>(reelDe(l.champ[0])),
                static_cast<std::int32_t>(l.champ[1]));
}

// A failed save of the catalogue, as it has always been reported.
void echecDuCatalogue(Rapport& rapport, int)
{
    noter(rapport, "\n Problème ouverture ficher\n");
}

// A failed save of the client file: the system's text of `erreur`.
void echecDesClients(Rapport& rapport, int erreur)
{
    noterSysteme(rapport, "fopen", erreur);
}

// What a reading loop found.
struct Parcours {
    std::int32_t ranges; // rows stored
    bool echec;          // the file did not open, or a read failed
    bool complete;       // the clean end of the file was reached
    bool conserver;      // the next save must first keep the former file
};

// The reading loop shared by the loads and the silent reads: reads the
// records of the file of `genre` and hands each row to `ranger` with its
// index, at most `capacite` of them. With `bavard`, says on standard error
// why it stopped early; otherwise writes nothing anywhere.
template <typename Ranger>
Parcours parcourir(const Genre& genre, std::int32_t capacite, Ranger ranger, bool bavard)
{
    const char* chemin = genre.fichier;
    Parcours parcours{0, true, false, false};
    // The error is taken at the open itself: the report flushes standard
    // output, which may set errno.
    int erreur = 0;
    struct stat etat;
    int fd = ouvrirEnLecture(chemin, &etat, &erreur);
    if (fd < 0) {
        if (bavard) {
            rapportSysteme("fopen", erreur);
        }
        parcours.conserver = erreur != ENOENT;
        return parcours;
    }
    char fenetre[FENETRE_DONNEES];
    Flux flux;
    ouvrirFlux(flux, fd, fenetre, sizeof fenetre);
    parcours.echec = false;
    for (;;) {
        Ligne ligne;
        IssueDeLecture e = genre.lire(flux, ligne);
        if (flux.erreur != 0) {
            if (bavard) {
                rapportSysteme("fopen", flux.erreur);
            }
            parcours.conserver = true;
            parcours.echec = true;
            break;
        }
        if (e == IssueDeLecture::Absent) {
            parcours.complete = true;
            break;
        }
        if (e == IssueDeLecture::Illisible) {
            if (bavard) {
                ecrireErreur("Attention : %s : enregistrement %d illisible, lecture arrêtée.\n",
                             chemin, parcours.ranges + 1);
            }
            parcours.conserver = true;
            break;
        }
        if (parcours.ranges >= capacite) {
            if (bavard) {
                ecrireErreur("Tableau plein");
            }
            parcours.conserver = true;
            break;
        }
        ranger(parcours.ranges, ligne);
        ++parcours.ranges;
    }
    close(fd);
    return parcours;
}

// A load: the rows stored, -1 when the file did not open or a read failed.
template <typename Ranger>
std::int32_t charger(const Genre& genre, std::int32_t capacite, Ranger ranger,
                     bool* conserverAncien)
{
    Parcours parcours = parcourir(genre, capacite, ranger, true);
    if (conserverAncien != nullptr) {
        *conserverAncien = parcours.conserver;
    }
    return parcours.echec ? -1 : parcours.ranges;
}

// Keeps the former file before it is replaced, as <chemin>.bak or, when
// that exists, as the first free <chemin>.bak.1, <chemin>.bak.2, ...: a
// .bak is never overwritten. The notice names the file used. The .bak goes
// beside <chemin> even when that is a link. Returns false, with *erreur set,
// when the copy cannot be made.
bool conserverAncienFichier(const char* chemin, int* erreur, Rapport& rapport)
{
    char base[LONGUEUR_MAX_CHEMIN];
    if (formater(base, sizeof base, "%s.bak", chemin) >= sizeof base) {
        *erreur = ENAMETOOLONG;
        return false;
    }
    char bak[LONGUEUR_MAX_CHEMIN];
    if (!conserverCopie(chemin, base, bak, sizeof bak, erreur)) {
        return false;
    }
    noter(rapport, "Ancien contenu de %s conservé dans %s\n", chemin, bak);
    return true;
}

constexpr mode_t MODE_DONNEES = 0666;

} // namespace

// The two kinds of table, as donnees/fichiers.h says.
const Genre GENRE_ARTICLES{
    .fichier = FICHIER_ARTICLES,
    .lire = lireArticle,
    .ecrire = ecrireArticle,
    .signalerEchec = echecDuCatalogue,
    .nomCle = "article",
    .nbChamps = 3,
    .champCagnotte = -1,
    .ligneEntiere = true,
    .avecDepart = false,
    .depart = {0, 0, 0},
};

const Genre GENRE_CLIENTS{
    .fichier = FICHIER_CLIENTS,
    .lire = lireClient,
    .ecrire = ecrireClient,
    .signalerEchec = echecDesClients,
    .nomCle = "client",
    .nbChamps = 2,
    .champCagnotte = 0,
    .ligneEntiere = false,
    .avecDepart = true,
    .depart = {bitsDe(0.0f), 0, 0},
};

std::int32_t chargementArticles(std::int32_t ref[], float poids[], float volume[], float prix[],
                                std::int32_t capacite, bool* conserverAncien)
{
    auto rangerArticle = [&](std::int32_t i, const Ligne& l) { ranger(l, i, ref, poids, volume, prix); };
    return charger(GENRE_ARTICLES, capacite, rangerArticle, conserverAncien);
}

std::int32_t charger_clients(std::int32_t numClient[], float cagnotte[], std::int32_t etat[],
                             std::int32_t capacite, bool* conserverAncien)
{
    auto rangerClient = [&](std::int32_t i, const Ligne& l) { ranger(l, i, numClient, cagnotte, etat); };
    return charger(GENRE_CLIENTS, capacite, rangerClient, conserverAncien);
}

Relecture relire(const Genre& genre, Lignes& lignes)
{
    Parcours parcours = parcourir(
        genre, CAPACITE, [&](std::int32_t i, const Ligne& l) { lignes.ligne[i] = l; }, false);
    lignes.nb = parcours.ranges;
    return Relecture{parcours.complete, parcours.conserver};
}

bool sauvegarder(const Genre& genre, const Cible& cible, const Lignes& lignes, bool conserverAncien,
                 Rapport& rapport, int* erreurDeSauvegarde)
{
    int erreur = 0;
    Remplacement r;
    bool fait = (!conserverAncien || conserverAncienFichier(genre.fichier, &erreur, rapport)) &&
                ouvrirRemplacement(r, cible, MODE_DONNEES);
    if (fait) {
        for (std::int32_t i = 0; i < lignes.nb; ++i) {
            genre.ecrire(r, lignes.ligne[i]);
        }
        fait = terminerRemplacement(r);
        erreur = r.erreur;
    } else if (erreur == 0) {
        erreur = r.erreur;
    }
    if (!fait) {
        genre.signalerEchec(rapport, erreur);
        if (erreurDeSauvegarde != nullptr) {
            *erreurDeSauvegarde = erreur;
        }
    }
    return fait;
}

namespace {

// A save with no lock and no merge: what it has to say goes straight out.
bool remplacerSansVerrou(const Genre& genre, const Lignes& lignes, bool conserverAncien)
{
    Cible cible;
    resoudre(cible, genre.fichier);
    Rapport rapport;
    commencerRapport(rapport, cible.chemin);
    bool fait = sauvegarder(genre, cible, lignes, conserverAncien, rapport);
    publierRapport(rapport);
    return fait;
}

} // namespace

bool remplacerArticles(const std::int32_t ref[], const float poids[], const float volume[],
                       const float prix[], std::int32_t nbArticles, bool conserverAncien)
{
    Lignes lignes;
    versLignes(ref, poids, volume, prix, nbArticles, lignes);
    return remplacerSansVerrou(GENRE_ARTICLES, lignes, conserverAncien);
}

bool remplacerClients(const std::int32_t numClient[], const float cagnotte[],
                      const std::int32_t etat[], std::int32_t nbClients, bool conserverAncien)
{
    Lignes lignes;
    versLignes(numClient, cagnotte, etat, nbClients, lignes);
    return remplacerSansVerrou(GENRE_CLIENTS, lignes, conserverAncien);
}
