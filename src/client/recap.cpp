/*
 * Prints the cart in one pass over its lines, looking up the catalogue row of each line, since the
 * cart itself holds no figures. The same pass prints the row, grows three running totals and
 * compares them with the client's limits, so a warning describes the cart as it stood after that
 * line. The kitty is read once the pass is over, and the gathered warnings come last, under the
 * totals.
 */
#include "client/recap.h"

#include "client/avertissements.h"
#include "client/panier.h"
#include "donnees/tables.h"
#include "entree/ecriture.h"

#include <cmath>

void affiche_recap_panier(const std::int32_t panierRef[], std::int32_t nbLignes,
                          const std::int32_t ref[], const float poids[], const float volume[],
                          const float prix[], std::int32_t nbArticles,
                          const std::int32_t panierQuantite[], const float cagnotte[],
                          std::int32_t numClient, const std::int32_t numClientColonne[],
                          std::int32_t nbClients, float volumeVehicule, float chargeMax,
                          float budget)
{
    float totalPoids = 0.0f;
    float totalVolume = 0.0f;
    float totalPrix = 0.0f;
    Avertissements avertissements;
    commencer_avertissements(avertissements);
    char messagePoids[TAILLE_MESSAGE];
    char messageVolume[TAILLE_MESSAGE];
    char messageBudget[TAILLE_MESSAGE];

    ecrireFixe("Contenu du panier : ");
    // Lists the references as the cart holds them, before any catalogue lookup, so a line without
    // a catalogue row appears here although the table and totals leave it out.
    for (std::int32_t i = 0; i < nbLignes; ++i) {
        ecrire("%d ", panierRef[i]);
    }
    ecrireFixe("\n");
    ecrireFixe("Récap :\n");
    ecrireFixe("Réf   Qté   Poids   Vol     PrixU   PoidsTot   VolTot   PrixTot\n");

    for (std::int32_t i = 0; i < nbLignes; ++i) {
        const std::int32_t article = article_de_ligne(panierRef[i], ref, nbArticles);
        if (article < 0) {
            continue;
        }
        const float q = static_cast<float>(panierQuantite[i]);
        ecrire("%d\t %d\t %.2f\t %.2f\t %.2f\t %.2f\t %.2f\t %.2f\n", panierRef[i],
               panierQuantite[i], static_cast<double>(poids[article]),
               static_cast<double>(volume[article]), static_cast<double>(prix[article]),
               static_cast<double>(poids[article] * q), static_cast<double>(volume[article] * q),
               static_cast<double>(prix[article] * q));

        // The product enters the sum unrounded and the result is rounded once. The printed columns
        // round the product by itself, so a total can differ in its last digits from the sum of
        // those columns.
        totalPoids = std::fmaf(poids[article], q, totalPoids);
        totalVolume = std::fmaf(volume[article], q, totalVolume);
        totalPrix = std::fmaf(prix[article], q, totalPrix);

        // The test is on the running total, so once the limit is passed each further counted line
        // reports again. With chargeMax 100 and lines weighing 60, 50 and 20, the totals are 60,
        // 110 and 130: no message, then 10.00 kg, then 30.00 kg.
        if (totalPoids > chargeMax) {
            formater(messagePoids, sizeof messagePoids,
                     "Dépassement de la charge autorisée de %.2f kg.\n",
                     static_cast<double>(totalPoids - chargeMax));
            ajouter_avertissement(avertissements, messagePoids);
        }
        if (totalVolume > volumeVehicule) {
            formater(messageVolume, sizeof messageVolume,
                     "Dépassement du volume autorisé de %.2f litres.\n",
                     static_cast<double>(totalVolume - volumeVehicule));
            ajouter_avertissement(avertissements, messageVolume);
        }
        // A client without a budget carries -1.0, which the first test excludes; without it any
        // total would count as an overrun.
        if (budget > 0 && totalPrix > budget) {
            formater(messageBudget, sizeof messageBudget,
                     "Dépassement du budget autorisé de %.2f euros.\n",
                     static_cast<double>(totalPrix - budget));
            ajouter_avertissement(avertissements, messageBudget);
        }
    }

    const std::int32_t client = ligne_du_client(numClient, numClientColonne, nbClients);
    const float cagnotteClient = client >= 0 ? cagnotte[client] : 0.0f;

    ecrire("Prix total à payer: %.2f euros\n", static_cast<double>(totalPrix));
    ecrire("Cagnotte totale : %.2f euros\n", static_cast<double>(cagnotteClient));
    ecrire("Volume utilise : %.2f litres\n", static_cast<double>(totalVolume));
    ecrire("Charge Actuelle: %.2f kg\n", static_cast<double>(totalPoids));
    if (avertissements.texte[0] != '\0') {
        // The messages already end with a newline, so the format adds none.
        ecrire("Attention : %s", avertissements.texte);
    }
}
