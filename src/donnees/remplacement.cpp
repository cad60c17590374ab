#include "donnees/remplacement.h"

#include "donnees/ouverture.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void echouer(Remplacement& r, int erreur)
{
    if (r.erreur == 0) {
        r.erreur = erreur;
    }
}

void ecrireTout(Remplacement& r, const char* octets, std::size_t n)
{
    while (n > 0 && r.erreur == 0) {
        ssize_t ecrit = write(r.fd, octets, n);
        if (ecrit < 0) {
            if (errno != EINTR) {
                echouer(r, errno);
            }
            continue;
        }
        octets += ecrit;
        n -= static_cast<std::size_t>(ecrit);
    }
}

void vider(Remplacement& r)
{
    ecrireTout(r, r.tampon, r.rempli);
    r.rempli = 0;
}

void abandonner(Remplacement& r)
{
    if (r.fd >= 0) {
        close(r.fd);
        r.fd = -1;
    }
    unlink(r.nouveau);
}

// Syncs the directory that holds `chemin`, so that the rename lasts.
void synchroniserDossier(const char* chemin)
{
    char dossier[256];
    const char* barre = std::strrchr(chemin, '/');
    if (barre == nullptr) {
        std::strcpy(dossier, ".");
    } else {
        std::size_t n = static_cast<std::size_t>(barre - chemin);
        std::memcpy(dossier, chemin, n);
        dossier[n] = '\0';
    }
    int fd = open(dossier, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

bool ouvrirRemplacement(Remplacement& r, const char* chemin, mode_t mode, Droits droits)
{
    r.chemin = chemin;
    r.fd = -1;
    r.erreur = 0;
    r.rempli = 0;
    int n = std::snprintf(r.nouveau, sizeof r.nouveau, "%s.nouveau", chemin);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof r.nouveau) {
        r.nouveau[0] = '\0';
        echouer(r, ENAMETOOLONG);
        return false;
    }

    struct stat ancien;
    bool existe = stat(chemin, &ancien) == 0;
    if (!existe && errno != ENOENT) {
        echouer(r, errno);
        return false;
    }
    if (existe && access(chemin, W_OK) != 0) {
        echouer(r, errno);
        return false;
    }

    // A new file left by an interrupted run is replaced, never followed.
    if (unlink(r.nouveau) != 0 && errno != ENOENT) {
        echouer(r, errno);
        return false;
    }
    mode_t creation = droits == Droits::Imposes ? (mode & 0600) : mode;
    r.fd = open(r.nouveau, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, creation);
    if (r.fd < 0) {
        echouer(r, errno);
        return false;
    }
    bool changer = droits == Droits::Imposes || existe;
    mode_t voulu = droits == Droits::Imposes ? mode : (ancien.st_mode & 07777);
    if (changer && fchmod(r.fd, voulu) != 0) {
        echouer(r, errno);
        abandonner(r);
        return false;
    }
    return true;
}

void ecrireTexte(Remplacement& r, const char* format, ...)
{
    for (int essai = 0; essai < 2; ++essai) {
        std::size_t place = sizeof r.tampon - r.rempli;
        va_list arguments;
        va_start(arguments, format);
        int n = std::vsnprintf(r.tampon + r.rempli, place, format, arguments);
        va_end(arguments);
        if (n < 0) {
            echouer(r, EINVAL);
            return;
        }
        if (static_cast<std::size_t>(n) < place) {
            r.rempli += static_cast<std::size_t>(n);
            return;
        }
        vider(r);
    }
    // A text longer than the whole buffer: never produced by the program.
    echouer(r, EOVERFLOW);
}

void ecrireOctets(Remplacement& r, const char* octets, std::size_t n)
{
    if (n > sizeof r.tampon - r.rempli) {
        vider(r);
    }
    if (n > sizeof r.tampon) {
        ecrireTout(r, octets, n);
        return;
    }
    std::memcpy(r.tampon + r.rempli, octets, n);
    r.rempli += n;
}

bool terminerRemplacement(Remplacement& r)
{
    if (r.fd < 0) {
        echouer(r, EBADF);
        return false;
    }
    vider(r);
    if (r.erreur == 0 && fsync(r.fd) != 0) {
        echouer(r, errno);
    }
    int fd = r.fd;
    r.fd = -1;
    if (close(fd) != 0) {
        echouer(r, errno);
    }
    if (r.erreur == 0 && rename(r.nouveau, r.chemin) != 0) {
        echouer(r, errno);
    }
    if (r.erreur != 0) {
        unlink(r.nouveau);
        return false;
    }
    synchroniserDossier(r.chemin);
    return true;
}

bool copierFichier(const char* source, const char* cible, int* erreur)
{
    struct stat etat;
    int fd = ouvrirEnLecture(source, &etat, erreur);
    if (fd < 0) {
        return false;
    }
    Remplacement r;
    if (!ouvrirRemplacement(r, cible, etat.st_mode & 07777)) {
        *erreur = r.erreur;
        close(fd);
        return false;
    }
    char morceau[4096];
    for (;;) {
        ssize_t lu = read(fd, morceau, sizeof morceau);
        if (lu < 0 && errno == EINTR) {
            continue;
        }
        if (lu < 0) {
            echouer(r, errno);
            break;
        }
        if (lu == 0) {
            break;
        }
        ecrireOctets(r, morceau, static_cast<std::size_t>(lu));
    }
    close(fd);
    if (r.erreur != 0) {
        abandonner(r);
        *erreur = r.erreur;
        return false;
    }
    if (!terminerRemplacement(r)) {
        *erreur = r.erreur;
        return false;
    }
    return true;
}
