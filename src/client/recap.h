// The recap of the whole cart: a row per line, the running totals and the
// list of limits the growing cart exceeds. Reads only.
#pragma once

#include <cstdint>

// Choices 1 and 4: prints a row per cart line, the totals summed with one
// rounding per line, the client's kitty, and every overrun of the growing
// cart, line after line, as far as the 200-byte warning text holds whole
// messages.
void affiche_recap_panier(const std::int32_t panierRef[], std::int32_t nbLignes,
                          const std::int32_t ref[], const float poids[], const float volume[],
                          const float prix[], std::int32_t nbArticles,
                          const std::int32_t panierQuantite[], const float cagnotte[],
                          std::int32_t numClient, const std::int32_t numClientColonne[],
                          std::int32_t nbClients, float volumeVehicule, float chargeMax,
                          float budget);
