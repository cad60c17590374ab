// Adding a line to the cart: the dialogue, the limits of the new line, the
// kitty credit and the report of that line.
#include "client/panier.h"

#include "donnees/tables.h"
#include "entree/saisie.h"

#include "entree/ecriture.h"

// Works in a fixed order: refuse a full cart, ask for the article and quantity, warn about limits,
// credit the kitty, store the line, then print it. The limits only warn, so a line that exceeds
// them is still added. Weight, volume and price are those of the new line alone, not of the whole
// cart.
void ajouter_article_au_panier(std::int32_t numClient, const std::int32_t ref[], const float poids[],
                               const float volume[], const float prix[],
                               const std::int32_t numClientColonne[], float cagnotte[],
                               const std::int32_t[], std::int32_t nbArticles,
                               std::int32_t nbClients, float volumeVehicule, float chargeMax,
                               std::int32_t panierRef[], std::int32_t panierQuantite[],
                               std::int32_t& nbLignes, float budget)
{
    // Checked before any question is asked, so a full cart consumes no input. It also guarantees
    // that the writes at index nbLignes below stay under CAPACITE.
    if (nbLignes >= CAPACITE) {
        ecrireFixe("ERREUR : Le panier est plein (100 lignes au maximum).\n");
        return;
    }

    // Receives the catalogue row of the accepted reference. That row then indexes poids, volume
    // and prix, so those arrays must be in the same order as ref.
    std::int32_t article = -1;
    const std::int32_t reference =
        lectureCle("Entrez la référence de l'article : ",
                   "ERREUR : Veuillez entrer une référence valide (nombre) : ",
                   "ERREUR : Article non trouvé. Veuillez entrer une référence valide : ",
                   trouver_index_article, ref, nbArticles, Mode::LigneJetee, article);
    const std::int32_t quantite =
        lectureEntier("Entrez la quantité : ", nullptr,
                      "ERREUR : Veuillez entrer une quantité valide (nombre) : ", Mode::LigneJetee);

    // The new line on its own, against each limit.
    const float q = static_cast<float>(quantite);
    const float poidsLigne = poids[article] * q;
    const float volumeLigne = volume[article] * q;
    const float prixLigne = prix[article] * q;

    // Each excess is 0 when its limit is respected, which lets the tests below use 0 as "no
    // warning". With a 300 kg limit, 130 units of 2.5 kg weigh 325 kg and give an excess of 25.
    const float excesPoids = poidsLigne > chargeMax ? poidsLigne - chargeMax : 0.0f;
    const float excesVolume = volumeLigne > volumeVehicule ? volumeLigne - volumeVehicule : 0.0f;
    // A budget of zero or less means no budget, so no price can exceed it.
    const float excesBudget = (budget > 0 && prixLigne > budget) ? prixLigne - budget : 0.0f;
    if (excesPoids != 0 || excesVolume != 0 || excesBudget != 0) {
        ecrireFixe("Attention : \n");
        if (excesPoids != 0) {
            ecrire("\tDépassement de la charge autorisée de %.2f kg \n",
                   static_cast<double>(excesPoids));
        }
        if (excesVolume != 0) {
            ecrire("\tDépassement du volume autorisé de %.2f litres \n",
                   static_cast<double>(excesVolume));
        }
        if (excesBudget != 0) {
            ecrire("\tDépassement du budget autorisé de %.2f euros \n",
                   static_cast<double>(excesBudget));
        }
        ecrireFixe("\n");
    }

    // Credit, whatever the kitty's state.
    const std::int32_t client = ligne_du_client(numClient, numClientColonne, nbClients);
    // Stays 0 when the client has no row; the line is still added and the report shows a kitty of
    // 0.00.
    float cagnotteClient = 0.0f;
    if (client >= 0) {
        cagnotte[client] = cagnotte_creditee(cagnotte[client], prixLigne);
        cagnotteClient = cagnotte[client];
    }

    // The new line goes in the first free slot, and the count rises only once both arrays are
    // filled. A reference already in the cart gets a second line; quantities are not merged.
    panierRef[nbLignes] = reference;
    panierQuantite[nbLignes] = quantite;
    ++nbLignes;

    ecrireFixe("Contenu du panier : ");
    for (std::int32_t i = 0; i < nbLignes; ++i) {
        ecrire("%d ", panierRef[i]);
    }
    ecrireFixe("\n");
    ecrire("Référence : %d\nQuantité : %d\n", reference, quantite);
    ecrireFixe("Récap :\n");
    ecrireFixe("Réf   Qté   Poids   Vol     PrixU   PoidsTot   VolTot   PrixTot   Cagnotte\n");
    ecrire("%d   %d     %.2f        %.2f      %.2f     %.2f           %.2f      %.2f      %.2f\n",
           reference, quantite, static_cast<double>(poids[article]),
           static_cast<double>(volume[article]), static_cast<double>(prix[article]),
           static_cast<double>(poidsLigne), static_cast<double>(volumeLigne),
           static_cast<double>(prixLigne), static_cast<double>(cagnotteClient));
    // This total and the figures after it cover the new line only. Earlier lines are not
    // subtracted from the remaining volume or load.
    ecrire("Prix total à payer: %.2f euros\n", static_cast<double>(prixLigne));
    ecrire("Cagnotte totale : %.2f euros\n", static_cast<double>(cagnotteClient));
    ecrire("Volume utilise : %.2f litres\n", static_cast<double>(volumeLigne));
    ecrire("Volume restant : %.2f litres\n", static_cast<double>(volumeVehicule - volumeLigne));
    ecrire("Charge Actuelle: %.2f kg\n", static_cast<double>(poidsLigne));
    ecrire("Charge restante: %.2f kg\n", static_cast<double>(chargeMax - poidsLigne));
}
