/*
 * Turns a table's separate columns into rows of one common shape and back: versLignes builds them
 * through ligneArticle or ligneClient, and ranger undoes one row.
 */
#include "donnees/lignes.h"

Ligne ligneArticle(std::int32_t ref, float poids, float volume, float prix)
{
    // Fields hold bits, not values: 0.0f gives 0 but -0.0f gives 0x80000000, so the two differ as
    // fields.
    return Ligne{ref, {bitsDe(poids), bitsDe(volume), bitsDe(prix)}};
}

Ligne ligneClient(std::int32_t numClient, float cagnotte, std::int32_t etat)
{
    // The third field, which ranger ignores for a client, is fixed at 0.
    return Ligne{numClient, {bitsDe(cagnotte), static_cast<std::uint32_t>(etat), 0}};
}

void versLignes(const std::int32_t ref[], const float poids[], const float volume[],
                const float prix[], std::int32_t nb, Lignes& lignes)
{
    // nb must not exceed CAPACITE, the length of lignes.ligne.
    lignes.nb = nb > 0 ? nb : 0;
    for (std::int32_t i = 0; i < lignes.nb; ++i) {
        lignes.ligne[i] = ligneArticle(ref[i], poids[i], volume[i], prix[i]);
    }
}

void versLignes(const std::int32_t numClient[], const float cagnotte[], const std::int32_t etat[],
                std::int32_t nb, Lignes& lignes)
{
    lignes.nb = nb > 0 ? nb : 0;
    for (std::int32_t i = 0; i < lignes.nb; ++i) {
        lignes.ligne[i] = ligneClient(numClient[i], cagnotte[i], etat[i]);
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
    // Restores the sign: -1, held as 0xFFFFFFFF, comes back as -1.
    etat[i] = static_cast<std::int32_t>(ligne.champ[1]);
}
