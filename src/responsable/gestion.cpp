/*
 * Runs the manager's session over two tables held in memory, articles and clients. global_resp
 * loads both, then loops: menu_resp shows the menu and reads a choice, and the switch passes the
 * matching table to one operation. Changes to the tables stay in memory until choice 12 ends the
 * loop and both are saved. Two Suivi objects, started from the loaded rows and told of each
 * deletion, go with the tables to the saves. The password change takes no part in this:
 * affichModifMDP is given neither table.
 */
#include "responsable/gestion.h"

#include "donnees/enregistrement.h"
#include "donnees/fichiers.h"
#include "donnees/tables.h"
#include "entree/ecriture.h"
#include "entree/saisie.h"
#include "responsable/catalogue.h"
#include "responsable/clients.h"
#include "responsable/motdepasse.h"

void affiche_resp()
{
    ecrire("\n");
    ecrire("+-------------+\n");
    ecrire("|| Bonjour ! ||\n");
    ecrire("+-------------+\n");
    ecrire("\n");
    ecrire("+----------------------------------------------------------------+\n");
    ecrire("|| Que voulez-vous faire ?\t\t\t\t\t||\n");
    ecrire("||\t1 : Afficher les articles\t\t\t\t||\n");
    ecrire("||\t2 : Afficher un article\t\t\t\t\t||\n");
    ecrire("||\t3 : Afficher un client\t\t\t\t\t||\n");
    ecrire("||\t4 : Afficher les clients\t\t\t\t||\n");
    ecrire("||\t5 : Ajouter un article\t\t\t\t\t||\n");
    ecrire("||\t6 : Supprimer un article\t\t\t\t||\n");
    ecrire("||\t7 : Modifier un article\t\t\t\t\t||\n");
    ecrire("||\t8 : Ajouter un client\t\t\t\t\t||\n");
    ecrire("||\t9 : Modifier le statut du client\t\t\t||\n");
    ecrire("||\t10 : Supprimer un client\t\t\t\t||\n");
    ecrire("||\t11 : Modifier le mot de passe\t\t\t\t||\n");
    ecrire("||\t12 : Quittez.\t\t\t\t\t\t||\n");
    ecrire("+----------------------------------------------------------------+\n");
}

namespace {

// 0 is accepted although the menu does not list it: global_resp answers it with a message of its
// own and the loop shows the menu again. 13 or -1 is refused here and does not reach the switch.
bool choixRespValide(std::int32_t choix)
{
    return choix >= 0 && choix <= 12;
}

} // namespace

void menu_resp(std::int32_t& choix)
{
    // affiche_resp is passed, not called, so that lectureMenu can print the menu again after a
    // refused answer.
    choix = lectureMenu(affiche_resp, "Vous choisissez: ", choixRespValide,
                        "Veuillez entrer un choix valide : ");
}

bool global_resp()
{
    TableArticles articles;
    TableClients clients;
    std::int32_t choix = 0;

    // Whether a save must first keep the former file is decided from the
    // file as it is when the save is made, not from these loads.
    articles.nbArticles = chargementArticles(articles.ref, articles.poids, articles.volume,
                                             articles.prix, CAPACITE, nullptr);
    clients.nbClients = charger_clients(clients.numClient, clients.cagnotte, clients.etat, CAPACITE,
                                        nullptr);

    // What was loaded, so that the saves keep what other sessions saved since.
    Suivi suiviArticles;
    Suivi suiviClients;
    // Must come after both loads and before the first choice: started later, the tracking would
    // take the manager's own changes for loaded rows.
    commencerSuivi(suiviArticles, articles);
    commencerSuivi(suiviClients, clients);

    do {
        menu_resp(choix);
        switch (choix) {
        case 0:
            ecrire("Veuillez entrer un choix valide ! \n");
            break;
        case 1:
            affichArticles(articles.ref, articles.poids, articles.volume, articles.prix,
                           articles.nbArticles);
            break;
        case 2:
            affichUnArticle(articles.ref, articles.poids, articles.volume, articles.prix,
                            articles.nbArticles);
            break;
        case 3:
            affichUnClient(clients.numClient, clients.cagnotte, clients.etat, clients.nbClients);
            break;
        case 4:
            affichClients(clients.numClient, clients.cagnotte, clients.etat, clients.nbClients);
            break;
        case 5:
            // An addition goes in as the last row and moves no other, so suiviArticles is not told
            // of it.
            ajouterArticle(articles.ref, articles.poids, articles.volume, articles.prix,
                           articles.nbArticles, CAPACITE);
            break;
        case 6:
            // The removal runs first and its result, the removed row's index or -1, goes straight
            // to the tracking. The order matters because later rows move up: once row 2 of 5 is
            // removed, the former row 3 is row 2, and the next index is counted in the shortened
            // table.
            suivreSuppression(suiviArticles,
                              supprimerArticle(articles.ref, articles.poids, articles.volume,
                                               articles.prix, articles.nbArticles));
            break;
        case 7:
            modifierArticle(articles.ref, articles.poids, articles.volume, articles.prix,
                            articles.nbArticles);
            break;
        case 8:
            ajouterClient(clients.numClient, clients.cagnotte, clients.etat, clients.nbClients,
                          CAPACITE);
            break;
        case 9:
            affichModifClient(clients.numClient, clients.etat, clients.nbClients);
            break;
        case 10:
            suivreSuppression(suiviClients, suppressionClient(clients.numClient, clients.cagnotte,
                                                              clients.etat, clients.nbClients));
            break;
        case 11:
            affichModifMDP();
            break;
        // Choice 12 lands here, and the loop condition then ends the session.
        default:
            break;
        }
    } while (choix != 12);

    // Each closing line says only what really happened; a failed save has
    // reported itself.
    const BilanDeSauvegarde articlesSauves =
        sauvegardArticles(articles.ref, articles.poids, articles.volume, articles.prix,
                          articles.nbArticles, suiviArticles);
    // Runs whatever became of the articles, so that a failure on one table does not cost the
    // changes made to the other.
    const BilanDeSauvegarde clientsSauves = sauvegarde_clients(
        clients.numClient, clients.cagnotte, clients.etat, clients.nbClients, suiviClients);
    if (articlesSauves.fait) {
        ecrire("Sauvegarde des articles effectuée.\n");
    }
    if (clientsSauves.fait) {
        ecrire("Sauvegarde des clients effectuée.\n");
    }
    ecrire("Au revoir !\n");
    // Both saves have already run, so && skips at most a test here, not a save. The closing lines
    // above depend on fait, while this result, which main turns into the exit status, depends on
    // toutEnregistre for both tables.
    return toutEnregistre(articlesSauves) && toutEnregistre(clientsSauves);
}
