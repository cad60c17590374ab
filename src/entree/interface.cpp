#include "entree/interface.h"

#include "entree/saisie.h"

#include <cstdio>

namespace {

bool interfaceValide(std::int32_t choix)
{
    return choix == 1 || choix == 2;
}

} // namespace

std::int32_t choixInterface()
{
    std::printf("Choix de l'interface: \n");
    std::printf("1. Interface 'responsable': Pour les responsables\n");
    std::printf("2. Interface 'Client'     : Pour les clients\n");
    std::int32_t choix = lectureEntierRedemandee("Vous choisissez l'interface n°: ", interfaceValide,
                                                 "ERREUR : Veuillez entrer un choix valide (1 ou 2) : ");
    if (choix == 1) {
        std::printf("Vous avez choisi l'interface responsable.\n");
    } else {
        std::printf("Vous avez choisi l'interface client.\n");
    }
    return choix;
}
