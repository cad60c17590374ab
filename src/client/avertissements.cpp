/*
 * Builds the warning text in place; commencer_avertissements must run first, because
 * ajouter_avertissement finds the end with strlen.
 */
#include "client/avertissements.h"

#include <cstring>

void commencer_avertissements(Avertissements& avertissements)
{
    avertissements.texte[0] = '\0';
    avertissements.ferme = false;
}

void ajouter_avertissement(Avertissements& avertissements, const char message[])
{
    if (avertissements.ferme) {
        return;
    }
    const std::size_t dejaLa = std::strlen(avertissements.texte);
    const std::size_t ajout = std::strlen(message);
    // The 1 is the terminating zero: 150 + 49 + 1 = 200 still fits.
    if (dejaLa + ajout + 1 > TAILLE_AVERTISSEMENTS) {
        avertissements.ferme = true;
        return;
    }
    std::memcpy(avertissements.texte + dejaLa, message, ajout + 1);
}
