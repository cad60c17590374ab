// Starts a program for a test harness and keeps its whole run within a
// deadline: past it, the program's process group is killed and the run is
// marked as hung. What the program writes on a captured stream is kept up to
// a bound and the rest is read and dropped, so that a program that loops can
// neither make the harness grow without limit nor stall on a full pipe.
//
// Every harness that runs the program goes through here: the end-to-end
// cases, the terminal test, the stress run, the robustness tests and the
// sessions run side by side through pipes.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace lanceur {

using horloge = std::chrono::steady_clock;

// Where standard output or standard error of the program goes.
enum class Sortie {
    Capturee, // kept in the run's `sortie` or `erreur`, up to `limiteCapture` bytes
    Nulle,    // /dev/null
    Heritee,  // left as the harness has it, or as `preparer` sets it
};

struct Lancement {
    std::vector<std::string> commande; // the program, then its arguments
    std::string dossier;               // working directory; empty: the harness's own
    std::string entree;                // file given as standard input; empty: left as it is
    // Standard input a pipe instead, that the harness writes to with `ecrire`
    // and closes with `fermerEntree` (not with `entree`). The harness then
    // ignores SIGPIPE, so that a program that stops reading makes `ecrire`
    // fail instead of killing the harness.
    bool entreeParTube = false;
    Sortie sortie = Sortie::Capturee;
    Sortie erreur = Sortie::Capturee;
    // The program always starts with SIGPIPE at its default, whatever the
    // harness does with it; `preparer` may change that.
    //
    // A session of its own (the program may then take a terminal as its
    // controlling terminal); otherwise a process group of its own.
    bool nouvelleSession = false;
    // Runs in the child once its streams are set, just before exec: limits,
    // signal dispositions, descriptors. May end the child with _exit.
    std::function<void()> preparer;
    std::chrono::milliseconds echeance{10000}; // for the whole run, counted from exec
    std::size_t limiteCapture = 8u << 20;      // bytes kept of each captured stream
};

// A program started by demarrer; its fields are filled as it runs and ends.
// Destroying it kills and reaps what is still running.
struct Processus {
    pid_t pid = -1; // also its process group
    horloge::time_point debut; // exec done
    horloge::time_point echeance;
    horloge::time_point fin;
    bool fini = false;
    int statut = -1;      // as waitpid gives it, once fini
    bool bloque = false;  // was still running at the deadline, and killed
    std::string sortie;   // captured standard output
    std::string erreur;   // captured standard error
    bool sortieTronquee = false;
    bool erreurTronquee = false;

    // Further process groups the program has started (a session leader's
    // children), killed with it at the deadline.
    std::vector<pid_t> autresGroupes;

    int finDuProcessus = -1; // readable once the program has ended
    int versEntree = -1;     // write end of the standard input pipe, until closed
    int tubes[2] = {-1, -1}; // the read ends of the captured streams
    std::size_t limiteCapture = 0;

    Processus() = default;
    Processus(const Processus&) = delete;
    Processus& operator=(const Processus&) = delete;
    ~Processus();
};

// Starts the program and returns once it is executing (its clock starts
// then). Throws std::runtime_error, with the reason, when it cannot start.
void demarrer(Processus& p, const Lancement& l);

enum class Attente {
    Fini,     // the program has ended (by itself, or killed at its deadline)
    Autre,    // the extra descriptor has become readable
    Delai,    // `delai` has passed
    Atteinte, // the condition waited for holds
};

// What a harness waits to see in what the program has written.
using Condition = std::function<bool(const Processus&)>;

// Waits at most `delai` for the program to end, reading its captured
// streams meanwhile; with `autre` >= 0, also returns as soon as that
// descriptor is readable. At the deadline it kills the process groups, marks
// the run as hung and returns Fini. A zero `delai` only looks. A Processus
// never started counts as ended.
Attente attendre(Processus& p, std::chrono::milliseconds delai, int autre = -1);

// Waits at most `delai` for `condition` to hold, testing it at once and each
// time the captured streams have grown, the last time once the program has
// ended. Atteinte as soon as it holds; otherwise Fini or Delai, as above.
Attente attendre(Processus& p, std::chrono::milliseconds delai, const Condition& condition);

// Hands `texte` to the program's standard input pipe, reading its captured
// streams meanwhile so that neither side stalls on a full pipe. False when
// the program ended, stopped reading or reached its deadline before it had
// taken it all, or when its input is not an open pipe.
bool ecrire(Processus& p, const std::string& texte);

// Closes the standard input pipe: the program reads the end of its input.
void fermerEntree(Processus& p);

// Waits for the end of the program, at the latest its deadline.
void terminer(Processus& p);

// Sends `signal` to the program's process group and to the further ones.
void signaler(Processus& p, int signal);

// Time left before the deadline, zero once it has passed.
std::chrono::milliseconds restant(const Processus& p);

// "exit status N", "killed by signal N (NAME)", or "hung: killed after its
// deadline of N ms", for messages.
std::string decrire(const Processus& p);

} // namespace lanceur
