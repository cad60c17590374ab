#include "entree/interface.h"

#include "entree/console.h"

#include <cstdio>

std::int32_t choixInterface()
{
    std::printf("Choix de l'interface: \n");
    std::printf("1. Interface 'responsable': Pour les responsables\n");
    std::printf("2. Interface 'Client'     : Pour les clients\n");
    for (;;) {
        // This prompt is printed again after each refusal, behind the error text.
        std::printf("Vous choisissez l'interface n°: ");
        std::int32_t choix = 0;
        if (saisirEntier(choix) && (choix == 1 || choix == 2)) {
            if (choix == 1) {
                std::printf("Vous avez choisi l'interface responsable.\n");
            } else {
                std::printf("Vous avez choisi l'interface client.\n");
            }
            return choix;
        }
        std::printf("ERREUR : Veuillez entrer un choix valide (1 ou 2) : ");
        viderLigne();
    }
}
