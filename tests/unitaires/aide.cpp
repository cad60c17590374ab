#include "aide.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

int descripteurSur(const std::string& contenu)
{
    char modele[] = "/tmp/boutique-unitaire-XXXXXX";
    int fd = mkstemp(modele);
    if (fd < 0) {
        throw std::runtime_error("mkstemp");
    }
    unlink(modele);
    if (write(fd, contenu.data(), contenu.size()) != static_cast<ssize_t>(contenu.size())) {
        throw std::runtime_error("write");
    }
    lseek(fd, 0, SEEK_SET);
    return fd;
}

std::string resteDe(int fd)
{
    std::string reste;
    char morceau[4096];
    ssize_t n;
    while ((n = read(fd, morceau, sizeof morceau)) > 0) {
        reste.append(morceau, static_cast<std::size_t>(n));
    }
    return reste;
}

DossierTemporaire::DossierTemporaire()
{
    char modele[] = "/tmp/boutique-dossier-XXXXXX";
    if (mkdtemp(modele) == nullptr) {
        throw std::runtime_error("mkdtemp");
    }
    chemin_ = modele;
    ancien_ = std::filesystem::current_path().string();
    std::filesystem::current_path(chemin_);
}

DossierTemporaire::~DossierTemporaire()
{
    std::filesystem::current_path(ancien_);
    std::error_code ignore;
    std::filesystem::remove_all(chemin_, ignore);
}

void ecrireFichier(const std::string& chemin, const std::string& contenu)
{
    std::ofstream f(chemin, std::ios::binary);
    f << contenu;
}

std::string lireFichier(const std::string& chemin)
{
    std::ifstream f(chemin, std::ios::binary);
    std::ostringstream contenu;
    contenu << f.rdbuf();
    return contenu.str();
}
