/*
 * Finds a key's row by scanning one column from the start, and prints the article columns side by
 * side, row by row.
 */
#include "donnees/tables.h"

#include "entree/ecriture.h"

#include <algorithm>

namespace {

std::int32_t premierIndice(std::int32_t cle, const std::int32_t colonne[], std::int32_t nb)
{
    // A count of -1 would put the end of the range before its start, and std::find would run out
    // of the array.
    if (nb <= 0) {
        return -1;
    }
    const std::int32_t* trouve = std::find(colonne, colonne + nb, cle);
    // The distance from the start is the row: searching 8 in {5, 8, 8} gives 1, the first of the
    // duplicates.
    return trouve == colonne + nb ? -1 : static_cast<std::int32_t>(trouve - colonne);
}

} // namespace

std::int32_t trouver_index_article(std::int32_t cle, const std::int32_t colonne[], std::int32_t nb)
{
    return premierIndice(cle, colonne, nb);
}

std::int32_t trouver_index_client(std::int32_t cle, const std::int32_t colonne[], std::int32_t nb)
{
    return premierIndice(cle, colonne, nb);
}

void affichArticles(const std::int32_t ref[], const float poids[], const float volume[],
                    const float prix[], std::int32_t nbArticles)
{
    ecrire("\t Liste des articles\n\n");
    ecrire("\t Ref\t Poids\t Volume\t Prix\n");
    for (std::int32_t i = 0; i < nbArticles; ++i) {
        ecrire("\t %d\t  %.2f\t  %.2f\t  %.2f\n\n", ref[i], static_cast<double>(poids[i]),
               static_cast<double>(volume[i]), static_cast<double>(prix[i]));
    }
}
