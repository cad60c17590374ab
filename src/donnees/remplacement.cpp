#include "donnees/remplacement.h"

#include "donnees/ouverture.h"

#include "entree/ecriture.h"
#include "entree/sortie_descripteur.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <type_traits>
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

// Writes out what waits in the buffer. After a failure nothing more is
// written: the new file is given up, and what waits is dropped.
void vider(Remplacement& r)
{
    if (r.erreur != 0) {
        oublierSortie(r.sortie);
        return;
    }
    envoyerSortie(r.sortie);
    echouer(r, r.sortie.erreur);
}

// Starts r with no new file open and nothing written.
void commencer(Remplacement& r)
{
    commencerSortie(r.sortie, -1, r.tampon, sizeof r.tampon);
    r.erreur = 0;
}

// Formats into `texte` of `capacite` bytes, as formater does. Returns false
// when it does not fit.
template <typename... Arguments>
bool former(char texte[], std::size_t capacite, Format<std::type_identity_t<Arguments>...> format,
            Arguments... arguments)
{
    return formater(texte, capacite, format, arguments...) < capacite;
}


// A file that is not a regular file is never replaced nor copied.
int refusSiSpecial(const struct stat& etat)
{
    if (S_ISREG(etat.st_mode)) {
        return 0;
    }
    return S_ISDIR(etat.st_mode) ? EISDIR : ERREUR_FICHIER_SPECIAL;
}

// Makes the new file r.nouveau with the creation mode `mode` (less the
// umask), exclusively. Its name holds this process's number, so a file
// already there was left by a dead process that had the same number: it is
// removed, never followed.
bool creerNouveau(Remplacement& r, mode_t mode)
{
    if (unlink(r.nouveau) != 0 && errno != ENOENT) {
        echouer(r, errno);
        return false;
    }
    r.sortie.fd = open(r.nouveau, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (r.sortie.fd < 0) {
        echouer(r, errno);
        return false;
    }
    return true;
}

// The creation mode of a file whose rights are set once it is made: its
// user's only, until then.
constexpr mode_t MODE_PROVISOIRE = 0600;

// Gives the new file the owner and group of `ancien` where the system allows
// it, else at least its group (allowed to the owner who is in that group),
// then the mode `voulu`; the group's rights are dropped when the group could
// not be kept, since the file then belongs to this process's group instead.
// The owner and group come first: the file is never open to a group it was
// not meant for, not even for a moment.
bool prendreDroits(Remplacement& r, const struct stat& ancien, mode_t voulu)
{
    bool groupeGarde = fchown(r.sortie.fd, ancien.st_uid, ancien.st_gid) == 0 ||
                       fchown(r.sortie.fd, static_cast<uid_t>(-1), ancien.st_gid) == 0;
    if (!groupeGarde) {
        voulu &= ~static_cast<mode_t>(S_IRWXG | S_ISGID);
    }
    if (fchmod(r.sortie.fd, voulu) != 0) {
        echouer(r, errno);
        return false;
    }
    return true;
}

// Writes out, syncs and closes the new file. Returns false, with r.erreur
// set, when any of it failed.
bool fermerNouveau(Remplacement& r)
{
    if (r.sortie.fd < 0) {
        echouer(r, EBADF);
        return false;
    }
    vider(r);
    if (r.erreur == 0 && fsync(r.sortie.fd) != 0) {
        echouer(r, errno);
    }
    int fd = r.sortie.fd;
    r.sortie.fd = -1;
    if (close(fd) != 0) {
        echouer(r, errno);
    }
    return r.erreur == 0;
}

} // namespace

void abandonnerRemplacement(Remplacement& r)
{
    if (r.sortie.fd >= 0) {
        close(r.sortie.fd);
        r.sortie.fd = -1;
    }
    if (r.nouveau[0] != '\0') {
        unlink(r.nouveau);
    }
}

