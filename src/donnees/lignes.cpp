#include "donnees/lignes.h"

Ligne ligneArticle(std::int32_t ref, float poids, float volume, float prix)
{
    return Ligne{ref, {bitsDe(poids), bitsDe(volume), bitsDe(prix)}};
}

Ligne ligneClient(std::int32_t numClient, float cagnotte, std::int32_t etat)
{
    return Ligne{numClient, {bitsDe(cagnotte), static_cast<std::uint32_t>(etat), 0}};
}

void versLignes(const TableArticles& table, Lignes& lignes)
{
    lignes.nb = table.nbArticles > 0 ? table.nbArticles : 0;
    for (std::int32_t i = 0; i < lignes.nb; ++i) {
        lignes.ligne[i] = ligneArticle(table.ref[i], table.poids[i], table.volume[i], table.prix[i]);
    }
}

void versLignes(const TableClients& table, Lignes& lignes)
{
    lignes.nb = table.nbClients > 0 ? table.nbClients : 0;
    for (std::int32_t i = 0; i < lignes.nb; ++i) {
        lignes.ligne[i] = ligneClient(table.numClient[i], table.cagnotte[i], table.etat[i]);
    }
}

void depuisLignes(const Lignes& lignes, TableArticles& table)
{
    table.nbArticles = lignes.nb;
    for (std::int32_t i = 0; i < lignes.nb; ++i) {
        table.ref[i] = lignes.ligne[i].cle;
        table.poids[i] = reelDe(lignes.ligne[i].champ[0]);
        table.volume[i] = reelDe(lignes.ligne[i].champ[1]);
        table.prix[i] = reelDe(lignes.ligne[i].champ[2]);
    }
}

void depuisLignes(const Lignes& lignes, TableClients& table)
{
    table.nbClients = lignes.nb;
    for (std::int32_t i = 0; i < lignes.nb; ++i) {
        table.numClient[i] = lignes.ligne[i].cle;
        table.cagnotte[i] = reelDe(lignes.ligne[i].champ[0]);
        table.etat[i] = static_cast<std::int32_t>(lignes.ligne[i].champ[1]);
    }
}
