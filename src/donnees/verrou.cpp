#include "donnees/verrou.h"

#include "entree/console.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ctime>
#include <sys/file.h>
#include <unistd.h>

namespace {

// How long a save waits for the lock before it says so.
constexpr long ATTENTE_AVANT_DE_LE_DIRE_NS = 1000000000L;
constexpr long PAS_D_ATTENTE_NS = 10000000L;

long ecouleDepuis(const timespec& debut)
{
    timespec maintenant;
    clock_gettime(CLOCK_MONOTONIC, &maintenant);
    return (maintenant.tv_sec - debut.tv_sec) * 1000000000L + (maintenant.tv_nsec - debut.tv_nsec);
}

// Takes the lock on the folder `fd`. While another session holds it, tries
// again every 10 ms; once a whole second has passed, says so in one line
// naming the file to save, then waits for as long as it takes. Returns 0, or
// the error of flock.
int attendreVerrou(int fd, const char* chemin)
{
    timespec debut;
    clock_gettime(CLOCK_MONOTONIC, &debut);
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return 0;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return errno;
        }
        if (ecouleDepuis(debut) >= ATTENTE_AVANT_DE_LE_DIRE_NS) {
            break;
        }
        const timespec pas{0, PAS_D_ATTENTE_NS};
        nanosleep(&pas, nullptr);
    }
    ecrireErreur("Attente : %s, une autre session enregistre dans le même dossier.\n", chemin);
    int pris;
    do {
        pris = flock(fd, LOCK_EX);
    } while (pris != 0 && errno == EINTR);
    return pris == 0 ? 0 : errno;
}

} // namespace

bool prendreVerrou(Verrou& verrou, const Cible& cible)
{
    verrou.fd = -1;
    int erreur = ENAMETOOLONG;
    if (cible.dossier[0] != '\0') {
        int fd = open(cible.dossier, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        erreur = errno;
        if (fd >= 0) {
            erreur = attendreVerrou(fd, cible.chemin);
            if (erreur == 0) {
                verrou.fd = fd;
                return true;
            }
            close(fd);
        }
    }
    if (erreur == ENOENT || erreur == ENOTDIR) {
        return false; // no folder to save into: the save reports its own failure
    }
    ecrireErreur("Attention : verrou impossible sur %s (%s), %s est enregistré sans verrou.\n",
                 cible.dossier[0] != '\0' ? cible.dossier : cible.chemin, std::strerror(erreur),
                 cible.chemin);
    return false;
}

int verrouillerFichier(int fd)
{
    int pris;
    do {
        pris = flock(fd, LOCK_EX);
    } while (pris != 0 && errno == EINTR);
    return pris == 0 ? 0 : errno;
}

void rendreVerrou(Verrou& verrou)
{
    if (verrou.fd >= 0) {
        close(verrou.fd); // closing the only descriptor of the lock releases it
        verrou.fd = -1;
    }
}
