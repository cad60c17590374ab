#include "donnees/fichiers.h"

#include "donnees/ouverture.h"
#include "donnees/remplacement.h"
#include "entree/console.h"
#include "entree/flux.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Outcome of reading one record.
enum class Enregistrement {
    Complet,   // every field was read
    Absent,    // only blanks were left: the clean end of the file
    Illisible, // a field is missing or is not a number
};

// A first field that meets the end is the clean end only when nothing but
// blanks was left: a sign or a point alone before the end is not a number.
Enregistrement issue(Flux& flux, Lu premier, bool complet)
{
    if (premier == Lu::Fin && resteQueDesBlancs(flux)) {
        return Enregistrement::Absent;
    }
    return complet ? Enregistrement::Complet : Enregistrement::Illisible;
}

struct Article {
    std::int32_t ref;
    float poids, volume, prix;
};

// An article record, "%d %f %f %f": ref, poids, volume, prix.
Enregistrement lireArticle(Flux& flux, Article& a)
{
    Lu premier = lireEntier(flux, a.ref);
    bool complet = premier == Lu::Valeur && lireReel(flux, a.poids, true) == Lu::Valeur &&
                   lireReel(flux, a.volume, true) == Lu::Valeur &&
                   lireReel(flux, a.prix, true) == Lu::Valeur;
    return issue(flux, premier, complet);
}

struct Client {
    std::int32_t numClient;
    float cagnotte;
    std::int32_t etat;
};

// A client record, "%d %f %d": numClient, cagnotte, etat.
Enregistrement lireClient(Flux& flux, Client& c)
{
    Lu premier = lireEntier(flux, c.numClient);
    bool complet = premier == Lu::Valeur && lireReel(flux, c.cagnotte, true) == Lu::Valeur &&
                   lireEntier(flux, c.etat) == Lu::Valeur;
    return issue(flux, premier, complet);
}

// What a reading loop found.
struct Parcours {
    std::int32_t ranges; // rows stored
    bool echec;          // the file did not open, or a read failed
    bool complete;       // the clean end of the file was reached
    bool conserver;      // the next save must first keep the former file
};

// The reading loop shared by the loads and the silent reads: reads records
// of type R with `lire` and hands each to `ranger` with its row index, at
// most `capacite` of them. With `bavard`, says on standard error why it
// stopped early; otherwise writes nothing anywhere.
template <typename R, typename Ranger>
Parcours parcourir(const char* chemin, std::int32_t capacite, Enregistrement (*lire)(Flux&, R&),
                   Ranger ranger, bool bavard)
{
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
        R r;
        Enregistrement e = lire(flux, r);
        if (flux.erreur != 0) {
            if (bavard) {
                rapportSysteme("fopen", flux.erreur);
            }
            parcours.conserver = true;
            parcours.echec = true;
            break;
        }
        if (e == Enregistrement::Absent) {
            parcours.complete = true;
            break;
        }
        if (e == Enregistrement::Illisible) {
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
        ranger(parcours.ranges, r);
        ++parcours.ranges;
    }
    close(fd);
    return parcours;
}

// A load: the rows stored, -1 when the file did not open or a read failed.
template <typename R, typename Ranger>
std::int32_t charger(const char* chemin, std::int32_t capacite, Enregistrement (*lire)(Flux&, R&),
                     Ranger ranger, bool* conserverAncien)
{
    Parcours parcours = parcourir(chemin, capacite, lire, ranger, true);
    if (conserverAncien != nullptr) {
        *conserverAncien = parcours.conserver;
    }
    return parcours.echec ? -1 : parcours.ranges;
}

// A silent read: what the file holds now, as far as it could be read.
template <typename R, typename Ranger>
Relecture relire(const char* chemin, std::int32_t capacite, Enregistrement (*lire)(Flux&, R&),
                 Ranger ranger)
{
    Parcours parcours = parcourir(chemin, capacite, lire, ranger, false);
    return Relecture{parcours.ranges, parcours.complete, parcours.conserver};
}

