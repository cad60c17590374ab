/* The recorder of the power-cut replay: loaded into a program with
 * LD_PRELOAD, it writes one line to the recording PANNE_JOURNAL for each call
 * that succeeded and may change what a power cut leaves on the disk (the
 * opens that may write, writes, truncations, syncs, renames, links, unlinks,
 * folders made and closes), and one line for each write to the screen, so
 * that the replayer can tell what the screen had said by each point.
 *
 * Each event is one line, written to the recording by ONE write() call on a
 * descriptor opened with O_APPEND: processes recording into the same file
 * interleave whole lines, in the true order. The lines:
 *
 *   open <pid> <fd> <ino> <nouveau> <tronque> <chemin>
 *   write <pid> <ino> <position> <hex>
 *   ecran <pid> <hex>
 *   truncate <pid> <ino> <length>
 *   fsync <pid> <ino>
 *   fsyncdir <pid> <chemin>
 *   rename <pid> <de> <vers>
 *   link <pid> <de> <vers>
 *   unlink <pid> <chemin>
 *   mkdir <pid> <chemin>
 *   close <pid> <fd>
 *
 * Paths are absolute, their folder's links resolved (realpath of the folder,
 * resolved before the call, then "/" and the last component). Bytes are in
 * lowercase hex. PANNE_SANS_SYNC=1 makes fsync and fdatasync succeed without
 * syncing, and records nothing for them.
 *
 * Not intercepted: fchmod and fchown (the replay's model has no modes nor
 * owners), nor the C library's own stdio (its writes do not go through
 * write(): the programs write standard output themselves).
 *
 * Plain C, without the sanitizer: it is loaded into the sanitizer's builds
 * too. Single-threaded programs only; a child after fork records with its
 * own process number, on a recording descriptor of its own. */

#undef _FORTIFY_SOURCE
#define _GNU_SOURCE

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

/* ---- The real functions, found once after this library ---- */

static int (*reel_open)(const char*, int, ...);
static int (*reel_open64)(const char*, int, ...);
static int (*reel_openat)(int, const char*, int, ...);
static int (*reel_openat64)(int, const char*, int, ...);
static int (*reel___open_2)(const char*, int);
static int (*reel___open64_2)(const char*, int);
static int (*reel___openat_2)(int, const char*, int);
static int (*reel___openat64_2)(int, const char*, int);
static int (*reel_creat)(const char*, mode_t);
static int (*reel_creat64)(const char*, mode_t);
static ssize_t (*reel_write)(int, const void*, size_t);
static ssize_t (*reel_writev)(int, const struct iovec*, int);
static ssize_t (*reel_pwrite)(int, const void*, size_t, off_t);
static ssize_t (*reel_pwrite64)(int, const void*, size_t, off64_t);
static int (*reel_ftruncate)(int, off_t);
static int (*reel_ftruncate64)(int, off64_t);
static int (*reel_fsync)(int);
static int (*reel_fdatasync)(int);
static int (*reel_rename)(const char*, const char*);
static int (*reel_renameat)(int, const char*, int, const char*);
static int (*reel_renameat2)(int, const char*, int, const char*, unsigned int);
static int (*reel_link)(const char*, const char*);
static int (*reel_linkat)(int, const char*, int, const char*, int);
static int (*reel_unlink)(const char*);
static int (*reel_unlinkat)(int, const char*, int);
static int (*reel_mkdir)(const char*, mode_t);
static int (*reel_mkdirat)(int, const char*, mode_t);
static int (*reel_close)(int);

/* Sets *fonction to the next definition of `nom` after this library (ISO C
 * has no cast from dlsym's object pointer to a function pointer: the bytes
 * are copied). */
static void trouver(void* fonction, const char* nom)
{
    void* adresse = dlsym(RTLD_NEXT, nom);
    memcpy(fonction, &adresse, sizeof adresse);
}

