/*
 * Moves whole files between disk and strings in binary mode, so bytes stay exact, and makes
 * uniquely named folders for tests to work in.
 */
#include "soutien/fichiers.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

std::string lireFichier(const std::filesystem::path& chemin)
{
    std::ifstream f(chemin, std::ios::binary);
    std::ostringstream contenu;
    contenu << f.rdbuf();
    return contenu.str();
}

void ecrireFichier(const std::filesystem::path& chemin, const std::string& contenu)
{
    std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
    f << contenu;
    // Closing flushes what is still buffered, so the check below also catches a write that fails
    // only at that point, such as on a full disk.
    f.close();
    if (!f) {
        throw std::runtime_error("cannot write " + chemin.string());
    }
}

std::filesystem::path nouveauDossierTemporaire(const std::string& prefixe,
                                               const std::filesystem::path& base)
{
    const std::filesystem::path dossier = base.empty() ? std::filesystem::temp_directory_path() : base;
    const std::string modele = (dossier / (prefixe + "XXXXXX")).string();
    // mkdtemp replaces the six X's in place, so it needs a writable copy ending in a null byte.
    std::vector<char> nom(modele.begin(), modele.end());
    nom.push_back('\0');
    if (mkdtemp(nom.data()) == nullptr) {
        throw std::runtime_error("mkdtemp " + modele + ": " + std::strerror(errno));
    }
    return std::filesystem::canonical(nom.data());
}
