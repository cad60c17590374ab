#include "execution.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using horloge = std::chrono::steady_clock;

namespace robustesse {

std::string programme;

namespace {

constexpr auto DELAI_MAXIMAL = std::chrono::seconds(10);

[[noreturn]] void echec(const char* quoi)
{
    throw std::runtime_error(std::string(quoi) + ": " + std::strerror(errno));
}

// A descriptor that becomes readable when the process ends.
int surveillerProcessus(pid_t pid)
{
    int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) {
        echec("pidfd_open");
    }
    return fd;
}

// Reads the pending events of the donnee/ watch and notes their moments.
void lireEvenements(int surveillance, horloge::time_point debut, Execution& e)
{
    alignas(inotify_event) char morceau[4096];
    for (;;) {
        ssize_t lu = read(surveillance, morceau, sizeof morceau);
        if (lu <= 0) {
            return;
        }
        auto maintenant = horloge::now() - debut;
        for (char* p = morceau; p < morceau + lu;) {
            auto* evenement = reinterpret_cast<inotify_event*>(p);
            if ((evenement->mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
                e.evenements.push_back(maintenant);
            }
            p += sizeof(inotify_event) + evenement->len;
        }
    }
}

} // namespace

fs::path dossierTemporaire(const char* prefixe)
{
    std::string modele = (fs::temp_directory_path() / (std::string(prefixe) + "XXXXXX")).string();
    std::vector<char> nom(modele.begin(), modele.end());
    nom.push_back('\0');
    if (mkdtemp(nom.data()) == nullptr) {
        echec("mkdtemp");
    }
    return fs::path(nom.data());
}

std::string lireFichier(const fs::path& chemin)
{
    std::ifstream f(chemin, std::ios::binary);
    std::ostringstream contenu;
    contenu << f.rdbuf();
    return contenu.str();
}

void ecrireFichier(const fs::path& chemin, const std::string& contenu)
{
    std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
    f << contenu;
    if (!f) {
        throw std::runtime_error("cannot write " + chemin.string());
    }
}

std::string listeDossier(const fs::path& dossier)
{
    std::vector<std::string> noms;
    for (const auto& entree : fs::directory_iterator(dossier)) {
        noms.push_back(entree.path().filename().string() + (entree.is_directory() ? "/" : ""));
    }
    std::sort(noms.begin(), noms.end());
    std::string liste;
    for (const std::string& nom : noms) {
        liste += (liste.empty() ? "" : " ") + nom;
    }
    return liste;
}

Execution lancer(const fs::path& travail, const std::string& entree, Arret arret, bool capturer,
                 long long limiteFichier)
{
    fs::path annexe = dossierTemporaire("boutique-annexe-");
    ecrireFichier(annexe / "entree", entree);
    std::string cheminEntree = (annexe / "entree").string();
    std::string cheminSortie = capturer ? (annexe / "sortie").string() : "/dev/null";
    std::string cheminErreur = capturer ? (annexe / "erreur").string() : "/dev/null";

    int surveillance = -1;
    if (fs::is_directory(travail / "donnee")) {
        surveillance = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (surveillance < 0 || inotify_add_watch(surveillance, (travail / "donnee").c_str(),
                                                  IN_CREATE | IN_MOVED_TO) < 0) {
            echec("inotify");
        }
    }

    // Closed by a successful exec: its end of file tells the program has started.
    int demarrage[2];
    if (pipe2(demarrage, O_CLOEXEC) != 0) {
        echec("pipe2");
    }
    pid_t pid = fork();
    if (pid < 0) {
        echec("fork");
    }
    if (pid == 0) {
        int in = open(cheminEntree.c_str(), O_RDONLY);
        int out = open(cheminSortie.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(cheminErreur.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (chdir(travail.c_str()) != 0 || in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 ||
            dup2(out, 1) < 0 || dup2(err, 2) < 0) {
            _exit(126);
        }
        if (limiteFichier >= 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limite{static_cast<rlim_t>(limiteFichier), static_cast<rlim_t>(limiteFichier)};
            setrlimit(RLIMIT_FSIZE, &limite);
        }
        execl(programme.c_str(), programme.c_str(), static_cast<char*>(nullptr));
        int erreur = errno;
        ssize_t ignore = write(demarrage[1], &erreur, sizeof erreur);
        (void)ignore;
        _exit(127);
    }
    close(demarrage[1]);
    int erreurExec = 0;
    ssize_t lu;
    do {
        lu = read(demarrage[0], &erreurExec, sizeof erreurExec);
    } while (lu < 0 && errno == EINTR);
    close(demarrage[0]);
    const auto debut = horloge::now();
    int fin = surveillerProcessus(pid);

    Execution e;
    bool echeanceFixee = arret.quand == Arret::Quand::ApresDelai;
    horloge::time_point echeance = debut + arret.delai;
    bool killEnvoye = false;
    for (;;) {
        if (surveillance >= 0) {
            lireEvenements(surveillance, debut, e);
        }
        if (!echeanceFixee && arret.quand == Arret::Quand::ApresEvenement &&
            e.evenements.size() > arret.evenement) {
            echeanceFixee = true;
            echeance = debut + e.evenements[arret.evenement] + arret.delai;
        }
        pollfd attente[2] = {{fin, POLLIN, 0}, {surveillance, POLLIN, 0}};
        auto maintenant = horloge::now();
        if (echeanceFixee && !killEnvoye && maintenant >= echeance) {
            kill(pid, SIGKILL);
            killEnvoye = true;
        }
        if (maintenant - debut > DELAI_MAXIMAL) {
            kill(pid, SIGKILL);
            e.bloque = true;
        }
        // Waiting for a kill: spin, so that it lands at its moment.
        int delaiPoll = echeanceFixee && !killEnvoye ? 0 : 100;
        int n = poll(attente, surveillance >= 0 ? 2 : 1, delaiPoll);
        if (n > 0 && (attente[0].revents & POLLIN) != 0) {
            break;
        }
        if (e.bloque) {
            break;
        }
    }
    e.duree = horloge::now() - debut;
    if (surveillance >= 0) {
        lireEvenements(surveillance, debut, e);
        close(surveillance);
    }
    close(fin);
    waitpid(pid, &e.statut, 0);
    e.tueParLeTest = killEnvoye && WIFSIGNALED(e.statut) && WTERMSIG(e.statut) == SIGKILL;
    if (erreurExec != 0) {
        fs::remove_all(annexe);
        errno = erreurExec;
        echec(("exec " + programme).c_str());
    }
    if (capturer) {
        e.sortie = lireFichier(annexe / "sortie");
        e.erreur = lireFichier(annexe / "erreur");
    }
    fs::remove_all(annexe);
    return e;
}

} // namespace robustesse