bool ouvrirRemplacement(Remplacement& r, const Cible& cible, mode_t mode, Droits droits)
{
    r.chemin = cible.chemin;
    r.cible[0] = '\0';
    r.nouveau[0] = '\0';
    commencer(r);

    // A link is followed: the file it leads to is replaced, the link stays.
    if (cible.erreur != 0) {
        echouer(r, cible.erreur);
        return false;
    }
    std::memcpy(r.cible, cible.fichier, sizeof r.cible);
    // The new file goes beside the target, so that the rename stays within
    // its folder: never a write in place when that folder is closed to us.
    // Its name is this process's own: a save of another session, with or
    // without the lock, never removes or renames it.
    if (!former(r.nouveau, sizeof r.nouveau, "%s-%d.nouveau", r.cible,
                static_cast<int>(getpid()))) {
        r.nouveau[0] = '\0';
        echouer(r, ENAMETOOLONG);
        return false;
    }

    struct stat ancien;
    bool existe = stat(r.cible, &ancien) == 0;
    if (!existe && errno != ENOENT) {
        echouer(r, errno);
        return false;
    }
    int special = existe ? refusSiSpecial(ancien) : 0;
    if (special != 0) {
        echouer(r, special);
        return false;
    }
    if (existe && access(r.cible, W_OK) != 0) {
        echouer(r, errno);
        return false;
    }

    if (!existe && droits == Droits::CommeLAncien) {
        // No old file: `mode` less the umask, as any new file gets.
        return creerNouveau(r, mode);
    }
    if (!creerNouveau(r, MODE_PROVISOIRE)) {
        return false;
    }
    // Reserved rights keep a group's access to a file it shares (several
    // users of one shop), never open it to others.
    mode_t voulu = mode;
    if (existe) {
        voulu = droits == Droits::Reserves ? mode | (ancien.st_mode & (S_IRGRP | S_IWGRP))
                                           : (ancien.st_mode & 07777);
    }
    bool fait = existe ? prendreDroits(r, ancien, voulu) : fchmod(r.sortie.fd, voulu) == 0;
    if (!fait) {
        echouer(r, errno);
        abandonnerRemplacement(r);
        return false;
    }
    return true;
}

bool faireDeLaPlace(Remplacement& r, std::size_t longueur)
{
    vider(r);
    if (longueur >= sizeof r.tampon) {
        // A text longer than the whole buffer: never produced by the program.
        echouer(r, EOVERFLOW);
        return false;
    }
    return true;
}

void ecrireOctets(Remplacement& r, const char* octets, std::size_t n)
{
    if (n > static_cast<std::size_t>(r.sortie.fin - r.sortie.curseur)) {
        vider(r);
    }
    if (n > sizeof r.tampon) {
        if (r.erreur == 0) {
            echouer(r, ecrireToutSurDescripteur(r.sortie.fd, octets, n));
        }
        return;
    }
    ajouterEnSortie(r.sortie, octets, n);
}

bool terminerRemplacement(Remplacement& r)
{
    if (fermerNouveau(r) && rename(r.nouveau, r.cible) != 0) {
        echouer(r, errno);
    }
    if (r.erreur != 0) {
        unlink(r.nouveau);
        return false;
    }
    synchroniserDossier(r.cible);
    return true;
}

