#include "client/caisse.h"

#include "client/avertissements.h"
#include "client/panier.h"
#include "donnees/tables.h"
#include "entree/saisie.h"

#include "entree/ecriture.h"
#include <cmath>

namespace {

constexpr const char* INVITE_MONTANT = "Entrez le montant à déduire de votre cagnotte : ";
constexpr const char* ERREUR_MONTANT = "ERREUR : Veuillez entrer un montant valide (nombre) : ";

// Asks an amount (any number, the rest of its line dropped) until it is at
// least the overrun, and returns it. A NaN amount is never enough.
float lectureMontantSuffisant(float depassement)
{
    float montant = lectureReel(INVITE_MONTANT, nullptr, ERREUR_MONTANT, Mode::LigneJetee);
    while (!(montant >= depassement)) {
        ecrireFixe("ERREUR : Vous devez déduire suffisamment pour payer l'intégralité du montant dû.\n");
        ecrire("Montant minimum à déduire pour payer : %.2f\n", static_cast<double>(depassement));
        montant = lectureReel(INVITE_MONTANT, nullptr, ERREUR_MONTANT, Mode::LigneJetee);
    }
    return montant;
}

// The deduction dialogue of a client whose kitty covers the overrun: asks
// whether to deduct and, on yes, an amount of at least the overrun, has
// deduire_cagnotte take it from the kitty of row `client`, and shows the kitty
// as it then stands. Returns the amount taken: 0 on no, or when the kitty
// was too small for it.
float proposerDeduction(std::int32_t numClient, float depassement,
                       const std::int32_t numClientColonne[], float cagnotte[],
                       std::int32_t nbClients, std::int32_t client)
{
    const std::int32_t reponse = lectureEntier(
        "Voulez-vous déduire de votre cagnotte avant de quitter ? (1 pour Oui, 0 pour Non) : ",
        zeroOuUn, "ERREUR : Veuillez entrer 1 pour Oui ou 0 pour Non : ", Mode::LigneGardee);
    if (reponse == 0) {
        return 0.0f;
    }
    const float montant = lectureMontantSuffisant(depassement);
    float deduit = 0.0f;
    if (deduire_cagnotte(numClient, montant, numClientColonne, cagnotte, nbClients) == 0) {
        ecrireFixe("Le montant a été déduit de votre cagnotte.\n");
        deduit = montant;
    }
    ecrire("Il vous reste %.2f euros dans votre cagnotte.\n", static_cast<double>(cagnotte[client]));
    return deduit;
}

} // namespace

Encaissement quitter_application(const std::int32_t panierRef[], std::int32_t nbLignes,
                         const std::int32_t ref[], const float prix[], std::int32_t nbArticles,
                         const std::int32_t panierQuantite[], float cagnotte[],
                         std::int32_t numClient, const std::int32_t numClientColonne[],
                         std::int32_t nbClients, float budget, const std::int32_t etat[])
{
    float total = 0.0f;
    Avertissements avertissements;
    commencer_avertissements(avertissements);
    char message[TAILLE_MESSAGE];

    for (std::int32_t i = 0; i < nbLignes; ++i) {
        const std::int32_t article = article_de_ligne(panierRef[i], ref, nbArticles);
        if (article < 0) {
            continue;
        }
        total = std::fmaf(prix[article], static_cast<float>(panierQuantite[i]), total);
        if (budget > 0 && total > budget) {
            formater(message, sizeof message, "Dépassement du budget autorisé de %.2f euros.\n",
                     static_cast<double>(total - budget));
            ajouter_avertissement(avertissements, message);
        }
    }

    const std::int32_t client = ligne_du_client(numClient, numClientColonne, nbClients);
    const bool suspendue = client >= 0 && etat[client] == 1;
    const float cagnotteClient = client >= 0 ? cagnotte[client] : 0.0f;

    if (suspendue) {
        ecrireFixe("Vous ne pourrez pas utiliser votre cagnotte car votre carte est suspendu.\n");
    }
    ecrire("Prix total à payer: %.2f euros\n", static_cast<double>(total));
    if (budget > 0) {
        ecrire("Budget : %.2f euros\n", static_cast<double>(budget));
    }
    Encaissement encaissement{total, 0.0f};
    if (!(budget > 0 && total > budget)) {
        return encaissement;
    }

    // Over the budget, one of three outcomes: a kitty below the overrun, a
    // kitty that covers it and may be used, a kitty that covers it but is
    // suspended. A NaN kitty is neither below the overrun nor at least it: it
    // meets none of the three cases, falls to the last branch with the
    // suspended kitty, and nothing more is printed.
    const float depassement = total - budget;
    if (cagnotteClient < depassement) {
        ecrire("Attention : %s", avertissements.texte);
        ecrireFixe("Vous ne pourrez pas payer. De plus vous n'avez pas assez dans votre cagnotte pour la déduire et payer\n");
        ecrire("Montant de votre cagnotte %.2f\n", static_cast<double>(cagnotteClient));
    } else if (cagnotteClient >= depassement && !suspendue && client >= 0) {
        ecrire("Attention : %s", avertissements.texte);
        ecrireFixe("Vous ne pourrez pas payer, mais vous avez suffisamment dans votre cagnotte pour payer.\n");
        ecrire("Montant de votre cagnotte %.2f\n", static_cast<double>(cagnotteClient));
        encaissement.deduction =
            proposerDeduction(numClient, depassement, numClientColonne, cagnotte, nbClients, client);
    } else {
        // Suspended, or NaN: nothing more is printed.
    }
    return encaissement;
}

std::int32_t deduire_cagnotte(std::int32_t numClient, float montant,
                              const std::int32_t numClientColonne[], float cagnotte[],
                              std::int32_t nbClients)
{
    const std::int32_t client = trouver_index_client(numClient, numClientColonne, nbClients);
    if (client < 0) {
        ecrireFixe("Client non trouvé. Impossible de déduire la cagnotte.\n");
        return -1;
    }
    if (!(montant <= cagnotte[client])) {
        ecrireFixe("Cagnotte insuffisante. Impossible de déduire la cagnotte.\n");
        return -1;
    }
    cagnotte[client] = cagnotte[client] - montant;
    ecrireFixe("Montant déduit de la cagnotte avec succès.\n");
    return 0;
}
