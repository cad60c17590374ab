// The manager's maintenance of the clients: show one, list all, add one,
// suspend or reactivate a kitty, delete one. Every search stops at the first
// row holding the number; every answer leaves the rest of its line for the
// next read.
#include "responsable/clients.h"

#include "donnees/tables.h"
#include "entree/console.h"
#include "entree/saisie.h"

#include <cstdio>

namespace {

constexpr const char* ERREUR_OUI_NON = "\t Veuillez entrer un choix valide ! \n";

// Prints `question` and reads the answer, 0 yes or 1 no. A refused integer is
// used up alone, so the next answer may follow it on its line.
std::int32_t lectureOuiNon(const char* question)
{
    return lectureEntier(question, zeroOuUn, ERREUR_OUI_NON, Mode::LigneGardee, SurRefus::Garder);
}

} // namespace

// Asks a number greater than 0, prints the header, then the first row holding
// the number, or "Client introuvable\n".
void affichUnClient(const std::int32_t numClient[], const float cagnotte[],
                    const std::int32_t etat[], std::int32_t nbClients)
{
    const std::int32_t numero =
        lectureEntier("\tVeuillez entrer le numéro du client à rechercher\n", strictementPositif,
                      "\t Veuillez entrez un numéro valide !\n", Mode::LigneGardee);

    std::printf("\t NumClient\t Cagnotte\t Etat\n");
    const std::int32_t i = trouver_index_client(numero, numClient, nbClients);
    if (i >= 0) {
        std::printf("\t %d\t\t %.2f\t %d\n\n", numClient[i], static_cast<double>(cagnotte[i]),
                    etat[i]);
    } else {
        std::printf("Client introuvable\n");
    }
}

// Prints the title, the header, every row in table order and the closing line.
void affichClients(const std::int32_t numClient[], const float cagnotte[],
                   const std::int32_t etat[], std::int32_t nbClients)
{
    std::printf("\t Liste des clients\n");
    std::printf("\t NumClient\t Cagnotte\t Etat\n");
    for (std::int32_t i = 0; i < nbClients; ++i) {
        std::printf("\t %d\t\t %.2f\t\t %d\n\n", numClient[i], static_cast<double>(cagnotte[i]),
                    etat[i]);
    }
    std::printf("\t Fin de la liste !\n");
}

// Asks the number of a new client (greater than 0) into `nouveau`. Returns
// true, after the refusal on standard error, when the table already holds it.
bool affichAjoutClient(const std::int32_t numClient[], std::int32_t nbClients,
                       std::int32_t& nouveau)
{
    nouveau = lectureEntier("\t Veuillez entrer le numéro du nouveau client\n", strictementPositif,
                            "Entrez un numéro valide !\n", Mode::LigneGardee);
    if (trouver_index_client(nouveau, numClient, nbClients) >= 0) {
        ecrireErreur("\t /!/ Client déjà existant. /!/\n");
        return true;
    }
    return false;
}

// Asks the number, then appends the client as the last row with a kitty of 0
// and an active state. A number already held or a full table is refused on
// standard error, the table unchanged. A count below 0 is an empty table: the
// first client added becomes row 0.
void ajouterClient(std::int32_t numClient[], float cagnotte[], std::int32_t etat[],
                   std::int32_t& nbClients, std::int32_t capacite)
{
    const std::int32_t nouvelle = nbClients > 0 ? nbClients : 0;

    std::int32_t numero = 0;
    if (affichAjoutClient(numClient, nouvelle, numero)) {
        return;
    }
    if (nouvelle >= capacite) {
        ecrireErreur("Tableau plein !");
        return;
    }
    numClient[nouvelle] = numero;
    cagnotte[nouvelle] = 0.0f;
    etat[nouvelle] = 0;
    nbClients = nouvelle + 1;
}

// Asks a number once; for the first row holding it, asks whether to switch
// its kitty state and, on yes, sets a suspended kitty (any state but 0) to 0
// and an active one to 1. A number that is not read or not found is said and
// ends the dialogue; the text that could not be read stays in the input.
void affichModifClient(const std::int32_t numClient[], std::int32_t etat[],
                       std::int32_t nbClients)
{
    std::int32_t numero = 0;
    if (!lectureUniqueEntier("\tEntrez le numéro du client : ", numero)) {
        std::printf("\t Le client n'a pas été trouvé. \n");
        return;
    }
    const std::int32_t i = trouver_index_client(numero, numClient, nbClients);
    if (i < 0) {
        std::printf("\t Le client %d n'a pas été trouvé. \n", numero);
        return;
    }

    const bool suspendue = etat[i] != 0;
    char questionSuspendue[160];
    std::snprintf(questionSuspendue, sizeof questionSuspendue,
                  "\t La cagnotte du client %d est suspendue, voulez-vous l'activer à nouveau ?\n ( Oui = 0 / Non = 1 )\n",
                  numClient[i]);
    const std::int32_t reponse = lectureOuiNon(
        suspendue ? questionSuspendue
                  : "\t La cagnotte du client n'est pas suspendu, voulez-vous le suspendre ?\n ( Oui = 0 / Non = 1 )\n ");

    if (reponse == 1) {
        std::printf("\t La cagnotte n'a pas été changé. Au revoir ! \n");
    } else if (suspendue) {
        etat[i] = 0;
        std::printf("\t La cagnotte n'est plus suspendu\n");
    } else {
        etat[i] = 1;
        std::printf("\t La cagnotte est maintenant suspendu\n");
    }
}

// Asks a number once; for the first row holding it, asks a confirmation and,
// on yes, removes the row: every later row moves up one place, in the three
// columns, and the count goes down by one. A number that is not read or not
// found is said and ends the dialogue; the text that could not be read stays
// in the input.
void suppressionClient(std::int32_t numClient[], float cagnotte[], std::int32_t etat[],
                       std::int32_t& nbClients)
{
    std::int32_t numero = 0;
    if (!lectureUniqueEntier("\tEntrez le numéro du client : ", numero)) {
        std::printf("\t Le client n'a pas été trouvé. \n");
        return;
    }
    const std::int32_t indice = trouver_index_client(numero, numClient, nbClients);
    if (indice < 0) {
        std::printf("\t Le client %d n'a pas été trouvé. \n", numero);
        return;
    }

    const std::int32_t reponse =
        lectureOuiNon("\tÊtes-vous sur de vouloir supprimer ce client ? ( Oui = 0 / Non = 1 )\n");
    if (reponse == 1) {
        std::printf("\t Le client %d n'a pas été supprimé.\n", numero);
        return;
    }
    for (std::int32_t i = indice; i + 1 < nbClients; ++i) {
        numClient[i] = numClient[i + 1];
        cagnotte[i] = cagnotte[i + 1];
        etat[i] = etat[i + 1];
    }
    --nbClients;
    std::printf("Le client %d a été supprimé.\n", numero);
}
