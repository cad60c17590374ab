// Helpers shared by the unit tests.
#pragma once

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

// Writes `contenu` to `chemin` (relative to the working directory).
void ecrireFichier(const std::string& chemin, const std::string& contenu);
std::string lireFichier(const std::string& chemin);
