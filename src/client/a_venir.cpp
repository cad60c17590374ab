// Operations of the cart that are not written yet: they do nothing.
#include "client/caisse.h"
#include "client/panier.h"
#include "client/recap.h"

// Leaves the cart, its line count and the kitty as they are, and reads no input. The signature is
// the one ajout.cpp defines, so a program can link only one of the two definitions.
void ajouter_article_au_panier(std::int32_t, const std::int32_t[], const float[], const float[],
                               const float[], const std::int32_t[], float[], const std::int32_t[],
                               std::int32_t, std::int32_t, float, float, std::int32_t[],
                               std::int32_t[], std::int32_t&, float)
{
}

// Since nbLignes is not lowered, a loop that waits for the cart to shrink, as reinitialiser_panier
// in edition.cpp does, would not end on this body.
void supprimer_article(std::int32_t[], std::int32_t[], std::int32_t&, std::int32_t, std::int32_t,
                       const std::int32_t[], std::int32_t, const std::int32_t[], const float[],
                       float[], std::int32_t)
{
}

// Asks for no reference, so it takes nothing from the input and the cart keeps its lines.
void supprimer_article_du_panier(std::int32_t[], std::int32_t[], std::int32_t&, float[],
                                 std::int32_t, const std::int32_t[], std::int32_t,
                                 const std::int32_t[], const float[], std::int32_t)
{
}

// The quantities and the kitty both stay unchanged, so they still agree with each other.
void modifier_quantite_article_panier(std::int32_t[], std::int32_t[], std::int32_t&, float[],
                                      std::int32_t, const float[], const std::int32_t[],
                                      std::int32_t, const std::int32_t[], std::int32_t)
{
}

// The cart keeps its lines after this call.
void reinitialiser_panier(std::int32_t[], std::int32_t[], std::int32_t&, float[], std::int32_t,
                          const std::int32_t[], std::int32_t, const std::int32_t[], const float[],
                          std::int32_t)
{
}

void affiche_recap_panier(const std::int32_t[], std::int32_t, const std::int32_t[], const float[],
                          const float[], const float[], std::int32_t, const std::int32_t[],
                          const float[], std::int32_t, const std::int32_t[], std::int32_t, float,
                          float, float)
{
}

void quitter_application(const std::int32_t[], std::int32_t, const std::int32_t[], const float[],
                         std::int32_t, const std::int32_t[], float[], std::int32_t,
                         const std::int32_t[], std::int32_t, float, const std::int32_t[])
{
}

std::int32_t deduire_cagnotte(std::int32_t, float, const std::int32_t[], float[], std::int32_t)
{
    // The same value a refused deduction gives in caisse.cpp; there the caller tests for 0, so -1
    // means no amount was taken.
    return -1;
}
