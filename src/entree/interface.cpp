/*
 * Prints the two-line menu once, then leaves the asking again to the validated read, so a refused
 * answer repeats only the question.
 */
#include "entree/interface.h"

#include "entree/ecriture.h"
#include "entree/saisie.h"

namespace {

bool interfaceValide(std::int32_t choix)
{
    return choix == 1 || choix == 2;
}

} // namespace

std::int32_t choixInterface()
{
    ecrire("Choix de l'interface: \n");
    ecrire("1. Interface 'responsable': Pour les responsables\n");
    ecrire("2. Interface 'Client'     : Pour les clients\n");
    std::int32_t choix = lectureEntierRedemandee("Vous choisissez l'interface n°: ", interfaceValide,
                                                 "ERREUR : Veuillez entrer un choix valide (1 ou 2) : ");
    // The read returns only a value interfaceValide accepted, so the else branch means 2.
    if (choix == 1) {
        ecrire("Vous avez choisi l'interface responsable.\n");
    } else {
        ecrire("Vous avez choisi l'interface client.\n");
    }
    return choix;
}
