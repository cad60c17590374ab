#include "donnees/enregistrement.h"

#include "donnees/fichiers.h"
#include "donnees/fusion.h"
#include "donnees/rapport.h"
#include "donnees/remplacement.h"
#include "donnees/verrou.h"
#include "entree/console.h"

namespace {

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

// The save of a table of kind `sorte`, as the header says.
Bilan enregistrer(Sorte sorte, const Genre& genre, const Lignes& charge, const Lignes& actuel,
                  const std::int32_t origine[])
{
    const char* chemin = cheminDe(sorte);
    viderSortie();
    Cible cible;
    resoudre(cible, chemin);
    Verrou verrou;
    if (prendreVerrou(verrou, cible)) {
        retirerNouveauxAbandonnes(cible);
    }

    Rapport rapport;
    commencerRapport(rapport, chemin);
    Lignes disque;
    const Relecture lecture = relire(sorte, disque);
    bool disqueComplet = lecture.complete;
    if (disqueComplet && disque.nb == 0 && charge.nb > 0) {
        disqueComplet = false;
        noter(rapport,
              "Attention : %s trouvé vide, compté comme illisible : les lignes de cette session y "
              "sont réécrites.\n",
              chemin);
    }
    Lignes fusion;
    Bilan bilan;
    bilan.nonEcrites =
        fusionner(genre, charge, actuel, origine, disque, disqueComplet, fusion, rapport);
    bilan.fait = sauvegarder(sorte, cible, fusion, lecture.conserverAncien, rapport);
    rendreVerrou(verrou);
    publierRapport(rapport);
    return bilan;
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

bool toutEnregistre(const Bilan& bilan)
{
    return bilan.fait && bilan.nonEcrites == 0;
}

Bilan enregistrerArticles(const SuiviArticles& suivi, const TableArticles& articles)
{
    Lignes charge, actuel;
    versLignes(suivi.charge, charge);
    versLignes(articles, actuel);
    return enregistrer(Sorte::Articles, GENRE_ARTICLES, charge, actuel, suivi.origine);
}

Bilan enregistrerClients(const SuiviClients& suivi, const TableClients& clients)
{
    Lignes charge, actuel;
    versLignes(suivi.charge, charge);
    versLignes(clients, actuel);
    return enregistrer(Sorte::Clients, GENRE_CLIENTS, charge, actuel, suivi.origine);
}
