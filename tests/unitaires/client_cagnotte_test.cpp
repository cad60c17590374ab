// The kitty follows the cart to the cent: credits of new lines, reversals of
// removed lines and of quantity changes, and the deduction at checkout.
#include "client/caisse.h"
#include "client/panier.h"
#include "client_aide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using client_aide::centimes;
using client_aide::sortieDe;

namespace {

// A catalogue of three articles and one client, and the cart of a session.
struct Boutique {
    std::int32_t ref[3] = {101, 205, 9};
    float poids[3] = {2.0f, 0.5f, 0.1f};
    float volume[3] = {3.0f, 1.0f, 0.1f};
    float prix[3] = {1.50f, 10.00f, 0.01f};
    std::int32_t nbArticles = 3;
    std::int32_t numClient[2] = {3, 7};
    float cagnotte[2] = {0.0f, 20.00f};
    std::int32_t etat[2] = {0, 1};
    std::int32_t nbClients = 2;
    Panier panier{};

    void ajouter(std::int32_t client, const std::string& reponses)
    {
        sortieDe(reponses, [&] {
            ajouter_article_au_panier(client, ref, poids, volume, prix, numClient, cagnotte, etat,
                                      nbArticles, nbClients, 1000.0f, 1000.0f, panier.ref,
                                      panier.quantite, panier.nbLignes, -1.0f);
        });
    }
    void modifier(std::int32_t client, const std::string& reponses)
    {
        sortieDe(reponses, [&] {
            modifier_quantite_article_panier(panier.ref, panier.quantite, panier.nbLignes, cagnotte,
                                             client, prix, ref, nbClients, numClient, nbArticles);
        });
    }
    void supprimer(std::int32_t client, const std::string& reponses)
    {
        sortieDe(reponses, [&] {
            supprimer_article_du_panier(panier.ref, panier.quantite, panier.nbLignes, cagnotte,
                                        client, numClient, nbClients, ref, prix, nbArticles);
        });
    }
    void reinitialiser(std::int32_t client)
    {
        reinitialiser_panier(panier.ref, panier.quantite, panier.nbLignes, cagnotte, client,
                             numClient, nbClients, ref, prix, nbArticles);
    }
};

// One session of client 7 (suspended: credited all the same), kitty 20.00.
// Each step moves the kitty by 10 % of a line price, up or down.
TEST(Cagnotte, CreditsEtReprisesAuCentime)
{
    Boutique b;
    b.ajouter(7, "205\n3\n"); // +0.1 x 30.00
    EXPECT_EQ(centimes(b.cagnotte[1]), "23.00");
    b.ajouter(7, "101\n2\n"); // +0.1 x 3.00
    EXPECT_EQ(centimes(b.cagnotte[1]), "23.30");
    b.modifier(7, "101\n5\n"); // 2 -> 5: +0.1 x 3 x 1.50
    EXPECT_EQ(centimes(b.cagnotte[1]), "23.75");
    b.modifier(7, "101\n2\n"); // 5 -> 2: -0.45
    EXPECT_EQ(centimes(b.cagnotte[1]), "23.30");
    b.ajouter(7, "101\n-4\n"); // a negative line takes 0.1 x 6.00 off
    EXPECT_EQ(centimes(b.cagnotte[1]), "22.70");
    b.supprimer(7, "205\n"); // takes back 3.00
    EXPECT_EQ(centimes(b.cagnotte[1]), "19.70");
    ASSERT_EQ(b.panier.nbLignes, 2);
    b.reinitialiser(7); // -0.30 for 101 x 2, then +0.60 for 101 x -4
    EXPECT_EQ(b.panier.nbLignes, 0);
    EXPECT_EQ(b.cagnotte[1], 20.0f);
    EXPECT_EQ(b.cagnotte[0], 0.0f) << "only the session's client is credited";
}

// The credit is worked out in double precision. 0.01 x 115 is the float
// 1.14999998: a tenth of it in double is 0.114999998, shown 0.11; the same
// sum in floats, 0.1f x 1.15f, gives 0.115000002, shown 0.12.
TEST(Cagnotte, CreditCalculeEnDouble)
{
    Boutique b;
    b.ajouter(3, "9\n115\n");
    EXPECT_EQ(centimes(b.cagnotte[0]), "0.11");
    volatile float enFloat = 0.1f * (0.01f * 115.0f);
    EXPECT_EQ(centimes(0.0f + enFloat), "0.12") << "the value no longer tells the two apart";
}

// The quantity change reverses (old - new) x unit price: a new quantity equal
// to the old one leaves the kitty alone, a line of quantity 0 raised to 4
// credits the whole new line.
TEST(Cagnotte, ChangementDeQuantite)
{
    Boutique b;
    b.ajouter(7, "205\n0\n");
    EXPECT_EQ(b.cagnotte[1], 20.0f);
    b.modifier(7, "205\n4\n");
    EXPECT_EQ(centimes(b.cagnotte[1]), "24.00");
    b.modifier(7, "205\n4\n");
    EXPECT_EQ(centimes(b.cagnotte[1]), "24.00");
    EXPECT_EQ(b.panier.quantite[0], 4);
}

TEST(DeduireCagnotte, TroisIssues)
{
    std::int32_t numClient[2] = {3, 7};
    float cagnotte[2] = {5.00f, 18.00f};

    std::string sortie = sortieDe("", [&] {
        EXPECT_EQ(deduire_cagnotte(8, 1.0f, numClient, cagnotte, 2), -1);
    });
    EXPECT_EQ(sortie, "Client non trouvé. Impossible de déduire la cagnotte.\n");

    sortie = sortieDe("", [&] {
        EXPECT_EQ(deduire_cagnotte(7, 18.01f, numClient, cagnotte, 2), -1);
        EXPECT_EQ(deduire_cagnotte(7, std::numeric_limits<float>::quiet_NaN(), numClient, cagnotte, 2), -1);
    });
    EXPECT_EQ(sortie, "Cagnotte insuffisante. Impossible de déduire la cagnotte.\n"
                      "Cagnotte insuffisante. Impossible de déduire la cagnotte.\n");
    EXPECT_EQ(cagnotte[1], 18.0f);

    sortie = sortieDe("", [&] {
        EXPECT_EQ(deduire_cagnotte(7, 2.5f, numClient, cagnotte, 2), 0);
        EXPECT_EQ(deduire_cagnotte(7, 15.5f, numClient, cagnotte, 2), 0); // all that is left
    });
    EXPECT_EQ(sortie, "Montant déduit de la cagnotte avec succès.\n"
                      "Montant déduit de la cagnotte avec succès.\n");
    EXPECT_EQ(cagnotte[1], 0.0f);
    EXPECT_EQ(cagnotte[0], 5.0f);

    // A client number found only past the count is not found.
    sortie = sortieDe("", [&] { EXPECT_EQ(deduire_cagnotte(7, 1.0f, numClient, cagnotte, 1), -1); });
    EXPECT_EQ(sortie, "Client non trouvé. Impossible de déduire la cagnotte.\n");
}

} // namespace
