/*
 * Runs the manager's dialogues on the clients, held as three parallel arrays (number, kitty,
 * state) that share one index and one row count. Showing and adding ask for a number until a valid
 * one is given, while changing the state and deleting read it once and give up if that fails.
 * Those two then ask for a confirmation where 0 means yes and 1 means no, and leave the table
 * alone on a no. State 0 is an active kitty and any other value a suspended one.
 */
#include "responsable/clients.h"

#include "donnees/tables.h"
#include "entree/console.h"
#include "entree/ecriture.h"
#include "entree/saisie.h"

namespace {

constexpr const char* ERREUR_OUI_NON = "\t Veuillez entrer un choix valide ! \n";

// Prints `question` and reads the answer, 0 yes or 1 no. A refused integer is
// used up alone, so the next answer may follow it on its line.
std::int32_t lectureOuiNon(const char* question)
{
    // The filter lets through 0 and 1 alone, so the callers test for 1 and take the rest as yes.
    return lectureEntier(question, zeroOuUn, ERREUR_OUI_NON, Mode::LigneGardee, SurRefus::Garder);
}

} // namespace

void affichUnClient(const std::int32_t numClient[], const float cagnotte[],
                    const std::int32_t etat[], std::int32_t nbClients)
{
    const std::int32_t numero =
        lectureEntier("\tVeuillez entrer le numéro du client à rechercher\n", strictementPositif,
                      "\t Veuillez entrez un numéro valide !\n", Mode::LigneGardee);

    ecrire("\t NumClient\t Cagnotte\t Etat\n");
    const std::int32_t i = trouver_index_client(numero, numClient, nbClients);
    if (i >= 0) {
        ecrire("\t %d\t\t %.2f\t %d\n\n", numClient[i], static_cast<double>(cagnotte[i]),
               etat[i]);
    } else {
        ecrire("Client introuvable\n");
    }
}

void affichClients(const std::int32_t numClient[], const float cagnotte[],
                   const std::int32_t etat[], std::int32_t nbClients)
{
    ecrire("\t Liste des clients\n");
    ecrire("\t NumClient\t Cagnotte\t Etat\n");
    // A negative count, left by a failed load, prints no row: just the title, the header and the
    // closing line.
    for (std::int32_t i = 0; i < nbClients; ++i) {
        ecrire("\t %d\t\t %.2f\t\t %d\n\n", numClient[i], static_cast<double>(cagnotte[i]),
               etat[i]);
    }
    ecrire("\t Fin de la liste !\n");
}

bool affichAjoutClient(const std::int32_t numClient[], std::int32_t nbClients,
                       std::int32_t& nouveau)
{
    // Written before the duplicate test, so the caller's variable holds the typed number even when
    // the result is true.
    nouveau = lectureEntier("\t Veuillez entrer le numéro du nouveau client\n", strictementPositif,
                            "Entrez un numéro valide !\n", Mode::LigneGardee);
    if (trouver_index_client(nouveau, numClient, nbClients) >= 0) {
        ecrireErreur("\t /!/ Client déjà existant. /!/\n");
        return true;
    }
    return false;
}

void ajouterClient(std::int32_t numClient[], float cagnotte[], std::int32_t etat[],
                   std::int32_t& nbClients, std::int32_t capacite)
{
    const std::int32_t nouvelle = nbClients > 0 ? nbClients : 0;

    std::int32_t numero = 0;
    // Receives the corrected count, not nbClients. The duplicate is refused before the capacity is
    // looked at, so a number already held in a full table is reported as a duplicate.
    if (affichAjoutClient(numClient, nouvelle, numero)) {
        return;
    }
    if (nouvelle >= capacite) {
        ecrireErreur("Tableau plein !");
        return;
    }
    // The three columns are filled before the count makes the row visible to searches and lists.
    numClient[nouvelle] = numero;
    cagnotte[nouvelle] = 0.0f;
    etat[nouvelle] = 0;
    nbClients = nouvelle + 1;
}

void affichModifClient(const std::int32_t numClient[], std::int32_t etat[],
                       std::int32_t nbClients)
{
    std::int32_t numero = 0;
    // `numero` is used only after a successful read; the message here therefore leaves the number
    // out.
    if (!lectureUniqueEntier("\tEntrez le numéro du client : ", numero)) {
        ecrire("\t Le client n'a pas été trouvé. \n");
        return;
    }
    const std::int32_t i = trouver_index_client(numero, numClient, nbClients);
    if (i < 0) {
        ecrire("\t Le client %d n'a pas été trouvé. \n", numero);
        return;
    }

    const bool suspendue = etat[i] != 0;
    char questionSuspendue[160];
    // Filled in whatever the state, and used only for a suspended kitty. The text takes under 120
    // bytes with the longest 32-bit number, so 160 is enough; a longer question needs a larger
    // buffer.
    formater(questionSuspendue, sizeof questionSuspendue,
             "\t La cagnotte du client %d est suspendue, voulez-vous l'activer à nouveau ?\n ( Oui = 0 / Non = 1 )\n",
             numClient[i]);
    const std::int32_t reponse = lectureOuiNon(
        suspendue ? questionSuspendue
                  : "\t La cagnotte du client n'est pas suspendu, voulez-vous le suspendre ?\n ( Oui = 0 / Non = 1 )\n ");

    if (reponse == 1) {
        ecrire("\t La cagnotte n'a pas été changé. Au revoir ! \n");
    } else if (suspendue) {
        // Any suspended value comes back to 0, and the branch below writes 1: a state of 2
        // switched twice ends at 1, not 2.
        etat[i] = 0;
        ecrire("\t La cagnotte n'est plus suspendu\n");
    } else {
        etat[i] = 1;
        ecrire("\t La cagnotte est maintenant suspendu\n");
    }
}

std::int32_t suppressionClient(std::int32_t numClient[], float cagnotte[], std::int32_t etat[],
                               std::int32_t& nbClients)
{
    std::int32_t numero = 0;
    if (!lectureUniqueEntier("\tEntrez le numéro du client : ", numero)) {
        ecrire("\t Le client n'a pas été trouvé. \n");
        return -1;
    }
    const std::int32_t indice = trouver_index_client(numero, numClient, nbClients);
    if (indice < 0) {
        ecrire("\t Le client %d n'a pas été trouvé. \n", numero);
        return -1;
    }

    const std::int32_t reponse =
        lectureOuiNon("\tÊtes-vous sur de vouloir supprimer ce client ? ( Oui = 0 / Non = 1 )\n");
    // Last way out before the table changes. Like a failed read or an unknown number, it returns
    // -1, which cannot be taken for a row.
    if (reponse == 1) {
        ecrire("\t Le client %d n'a pas été supprimé.\n", numero);
        return -1;
    }
    // The three columns must move together, or a kitty would pass to another client. With 3 rows
    // and index 0, rows 1 and 2 move to 0 and 1, and the old row 2 falls outside the count.
    for (std::int32_t i = indice; i + 1 < nbClients; ++i) {
        numClient[i] = numClient[i + 1];
        cagnotte[i] = cagnotte[i + 1];
        etat[i] = etat[i + 1];
    }
    --nbClients;
    // Uses the typed number: after the shift, numClient[indice] may belong to the next client.
    ecrire("Le client %d a été supprimé.\n", numero);
    return indice;
}