/* Finds every real function, on the first call into this library. */
static void resoudre(void)
{
    static int resolu = 0;
    if (resolu) {
        return;
    }
    trouver(&reel_open, "open");
    trouver(&reel_open64, "open64");
    trouver(&reel_openat, "openat");
    trouver(&reel_openat64, "openat64");
    trouver(&reel___open_2, "__open_2");
    trouver(&reel___open64_2, "__open64_2");
    trouver(&reel___openat_2, "__openat_2");
    trouver(&reel___openat64_2, "__openat64_2");
    trouver(&reel_creat, "creat");
    trouver(&reel_creat64, "creat64");
    trouver(&reel_write, "write");
    trouver(&reel_writev, "writev");
    trouver(&reel_pwrite, "pwrite");
    trouver(&reel_pwrite64, "pwrite64");
    trouver(&reel_ftruncate, "ftruncate");
    trouver(&reel_ftruncate64, "ftruncate64");
    trouver(&reel_fsync, "fsync");
    trouver(&reel_fdatasync, "fdatasync");
    trouver(&reel_rename, "rename");
    trouver(&reel_renameat, "renameat");
    trouver(&reel_renameat2, "renameat2");
    trouver(&reel_link, "link");
    trouver(&reel_linkat, "linkat");
    trouver(&reel_unlink, "unlink");
    trouver(&reel_unlinkat, "unlinkat");
    trouver(&reel_mkdir, "mkdir");
    trouver(&reel_mkdirat, "mkdirat");
    trouver(&reel_close, "close");
    resolu = 1;
}

/* ---- The recording ---- */

/* The recording's descriptor in the process `journal_pid` (-1: not open in
 * it yet), and the file it is on, to know it again in a child. */
static int journal_fd = -1;
static pid_t journal_pid = 0;
static dev_t journal_dev;
static ino_t journal_ino;

/* True when PANNE_JOURNAL names a recording: without it every call is passed
 * on unrecorded. */
static int enregistre(void)
{
    const char* chemin = getenv("PANNE_JOURNAL");
    return chemin != NULL && chemin[0] != '\0';
}

/* True when PANNE_SANS_SYNC=1: the syncs are skipped and not recorded. */
static int sans_sync(void)
{
    const char* valeur = getenv("PANNE_SANS_SYNC");
    return valeur != NULL && strcmp(valeur, "1") == 0;
}

/* True for the recording's own descriptor in this process. */
static int est_journal(int fd)
{
    return fd >= 0 && fd == journal_fd && journal_pid == getpid();
}

/* The recording's descriptor in this process, opened on its first event (a
 * child after fork opens its own, and closes the one it inherited); -1 when
 * it cannot be opened, said once on standard error. */
