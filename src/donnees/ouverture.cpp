#include "donnees/ouverture.h"

#include <fcntl.h>
#include <unistd.h>

int ouvrirEnLecture(const char* chemin, struct stat* etat, int* erreur)
{
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer.
    int fd = open(chemin, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *erreur = errno;
        return -1;
    }
    int refus = 0;
    if (fstat(fd, etat) != 0) {
        refus = errno;
    } else if (S_ISDIR(etat->st_mode)) {
        refus = EISDIR;
    } else if (!S_ISREG(etat->st_mode)) {
        refus = ERREUR_FICHIER_SPECIAL;
    } else {
        // A regular file: reads go on in the ordinary, blocking way.
        int drapeaux = fcntl(fd, F_GETFL);
        if (drapeaux < 0 || fcntl(fd, F_SETFL, drapeaux & ~O_NONBLOCK) != 0) {
            refus = errno;
        }
    }
    if (refus != 0) {
        close(fd);
        *erreur = refus;
        return -1;
    }
    return fd;
}
