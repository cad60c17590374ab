/*
 * Drives a program through the launcher and lets a test feed it, wait for text and collect its
 * end. The constructor starts the child; the waiting methods hand the launcher a condition on the
 * output gathered in `processus_`. Standard error can be withheld in a pipe kept in
 * `erreurRetenue_`, and `relacherErreur` then passes that pipe to `processus_`. `finir` chains the
 * closing steps in the order they need.
 */
#include "session.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <stdexcept>
#include <unistd.h>

namespace sessions {

namespace {

// Fills the pipe `fd` writes to until it takes no more; returns how many
// bytes it took. The descriptor is left blocking, as the program gets it.
std::size_t remplir(int fd)
{
    const int drapeaux = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, drapeaux | O_NONBLOCK);
    const std::string morceau(4096, '.');
    std::size_t total = 0;
    // A non-blocking pipe write of at most PIPE_BUF bytes goes in whole or fails with EAGAIN.
    // Halving the size from 4096 down to 1 therefore fills the last gap: 3 bytes of room take a 2,
    // then a 1.
    for (std::size_t taille = morceau.size(); taille > 0; taille /= 2) {
        for (;;) {
            ssize_t n = write(fd, morceau.data(), taille);
            if (n > 0) {
                total += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                break; // EAGAIN: less room than `taille` left
            }
        }
    }
    fcntl(fd, F_SETFL, drapeaux);
    return total;
}

} // namespace

Session::Session(const std::string& programme, const std::filesystem::path& travail,
                 int utilisateur, Erreur erreur)
{
    lanceur::Lancement l;
    l.commande = {programme};
    l.dossier = travail.string();
    l.entreeParTube = true;
    l.echeance = DUREE;
    int tube[2] = {-1, -1};
    if (erreur != Erreur::Lue) {
        // Close-on-exec keeps both ends out of the program; the copy dup2 makes on standard error
        // does not carry the flag, so that one stays open.
        if (pipe2(tube, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe2 for a standard error left unread");
        }
        erreurRetenue_ = tube[0];
        if (erreur == Erreur::Remplie) {
            remplissage_ = remplir(tube[1]);
        }
        l.erreur = lanceur::Sortie::Heritee;
    }
    const int versErreur = tube[1];
    l.preparer = [utilisateur, versErreur]() {
        if (versErreur >= 0 && dup2(versErreur, STDERR_FILENO) < 0) {
            _exit(126);
        }
        if (utilisateur >= 0) {
            gid_t groupe = static_cast<gid_t>(utilisateur);
            // Groups go first: once setuid has given up root, the process may no longer change
            // them.
            if (setgroups(1, &groupe) != 0 || setgid(groupe) != 0 ||
                setuid(static_cast<uid_t>(utilisateur)) != 0) {
                _exit(125);
            }
        }
    };
    try {
        lanceur::demarrer(processus_, l);
    } catch (...) {
        // The destructor does not run for a constructor that throws, so both ends are closed here.
        for (int fd : tube) {
            if (fd >= 0) {
                close(fd);
            }
        }
        throw;
    }
    // While the parent held this write end, reading the pipe would never reach end of file, even
    // after the program's end.
    if (versErreur >= 0) {
        close(versErreur);
    }
}

Session::~Session()
{
    if (erreurRetenue_ >= 0) {
        close(erreurRetenue_);
    }
}

void Session::relacherErreur()
{
    if (erreurRetenue_ < 0) {
        return;
    }
    fcntl(erreurRetenue_, F_SETFL, fcntl(erreurRetenue_, F_GETFL) | O_NONBLOCK);
    processus_.tubes[1] = erreurRetenue_; // the launcher reads and closes it from now on
    // Ownership has moved to `processus_`: -1 keeps the destructor from closing the descriptor a
    // second time and makes another call return at once.
    erreurRetenue_ = -1;
    lanceur::attendre(processus_, std::chrono::milliseconds(0));
}

std::string Session::erreur() const
{
    // The filling comes first, whole, before anything the program wrote.
    const std::string& tout = processus_.erreur;
    if (remplissage_ == 0) {
        return tout;
    }
    // Up to this size only filling has been read. With 4096 bytes of filling, 4096 read give an
    // empty string and 4100 give the last 4.
    if (tout.size() <= remplissage_) {
        return std::string();
    }
    if (tout.compare(0, remplissage_, std::string(remplissage_, '.')) == 0) {
        return tout.substr(remplissage_);
    }
    return tout;
}

bool Session::attendreErreur(const std::string& texte, int fois)
{
    const lanceur::Condition assez = [&](const lanceur::Processus&) {
        // Counts in `erreur()` rather than in the raw buffer, so the filling never matches.
        return occurrences(erreur(), texte) >= fois;
    };
    return lanceur::attendre(processus_, DELAI, assez) == lanceur::Attente::Atteinte;
}

void Session::tuer()
{
    lanceur::signaler(processus_, SIGKILL);
    lanceur::terminer(processus_);
}

void Session::ecrire(const std::string& texte)
{
    // A session that has ended takes nothing more; what it did is what the
    // test checks.
    lanceur::ecrire(processus_, texte);
}

bool Session::attendre(const std::string& texte, int fois)
{
    const lanceur::Condition assez = [&](const lanceur::Processus& p) {
        return occurrences(p.sortie, texte) >= fois;
    };
    return lanceur::attendre(processus_, DELAI, assez) == lanceur::Attente::Atteinte;
}

Fin Session::finir(const std::string& texte)
{
    ecrire(texte);
    lanceur::fermerEntree(processus_);
    // Must come before the wait: a program blocked on a full standard error would not reach its
    // end.
    relacherErreur();
    Fin fin;
    fin.delaiDepasse = lanceur::attendre(processus_, DELAI) != lanceur::Attente::Fini ||
                       processus_.bloque;
    if (!processus_.fini) {
        tuer();
    }
    // Read after the possible kill, so a session that ran out of time reports the status `tuer`
    // left.
    fin.statut = processus_.statut;
    fin.sortie = processus_.sortie;
    fin.erreur = erreur();
    return fin;
}

Fin executer(const std::string& programme, const std::filesystem::path& travail,
             const std::string& entree, int utilisateur)
{
    Session session(programme, travail, utilisateur);
    return session.finir(entree);
}

int occurrences(const std::string& dans, const std::string& texte)
{
    int n = 0;
    // Matches do not overlap: "aa" is found twice in "aaaa" and once in "aaa". `texte` must not be
    // empty, since the search moves on by its length.
    for (std::size_t i = dans.find(texte); i != std::string::npos;
         i = dans.find(texte, i + texte.size())) {
        ++n;
    }
    return n;
}

} // namespace sessions
