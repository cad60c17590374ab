// Helpers shared by the unit tests.
#pragma once

#include "soutien/fichiers.h"

#include <functional>
#include <string>

// A file descriptor that reads `contenu` from its start (an unlinked
// temporary file). The caller closes it.
int descripteurSur(const std::string& contenu);

// What is left to read on fd, from its current position.
std::string resteDe(int fd);

// A fresh temporary directory, made the working directory for the test; the
// former one is restored and the directory removed when the guard goes.
class DossierTemporaire {
public:
    DossierTemporaire();
    ~DossierTemporaire();
    DossierTemporaire(const DossierTemporaire&) = delete;
    DossierTemporaire& operator=(const DossierTemporaire&) = delete;
    const std::string& chemin() const { return chemin_; }

private:
    std::string chemin_;
    std::string ancien_;
};

// Files are read and written whole with lireFichier and ecrireFichier
// (soutien/fichiers.h), relative to the working directory.

// The status a child of dansUnEnfant gives when it did not end by itself.
constexpr int ENFANT_ARRETE = 200;

// Runs `essai` in a forked child and returns its result as its exit status.
// The child is stopped by SIGALRM after `secondes`, so that a call that
// blocks fails the test instead of holding it (ENFANT_ARRETE then).
int dansUnEnfant(const std::function<int()>& essai, unsigned secondes = 5);

// The names in `dossier`, sorted, separated by spaces.
std::string listeDossier(const std::string& dossier);
