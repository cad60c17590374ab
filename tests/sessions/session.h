// Runs real sessions of the program side by side, each through pipes, so that
// a test decides what each one is told and when it quits. Each session is
// started by the shared launcher: its whole run has a deadline, every wait
// has one too, and what it writes is kept up to the launcher's bound. A
// session that does not answer in time is killed and the wait says so;
// nothing here can hang.
#pragma once

#include "lanceur.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace sessions {

// How long any one wait may last.
constexpr std::chrono::seconds DELAI{20};

// How long a whole session may last, from its start to its end.
constexpr std::chrono::seconds DUREE{60};

// Where a session's standard error goes until the test reads it.
enum class Erreur {
    Lue,     // a pipe read as the program writes to it
    Retenue, // a pipe nobody reads until relacherErreur()
    Remplie, // the same, filled to its capacity before the program starts
};

// How a session ended.
struct Fin {
    int statut = -1;       // as waitpid gives it
    bool delaiDepasse = false;
    std::string sortie;    // the whole standard output
    std::string erreur;    // the whole standard error (without the filling)
};

class Session {
public:
    // Starts `programme` in `travail` with pipes on its three streams; with
    // `utilisateur` >= 0, the child first takes that user and group id, and
    // ends with status 125 when it cannot. With `erreur` other than Lue, its
    // standard error is a pipe nobody reads until relacherErreur(); with
    // Remplie, filled to capacity first, so that the program's first write
    // there blocks.
    Session(const std::string& programme, const std::filesystem::path& travail,
            int utilisateur = -1, Erreur erreur = Erreur::Lue);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Hands `texte` to the session's standard input.
    void ecrire(const std::string& texte);

    // Waits until standard output holds `texte` at least `fois` times.
    // Returns false when the session ended or the deadline passed first.
    bool attendre(const std::string& texte, int fois);

    // Waits until standard error holds `texte` at least `fois` times, the
    // same way.
    bool attendreErreur(const std::string& texte, int fois);

    // Reads the standard error left unread from now on; nothing when it is
    // read already.
    void relacherErreur();

    // Hands `texte` over, closes standard input and waits for the end
    // (reading standard error first, if it was left unread).
    Fin finir(const std::string& texte);

    // Kills the session with SIGKILL, wherever it is, and waits for its end.
    void tuer();

    const std::string& sortie() const { return processus_.sortie; }

    // Standard error so far, without the filling.
    std::string erreur() const;

    pid_t pid() const { return processus_.pid; }

private:
    lanceur::Processus processus_; // killed and reaped with the Session
    int erreurRetenue_ = -1;       // read end of the unread standard error
    std::size_t remplissage_ = 0;  // bytes the test put there first
};

// Runs one whole session: `entree` as its standard input, to its end.
Fin executer(const std::string& programme, const std::filesystem::path& travail,
             const std::string& entree, int utilisateur = -1);

// How many times `texte` stands in `dans`.
int occurrences(const std::string& dans, const std::string& texte);

} // namespace sessions
