/*
 * Gives unit tests throwaway surroundings: input behind a descriptor, a working directory of their
 * own, and a child process for calls that may block or exit. The working directory belongs to the
 * whole process, so guards that overlap must end in reverse order of their making.
 */
#include "aide.h"

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

int descripteurSur(const std::string& contenu)
{
    char modele[] = "/tmp/boutique-unitaire-XXXXXX";
    int fd = mkstemp(modele);
    if (fd < 0) {
        throw std::runtime_error("mkstemp");
    }
    // The file has no name from here on, and its storage goes when the last descriptor on it is
    // closed.
    unlink(modele);
    if (write(fd, contenu.data(), contenu.size()) != static_cast<ssize_t>(contenu.size())) {
        throw std::runtime_error("write");
    }
    // The write left the offset at the end, where a read would find nothing.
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
    chemin_ = nouveauDossierTemporaire("boutique-dossier-").string();
    ancien_ = std::filesystem::current_path().string();
    std::filesystem::current_path(chemin_);
}

DossierTemporaire::~DossierTemporaire()
{
    // Leaves the directory before it is removed.
    std::filesystem::current_path(ancien_);
    std::error_code ignore;
    std::filesystem::remove_all(chemin_, ignore);
}

int dansUnEnfant(const std::function<int()>& essai, unsigned secondes)
{
    // Text still buffered here would be copied into the child and could come out twice.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork");
    }
    if (pid == 0) {
        alarm(secondes);
        // _exit skips the exit handlers and stdio buffers inherited from the test program. Only
        // the low eight bits reach the parent: 256 would come back as 0.
        _exit(essai());
    }
    int statut = 0;
    while (waitpid(pid, &statut, 0) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error("waitpid");
        }
    }
    return WIFEXITED(statut) ? WEXITSTATUS(statut) : ENFANT_ARRETE;
}

std::string listeDossier(const std::string& dossier)
{
    std::vector<std::string> noms;
    for (const auto& entree : std::filesystem::directory_iterator(dossier)) {
        noms.push_back(entree.path().filename().string());
    }
    // Directory iteration has no set order; sorted, files b and a give "a b".
    std::sort(noms.begin(), noms.end());
    std::string liste;
    for (const std::string& nom : noms) {
        liste += (liste.empty() ? "" : " ") + nom;
    }
    return liste;
}
