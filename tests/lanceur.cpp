/*
 * Runs one child program under a deadline: forks and execs it in its own process group or session,
 * collects its output through pipes and reaps it. demarrer fills the Processus that the other
 * functions then share, so it comes first. Waiting goes through veiller, a poll loop over the
 * process descriptor, the two captured streams and one extra descriptor; ecrire enters it only
 * when the input pipe is full. Captured output moves only during these calls, as no thread reads
 * it in the background. Whether the program ends by itself or is killed, conclure reaps it, sets
 * fini and closes the descriptors.
 */
#include "lanceur.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lanceur {

namespace {

[[noreturn]] void echec(const std::string& quoi, int erreur)
{
    throw std::runtime_error(quoi + ": " + std::strerror(erreur));
}

// Resets the descriptor to -1, so a second call does nothing and poll skips the entry afterwards.
void fermer(int& fd)
{
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// In the child: puts `fd` (a pipe's write end, or -1 for /dev/null) in the
// place of `cible`. False when it cannot.
bool brancher(Sortie genre, int fd, int cible)
{
    if (genre == Sortie::Heritee) {
        return true;
    }
    if (genre == Sortie::Nulle) {
        int nul = open("/dev/null", O_WRONLY);
        if (nul < 0 || dup2(nul, cible) < 0) {
            return false;
        }
        close(nul);
        return true;
    }
    return dup2(fd, cible) >= 0;
}

// Reads what a captured stream holds now; closes it at its end.
void lireTube(Processus& p, int i)
{
    std::string& cible = i == 0 ? p.sortie : p.erreur;
    bool& tronquee = i == 0 ? p.sortieTronquee : p.erreurTronquee;
    char morceau[65536];
    for (;;) {
        ssize_t lu = read(p.tubes[i], morceau, sizeof morceau);
        if (lu > 0) {
            std::size_t n = static_cast<std::size_t>(lu);
            // Room left under the bound. With a limit of 1048576 and 1000000 bytes held, a read of
            // 65536 keeps 48576 and marks the stream truncated; later reads keep nothing but still
            // empty the pipe.
            std::size_t place = p.limiteCapture - cible.size();
            if (n > place) {
                n = place;
                tronquee = true;
            }
            cible.append(morceau, n);
            continue;
        }
        if (lu < 0 && errno == EINTR) {
            continue;
        }
        // EAGAIN means the pipe is empty for now, so it stays open; end of file or another error
        // closes it.
        if (lu == 0 || errno != EAGAIN) {
            fermer(p.tubes[i]);
        }
        return;
    }
}

void tuerTout(Processus& p, int signal)
{
    // A pid of 0 would make kill signal the harness's own process group.
    if (p.pid <= 0) {
        return;
    }
    // Falls back to the program alone when its group cannot be signalled.
    if (kill(-p.pid, signal) != 0) {
        kill(p.pid, signal);
    }
    for (pid_t groupe : p.autresGroupes) {
        if (groupe > 0) {
            kill(-groupe, signal);
        }
    }
}

// The program has ended: reaps it, kills what it left in its group, and
// takes the rest of its captured streams.
void conclure(Processus& p)
{
    while (waitpid(p.pid, &p.statut, 0) < 0 && errno == EINTR) {
    }
    p.fin = horloge::now();
    p.fini = true;
    kill(-p.pid, SIGKILL);
    for (int i = 0; i < 2; ++i) {
        if (p.tubes[i] >= 0) {
            lireTube(p, i);
            // Closed even without an end of file: a descendant in another group may still hold the
            // write end.
            fermer(p.tubes[i]);
        }
    }
    fermer(p.finDuProcessus);
    fermer(p.versEntree);
}

// What a wait looks for besides the end of the program: `autre` showing one
// of `evenements`, or `condition` holding.
struct Veille {
    int autre = -1;
    short evenements = POLLIN;
    const Condition* condition = nullptr;
};

// The one waiting loop: reads the captured streams until the program ends
// (killing it at its deadline), `limite` passes, or `veille` is met.
Attente veiller(Processus& p, horloge::time_point limite, const Veille& veille)
{
    for (;;) {
        // Tested before the end check, so output gathered by conclure gets a last look before Fini
        // is returned.
        if (veille.condition != nullptr && (*veille.condition)(p)) {
            return Attente::Atteinte;
        }
        if (p.fini || p.pid <= 0) {
            return Attente::Fini;
        }
        horloge::time_point maintenant = horloge::now();
        if (maintenant >= p.echeance) {
            tuerTout(p, SIGKILL);
            p.bloque = true;
            conclure(p);
            continue;
        }
        horloge::time_point jusqua = limite < p.echeance ? limite : p.echeance;
        // Rounded up: 0.4 ms left gives poll 1 ms, not a 0 that would spin until the limit.
        auto ms = std::chrono::ceil<std::chrono::milliseconds>(jusqua - maintenant).count();
        // poll ignores negative descriptors and leaves their revents at 0, so closed streams and
        // an unused autre need no special case.
        pollfd attente[4] = {{p.finDuProcessus, POLLIN, 0},
                             {p.tubes[0], POLLIN, 0},
                             {p.tubes[1], POLLIN, 0},
                             {veille.autre, veille.evenements, 0}};
        int n = poll(attente, 4, ms > 0 ? static_cast<int>(ms) : 0);
        if (n < 0 && errno != EINTR) {
            echec("poll", errno);
        }
        for (int i = 0; i < 2; ++i) {
            if (p.tubes[i] >= 0 && attente[1 + i].revents != 0) {
                lireTube(p, i);
            }
        }
        if ((attente[0].revents & POLLIN) != 0) {
            conclure(p);
            continue;
        }
        // poll also reports errors unasked, which wakes ecrire when the program closes its input.
        if (veille.autre >= 0 && attente[3].revents != 0) {
            return Attente::Autre;
        }
        // Checked after the poll, so a zero delay still gathers what is ready.
        if (horloge::now() >= limite) {
            return Attente::Delai;
        }
    }
}

} // namespace

Processus::~Processus()
{
    if (pid > 0 && !fini) {
        tuerTout(*this, SIGKILL);
        conclure(*this);
    }
    fermer(tubes[0]);
    fermer(tubes[1]);
    fermer(finDuProcessus);
    fermer(versEntree);
}

void demarrer(Processus& p, const Lancement& l)
{
    std::vector<char*> arguments;
    for (const std::string& a : l.commande) {
        arguments.push_back(const_cast<char*>(a.c_str()));
    }
    arguments.push_back(nullptr);
    if (l.commande.empty()) {
        throw std::runtime_error("nothing to start");
    }
    if (l.entreeParTube && !l.entree.empty()) {
        throw std::runtime_error("standard input both a file and a pipe");
    }

    int tubeSortie[2] = {-1, -1};
    int tubeErreur[2] = {-1, -1};
    int tubeEntree[2] = {-1, -1};
    if ((l.sortie == Sortie::Capturee && pipe2(tubeSortie, O_CLOEXEC) != 0) ||
        (l.erreur == Sortie::Capturee && pipe2(tubeErreur, O_CLOEXEC) != 0) ||
        (l.entreeParTube && pipe2(tubeEntree, O_CLOEXEC) != 0)) {
        echec("pipe2", errno);
    }
    // Closed by a successful exec; otherwise carries the child's errno.
    int demarrage[2];
    if (pipe2(demarrage, O_CLOEXEC) != 0) {
        echec("pipe2", errno);
    }
    pid_t pid = fork();
    if (pid < 0) {
        echec("fork", errno);
    }
    if (pid == 0) {
        // Either call makes the child a group leader, so its pid also names the group that
        // tuerTout signals.
        bool pret = (l.nouvelleSession ? setsid() >= 0 : setpgid(0, 0) == 0) &&
                    (l.dossier.empty() || chdir(l.dossier.c_str()) == 0);
        if (pret && !l.entree.empty()) {
            int fd = open(l.entree.c_str(), O_RDONLY);
            pret = fd >= 0 && dup2(fd, STDIN_FILENO) >= 0;
            // If the harness had no standard input, open may return 0, which is already in place
            // and must stay open.
            if (fd > STDIN_FILENO) {
                close(fd);
            }
        }
        if (pret && l.entreeParTube) {
            pret = dup2(tubeEntree[0], STDIN_FILENO) >= 0;
        }
        pret = pret && std::signal(SIGPIPE, SIG_DFL) != SIG_ERR && brancher(l.sortie, tubeSortie[1], STDOUT_FILENO) &&
               brancher(l.erreur, tubeErreur[1], STDERR_FILENO);
        if (pret) {
            if (l.preparer) {
                l.preparer();
            }
            execv(arguments[0], arguments.data());
        }
        // A failed step skips the following ones, so errno here tells why that step, or execv,
        // failed.
        int erreur = errno;
        ssize_t ignore = write(demarrage[1], &erreur, sizeof erreur);
        (void)ignore;
        // Leaves without running the harness's exit handlers or flushing its copied stdio buffers.
        _exit(127);
    }
    // While the parent held this write end, the read below could never see the end of the pipe.
    close(demarrage[1]);
    fermer(tubeSortie[1]);
    fermer(tubeErreur[1]);
    fermer(tubeEntree[0]);
    if (l.entreeParTube) {
        std::signal(SIGPIPE, SIG_IGN);
        // A full pipe now gives EAGAIN, which sends ecrire to veiller instead of blocking. The
        // program's own end stays blocking.
        fcntl(tubeEntree[1], F_SETFL, fcntl(tubeEntree[1], F_GETFL) | O_NONBLOCK);
    }
    // Filled before exec is confirmed, so that conclure can reap the child and close its pipes on
    // failure.
    p.pid = pid;
    p.versEntree = tubeEntree[1];
    p.tubes[0] = tubeSortie[0];
    p.tubes[1] = tubeErreur[0];
    p.limiteCapture = l.limiteCapture;
    for (int fd : p.tubes) {
        if (fd >= 0) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
    }

    int erreurExec = 0;
    ssize_t lu;
    // Blocks until exec closes the pipe (0 bytes) or the child sends its errno. The child's group
    // therefore exists before demarrer returns normally.
    do {
        lu = read(demarrage[0], &erreurExec, sizeof erreurExec);
    } while (lu < 0 && errno == EINTR);
    close(demarrage[0]);
    if (lu > 0) {
        conclure(p);
        echec("cannot start " + l.commande[0], erreurExec);
    }
    p.debut = horloge::now();
    p.echeance = p.debut + l.echeance;
    // The child is not reaped yet, so its pid still names it even if it has already ended.
    p.finDuProcessus = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (p.finDuProcessus < 0) {
        // Saved first, because the kill and the reaping below may change errno.
        int erreur = errno;
        tuerTout(p, SIGKILL);
        conclure(p);
        echec("pidfd_open", erreur);
    }
}

Attente attendre(Processus& p, std::chrono::milliseconds delai, int autre)
{
    return veiller(p, horloge::now() + delai, Veille{autre, POLLIN, nullptr});
}

Attente attendre(Processus& p, std::chrono::milliseconds delai, const Condition& condition)
{
    return veiller(p, horloge::now() + delai, Veille{-1, POLLIN, &condition});
}

bool ecrire(Processus& p, const std::string& texte)
{
    std::size_t fait = 0;
    while (fait < texte.size()) {
        // At the deadline veiller kills the program and sets fini, so the next pass stops here
        // with the rest unwritten.
        if (p.fini || p.versEntree < 0) {
            return false;
        }
        ssize_t n = write(p.versEntree, texte.data() + fait, texte.size() - fait);
        if (n > 0) {
            fait += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            // The pipe is full: wait for room, or for the end of the program.
            veiller(p, p.echeance, Veille{p.versEntree, POLLOUT, nullptr});
        } else if (n >= 0 || errno != EINTR) {
            return false; // the program no longer reads its input
        }
    }
    return true;
}

void fermerEntree(Processus& p)
{
    fermer(p.versEntree);
}

void terminer(Processus& p)
{
    // The hour is only a slice: Delai starts another round, and the run's own deadline bounds the
    // loop.
    while (attendre(p, std::chrono::hours(1)) != Attente::Fini) {
    }
}

void signaler(Processus& p, int signal)
{
    // Once the program is reaped, the system may give its pid to another process.
    if (!p.fini) {
        tuerTout(p, signal);
    }
}

std::chrono::milliseconds restant(const Processus& p)
{
    // Rounded up, so 0.2 ms left reads as 1 ms and zero means the deadline is reached.
    auto reste = std::chrono::ceil<std::chrono::milliseconds>(p.echeance - horloge::now());
    return reste.count() > 0 ? reste : std::chrono::milliseconds(0);
}

std::string decrire(const Processus& p)
{
    // Tested first, since a program killed at its deadline normally also has a signal status and
    // would read as "killed by signal 9 (SIGKILL)".
    if (p.bloque) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(p.echeance - p.debut);
        return "hung: killed after its deadline of " + std::to_string(ms.count()) + " ms";
    }
    if (!p.fini) {
        return "still running";
    }
    if (WIFEXITED(p.statut)) {
        return "exit status " + std::to_string(WEXITSTATUS(p.statut));
    }
    if (WIFSIGNALED(p.statut)) {
        // The name comes without its prefix, "KILL" for 9, and is null for an unknown signal
        // number.
        const char* nom = sigabbrev_np(WTERMSIG(p.statut));
        return "killed by signal " + std::to_string(WTERMSIG(p.statut)) + " (SIG" +
               (nom != nullptr ? nom : "?") + ")";
    }
    return "waitpid status " + std::to_string(p.statut);
}

} // namespace lanceur
