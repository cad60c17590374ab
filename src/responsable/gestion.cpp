#include "responsable/gestion.h"

#include "donnees/enregistrement.h"
#include "donnees/fichiers.h"
#include "donnees/tables.h"
#include "entree/saisie.h"
#include "responsable/catalogue.h"
#include "responsable/clients.h"
#include "responsable/motdepasse.h"

#include <cstdio>

void affiche_resp()
{
    std::printf("\n");
    std::printf("+-------------+\n");
    std::printf("|| Bonjour ! ||\n");
    std::printf("+-------------+\n");
    std::printf("\n");
    std::printf("+----------------------------------------------------------------+\n");
    std::printf("|| Que voulez-vous faire ?\t\t\t\t\t||\n");
    std::printf("||\t1 : Afficher les articles\t\t\t\t||\n");
    std::printf("||\t2 : Afficher un article\t\t\t\t\t||\n");
    std::printf("||\t3 : Afficher un client\t\t\t\t\t||\n");
    std::printf("||\t4 : Afficher les clients\t\t\t\t||\n");
    std::printf("||\t5 : Ajouter un article\t\t\t\t\t||\n");
    std::printf("||\t6 : Supprimer un article\t\t\t\t||\n");
    std::printf("||\t7 : Modifier un article\t\t\t\t\t||\n");
    std::printf("||\t8 : Ajouter un client\t\t\t\t\t||\n");
    std::printf("||\t9 : Modifier le statut du client\t\t\t||\n");
    std::printf("||\t10 : Supprimer un client\t\t\t\t||\n");
    std::printf("||\t11 : Modifier le mot de passe\t\t\t\t||\n");
    std::printf("||\t12 : Quittez.\t\t\t\t\t\t||\n");
    std::printf("+----------------------------------------------------------------+\n");
}

namespace {

bool choixRespValide(std::int32_t choix)
{
    return choix >= 0 && choix <= 12;
}

} // namespace

void menu_resp(std::int32_t& choix)
{
    choix = lectureMenu(affiche_resp, "Vous choisissez: ", choixRespValide,
                        "Veuillez entrer un choix valide : ");
}

void global_resp()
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
    SuiviArticles suiviArticles;
    SuiviClients suiviClients;
    commencerSuivi(suiviArticles, articles);
    commencerSuivi(suiviClients, clients);

    do {
        menu_resp(choix);
        switch (choix) {
        case 0:
            std::printf("Veuillez entrer un choix valide ! \n");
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
            ajouterArticle(articles.ref, articles.poids, articles.volume, articles.prix,
                           articles.nbArticles, CAPACITE);
            break;
        case 6:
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
        default:
            break;
        }
    } while (choix != 12);

    // Each closing line says only what really happened; a failed save has
    // reported itself.
    bool articlesSauves = enregistrerArticles(suiviArticles, articles);
    bool clientsSauves = enregistrerClients(suiviClients, clients);
    if (articlesSauves) {
        std::printf("Sauvegarde des articles effectuée.\n");
    }
    if (clientsSauves) {
        std::printf("Sauvegarde des clients effectuée.\n");
    }
    std::printf("Au revoir !\n");
}
