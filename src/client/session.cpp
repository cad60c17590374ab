/*
 * Runs one client's session from loading the tables to saving them on exit. global_client owns the
 * catalogue, the client table and the cart as local variables and passes their columns to the
 * cart, recap and checkout operations, so kitty credits build up in memory while the menu loop
 * runs. The set-up has to follow the load, because it checks the client number against the loaded
 * table. Choice 9 first runs the checkout, which may lower the kitty, then saves the clients and,
 * where it applies, records the order. The loop then ends, and the result tells the caller whether
 * that save succeeded.
 */
#include "client/session.h"

#include "client/caisse.h"
#include "client/panier.h"
#include "client/recap.h"
#include "donnees/enregistrement.h"
#include "donnees/fichiers.h"
#include "donnees/journal.h"
#include "donnees/tables.h"
#include "entree/saisie.h"

#include "entree/ecriture.h"

namespace {

bool choixClientValide(std::int32_t choix)
{
    // The gap is deliberate: 7 and 8 are refused, while 9 is accepted on its own as the quit
    // choice. 0 passes too, although the menu does not show it.
    return (choix >= 0 && choix <= 6) || choix == 9;
}

// The order of a checkout: the cart's lines with their unit and line prices
// (the unit price times the quantity, as the cart computes it).
void preparerCommande(Commande& commande, std::int32_t numClient, const Panier& panier,
                      const TableArticles& articles, const Encaissement& encaissement)
{
    commande.client = numClient;
    commande.nbLignes = panier.nbLignes;
    // The total is copied from the checkout, not summed again from the lines below. The checkout
    // accumulates with fmaf, rounding once per line, so adding up the separately rounded line
    // prices could give a slightly different last digit.
    commande.total = encaissement.total;
    commande.deduction = encaissement.deduction;
    for (std::int32_t i = 0; i < panier.nbLignes; ++i) {
        const std::int32_t article =
            article_de_ligne(panier.ref[i], articles.ref, articles.nbArticles);
        // A line whose reference has no catalogue row stays in the order at price 0, which agrees
        // with the checkout total, where such a line is skipped.
        const float prix = article >= 0 ? articles.prix[article] : 0.0f;
        const float q = static_cast<float>(panier.quantite[i]);
        // Lines keep the cart's order, and a reference standing on two lines gives two order
        // lines. At a unit price of 2.50 and a quantity of 3, the line price is 7.50.
        commande.ligne[i] = LigneCommande{panier.ref[i], panier.quantite[i], prix, prix * q};
    }
}

// The quit after the checkout: saves the client file and, when the shop
// keeps the order journal and the cart is not empty, records the order and
// tells the client its number. Returns whether all of it was saved.
bool enregistrerLaSortie(const Suivi& suivi, const TableClients& clients,
                         std::int32_t numClient, const Panier& panier,
                         const TableArticles& articles, const Encaissement& encaissement)
{
    // With an empty cart or no active journal there is no order to number, so the client file is
    // saved alone and its outcome is the whole result.
    if (panier.nbLignes <= 0 || !journalActif()) {
        return toutEnregistre(sauvegarde_clients(clients.numClient, clients.cagnotte, clients.etat,
                                                 clients.nbClients, suivi));
    }
    Commande commande;
    preparerCommande(commande, numClient, panier, articles, encaissement);
    // 0 means that no order was recorded, so it must be set before the save, which receives its
    // address to hand back the number.
    std::int32_t numero = 0;
    // The outcome for the client file is held back because the order number is examined first: a
    // missing number makes the result false even if the clients were saved.
    const bool clientsEnregistres =
        toutEnregistre(sauvegarde_clients(clients.numClient, clients.cagnotte, clients.etat,
                                          clients.nbClients, suivi, &commande, &numero));
    if (numero == 0) {
        ecrireFixe("Commande non enregistrée : signalez-le au comptoir.\n");
        return false;
    }
    ecrire("Commande n° %d enregistrée : donnez ce numéro au retrait.\n", numero);
    return clientsEnregistres;
}

} // namespace

