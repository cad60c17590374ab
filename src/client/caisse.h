// The checkout: the cart's total against the budget and, for an overrun that
// a usable kitty covers, the deduction from the kitty.
#pragma once

#include <cstdint>

// What a checkout came to: the cart's price total as shown, and the amount
// taken from the kitty (0 when none was).
struct Encaissement {
    float total;
    float deduction;
};

// Choice 9: shows the cart's total and the budget; when the total exceeds the
// budget, tells whether the kitty covers the overrun and, for a kitty that
// covers it and is not suspended, offers to take from it an amount of at least
// the overrun. Changes nothing but that client's kitty.
Encaissement quitter_application(const std::int32_t panierRef[], std::int32_t nbLignes,
                         const std::int32_t ref[], const float prix[], std::int32_t nbArticles,
                         const std::int32_t panierQuantite[], float cagnotte[],
                         std::int32_t numClient, const std::int32_t numClientColonne[],
                         std::int32_t nbClients, float budget, const std::int32_t etat[]);

// Takes `montant` off the kitty of client numClient. Returns 0 when deducted,
// -1 when the client is not found or the kitty is smaller than the amount.
// Prints its own outcome.
std::int32_t deduire_cagnotte(std::int32_t numClient, float montant,
                              const std::int32_t numClientColonne[], float cagnotte[],
                              std::int32_t nbClients);
