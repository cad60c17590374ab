/*
 * Performs one run of the program under test and reports it as an Execution. lancer sets a watch
 * on donnee/ before the start, then loops: it drains the watch, works out from the events or the
 * start time when to kill, and waits through the launcher until the process ends. Moments in the
 * result count from the launcher's start time, on the steady clock. programme must be set before
 * lancer is called.
 */
#include "execution.h"

#include "lanceur.h"
#include "soutien/fichiers.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using horloge = std::chrono::steady_clock;

namespace robustesse {

std::string programme;

namespace {

constexpr auto DELAI_MAXIMAL = std::chrono::seconds(10);

// Reads errno, so call it directly after the failing call, before anything else can change it.
[[noreturn]] void echec(const char* quoi)
{
    throw std::runtime_error(std::string(quoi) + ": " + std::strerror(errno));
}

// Reads the pending events of the donnee/ watch and notes their moments.
void lireEvenements(int surveillance, horloge::time_point debut, Execution& e)
{
    alignas(inotify_event) char morceau[4096];
    for (;;) {
        ssize_t lu = read(surveillance, morceau, sizeof morceau);
        // The watch is non-blocking: once the queue is empty, read returns -1 and the loop ends
        // here instead of stalling the run.
        if (lu <= 0) {
            return;
        }
        // Events read in one batch share one moment, that of the read, not of the file operation.
        auto maintenant = horloge::now() - debut;
        for (char* p = morceau; p < morceau + lu;) {
            auto* evenement = reinterpret_cast<inotify_event*>(p);
            if ((evenement->mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
                e.evenements.push_back(maintenant);
            }
            // Records vary in length: len counts the name bytes that follow the fixed header.
            p += sizeof(inotify_event) + evenement->len;
        }
    }
}

} // namespace

fs::path dossierTemporaire(const char* prefixe)
{
    return nouveauDossierTemporaire(prefixe);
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
    // The input file lives outside travail, so it never shows up in a listing of the working
    // directory.
    fs::path annexe = dossierTemporaire("boutique-annexe-");
    ecrireFichier(annexe / "entree", entree);

    int surveillance = -1;
    if (fs::is_directory(travail / "donnee")) {
        surveillance = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (surveillance < 0 || inotify_add_watch(surveillance, (travail / "donnee").c_str(),
                                                  IN_CREATE | IN_MOVED_TO) < 0) {
            echec("inotify");
        }
    }

    lanceur::Lancement l;
    l.commande = {programme};
    l.dossier = travail.string();
    l.entree = (annexe / "entree").string();
    l.sortie = capturer ? lanceur::Sortie::Capturee : lanceur::Sortie::Nulle;
    l.erreur = l.sortie;
    l.echeance = DELAI_MAXIMAL;
    if (limiteFichier >= 0) {
        l.preparer = [limiteFichier]() {
            // With the signal ignored, a write past the limit fails with EFBIG instead of killing
            // the program.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limite{static_cast<rlim_t>(limiteFichier), static_cast<rlim_t>(limiteFichier)};
            setrlimit(RLIMIT_FSIZE, &limite);
        };
    }
    lanceur::Processus p;
    try {
        lanceur::demarrer(p, l);
    } catch (...) {
        fs::remove_all(annexe);
        if (surveillance >= 0) {
            close(surveillance);
        }
        throw;
    }
    const auto debut = p.debut;

    Execution e;
    bool echeanceFixee = arret.quand == Arret::Quand::ApresDelai;
    // Means something only for ApresDelai; for the other cases echeanceFixee stays false, so this
    // value is not used as it stands.
    horloge::time_point echeance = debut + arret.delai;
    bool killEnvoye = false;
    for (;;) {
        if (surveillance >= 0) {
            lireEvenements(surveillance, debut, e);
        }
        // evenement counts from 0, so number 2 needs three events. Seen at 5 ms with a delai of 1
        // ms, it sets the kill at 6 ms after the start. If it never comes, no kill is sent from
        // here.
        if (!echeanceFixee && arret.quand == Arret::Quand::ApresEvenement &&
            e.evenements.size() > arret.evenement) {
            echeanceFixee = true;
            echeance = debut + e.evenements[arret.evenement] + arret.delai;
        }
        if (echeanceFixee && !killEnvoye && horloge::now() >= echeance) {
            lanceur::signaler(p, SIGKILL);
            killEnvoye = true;
        }
        // Waiting for a kill: spin, so that it lands at its moment.
        auto delai = std::chrono::milliseconds(echeanceFixee && !killEnvoye ? 0 : 100);
        if (lanceur::attendre(p, delai, surveillance) == lanceur::Attente::Fini) {
            break;
        }
    }
    e.duree = p.fin - debut;
    if (surveillance >= 0) {
        // Picks up events that arrived between the last drain and the end of the program.
        lireEvenements(surveillance, debut, e);
        close(surveillance);
    }
    e.statut = p.statut;
    e.bloque = p.bloque;
    // Sending the signal is not enough: the program may have ended by itself just before, and its
    // status then shows a normal exit.
    e.tueParLeTest = killEnvoye && WIFSIGNALED(e.statut) && WTERMSIG(e.statut) == SIGKILL;
    e.sortie = std::move(p.sortie);
    e.erreur = std::move(p.erreur);
    fs::remove_all(annexe);
    return e;
}

} // namespace robustesse
