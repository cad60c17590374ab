#include "donnees/enregistrement.h"

#include "donnees/fichiers.h"
#include "donnees/fusion.h"
#include "donnees/verrou.h"

namespace {

constexpr Genre GENRE_ARTICLES{FICHIER_ARTICLES, "article", 3, -1};
constexpr Genre GENRE_CLIENTS{FICHIER_CLIENTS, "client", 2, 0};

void numeroterOrigines(std::int32_t origine[], std::int32_t nbCharges)
{
    for (std::int32_t i = 0; i < CAPACITE; ++i) {
        origine[i] = i < nbCharges ? i : -1;
    }
}

void retirerOrigine(std::int32_t origine[], std::int32_t supprimee)
{
    if (supprimee < 0) {
        return;
    }
    for (std::int32_t i = supprimee; i + 1 < CAPACITE; ++i) {
        origine[i] = origine[i + 1];
    }
    origine[CAPACITE - 1] = -1;
}

// The rows of a catalogue as the merge sees them (a count below 0 is none).
void versLignes(const TableArticles& t, Lignes& lignes)
{
    lignes.nb = t.nbArticles > 0 ? t.nbArticles : 0;
    for (std::int32_t i = 0; i < lignes.nb; ++i) {
        lignes.ligne[i] = Ligne{t.ref[i], {bitsDe(t.poids[i]), bitsDe(t.volume[i]), bitsDe(t.prix[i])}};
    }
}

void depuisLignes(const Lignes& lignes, TableArticles& t)
{
    t.nbArticles = lignes.nb;
    for (std::int32_t i = 0; i < lignes.nb; ++i) {
        t.ref[i] = lignes.ligne[i].cle;
        t.poids[i] = reelDe(lignes.ligne[i].champ[0]);
        t.volume[i] = reelDe(lignes.ligne[i].champ[1]);
        t.prix[i] = reelDe(lignes.ligne[i].champ[2]);
    }
}

// The rows of a client table as the merge sees them: the kitty, then the
// state (its bits are the integer's).
void versLignes(const TableClients& t, Lignes& lignes)
{
    lignes.nb = t.nbClients > 0 ? t.nbClients : 0;
    for (std::int32_t i = 0; i < lignes.nb; ++i) {
        lignes.ligne[i] =
            Ligne{t.numClient[i], {bitsDe(t.cagnotte[i]), static_cast<std::uint32_t>(t.etat[i]), 0}};
    }
}

void depuisLignes(const Lignes& lignes, TableClients& t)
{
    t.nbClients = lignes.nb;
    for (std::int32_t i = 0; i < lignes.nb; ++i) {
        t.numClient[i] = lignes.ligne[i].cle;
        t.cagnotte[i] = reelDe(lignes.ligne[i].champ[0]);
        t.etat[i] = static_cast<std::int32_t>(lignes.ligne[i].champ[1]);
    }
}

} // namespace

void commencerSuivi(SuiviArticles& suivi, const TableArticles& articles)
{
    suivi.charge = articles;
    numeroterOrigines(suivi.origine, articles.nbArticles);
}

void commencerSuivi(SuiviClients& suivi, const TableClients& clients)
{
    suivi.charge = clients;
    numeroterOrigines(suivi.origine, clients.nbClients);
}

void suivreSuppression(SuiviArticles& suivi, std::int32_t supprimee)
{
    retirerOrigine(suivi.origine, supprimee);
}

void suivreSuppression(SuiviClients& suivi, std::int32_t supprimee)
{
    retirerOrigine(suivi.origine, supprimee);
}

bool enregistrerArticles(const SuiviArticles& suivi, const TableArticles& articles)
{
    Verrou verrou;
    prendreVerrou(verrou, FICHIER_ARTICLES);

    TableArticles fichier;
    const Relecture lecture =
        relireArticles(fichier.ref, fichier.poids, fichier.volume, fichier.prix, CAPACITE);
    fichier.nbArticles = lecture.lus;

    Lignes charge, actuel, disque, fusion;
    versLignes(suivi.charge, charge);
    versLignes(articles, actuel);
    versLignes(fichier, disque);
    fusionner(GENRE_ARTICLES, charge, actuel, suivi.origine, disque, lecture.complete, fusion);

    TableArticles ecrit;
    depuisLignes(fusion, ecrit);
    const bool fait = sauvegardArticles(ecrit.ref, ecrit.poids, ecrit.volume, ecrit.prix,
                                        ecrit.nbArticles, lecture.conserverAncien);
    rendreVerrou(verrou);
    return fait;
}

bool enregistrerClients(const SuiviClients& suivi, const TableClients& clients)
{
    Verrou verrou;
    prendreVerrou(verrou, FICHIER_CLIENTS);

    TableClients fichier;
    const Relecture lecture =
        relireClients(fichier.numClient, fichier.cagnotte, fichier.etat, CAPACITE);
    fichier.nbClients = lecture.lus;

    Lignes charge, actuel, disque, fusion;
    versLignes(suivi.charge, charge);
    versLignes(clients, actuel);
    versLignes(fichier, disque);
    fusionner(GENRE_CLIENTS, charge, actuel, suivi.origine, disque, lecture.complete, fusion);

    TableClients ecrit;
    depuisLignes(fusion, ecrit);
    const bool fait = sauvegarde_clients(ecrit.numClient, ecrit.cagnotte, ecrit.etat,
                                         ecrit.nbClients, lecture.conserverAncien);
    rendreVerrou(verrou);
    return fait;
}
