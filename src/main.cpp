// boutique: the shop's console program. The user chooses the manager or the
// client interface; the chosen side runs until it quits. The program ends
// with status 1 when a data file could not be saved whole at the quit, so
// that a launcher or a script knows; with status 0 in every other case (the
// end of input included: nothing was to be saved).
#include "client/session.h"
#include "entree/ecriture.h"
#include "entree/interface.h"
#include "responsable/gestion.h"

#include <csignal>

int main()
{
    // A write past a file size limit fails as any write does, and the save
    // or the order then says so; the signal would end the run in the middle.
    std::signal(SIGXFSZ, SIG_IGN);
    initialiserSortie();
    bool enregistre = true;
    if (choixInterface() == 1) {
        if (affichageConnexion() == 0) {
            enregistre = global_resp();
        }
    } else {
        enregistre = global_client();
    }
    viderSortie();
    return enregistre ? 0 : 1;
}