// The numbers printed here have to stay in step with choixClientValide and with the switch in
// global_client; a choice added to only one of them would be refused, ignored or never offered.
void affiche_client()
{
    ecrire("\n");
    ecrire("+-------------+\n");
    ecrire("|| Bonjour ! ||\n");
    ecrire("+-------------+\n");
    ecrire("\n");
    ecrire("+----------------------------------------------------------------+\n");
    ecrire("|| Que voulez-vous faire ?\t\t\t\t\t||\n");
    ecrire("||\t1 : Afficher le récapitulatif du panier.\t \t||\n");
    ecrire("||\t2 : Afficher les articles disponibles.\t\t\t||\n");
    ecrire("||\t3 : Ajouter un article au panier.   \t\t\t||\n");
    ecrire("||\t4 : Supprimer un article du panier. \t\t\t||\n");
    ecrire("||\t5 : Modifier la quantité d'un article du panier. \t||\n");
    ecrire("||\t6 : Réinitialiser le panier.\t\t\t\t||\n");
    ecrire("||\t9 : Quitter.\t\t\t\t\t\t||\n");
    ecrire("+----------------------------------------------------------------+\n");
}

void menu_client(std::int32_t& choix)
{
    affiche_client();
    choix = lectureEntier("Vous choisissez: ", choixClientValide,
                          "ERREUR : Veuillez entrer un choix valide : ", Mode::LigneGardee);
}

// Asks its questions in a fixed order: client number, optional budget, vehicle volume, maximum
// load. On a "no" to the budget question, budget is left untouched, so the caller must have set
// its "no budget" value beforehand. Only the client number is handed back, not its row; the
// checkout, for one, looks the row up again from that number.
void configurer_session_client(const std::int32_t numClientColonne[], std::int32_t nbClients,
                               double& budget, float& volumeVehicule, float& chargeMax,
                               std::int32_t& numClient)
{
    std::int32_t indice = -1;
    numClient = lectureCle("Veuillez saisir votre numéro de client : ",
                           "ERREUR : Veuillez entrer un numéro de client valide : ",
                           "ERREUR : Veuillez entrer un numéro de client valide : ",
                           trouver_index_client, numClientColonne, nbClients, Mode::LigneGardee,
                           indice);

    std::int32_t veutBudget =
        lectureEntier("Voulez-vous définir un budget à ne pas dépasser ? (1 pour Oui, 0 pour Non) : ",
                      zeroOuUn, "ERREUR : Veuillez entrer 1 pour Oui ou 0 pour Non : ",
                      Mode::LigneGardee);
    if (veutBudget == 1) {
        budget = lectureDouble("Entrez le budget à ne pas dépasser : ", doubleStrictementPositif,
                               "ERREUR : Veuillez entrer un budget valide (nombre positif) : ",
                               Mode::LigneGardee);
    }

    volumeVehicule =
        lectureReel("Veuillez saisir la taille disponible du véhicule (en litres) : ",
                    reelStrictementPositif,
                    "ERREUR : Veuillez entrer une taille de coffre valide (en litres) : ",
                    Mode::LigneGardee);
    chargeMax = lectureReel("Veuillez saisir la charge maximale autorisée (en kg) : ",
                            reelStrictementPositif,
                            "ERREUR : Veuillez entrer une charge maximale valide (en kg) : ",
                            Mode::LigneGardee);
}

