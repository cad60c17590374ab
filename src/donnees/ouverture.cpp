#include "donnees/ouverture.h"

#include <fcntl.h>
#include <unistd.h>

int garderSiOrdinaire(int fd, struct stat* etat)
{
    if (fstat(fd, etat) != 0) {
        return errno;
    }
    if (S_ISDIR(etat->st_mode)) {
        return EISDIR;
    }
    if (!S_ISREG(etat->st_mode)) {
        return ERREUR_FICHIER_SPECIAL;
    }
    // A regular file: reads and writes go on in the ordinary, blocking way.
    int drapeaux = fcntl(fd, F_GETFL);
    if (drapeaux < 0 || fcntl(fd, F_SETFL, drapeaux & ~O_NONBLOCK) != 0) {
        return errno;
    }
    return 0;
}

int ouvrirEnLecture(const char* chemin, struct stat* etat, int* erreur)
{
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer.
    int fd = open(chemin, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *erreur = errno;
        return -1;
    }
    int refus = garderSiOrdinaire(fd, etat);
    if (refus != 0) {
        close(fd);
        *erreur = refus;
        return -1;
    }
    return fd;
}

int lireAPosition(int fd, char* octets, std::size_t n, off_t position)
{
    ssize_t lu;
    do {
        lu = pread(fd, octets, n, position);
    } while (lu < 0 && errno == EINTR);
    if (lu != static_cast<ssize_t>(n)) {
        return lu < 0 ? errno : EIO;
    }
    return 0;
}
