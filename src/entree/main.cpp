// boutique: the shop's console program. The user chooses the manager or the
// client interface; the chosen side runs until it quits, then the program
// ends with status 0.
#include "client/session.h"
#include "entree/ecriture.h"
#include "entree/interface.h"
#include "responsable/gestion.h"

int main()
{
    initialiserSortie();
    if (choixInterface() == 1) {
        if (affichageConnexion() == 0) {
            global_resp();
        }
    } else {
        global_client();
    }
    viderSortie();
    return 0;
}
