// The cart's totals, summed with one rounding per line, and the warning text
// of the recap and of the checkout, which keeps whole messages only.
#include "client/avertissements.h"
#include "client/caisse.h"
#include "client/recap.h"
#include "client_aide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using client_aide::centimes;
using client_aide::sortieDe;

namespace {

const std::int32_t NUM_CLIENT[1] = {3};
const std::int32_t ETAT_ACTIF[1] = {0};

// Lines 0.01 x 1 then 9.99 x 6748. The total 0.01 + 9.99 x 6748 with one
// rounding is the float 67412.53125, shown 67412.53; rounding the product
// first (67412.515625) and then the sum gives 67412.5234375, shown 67412.52.
struct GrandTotal {
    std::int32_t ref[2] = {1, 2};
    float unite[2] = {0.01f, 9.99f};
    std::int32_t panierRef[2] = {1, 2};
    std::int32_t panierQuantite[2] = {1, 6748};
};

TEST(Totaux, DeuxArrondisDonneraientUnAutreCentime)
{
    volatile float produit = 9.99f * 6748.0f;
    const float enDeuxArrondis = produit + 0.01f;
    EXPECT_EQ(centimes(enDeuxArrondis), "67412.52");
    EXPECT_EQ(centimes(std::fmaf(9.99f, 6748.0f, 0.01f)), "67412.53");
}

TEST(Totaux, RecapUnArrondiParLigne)
{
    GrandTotal g;
    float cagnotte[1] = {0.0f};
    const std::string sortie = sortieDe("", [&] {
        affiche_recap_panier(g.panierRef, 2, g.ref, g.unite, g.unite, g.unite, 2, g.panierQuantite,
                             cagnotte, 3, NUM_CLIENT, 1, 1.0e6f, 1.0e6f, -1.0f);
    });
    EXPECT_EQ(sortie, "Contenu du panier : 1 2 \n"
                      "Récap :\n"
                      "Réf   Qté   Poids   Vol     PrixU   PoidsTot   VolTot   PrixTot\n"
                      "1\t 1\t 0.01\t 0.01\t 0.01\t 0.01\t 0.01\t 0.01\n"
                      "2\t 6748\t 9.99\t 9.99\t 9.99\t 67412.52\t 67412.52\t 67412.52\n"
                      "Prix total à payer: 67412.53 euros\n"
                      "Cagnotte totale : 0.00 euros\n"
                      "Volume utilise : 67412.53 litres\n"
                      "Charge Actuelle: 67412.53 kg\n");
}

// With the budget at the two-rounding total (the float 67412.5234375), only
// the one-rounding total exceeds it, by 0.0078125.
TEST(Totaux, CaisseUnArrondiParLigne)
{
    GrandTotal g;
    float cagnotte[1] = {0.0f};
    const std::string sortie = sortieDe("", [&] {
        quitter_application(g.panierRef, 2, g.ref, g.unite, 2, g.panierQuantite, cagnotte, 3,
                            NUM_CLIENT, 1, 67412.52f, ETAT_ACTIF);
    });
    EXPECT_EQ(sortie, "Prix total à payer: 67412.53 euros\n"
                      "Budget : 67412.52 euros\n"
                      "Attention : Dépassement du budget autorisé de 0.01 euros.\n"
                      "Vous ne pourrez pas payer. De plus vous n'avez pas assez dans votre cagnotte "
                      "pour la déduire et payer\n"
                      "Montant de votre cagnotte 0.00\n");
    EXPECT_EQ(cagnotte[0], 0.0f);
}

TEST(Avertissements, MessagesEntiersSeulement)
{
    const std::string a150(150, 'a');
    const std::string b49(49, 'b');
    const std::string b50(50, 'b');

    // 150 + 49 bytes and the zero fill the 200 bytes exactly; one byte more
    // does not fit.
    Avertissements plein;
    commencer_avertissements(plein);
    ajouter_avertissement(plein, a150.c_str());
    ajouter_avertissement(plein, b49.c_str());
    ajouter_avertissement(plein, "x");
    EXPECT_EQ(std::string(plein.texte), a150 + b49);

    // A message left out closes the text: a shorter one that would fit is
    // left out too.
    Avertissements ferme;
    commencer_avertissements(ferme);
    ajouter_avertissement(ferme, a150.c_str());
    ajouter_avertissement(ferme, b50.c_str());
    ajouter_avertissement(ferme, "x");
    EXPECT_EQ(std::string(ferme.texte), a150);
}

// Three budget messages (48 + 49 + 49 bytes), then a weight message of 54
// bytes that does not fit, then a budget message of 49 bytes that would.
TEST(Avertissements, RecapSArreteAuPremierMessageEcarte)
{
    const std::int32_t ref[2] = {1, 2};
    const float poids[2] = {1.0f, 1000000.0f};
    const float volume[2] = {0.0f, 0.0f};
    const float prix[2] = {16.0f, 0.0f};
    const std::int32_t panierRef[4] = {1, 1, 1, 2};
    const std::int32_t panierQuantite[4] = {1, 1, 1, 1};
    const float cagnotte[1] = {4.5f};
    const std::string sortie = sortieDe("", [&] {
        affiche_recap_panier(panierRef, 4, ref, poids, volume, prix, 2, panierQuantite, cagnotte, 3,
                             NUM_CLIENT, 1, 1000.0f, 5.0f, 15.0f);
    });
    EXPECT_EQ(sortie, "Contenu du panier : 1 1 1 2 \n"
                      "Récap :\n"
                      "Réf   Qté   Poids   Vol     PrixU   PoidsTot   VolTot   PrixTot\n"
                      "1\t 1\t 1.00\t 0.00\t 16.00\t 1.00\t 0.00\t 16.00\n"
                      "1\t 1\t 1.00\t 0.00\t 16.00\t 1.00\t 0.00\t 16.00\n"
                      "1\t 1\t 1.00\t 0.00\t 16.00\t 1.00\t 0.00\t 16.00\n"
                      "2\t 1\t 1000000.00\t 0.00\t 0.00\t 1000000.00\t 0.00\t 0.00\n"
                      "Prix total à payer: 48.00 euros\n"
                      "Cagnotte totale : 4.50 euros\n"
                      "Volume utilise : 0.00 litres\n"
                      "Charge Actuelle: 1000003.00 kg\n"
                      "Attention : Dépassement du budget autorisé de 1.00 euros.\n"
                      "Dépassement du budget autorisé de 17.00 euros.\n"
                      "Dépassement du budget autorisé de 33.00 euros.\n");
}

// The same rule at checkout: the overrun 1000033.00 (54 bytes) is left out,
// and so is 33.00 after it, once a negative line has brought the total back.
TEST(Avertissements, CaisseSArreteAuPremierMessageEcarte)
{
    const std::int32_t ref[2] = {1, 2};
    const float prix[2] = {16.0f, 1000000.0f};
    const std::int32_t panierRef[5] = {1, 1, 1, 2, 2};
    const std::int32_t panierQuantite[5] = {1, 1, 1, 1, -1};
    float cagnotte[1] = {0.0f};
    const std::string sortie = sortieDe("", [&] {
        quitter_application(panierRef, 5, ref, prix, 2, panierQuantite, cagnotte, 3, NUM_CLIENT, 1,
                            15.0f, ETAT_ACTIF);
    });
    EXPECT_EQ(sortie, "Prix total à payer: 48.00 euros\n"
                      "Budget : 15.00 euros\n"
                      "Attention : Dépassement du budget autorisé de 1.00 euros.\n"
                      "Dépassement du budget autorisé de 17.00 euros.\n"
                      "Dépassement du budget autorisé de 33.00 euros.\n"
                      "Vous ne pourrez pas payer. De plus vous n'avez pas assez dans votre cagnotte "
                      "pour la déduire et payer\n"
                      "Montant de votre cagnotte 0.00\n");
}

} // namespace
