/*
 * Runs a program as a child process with a pipe on each of its three standard streams, and gathers
 * what it writes until a deadline. The constructor forks and keeps the parent's pipe ends;
 * `ecrire` feeds standard input, while `attendre` and `finir` loop over `lire`, which adds to
 * `sortie_` and `erreur_`. A descriptor of -1 is closed and a `pid_` of -1 has nothing left to
 * wait for, which the destructor relies on.
 */
#include "lanceur.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sessions {

namespace {

using horloge = std::chrono::steady_clock;

// Both ends are close-on-exec, so a session started later does not inherit them: a stray copy of
// the write end would keep this one from seeing its end of input. dup2 clears the flag on the
// child's copies 0, 1 and 2.
void tuyau(int fds[2])
{
    if (pipe2(fds, O_CLOEXEC) != 0) {
        std::abort();
    }
}

} // namespace

Session::Session(const std::string& programme, const std::filesystem::path& travail,
                 int utilisateur)
{
    int e[2], s[2], r[2];
    tuyau(e);
    tuyau(s);
    tuyau(r);
    pid_ = fork();
    if (pid_ < 0) {
        std::abort();
    }
    if (pid_ == 0) {
        if (dup2(e[0], 0) < 0 || dup2(s[1], 1) < 0 || dup2(r[1], 2) < 0 ||
            chdir(travail.c_str()) != 0) {
            _exit(126);
        }
        if (utilisateur >= 0) {
            gid_t groupe = static_cast<gid_t>(utilisateur);
            // The groups go first: once setuid has given up root, the process may no longer change
            // them.
            if (setgroups(1, &groupe) != 0 || setgid(groupe) != 0 ||
                setuid(static_cast<uid_t>(utilisateur)) != 0) {
                _exit(125);
            }
        }
        execl(programme.c_str(), programme.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(e[0]);
    // While the parent held this write end, reading the session's output would never reach its
    // end.
    close(s[1]);
    close(r[1]);
    entree_ = e[1];
    sortieFd_ = s[0];
    erreurFd_ = r[0];
    // A session that ends early must not kill the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
}

Session::~Session()
{
    if (pid_ > 0) {
        tuer();
    }
    for (int fd : {entree_, sortieFd_, erreurFd_}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

void Session::tuer()
{
    if (pid_ <= 0) {
        return;
    }
    kill(pid_, SIGKILL);
    int statut = 0;
    waitpid(pid_, &statut, 0);
    pid_ = -1;
}

void Session::ecrire(const std::string& texte)
{
    std::size_t fait = 0;
    while (fait < texte.size()) {
        ssize_t n = write(entree_, texte.data() + fait, texte.size() - fait);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return; // the session has ended; what it did is what the test checks
        }
        fait += static_cast<std::size_t>(n);
    }
}

// True also covers a passed deadline or a poll with nothing to read, so callers check the time
// themselves. poll skips a negative descriptor, so one stream can end before the other.
bool Session::lire(horloge::time_point limite)
{
    pollfd fds[2] = {{sortieFd_, POLLIN, 0}, {erreurFd_, POLLIN, 0}};
    if (sortieFd_ < 0 && erreurFd_ < 0) {
        return false;
    }
    auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(limite - horloge::now());
    if (reste.count() <= 0) {
        return true;
    }
    int n = poll(fds, 2, static_cast<int>(reste.count()));
    if (n <= 0) {
        return true;
    }
    char morceau[65536];
    int* descripteurs[2] = {&sortieFd_, &erreurFd_};
    std::string* textes[2] = {&sortie_, &erreur_};
    for (int i = 0; i < 2; ++i) {
        if (*descripteurs[i] < 0 || fds[i].revents == 0) {
            continue;
        }
        ssize_t lu = read(*descripteurs[i], morceau, sizeof morceau);
        if (lu > 0) {
            textes[i]->append(morceau, static_cast<std::size_t>(lu));
        } else if (lu == 0 || errno != EINTR) {
            close(*descripteurs[i]);
            *descripteurs[i] = -1;
        }
    }
    return true;
}

// Counts over all output since the start, not since the last call: waiting for a second menu takes
// `fois` = 2.
bool Session::attendre(const std::string& texte, int fois)
{
    const auto limite = horloge::now() + DELAI;
    while (occurrences(sortie_, texte) < fois) {
        if (horloge::now() >= limite || sortieFd_ < 0 || !lire(limite)) {
            return false;
        }
    }
    return true;
}

Fin Session::finir(const std::string& texte)
{
    ecrire(texte);
    close(entree_);
    entree_ = -1;
    Fin fin;
    const auto limite = horloge::now() + DELAI;
    while (lire(limite)) {
        if (horloge::now() >= limite) {
            fin.delaiDepasse = true;
            break;
        }
    }
    if (fin.delaiDepasse) {
        // `fin.statut` keeps its -1 here, since `tuer` does not pass the status on.
        tuer();
    } else {
        // Both streams have ended; the end of the process follows at once.
        while (waitpid(pid_, &fin.statut, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    fin.sortie = sortie_;
    fin.erreur = erreur_;
    return fin;
}

Fin executer(const std::string& programme, const std::filesystem::path& travail,
             const std::string& entree, int utilisateur)
{
    Session session(programme, travail, utilisateur);
    return session.finir(entree);
}

// Matches do not overlap: "aa" stands twice in "aaaa". `texte` must not be empty, as the search
// moves on by its length.
int occurrences(const std::string& dans, const std::string& texte)
{
    int n = 0;
    for (std::size_t i = dans.find(texte); i != std::string::npos;
         i = dans.find(texte, i + texte.size())) {
        ++n;
    }
    return n;
}

} // namespace sessions
