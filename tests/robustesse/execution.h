// Runs the real program in a working directory, the way a shop would: no
// arguments, standard input from a file, and optionally kills it.
#pragma once

#include "soutien/fichiers.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace robustesse {

// Path of the program under test, set by main from the command line.
extern std::string programme;

// How a run ends.
struct Arret {
    enum class Quand {
        Jamais,        // the program runs to its end (killed after 10 s as hung)
        ApresDelai,    // SIGKILL `delai` after the program has started
        ApresEvenement // SIGKILL `delai` after the event number `evenement` in donnee/
    };
    Quand quand = Quand::Jamais;
    std::chrono::nanoseconds delai{0};
    std::size_t evenement = 0; // counted from 0, creations and renames alike
};

struct Execution {
    int statut = -1;           // as waitpid gives it
    bool tueParLeTest = false; // SIGKILL was sent by us before the program ended
    bool bloque = false;       // did not end within 10 s
    std::string sortie;        // standard output, when asked for
    std::string erreur;        // standard error, when asked for
    // The moments, from the start of the program, at which a file was created
    // or renamed into place in donnee/, in their order.
    std::vector<std::chrono::nanoseconds> evenements;
    std::chrono::nanoseconds duree{0}; // until the program ended
};

// Runs the program with `travail` as its working directory and `entree` as its
// whole standard input, through the shared launcher. With `capturer`, standard
// output and error are kept (up to the launcher's bound); otherwise they go to
// /dev/null. The
// creations and renames in travail/donnee are timed when that directory exists
// (as the test sees them, a few microseconds late at most: it watches them
// all the while).
// `limiteFichier` >= 0 sets RLIMIT_FSIZE in the program, SIGXFSZ ignored.
Execution lancer(const std::filesystem::path& travail, const std::string& entree, Arret arret,
                 bool capturer, long long limiteFichier = -1);

// A fresh, empty temporary directory.
std::filesystem::path dossierTemporaire(const char* prefixe);


// The files directly in `dossier`, sorted, with a '/' after directories.
std::string listeDossier(const std::filesystem::path& dossier);

} // namespace robustesse
