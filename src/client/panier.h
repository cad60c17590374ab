// The client's cart and the operations that fill and change it. Every line
// credits the client's kitty with TAUX_CAGNOTTE of its price; removing a line
// or changing its quantity moves that credit back.
#pragma once

#include "donnees/tables.h"

#include <cstdint>

// The kitty after crediting TAUX_CAGNOTTE of `montant`: cagnotte + 0.1 x
// montant, one fused multiply-add in double precision, rounded to a float.
float cagnotte_creditee(float cagnotte, float montant);

// The kitty after taking back TAUX_CAGNOTTE of `montant`: cagnotte - 0.1 x
// montant, one fused multiply-subtract in double precision, rounded to a float.
float cagnotte_debitee(float cagnotte, float montant);

// The catalogue row of `refLigne`, the reference of a cart line: the first of
// the nbArticles rows of `ref` that holds it. Every line has one: the add
// dialogue appends only a reference it has found in the catalogue, and a
// client's session never changes the catalogue. Should one be missing, -1:
// the callers then leave that line out (no figures, no price, no credit).
std::int32_t article_de_ligne(std::int32_t refLigne, const std::int32_t ref[],
                              std::int32_t nbArticles);

// The row of the session's client: the first of the nbClients rows of
// numClientColonne that holds numClient. The session always has one: the
// set-up accepts only a number the table holds, and a client's session never
// adds or removes a row. Should it be missing, -1: the callers then count the
// kitty as 0.00, not suspended, and change no kitty.
std::int32_t ligne_du_client(std::int32_t numClient, const std::int32_t numClientColonne[],
                             std::int32_t nbClients);

// The cart: lines in their order of addition; one reference may stand on
// several lines. A line holds no figure: weight, volume and price come from
// the catalogue row of its reference.
struct Panier {
    std::int32_t ref[CAPACITE];
    std::int32_t quantite[CAPACITE];
    std::int32_t nbLignes;
};

// Choice 3: asks a reference present in the catalogue and a quantity, warns
// of the limits the new line exceeds on its own, credits the kitty, appends
// the line and reports it. With a full cart, says so and reads nothing.
void ajouter_article_au_panier(std::int32_t numClient, const std::int32_t ref[], const float poids[],
                               const float volume[], const float prix[],
                               const std::int32_t numClientColonne[], float cagnotte[],
                               const std::int32_t etat[], std::int32_t nbArticles,
                               std::int32_t nbClients, float volumeVehicule, float chargeMax,
                               std::int32_t panierRef[], std::int32_t panierQuantite[],
                               std::int32_t& nbLignes, float budget);

// Removes the first line holding refASupprimer and takes its credit back from
// the client's kitty; changes nothing when no line holds it.
void supprimer_article(std::int32_t panierRef[], std::int32_t panierQuantite[], std::int32_t& nbLignes,
                       std::int32_t refASupprimer, std::int32_t numClient,
                       const std::int32_t numClientColonne[], std::int32_t nbClients,
                       const std::int32_t ref[], const float prix[], float cagnotte[],
                       std::int32_t nbArticles);

// Choice 4: asks a reference present in the cart and removes its first line.
void supprimer_article_du_panier(std::int32_t panierRef[], std::int32_t panierQuantite[],
                                 std::int32_t& nbLignes, float cagnotte[], std::int32_t numClient,
                                 const std::int32_t numClientColonne[], std::int32_t nbClients,
                                 const std::int32_t ref[], const float prix[],
                                 std::int32_t nbArticles);

// Choice 5: asks a reference present in the cart and a new quantity above 0,
// moves the kitty credit and replaces the quantity of its first line.
void modifier_quantite_article_panier(std::int32_t panierRef[], std::int32_t panierQuantite[],
                                      std::int32_t& nbLignes, float cagnotte[],
                                      std::int32_t numClient, const float prix[],
                                      const std::int32_t ref[], std::int32_t nbClients,
                                      const std::int32_t numClientColonne[],
                                      std::int32_t nbArticles);

// Choice 6: removes every line, first to last, taking each credit back.
void reinitialiser_panier(std::int32_t panierRef[], std::int32_t panierQuantite[],
                          std::int32_t& nbLignes, float cagnotte[], std::int32_t numClient,
                          const std::int32_t numClientColonne[], std::int32_t nbClients,
                          const std::int32_t ref[], const float prix[], std::int32_t nbArticles);
