#include "donnees/verrou.h"

#include "donnees/remplacement.h"
#include "entree/console.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

bool dossierDuFichier(const char* chemin, char dossier[], std::size_t taille)
{
    // The folder where the replacement makes its new file: the target's.
    // When the links cannot be followed, the save fails on its own; the
    // link's folder is then as good as any.
    char cible[LONGUEUR_MAX_CHEMIN];
    if (suivreLiens(chemin, cible, sizeof cible) == 0) {
        return dossierDe(cible, dossier, taille);
    }
    return dossierDe(chemin, dossier, taille);
}

bool prendreVerrou(Verrou& verrou, const char* chemin)
{
    verrou.fd = -1;
    char dossier[PATH_MAX];
    int erreur = ENAMETOOLONG;
    if (dossierDuFichier(chemin, dossier, sizeof dossier)) {
        int fd = open(dossier, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        erreur = errno;
        if (fd >= 0) {
            int pris;
            do {
                pris = flock(fd, LOCK_EX);
            } while (pris != 0 && errno == EINTR);
            if (pris == 0) {
                verrou.fd = fd;
                return true;
            }
            erreur = errno;
            close(fd);
        }
    } else {
        std::snprintf(dossier, sizeof dossier, "%s", chemin);
    }
    if (erreur == ENOENT || erreur == ENOTDIR) {
        return false; // no folder to save into: the save reports its own failure
    }
    ecrireErreur("Attention : verrou impossible sur %s (%s), %s est enregistré sans verrou.\n",
                 dossier, std::strerror(erreur), chemin);
    return false;
}

void rendreVerrou(Verrou& verrou)
{
    if (verrou.fd >= 0) {
        close(verrou.fd); // closing the only descriptor of the lock releases it
        verrou.fd = -1;
    }
}
