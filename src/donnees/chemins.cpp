/*
 * Finds the file a path really leads to and the folder that holds it. suivreLiens rewrites the
 * path in its output buffer, one link per turn, until it names something that is not a link or
 * does not exist. resoudre runs it first, then takes the folder from the followed path, so both
 * describe the same target.
 */
#include "donnees/chemins.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Copies `texte` into `dest` of `capacite` bytes. Returns false when it does
// not fit (nothing useful is left in `dest` then).
bool copier(char dest[], std::size_t capacite, const char* texte)
{
    const std::size_t n = std::strlen(texte);
    if (n + 1 > capacite) {
        return false;
    }
    std::memcpy(dest, texte, n + 1);
    return true;
}

} // namespace

bool dossierDe(const char* chemin, char dossier[], std::size_t capacite)
{
    const char* barre = std::strrchr(chemin, '/');
    if (barre == nullptr) {
        return copier(dossier, capacite, ".");
    }
    // The root keeps its slash: "/a" gives n = 1 and "/", while "data/a" gives n = 4 and "data".
    std::size_t n = barre == chemin ? 1 : static_cast<std::size_t>(barre - chemin);
    if (n + 1 > capacite) {
        return false;
    }
    std::memcpy(dossier, chemin, n);
    dossier[n] = '\0';
    return true;
}

const char* nomDe(const char* chemin)
{
    const char* barre = std::strrchr(chemin, '/');
    return barre != nullptr ? barre + 1 : chemin;
}

int suivreLiens(const char* chemin, char cible[], std::size_t capacite)
{
    if (!copier(cible, capacite, chemin)) {
        return ENAMETOOLONG;
    }
    for (int liens = 0;; ++liens) {
        struct stat etat;
        if (lstat(cible, &etat) != 0) {
            return errno == ENOENT ? 0 : errno;
        }
        if (!S_ISLNK(etat.st_mode)) {
            return 0;
        }
        // Tested after lstat, so a file reached by exactly LIENS_MAX links is still accepted.
        if (liens == LIENS_MAX) {
            return ELOOP;
        }
        char lien[LONGUEUR_MAX_CHEMIN];
        ssize_t n = readlink(cible, lien, sizeof lien);
        if (n < 0) {
            return errno;
        }
        // readlink cuts a long target without an error, so a full buffer counts as too long.
        if (static_cast<std::size_t>(n) >= sizeof lien) {
            return ENAMETOOLONG;
        }
        lien[n] = '\0';
        // An absolute link replaces the whole path, a relative one its last
        // part: what stands after the link's folder.
        std::size_t garde = 0;
        const char* barre = std::strrchr(cible, '/');
        if (lien[0] != '/' && barre != nullptr) {
            // With "data/a" linking to "b", garde is 5 and the path becomes "data/b".
            garde = static_cast<std::size_t>(barre - cible) + 1;
        }
        if (!copier(cible + garde, capacite - garde, lien)) {
            return ENAMETOOLONG;
        }
    }
}

bool resoudre(Cible& cible, const char* chemin)
{
    cible.chemin = chemin;
    cible.erreur = suivreLiens(chemin, cible.fichier, sizeof cible.fichier);
    // A failure can leave a half-followed path in fichier, hence the copy of chemin over it.
    if (cible.erreur != 0 && !copier(cible.fichier, sizeof cible.fichier, chemin)) {
        cible.fichier[0] = '\0';
        cible.dossier[0] = '\0';
        return false;
    }
    if (!dossierDe(cible.fichier, cible.dossier, sizeof cible.dossier)) {
        cible.dossier[0] = '\0';
        if (cible.erreur == 0) {
            cible.erreur = ENAMETOOLONG;
        }
    }
    return cible.erreur == 0;
}