bool global_client()
{
    TableArticles articles;
    TableClients clients;
    Panier panier;
    SessionClient session;
    std::int32_t choix = 0;
    bool enregistre = true;

    // The cart's arrays start uninitialised; only the first nbLignes entries may be read, so the
    // count must be zero before any operation sees the cart.
    panier.nbLignes = 0;
    // A negative budget stands for "none": the checkout compares the total with the budget only
    // when budget > 0.
    session.budget = -1.0;

    // Whether a save must first keep the former file is decided from the
    // file as it is when the save is made, not from this load.
    articles.nbArticles = chargementArticles(articles.ref, articles.poids, articles.volume,
                                             articles.prix, CAPACITE, nullptr);
    clients.nbClients = charger_clients(clients.numClient, clients.cagnotte, clients.etat, CAPACITE,
                                        nullptr);
    // What was loaded, so that the save keeps what other sessions saved since.
    Suivi suiviClients;
    // Must come before the first cart operation, since adding a line already changes the kitty
    // column that is being recorded as loaded.
    commencerSuivi(suiviClients, clients);

    configurer_session_client(clients.numClient, clients.nbClients, session.budget,
                              session.volumeVehicule, session.chargeMax, session.numClient);

    // Every operation sees the budget as a 32-bit float.
    const float budget = static_cast<float>(session.budget);
    // Captures by reference, so each call shows the cart and kitty as they stand at that moment,
    // not as they were when the lambda was created.
    auto recap = [&]() {
        affiche_recap_panier(panier.ref, panier.nbLignes, articles.ref, articles.poids,
                             articles.volume, articles.prix, articles.nbArticles, panier.quantite,
                             clients.cagnotte, session.numClient, clients.numClient,
                             clients.nbClients, session.volumeVehicule, session.chargeMax, budget);
    };
    do {
        menu_client(choix);
        switch (choix) {
        case 1:
            recap();
            break;
        case 2:
            affichArticles(articles.ref, articles.poids, articles.volume, articles.prix,
                           articles.nbArticles);
            break;
        case 3:
            ajouter_article_au_panier(session.numClient, articles.ref, articles.poids,
                                      articles.volume, articles.prix, clients.numClient,
                                      clients.cagnotte, clients.etat, articles.nbArticles,
                                      clients.nbClients, session.volumeVehicule, session.chargeMax,
                                      panier.ref, panier.quantite, panier.nbLignes, budget);
            break;
        case 4:
            supprimer_article_du_panier(panier.ref, panier.quantite, panier.nbLignes,
                                        clients.cagnotte, session.numClient, clients.numClient,
                                        clients.nbClients, articles.ref, articles.prix,
                                        articles.nbArticles);
            // The recap follows whatever the removal did, so the client sees the remaining lines
            // and the lowered kitty without asking for choice 1.
            recap();
            break;
        case 5:
            modifier_quantite_article_panier(panier.ref, panier.quantite, panier.nbLignes,
                                             clients.cagnotte, session.numClient, articles.prix,
                                             articles.ref, clients.nbClients, clients.numClient,
                                             articles.nbArticles);
            break;
        case 6:
            // The catalogue prices and the client table are needed here because emptying the cart
            // also takes back the kitty credit of its lines.
            reinitialiser_panier(panier.ref, panier.quantite, panier.nbLignes, clients.cagnotte,
                                 session.numClient, clients.numClient, clients.nbClients,
                                 articles.ref, articles.prix, articles.nbArticles);
            ecrire("Le panier a été réinitialisé.\n");
            break;
        case 9: {
            // The checkout must precede the save, as it may take money from clients.cagnotte. With
            // a total of 120, a budget of 100 and a kitty of 35, the overrun is 20; if the client
            // deducts 25, the kitty saved is 10, while the order keeps total 120 and deduction 25.
            const Encaissement encaissement = quitter_application(
                panier.ref, panier.nbLignes, articles.ref, articles.prix, articles.nbArticles,
                panier.quantite, clients.cagnotte, session.numClient, clients.numClient,
                clients.nbClients, budget, clients.etat);
            // A failed save does not reopen the menu: the session still says goodbye and ends, and
            // the failure travels only through the return value.
            enregistre = enregistrerLaSortie(suiviClients, clients, session.numClient, panier,
                                             articles, encaissement);
            ecrire("Au revoir !\n");
            break;
        }
        // Choice 0 lands here: nothing is done and the loop shows the menu again.
        default:
            break;
        }
    } while (choix != 9);
    return enregistre;
}