bool conserverCopie(const char* source, const char* base, char nom[], std::size_t capacite,
                    int* erreur)
{
    struct stat etat;
    int fd = ouvrirEnLecture(source, &etat, erreur);
    if (fd < 0) {
        return false;
    }
    Remplacement r;
    r.chemin = base;
    r.cible[0] = '\0';
    commencer(r);
    // A name of this process's own: two runs copying at once never share it.
    if (!former(r.nouveau, sizeof r.nouveau, "%s-%d.nouveau", base,
                static_cast<int>(getpid()))) {
        r.nouveau[0] = '\0';
        echouer(r, ENAMETOOLONG);
    } else if (creerNouveau(r, MODE_PROVISOIRE)) {
        prendreDroits(r, etat, etat.st_mode & 07777);
    }
    char morceau[4096];
    while (r.erreur == 0) {
        ssize_t lu = read(fd, morceau, sizeof morceau);
        if (lu < 0 && errno == EINTR) {
            continue;
        }
        if (lu < 0) {
            echouer(r, errno);
        } else if (lu == 0) {
            break;
        } else {
            ecrireOctets(r, morceau, static_cast<std::size_t>(lu));
        }
    }
    close(fd);
    if (r.erreur != 0 || !fermerNouveau(r)) {
        abandonnerRemplacement(r);
        *erreur = r.erreur;
        return false;
    }

    // The whole copy is on the disk: give it the first free name. link()
    // makes a name only where there is none (EEXIST otherwise), in one step,
    // so an existing copy is never replaced, whoever made it meanwhile.
    int numero = 0;
    for (; numero <= COPIES_MAX; ++numero) {
        bool tient = numero == 0 ? former(nom, capacite, "%s", base)
                                 : former(nom, capacite, "%s.%d", base, numero);
        if (!tient) {
            echouer(r, ENAMETOOLONG);
            break;
        }
        if (link(r.nouveau, nom) == 0) {
            break;
        }
        if (errno != EEXIST) {
            echouer(r, errno);
            break;
        }
    }
    if (numero > COPIES_MAX) {
        echouer(r, EEXIST);
    }
    unlink(r.nouveau);
    if (r.erreur != 0) {
        *erreur = r.erreur;
        return false;
    }
    synchroniserDossier(nom);
    return true;
}

namespace {

// The process number of a new file's name, `<base>-<pid>.nouveau`, when
// `nom` is one for `base`; -1 otherwise.
long processusDuNouveau(const char* nom, const char* base)
{
    const std::size_t n = std::strlen(base);
    if (std::strncmp(nom, base, n) != 0 || nom[n] != '-') {
        return -1;
    }
    long pid = 0;
    const char* c = nom + n + 1;
    for (; *c >= '0' && *c <= '9' && pid < 100000000; ++c) {
        pid = pid * 10 + (*c - '0');
    }
    return c != nom + n + 1 && std::strcmp(c, ".nouveau") == 0 ? pid : -1;
}

// True for a new file that no save will finish: the one of an earlier
// version, `<base>.nouveau`, and those of processes that no longer exist.
bool abandonne(const char* nom, const char* base, const char* baseCopie)
{
    const std::size_t n = std::strlen(base);
    if (std::strncmp(nom, base, n) == 0 && std::strcmp(nom + n, ".nouveau") == 0) {
        return true;
    }
    long pid = processusDuNouveau(nom, base);
    if (pid < 0) {
        pid = processusDuNouveau(nom, baseCopie);
    }
    return pid > 0 && pid != static_cast<long>(getpid()) && kill(static_cast<pid_t>(pid), 0) != 0 &&
           errno == ESRCH;
}

} // namespace

void retirerNouveauxAbandonnes(const Cible& cible)
{
    const char* base = nomDe(cible.fichier);
    char baseCopie[LONGUEUR_MAX_CHEMIN];
    if (cible.erreur != 0 || !former(baseCopie, sizeof baseCopie, "%s.bak", base)) {
        return;
    }
    int fd = open(cible.dossier, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    // The folder is read by the system call itself, into a buffer of our
    // own: no allocation.
    alignas(8) char entrees[8192];
    for (;;) {
        ssize_t lu = getdents64(fd, entrees, sizeof entrees);
        if (lu <= 0) {
            break;
        }
        for (ssize_t i = 0; i < lu;) {
            const dirent64* e = reinterpret_cast<const dirent64*>(entrees + i);
            if (abandonne(e->d_name, base, baseCopie)) {
                unlinkat(fd, e->d_name, 0);
            }
            i += e->d_reclen;
        }
    }
    close(fd);
}

void synchroniserDossier(const char* chemin)
{
    char dossier[LONGUEUR_MAX_CHEMIN];
    if (!dossierDe(chemin, dossier, sizeof dossier)) {
        return;
    }
    int fd = open(dossier, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}