// Keeps the former file before it is replaced, as <chemin>.bak or, when
// that exists, as the first free <chemin>.bak.1, <chemin>.bak.2, ...: a
// .bak is never overwritten. The notice names the file used. The .bak goes
// beside <chemin> even when that is a link. Returns false, with *erreur set,
// when the copy cannot be made.
bool conserverAncienFichier(const char* chemin, int* erreur)
{
    char base[LONGUEUR_MAX_CHEMIN];
    int n = std::snprintf(base, sizeof base, "%s.bak", chemin);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof base) {
        *erreur = ENAMETOOLONG;
        return false;
    }
    char bak[LONGUEUR_MAX_CHEMIN];
    if (!conserverCopie(chemin, base, bak, sizeof bak, erreur)) {
        return false;
    }
    ecrireErreur("Ancien contenu de %s conservé dans %s\n", chemin, bak);
    return true;
}

constexpr mode_t MODE_DONNEES = 0666;

} // namespace

std::int32_t chargementArticles(std::int32_t ref[], float poids[], float volume[], float prix[],
                                std::int32_t capacite, bool* conserverAncien)
{
    return charger<Article>(
        FICHIER_ARTICLES, capacite, lireArticle,
        [&](std::int32_t i, const Article& a) {
            ref[i] = a.ref;
            poids[i] = a.poids;
            volume[i] = a.volume;
            prix[i] = a.prix;
        },
        conserverAncien);
}

std::int32_t charger_clients(std::int32_t numClient[], float cagnotte[], std::int32_t etat[],
                             std::int32_t capacite, bool* conserverAncien)
{
    return charger<Client>(
        FICHIER_CLIENTS, capacite, lireClient,
        [&](std::int32_t i, const Client& c) {
            numClient[i] = c.numClient;
            cagnotte[i] = c.cagnotte;
            etat[i] = c.etat;
        },
        conserverAncien);
}

Relecture relireArticles(std::int32_t ref[], float poids[], float volume[], float prix[],
                         std::int32_t capacite)
{
    return relire<Article>(FICHIER_ARTICLES, capacite, lireArticle,
                           [&](std::int32_t i, const Article& a) {
                               ref[i] = a.ref;
                               poids[i] = a.poids;
                               volume[i] = a.volume;
                               prix[i] = a.prix;
                           });
}

Relecture relireClients(std::int32_t numClient[], float cagnotte[], std::int32_t etat[],
                        std::int32_t capacite)
{
    return relire<Client>(FICHIER_CLIENTS, capacite, lireClient,
                          [&](std::int32_t i, const Client& c) {
                              numClient[i] = c.numClient;
                              cagnotte[i] = c.cagnotte;
                              etat[i] = c.etat;
                          });
}

bool sauvegardArticles(const std::int32_t ref[], const float poids[], const float volume[],
                       const float prix[], std::int32_t nbArticles, bool conserverAncien)
{
    int erreur = 0;
    Remplacement r;
    bool fait = (!conserverAncien || conserverAncienFichier(FICHIER_ARTICLES, &erreur)) &&
                ouvrirRemplacement(r, FICHIER_ARTICLES, MODE_DONNEES);
    if (fait) {
        for (std::int32_t i = 0; i < nbArticles; ++i) {
            ecrireTexte(r, "\t %d\t  %.2f\t %.2f\t %.2f\n", ref[i], static_cast<double>(poids[i]),
                        static_cast<double>(volume[i]), static_cast<double>(prix[i]));
        }
        fait = terminerRemplacement(r);
    }
    if (!fait) {
        ecrireErreur("\n Problème ouverture ficher\n");
    }
    return fait;
}

bool sauvegarde_clients(const std::int32_t numClient[], const float cagnotte[],
                        const std::int32_t etat[], std::int32_t nbClients, bool conserverAncien)
{
    int erreur = 0;
    Remplacement r;
    if (conserverAncien && !conserverAncienFichier(FICHIER_CLIENTS, &erreur)) {
        rapportSysteme("fopen", erreur);
        return false;
    }
    if (!ouvrirRemplacement(r, FICHIER_CLIENTS, MODE_DONNEES)) {
        rapportSysteme("fopen", r.erreur);
        return false;
    }
    for (std::int32_t i = 0; i < nbClients; ++i) {
        ecrireTexte(r, "%d %.2f %d\n", numClient[i], static_cast<double>(cagnotte[i]), etat[i]);
    }
    if (!terminerRemplacement(r)) {
        rapportSysteme("fopen", r.erreur);
        return false;
    }
    return true;
}