static int descripteur_journal(void)
{
    static pid_t echec_dit = 0;
    const pid_t pid = getpid();
    if (journal_fd >= 0 && journal_pid == pid) {
        return journal_fd;
    }
    if (journal_fd >= 0) {
        struct stat etat;
        if (fstat(journal_fd, &etat) == 0 && etat.st_dev == journal_dev &&
            etat.st_ino == journal_ino) {
            reel_close(journal_fd);
        }
        journal_fd = -1;
    }
    const char* chemin = getenv("PANNE_JOURNAL");
    int fd = reel_open(chemin, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    struct stat etat;
    if (fd < 0 || fstat(fd, &etat) != 0) {
        if (echec_dit != pid) {
            echec_dit = pid;
            char message[PATH_MAX + 64];
            int n = snprintf(message, sizeof message, "enregistreur: %s: %s\n", chemin,
                             strerror(errno));
            if (n > 0) {
                reel_write(2, message, (size_t)n < sizeof message ? (size_t)n : sizeof message - 1);
            }
        }
        if (fd >= 0) {
            reel_close(fd);
        }
        return -1;
    }
    journal_fd = fd;
    journal_pid = pid;
    journal_dev = etat.st_dev;
    journal_ino = etat.st_ino;
    return fd;
}

/* Makes the recording when the library is loaded, so that a run that
 * changed nothing leaves an empty recording rather than none; it is opened
 * for good on the first event. */
__attribute__((constructor)) static void creer_journal(void)
{
    resoudre();
    if (!enregistre()) {
        return;
    }
    const int erreur = errno;
    const int fd =
        reel_open(getenv("PANNE_JOURNAL"), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        reel_close(fd);
    }
    errno = erreur;
}

/* A line being built: grows as needed; `echec` once an allocation failed. */
struct ligne {
    char* texte;
    size_t longueur;
    size_t capacite;
    int echec;
};

/* Makes room for `n` more bytes in `l`; false when there is none. */
static int place(struct ligne* l, size_t n)
{
    if (l->echec) {
        return 0;
    }
    if (l->longueur + n <= l->capacite) {
        return 1;
    }
    size_t capacite = l->capacite == 0 ? 256 : l->capacite;
    while (capacite < l->longueur + n) {
        capacite *= 2;
    }
    char* texte = realloc(l->texte, capacite);
    if (texte == NULL) {
        l->echec = 1;
        return 0;
    }
    l->texte = texte;
    l->capacite = capacite;
    return 1;
}

/* Adds the text `texte` to the line. */
static void ajouter(struct ligne* l, const char* texte)
{
    const size_t n = strlen(texte);
    if (place(l, n)) {
        memcpy(l->texte + l->longueur, texte, n);
        l->longueur += n;
    }
}

/* Adds a space then the text `texte`: one more field. */
static void champ(struct ligne* l, const char* texte)
{
    ajouter(l, " ");
    ajouter(l, texte);
}

/* Adds a space then the number `valeur` in decimal. */
static void champ_nombre(struct ligne* l, long long valeur)
{
    char chiffres[32];
    snprintf(chiffres, sizeof chiffres, "%lld", valeur);
    champ(l, chiffres);
}

/* Adds the bytes `octets` in lowercase hex, two digits a byte (no space). */
static void ajouter_hex(struct ligne* l, const unsigned char* octets, size_t n)
{
    static const char chiffres[] = "0123456789abcdef";
    if (!place(l, 2 * n)) {
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        l->texte[l->longueur++] = chiffres[octets[i] >> 4];
        l->texte[l->longueur++] = chiffres[octets[i] & 0x0f];
    }
}

/* Starts the line of an event: its kind and this process's number. */
static struct ligne commencer(const char* sorte)
{
    struct ligne l = {NULL, 0, 0, 0};
    ajouter(&l, sorte);
    champ_nombre(&l, (long long)getpid());
    return l;
}

/* Ends the line, writes it to the recording in one write() call (the rest
 * after it, should the system write only part of it) and frees it. */
static void envoyer(struct ligne* l)
{
    ajouter(l, "\n");
    const int fd = descripteur_journal();
    if (!l->echec && fd >= 0) {
        const char* reste = l->texte;
        size_t n = l->longueur;
        while (n > 0) {
            ssize_t ecrit = reel_write(fd, reste, n);
            if (ecrit > 0) {
                reste += ecrit;
                n -= (size_t)ecrit;
            } else if (ecrit == 0 || errno != EINTR) {
                break;
            }
        }
    }
    free(l->texte);
}

/* ---- Paths ---- */

/* The absolute path of `chemin` (relative to the folder `dossier_fd` when it
 * is relative), its folder resolved by realpath and its last component kept
 * as it is: the name itself need not exist. Falls back to `chemin` as given
 * when its folder cannot be resolved. Freed by the caller. */
static char* chemin_absolu(int dossier_fd, const char* chemin)
{
    size_t n = strlen(chemin);
    while (n > 1 && chemin[n - 1] == '/') {
        --n;
    }
    size_t debut_nom = n;
    while (debut_nom > 0 && chemin[debut_nom - 1] != '/') {
        --debut_nom;
    }
    const char* nom = chemin + debut_nom;
    const size_t longueur_nom = n - debut_nom;
    const int nom_special = (longueur_nom == 1 && nom[0] == '.') ||
                            (longueur_nom == 2 && nom[0] == '.' && nom[1] == '.') ||
                            longueur_nom == 0;

    /* The folder to resolve: the whole path when its last component is "."
     * or "..", else everything before the last component. */
    const size_t longueur_dossier = nom_special ? n : debut_nom;
    char dossier[PATH_MAX + 64];
    int ecrit;
    if (chemin[0] == '/') {
        ecrit = snprintf(dossier, sizeof dossier, "%.*s", (int)longueur_dossier, chemin);
    } else if (dossier_fd != AT_FDCWD) {
        ecrit = snprintf(dossier, sizeof dossier, "/proc/self/fd/%d/%.*s", dossier_fd,
                         (int)longueur_dossier, chemin);
    } else {
        ecrit = snprintf(dossier, sizeof dossier, "./%.*s", (int)longueur_dossier, chemin);
    }
    char resolu[PATH_MAX];
    if (ecrit < 0 || (size_t)ecrit >= sizeof dossier || realpath(dossier, resolu) == NULL) {
        return strdup(chemin);
    }
    if (nom_special) {
        return strdup(resolu);
    }
    const size_t longueur_resolu = strcmp(resolu, "/") == 0 ? 0 : strlen(resolu);
    char* absolu = malloc(longueur_resolu + 1 + longueur_nom + 1);
    if (absolu != NULL) {
        memcpy(absolu, resolu, longueur_resolu);
        absolu[longueur_resolu] = '/';
        memcpy(absolu + longueur_resolu + 1, nom, longueur_nom);
        absolu[longueur_resolu + 1 + longueur_nom] = '\0';
    }
    return absolu;
}

/* The path a descriptor is open on, as the system gives it (absolute, links
 * resolved); NULL when it cannot be read. Freed by the caller. */
static char* chemin_du_descripteur(int fd)
{
    char lien[64];
    snprintf(lien, sizeof lien, "/proc/self/fd/%d", fd);
    char cible[PATH_MAX];
    ssize_t n = readlink(lien, cible, sizeof cible - 1);
    if (n < 0) {
        return NULL;
    }
    cible[n] = '\0';
    return strdup(cible);
}

/* ---- The descriptors recorded open ---- */

/* For each descriptor number, the file it was recorded open on; `ouvert` is
 * 0 for a number not recorded open. */
struct suivi {
    int ouvert;
    dev_t dev;
    ino_t ino;
};
static struct suivi* suivis = NULL;
static size_t nombre_suivis = 0;

/* The entry of `fd`, made when `creer`; NULL for a number without one. */
static struct suivi* entree(int fd, int creer)
{
    if (fd < 0) {
        return NULL;
    }
    if ((size_t)fd >= nombre_suivis) {
        if (!creer) {
            return NULL;
        }
        size_t nombre = nombre_suivis == 0 ? 64 : nombre_suivis;
        while (nombre <= (size_t)fd) {
            nombre *= 2;
        }
        struct suivi* plus = realloc(suivis, nombre * sizeof *plus);
        if (plus == NULL) {
            return NULL;
        }
        memset(plus + nombre_suivis, 0, (nombre - nombre_suivis) * sizeof *plus);
        suivis = plus;
        nombre_suivis = nombre;
    }
    return &suivis[fd];
}

/* Forgets that `fd` was recorded open. */
static void oublier(int fd)
{
    struct suivi* s = entree(fd, 0);
    if (s != NULL) {
        s->ouvert = 0;
    }
}

/* True when `fd` was recorded open and is still on that same file (a number
 * closed by the C library itself and reused is not). */
static int ouvert_enregistre(int fd, const struct stat* etat)
{
    struct suivi* s = entree(fd, 0);
    return s != NULL && s->ouvert && s->dev == etat->st_dev && s->ino == etat->st_ino;
}

/* ---- Opens ---- */

/* True for an open that may write: write access, creation or truncation. */
static int peut_ecrire(int drapeaux)
{
    return (drapeaux & O_ACCMODE) != O_RDONLY || (drapeaux & (O_CREAT | O_TRUNC)) != 0;
}

/* True when the open's flags carry a mode argument. */
static int avec_mode(int drapeaux)
{
    return (drapeaux & O_CREAT) != 0 || (drapeaux & O_TMPFILE) == O_TMPFILE;
}

/* What is known before an open that may write: its path and whether its
 * name was there. */
struct avant_ouverture {
    char* chemin;
    int existait;
};

/* Looks at `chemin` before an open with `drapeaux` (nothing when it cannot
 * write). */
static struct avant_ouverture avant_ouvrir(int dossier_fd, const char* chemin, int drapeaux)
{
    struct avant_ouverture avant = {NULL, 1};
    if (!enregistre() || !peut_ecrire(drapeaux)) {
        return avant;
    }
    avant.chemin = chemin_absolu(dossier_fd, chemin);
    struct stat etat;
    avant.existait = (drapeaux & O_CREAT) == 0 || fstatat(dossier_fd, chemin, &etat, 0) == 0;
    return avant;
}

/* Records the open that gave `fd` (an open that may write), or forgets what
 * the number was before (any other open); returns `fd` with errno as the
 * open left it. */
static int apres_ouvrir(struct avant_ouverture* avant, int fd, int drapeaux)
{
    const int erreur = errno;
    if (fd >= 0 && enregistre()) {
        oublier(fd);
        struct stat etat;
        if (avant->chemin != NULL && fstat(fd, &etat) == 0) {
            struct suivi* s = entree(fd, 1);
            if (s != NULL) {
                s->ouvert = 1;
                s->dev = etat.st_dev;
                s->ino = etat.st_ino;
            }
            struct ligne l = commencer("open");
            champ_nombre(&l, fd);
            champ_nombre(&l, (long long)etat.st_ino);
            champ_nombre(&l, avant->existait ? 0 : 1);
            champ_nombre(&l, (drapeaux & O_TRUNC) != 0 ? 1 : 0);
            champ(&l, avant->chemin);
            envoyer(&l);
        }
    }
    free(avant->chemin);
    errno = erreur;
    return fd;
}

/* The mode argument of an open with `drapeaux`, read from its variadic
 * arguments only when it has one. */
#define LIRE_MODE(drapeaux, mode)                                                                  \
    mode_t mode = 0;                                                                               \
    if (avec_mode(drapeaux)) {                                                                     \
        va_list arguments;                                                                         \
        va_start(arguments, drapeaux);                                                             \
        mode = (mode_t)va_arg(arguments, int);                                                     \
        va_end(arguments);                                                                         \
    }

/* open: recorded when it may write. */
int open(const char* chemin, int drapeaux, ...)
{
    resoudre();
    LIRE_MODE(drapeaux, mode)
    struct avant_ouverture avant = avant_ouvrir(AT_FDCWD, chemin, drapeaux);
    return apres_ouvrir(&avant, reel_open(chemin, drapeaux, mode), drapeaux);
}

/* open64: as open. */
int open64(const char* chemin, int drapeaux, ...)
{
    resoudre();
    LIRE_MODE(drapeaux, mode)
    struct avant_ouverture avant = avant_ouvrir(AT_FDCWD, chemin, drapeaux);
    return apres_ouvrir(&avant, reel_open64(chemin, drapeaux, mode), drapeaux);
}

/* openat: as open, relative to the folder `dossier_fd`. */
int openat(int dossier_fd, const char* chemin, int drapeaux, ...)
{
    resoudre();
    LIRE_MODE(drapeaux, mode)
    struct avant_ouverture avant = avant_ouvrir(dossier_fd, chemin, drapeaux);
    return apres_ouvrir(&avant, reel_openat(dossier_fd, chemin, drapeaux, mode), drapeaux);
}

/* openat64: as openat. */
int openat64(int dossier_fd, const char* chemin, int drapeaux, ...)
{
    resoudre();
    LIRE_MODE(drapeaux, mode)
    struct avant_ouverture avant = avant_ouvrir(dossier_fd, chemin, drapeaux);
    return apres_ouvrir(&avant, reel_openat64(dossier_fd, chemin, drapeaux, mode), drapeaux);
}

/* The checked opens that _FORTIFY_SOURCE calls (they take no mode). */
int __open_2(const char* chemin, int drapeaux);
int __open64_2(const char* chemin, int drapeaux);
int __openat_2(int dossier_fd, const char* chemin, int drapeaux);
int __openat64_2(int dossier_fd, const char* chemin, int drapeaux);

/* __open_2: as open. */
int __open_2(const char* chemin, int drapeaux)
{
    resoudre();
    struct avant_ouverture avant = avant_ouvrir(AT_FDCWD, chemin, drapeaux);
    return apres_ouvrir(&avant, reel___open_2(chemin, drapeaux), drapeaux);
}

/* __open64_2: as open. */
int __open64_2(const char* chemin, int drapeaux)
{
    resoudre();
    struct avant_ouverture avant = avant_ouvrir(AT_FDCWD, chemin, drapeaux);
    return apres_ouvrir(&avant, reel___open64_2(chemin, drapeaux), drapeaux);
}

/* __openat_2: as openat. */
int __openat_2(int dossier_fd, const char* chemin, int drapeaux)
{
    resoudre();
    struct avant_ouverture avant = avant_ouvrir(dossier_fd, chemin, drapeaux);
    return apres_ouvrir(&avant, reel___openat_2(dossier_fd, chemin, drapeaux), drapeaux);
}

/* __openat64_2: as openat. */
int __openat64_2(int dossier_fd, const char* chemin, int drapeaux)
{
    resoudre();
    struct avant_ouverture avant = avant_ouvrir(dossier_fd, chemin, drapeaux);
    return apres_ouvrir(&avant, reel___openat64_2(dossier_fd, chemin, drapeaux), drapeaux);
}

/* creat: an open for writing that creates and truncates. */
int creat(const char* chemin, mode_t mode)
{
    resoudre();
    const int drapeaux = O_WRONLY | O_CREAT | O_TRUNC;
    struct avant_ouverture avant = avant_ouvrir(AT_FDCWD, chemin, drapeaux);
    return apres_ouvrir(&avant, reel_creat(chemin, mode), drapeaux);
}

/* creat64: as creat. */
int creat64(const char* chemin, mode_t mode)
{
    resoudre();
    const int drapeaux = O_WRONLY | O_CREAT | O_TRUNC;
    struct avant_ouverture avant = avant_ouvrir(AT_FDCWD, chemin, drapeaux);
    return apres_ouvrir(&avant, reel_creat64(chemin, mode), drapeaux);
}

/* ---- Writes ---- */

/* Where a write goes, known before it: to a file recorded open (its inode,
 * and the position of its first byte), to the screen, or unrecorded. */
enum destination { AILLEURS, FICHIER, ECRAN };
struct avant_ecriture {
    enum destination destination;
    ino_t ino;
    long long position;
};

/* Looks at `fd` before a write; `decalage` is pwrite's offset, -1 for a
 * write at the descriptor's position. An O_APPEND descriptor writes at the
 * end whatever the offset (as Linux does for pwrite too). */
static struct avant_ecriture avant_ecrire(int fd, long long decalage)
{
    struct avant_ecriture avant = {AILLEURS, 0, 0};
    struct stat etat;
    if (!enregistre() || est_journal(fd) || fstat(fd, &etat) != 0) {
        return avant;
    }
    if (S_ISREG(etat.st_mode)) {
        if (!ouvert_enregistre(fd, &etat)) {
            return avant;
        }
        const int drapeaux = fcntl(fd, F_GETFL);
        avant.destination = FICHIER;
        avant.ino = etat.st_ino;
        if (drapeaux >= 0 && (drapeaux & O_APPEND) != 0) {
            avant.position = (long long)etat.st_size;
        } else if (decalage >= 0) {
            avant.position = decalage;
        } else {
            avant.position = (long long)lseek(fd, 0, SEEK_CUR);
        }
    } else if (fd == 1) {
        avant.destination = ECRAN;
    }
    return avant;
}

/* Records the `n` bytes a write wrote (nothing when it wrote none). */
static void apres_ecrire(const struct avant_ecriture* avant, const void* octets, size_t n)
{
    if (n == 0 || avant->destination == AILLEURS) {
        return;
    }
    struct ligne l;
    if (avant->destination == FICHIER) {
        l = commencer("write");
        champ_nombre(&l, (long long)avant->ino);
        champ_nombre(&l, avant->position);
    } else {
        l = commencer("ecran");
    }
    ajouter(&l, " ");
    ajouter_hex(&l, octets, n);
    envoyer(&l);
}

/* write: recorded to a file recorded open or to the screen. */
ssize_t write(int fd, const void* octets, size_t n)
{
    resoudre();
    struct avant_ecriture avant = avant_ecrire(fd, -1);
    const ssize_t ecrit = reel_write(fd, octets, n);
    const int erreur = errno;
    if (ecrit > 0) {
        apres_ecrire(&avant, octets, (size_t)ecrit);
    }
    errno = erreur;
    return ecrit;
}

/* pwrite: as write, at the offset `decalage`. */
ssize_t pwrite(int fd, const void* octets, size_t n, off_t decalage)
{
    resoudre();
    struct avant_ecriture avant = avant_ecrire(fd, (long long)decalage);
    const ssize_t ecrit = reel_pwrite(fd, octets, n, decalage);
    const int erreur = errno;
    if (ecrit > 0) {
        apres_ecrire(&avant, octets, (size_t)ecrit);
    }
    errno = erreur;
    return ecrit;
}

/* pwrite64: as pwrite. */
ssize_t pwrite64(int fd, const void* octets, size_t n, off64_t decalage)
{
    resoudre();
    struct avant_ecriture avant = avant_ecrire(fd, (long long)decalage);
    const ssize_t ecrit = reel_pwrite64(fd, octets, n, decalage);
    const int erreur = errno;
    if (ecrit > 0) {
        apres_ecrire(&avant, octets, (size_t)ecrit);
    }
    errno = erreur;
    return ecrit;
}

/* writev: as write, its pieces recorded as one event of the bytes it
 * wrote, in order. */
ssize_t writev(int fd, const struct iovec* pieces, int nombre)
{
    resoudre();
    struct avant_ecriture avant = avant_ecrire(fd, -1);
    const ssize_t ecrit = reel_writev(fd, pieces, nombre);
    const int erreur = errno;
    if (ecrit > 0 && avant.destination != AILLEURS) {
        unsigned char* tout = malloc((size_t)ecrit);
        if (tout != NULL) {
            size_t rempli = 0;
            for (int i = 0; i < nombre && rempli < (size_t)ecrit; ++i) {
                size_t morceau = pieces[i].iov_len;
                if (morceau > (size_t)ecrit - rempli) {
                    morceau = (size_t)ecrit - rempli;
                }
                memcpy(tout + rempli, pieces[i].iov_base, morceau);
                rempli += morceau;
            }
            apres_ecrire(&avant, tout, rempli);
            free(tout);
        }
    }
    errno = erreur;
    return ecrit;
}

/* ---- Truncations and syncs ---- */

/* The inode of `fd` when it is a regular file other than the recording;
 * 0 otherwise. */
static ino_t fichier_ordinaire(int fd)
{
    struct stat etat;
    if (!enregistre() || est_journal(fd) || fstat(fd, &etat) != 0 || !S_ISREG(etat.st_mode)) {
        return 0;
    }
    return etat.st_ino;
}

/* Records the truncation of the inode `ino` to `longueur` bytes. */
static void noter_troncature(ino_t ino, long long longueur)
{
    struct ligne l = commencer("truncate");
    champ_nombre(&l, (long long)ino);
    champ_nombre(&l, longueur);
    envoyer(&l);
}

/* ftruncate: recorded for a regular file. */
int ftruncate(int fd, off_t longueur)
{
    resoudre();
    const ino_t ino = fichier_ordinaire(fd);
    const int resultat = reel_ftruncate(fd, longueur);
    const int erreur = errno;
    if (resultat == 0 && ino != 0) {
        noter_troncature(ino, (long long)longueur);
    }
    errno = erreur;
    return resultat;
}

/* ftruncate64: as ftruncate. */
int ftruncate64(int fd, off64_t longueur)
{
    resoudre();
    const ino_t ino = fichier_ordinaire(fd);
    const int resultat = reel_ftruncate64(fd, longueur);
    const int erreur = errno;
    if (resultat == 0 && ino != 0) {
        noter_troncature(ino, (long long)longueur);
    }
    errno = erreur;
    return resultat;
}

/* Calls the real sync `synchroniser` on `fd` and records it: `fsync` for a
 * regular file, `fsyncdir` with its path for a folder. With PANNE_SANS_SYNC=1
 * it succeeds at once, neither syncing nor recording. */
static int synchroniser_et_noter(int (*synchroniser)(int), int fd)
{
    if (sans_sync()) {
        return 0;
    }
    struct stat etat;
    const int connu = enregistre() && !est_journal(fd) && fstat(fd, &etat) == 0;
    const int resultat = synchroniser(fd);
    const int erreur = errno;
    if (resultat == 0 && connu && S_ISREG(etat.st_mode)) {
        struct ligne l = commencer("fsync");
        champ_nombre(&l, (long long)etat.st_ino);
        envoyer(&l);
    } else if (resultat == 0 && connu && S_ISDIR(etat.st_mode)) {
        char* chemin = chemin_du_descripteur(fd);
        if (chemin != NULL) {
            struct ligne l = commencer("fsyncdir");
            champ(&l, chemin);
            envoyer(&l);
            free(chemin);
        }
    }
    errno = erreur;
    return resultat;
}

/* fsync: recorded as fsync (a file) or fsyncdir (a folder). */
int fsync(int fd)
{
    resoudre();
    return synchroniser_et_noter(reel_fsync, fd);
}

/* fdatasync: recorded as fsync does (the model does not tell them apart). */
int fdatasync(int fd)
{
    resoudre();
    return synchroniser_et_noter(reel_fdatasync, fd);
}

/* ---- Names ---- */

/* Records an event on two paths (`sorte` is rename or link) and frees them. */
static void noter_deux_chemins(const char* sorte, char* de, char* vers)
{
    if (de != NULL && vers != NULL) {
        struct ligne l = commencer(sorte);
        champ(&l, de);
        champ(&l, vers);
        envoyer(&l);
    }
    free(de);
    free(vers);
}

/* Records an event on one path (`sorte` is unlink or mkdir) and frees it. */
static void noter_chemin(const char* sorte, char* chemin)
{
    if (chemin != NULL) {
        struct ligne l = commencer(sorte);
        champ(&l, chemin);
        envoyer(&l);
    }
    free(chemin);
}

/* The absolute path of `chemin` when recording, NULL otherwise. */
static char* si_enregistre(int dossier_fd, const char* chemin)
{
    return enregistre() ? chemin_absolu(dossier_fd, chemin) : NULL;
}

/* After a call on two paths that returned `resultat`: records it as `sorte`
 * when it succeeded, frees the paths, and gives the call's result and errno
 * back. */
static int apres_deux_chemins(const char* sorte, char* de, char* vers, int resultat)
{
    const int erreur = errno;
    if (resultat == 0) {
        noter_deux_chemins(sorte, de, vers);
    } else {
        free(de);
        free(vers);
    }
    errno = erreur;
    return resultat;
}

/* The same for a call on one path. */
static int apres_chemin(const char* sorte, char* chemin, int resultat)
{
    const int erreur = errno;
    if (resultat == 0) {
        noter_chemin(sorte, chemin);
    } else {
        free(chemin);
    }
    errno = erreur;
    return resultat;
}

/* rename: recorded with both paths, resolved before the call. */
int rename(const char* de, const char* vers)
{
    resoudre();
    char* chemin_de = si_enregistre(AT_FDCWD, de);
    char* chemin_vers = si_enregistre(AT_FDCWD, vers);
    return apres_deux_chemins("rename", chemin_de, chemin_vers,
                              reel_rename(de, vers));
}

/* renameat: as rename, each path relative to its folder. */
int renameat(int dossier_de, const char* de, int dossier_vers, const char* vers)
{
    resoudre();
    char* chemin_de = si_enregistre(dossier_de, de);
    char* chemin_vers = si_enregistre(dossier_vers, vers);
    return apres_deux_chemins("rename", chemin_de, chemin_vers,
                              reel_renameat(dossier_de, de, dossier_vers, vers));
}

/* renameat2: as renameat; an exchange (RENAME_EXCHANGE), which the model
 * does not know, is recorded as `exchange` so that a replay refuses it. */
int renameat2(int dossier_de, const char* de, int dossier_vers, const char* vers,
              unsigned int options)
{
    resoudre();
    char* chemin_de = si_enregistre(dossier_de, de);
    char* chemin_vers = si_enregistre(dossier_vers, vers);
    return apres_deux_chemins((options & RENAME_EXCHANGE) != 0 ? "exchange" : "rename", chemin_de, chemin_vers,
                              reel_renameat2(dossier_de, de, dossier_vers, vers, options));
}

/* link: recorded with both paths. */
int link(const char* de, const char* vers)
{
    resoudre();
    char* chemin_de = si_enregistre(AT_FDCWD, de);
    char* chemin_vers = si_enregistre(AT_FDCWD, vers);
    return apres_deux_chemins("link", chemin_de, chemin_vers,
                              reel_link(de, vers));
}

/* linkat: as link; with AT_EMPTY_PATH and an empty `de`, the source is the
 * file open on `dossier_de`. */
int linkat(int dossier_de, const char* de, int dossier_vers, const char* vers, int options)
{
    resoudre();
    char* chemin_de = NULL;
    if (enregistre()) {
        chemin_de = (options & AT_EMPTY_PATH) != 0 && de[0] == '\0'
                        ? chemin_du_descripteur(dossier_de)
                        : chemin_absolu(dossier_de, de);
    }
    char* chemin_vers = si_enregistre(dossier_vers, vers);
    return apres_deux_chemins("link", chemin_de, chemin_vers,
                              reel_linkat(dossier_de, de, dossier_vers, vers, options));
}

/* unlink: recorded with the path, resolved before the call. */
int unlink(const char* chemin)
{
    resoudre();
    char* absolu = si_enregistre(AT_FDCWD, chemin);
    return apres_chemin("unlink", absolu, reel_unlink(chemin));
}

/* unlinkat: as unlink, relative to `dossier_fd`; a folder removed
 * (AT_REMOVEDIR) is recorded as an unlink of its name too. */
int unlinkat(int dossier_fd, const char* chemin, int options)
{
    resoudre();
    char* absolu = si_enregistre(dossier_fd, chemin);
    return apres_chemin("unlink", absolu, reel_unlinkat(dossier_fd, chemin, options));
}

/* mkdir: recorded with the new folder's path. */
int mkdir(const char* chemin, mode_t mode)
{
    resoudre();
    char* absolu = si_enregistre(AT_FDCWD, chemin);
    return apres_chemin("mkdir", absolu, reel_mkdir(chemin, mode));
}

/* mkdirat: as mkdir, relative to `dossier_fd`. */
int mkdirat(int dossier_fd, const char* chemin, mode_t mode)
{
    resoudre();
    char* absolu = si_enregistre(dossier_fd, chemin);
    return apres_chemin("mkdir", absolu, reel_mkdirat(dossier_fd, chemin, mode));
}

/* ---- Close ---- */

/* close: recorded for a descriptor recorded open. Closing the recording's
 * own descriptor (a program closing every descriptor) is let through: the
 * next event opens it again. */
int close(int fd)
{
    resoudre();
    if (est_journal(fd)) {
        journal_fd = -1;
        return reel_close(fd);
    }
    struct stat etat;
    const int enregistre_ouvert =
        enregistre() && fstat(fd, &etat) == 0 && ouvert_enregistre(fd, &etat);
    oublier(fd);
    const int resultat = reel_close(fd);
    const int erreur = errno;
    if (resultat == 0 && enregistre_ouvert) {
        struct ligne l = commencer("close");
        champ_nombre(&l, fd);
        envoyer(&l);
    }
    errno = erreur;
    return resultat;
}
