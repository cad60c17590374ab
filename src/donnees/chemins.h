// Paths of the files the program replaces: their folder, and where their
// symbolic links lead. A save works these out once, for its lock and for
// the replacement (donnees/verrou.h, donnees/remplacement.h).
#pragma once

#include <cstddef>

// The longest path handled, its terminator included: a longer one, once the
// links are followed, fails with ENAMETOOLONG.
constexpr std::size_t LONGUEUR_MAX_CHEMIN = 1024;

// The most links followed from a file's own name to the file replaced: more
// fail with ELOOP.
constexpr int LIENS_MAX = 40;

// Copies the part of `chemin` before its last '/' into `dossier` of
// `capacite` bytes: "." when there is none, "/" for a file at the root.
// Returns false when it does not fit.
bool dossierDe(const char* chemin, char dossier[], std::size_t capacite);

// The part of `chemin` after its last '/' (the whole of it when there is none).
const char* nomDe(const char* chemin);

// Follows the symbolic links from `chemin` to the file they lead to, which
// need not exist (a dangling link leads to the file it would create). A
// relative link is read from the folder that holds it, as the system reads
// it. Returns 0 with the path in `cible`, or the error: ENAMETOOLONG for a
// path longer than `capacite`, ELOOP after LIENS_MAX links, or that of lstat
// or readlink.
int suivreLiens(const char* chemin, char cible[], std::size_t capacite);

// A file to replace, its links followed once.
struct Cible {
    const char* chemin;                // the file as the program names it
    char fichier[LONGUEUR_MAX_CHEMIN]; // the file really replaced: chemin, its links followed
    char dossier[LONGUEUR_MAX_CHEMIN]; // the folder that holds it, where its new file goes
    int erreur;                        // 0, or why the links could not be followed
};

// Works out the target of `chemin`. When its links cannot be followed,
// `erreur` says why (a replacement then fails with it), `fichier` is
// `chemin` itself and `dossier` its folder: the save's lock still has a
// folder to go on. Returns erreur == 0.
bool resoudre(Cible& cible, const char* chemin);
