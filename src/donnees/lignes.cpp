/*
 * Converts article and client tables, held as parallel columns, to rows of one common shape and
 * back. Both directions go through a per-row function, so the field order chosen when a row is
 * built must match the one used when it is stored. Reals travel as raw bits, so no value is
 * rounded on the way.
 */
#include "donnees/lignes.h"

Ligne ligneArticle(std::int32_t ref, float poids, float volume, float prix)
{
    return Ligne{ref, {bitsDe(poids), bitsDe(volume), bitsDe(prix)}};
}

Ligne ligneClient(std::int32_t numClient, float cagnotte, std::int32_t etat)
{
    // The third field is unused for a client: it is set to 0 here and not read back by `ranger`.
    return Ligne{numClient, {bitsDe(cagnotte), static_cast<std::uint32_t>(etat), 0}};
}

void versLignes(const TableArticles& table, Lignes& lignes)
{
    // A count of -1 gives 0 rows; one above CAPACITE would overrun `ligne`, so the caller must
    // keep within it.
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

void ranger(const Ligne& ligne, std::int32_t i, std::int32_t ref[], float poids[], float volume[],
            float prix[])
{
    ref[i] = ligne.cle;
    poids[i] = reelDe(ligne.champ[0]);
    volume[i] = reelDe(ligne.champ[1]);
    prix[i] = reelDe(ligne.champ[2]);
}

void ranger(const Ligne& ligne, std::int32_t i, std::int32_t numClient[], float cagnotte[],
            std::int32_t etat[])
{
    numClient[i] = ligne.cle;
    cagnotte[i] = reelDe(ligne.champ[0]);
    // Undoes the cast in `ligneClient`: a state of -1 travels as 0xFFFFFFFF and comes back as -1.
    etat[i] = static_cast<std::int32_t>(ligne.champ[1]);
}

void depuisLignes(const Lignes& lignes, TableArticles& table)
{
    // Table rows from `nb` on keep their old contents; only the count marks them as out of use.
    table.nbArticles = lignes.nb;
    for (std::int32_t i = 0; i < lignes.nb; ++i) {
        ranger(lignes.ligne[i], i, table.ref, table.poids, table.volume, table.prix);
    }
}

void depuisLignes(const Lignes& lignes, TableClients& table)
{
    table.nbClients = lignes.nb;
    for (std::int32_t i = 0; i < lignes.nb; ++i) {
        ranger(lignes.ligne[i], i, table.numClient, table.cagnotte, table.etat);
    }
}
