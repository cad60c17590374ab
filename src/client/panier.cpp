// What every operation on the cart shares: the kitty's credit and debit, the
// catalogue row of a line and the row of the session's client.
#include "client/panier.h"

#include "donnees/tables.h"

#include <cmath>

float cagnotte_creditee(float cagnotte, float montant)
{
    return static_cast<float>(
        std::fma(static_cast<double>(montant), TAUX_CAGNOTTE, static_cast<double>(cagnotte)));
}

float cagnotte_debitee(float cagnotte, float montant)
{
    return static_cast<float>(
        std::fma(-static_cast<double>(montant), TAUX_CAGNOTTE, static_cast<double>(cagnotte)));
}

std::int32_t article_de_ligne(std::int32_t refLigne, const std::int32_t ref[],
                              std::int32_t nbArticles)
{
    return trouver_index_article(refLigne, ref, nbArticles);
}

std::int32_t ligne_du_client(std::int32_t numClient, const std::int32_t numClientColonne[],
                             std::int32_t nbClients)
{
    return trouver_index_client(numClient, numClientColonne, nbClients);
}
