/*
 * Copies the program into a temporary folder, hands that folder to another user and checks that
 * this user can really work there. The constructor fills the folder's path and the copy's path,
 * which the other methods read and the destructor cleans up. donnerA changes the ownership that
 * inaccessiblePour then tests, so it comes first. That test runs in a forked child, because the
 * ids it takes on could not be given back; its answer returns through a pipe.
 */
#include "autre_utilisateur.h"
#include "soutien/fichiers.h"

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace sessions {

int autreUtilisateur()
{
    if (geteuid() != 0) {
        return static_cast<int>(geteuid());
    }
    const passwd* personne = getpwnam("nobody");
    return personne != nullptr ? static_cast<int>(personne->pw_uid) : -1;
}

DossierPartage::DossierPartage(const std::string& programme)
{
    // In /tmp, which every user reaches, whatever $TMPDIR says.
    chemin_ = nouveauDossierTemporaire("boutique-sessions-", "/tmp");
    // A constructor that throws gets no destructor call, so the folder has to be removed here. The
    // error_code overload keeps a failed removal from replacing the exception being rethrown.
    try {
        const fs::path copie = chemin_ / "boutique";
        fs::copy_file(programme, copie);
        // The build's umask may have left it to its owner alone.
        fs::permissions(copie, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
        programme_ = copie.string();
    } catch (...) {
        std::error_code ignore;
        fs::remove_all(chemin_, ignore);
        throw;
    }
}

DossierPartage::~DossierPartage()
{
    std::error_code ignore;
    fs::remove_all(chemin_, ignore);
}

bool DossierPartage::donnerA(int utilisateur) const
{
    const uid_t uid = static_cast<uid_t>(utilisateur);
    const gid_t gid = static_cast<gid_t>(utilisateur);
    bool fait = lchown(chemin_.c_str(), uid, gid) == 0;
    for (const auto& entree : fs::recursive_directory_iterator(chemin_)) {
        // lchown stands before `&& fait` so that one failure does not stop the remaining entries
        // from being changed.
        fait = lchown(entree.path().c_str(), uid, gid) == 0 && fait;
    }
    return fait;
}

std::string DossierPartage::inaccessiblePour(int utilisateur) const
{
    int tube[2];
    if (pipe(tube) != 0) {
        return std::string("pipe: ") + std::strerror(errno);
    }
    const pid_t pid = fork();
    if (pid < 0) {
        close(tube[0]);
        close(tube[1]);
        return std::string("fork: ") + std::strerror(errno);
    }
    if (pid == 0) {
        close(tube[0]);
        // What it could not do, and the errno of that step.
        const char* echec = nullptr;
        int erreur = 0;
        const gid_t groupe = static_cast<gid_t>(utilisateur);
        // Groups go first: once setuid has dropped root, setgroups and setgid would be refused.
        if (static_cast<int>(geteuid()) != utilisateur &&
            (setgroups(1, &groupe) != 0 || setgid(groupe) != 0 ||
             setuid(static_cast<uid_t>(utilisateur)) != 0)) {
            echec = "cannot take its ids";
            erreur = errno;
        } else if (access(chemin_.c_str(), R_OK | W_OK | X_OK) != 0) {
            echec = "cannot enter and write in the folder";
            erreur = errno;
        } else if (access(programme_.c_str(), X_OK) != 0) {
            echec = "cannot run the copy of the program";
            erreur = errno;
        }
        if (echec != nullptr) {
            const std::string raison = std::string(echec) + " (" + std::strerror(erreur) + ")";
            [[maybe_unused]] ssize_t n = write(tube[1], raison.data(), raison.size());
        }
        // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
        // otherwise run or be flushed twice.
        _exit(0);
    }
    // While the parent keeps a write end open, the read loop below never sees end of file.
    close(tube[1]);
    std::string raison;
    char morceau[256];
    ssize_t n;
    while ((n = read(tube[0], morceau, sizeof morceau)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) {
            raison.append(morceau, static_cast<std::size_t>(n));
        }
    }
    close(tube[0]);
    int statut = 0;
    while (waitpid(pid, &statut, 0) < 0 && errno == EINTR) {
    }
    // The child exits with 0 even after reporting a failure, so an empty message counts as success
    // only with a normal end.
    if (raison.empty() && !(WIFEXITED(statut) && WEXITSTATUS(statut) == 0)) {
        raison = "the child that looks did not end normally";
    }
    return raison.empty() ? ""
                          : "user " + std::to_string(utilisateur) + " " + raison + ", in " +
                                chemin_.string();
}

} // namespace sessions
