// Runs real sessions of the program side by side, each through pipes, so that
// a test decides what each one is told and when it quits. Every wait has a
// deadline: a session that does not answer in time is killed and the wait
// says so; nothing here can hang.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>

namespace sessions {

// How long any one wait may last.
constexpr std::chrono::seconds DELAI{20};

// How a session ended.
struct Fin {
    int statut = -1;       // as waitpid gives it
    bool delaiDepasse = false;
    std::string sortie;    // the whole standard output
    std::string erreur;    // the whole standard error
};

class Session {
public:
    // Starts `programme` in `travail` with pipes on its three streams; with
    // `utilisateur` >= 0, the child first takes that user and group id.
    Session(const std::string& programme, const std::filesystem::path& travail,
            int utilisateur = -1);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Hands `texte` to the session's standard input.
    void ecrire(const std::string& texte);

    // Waits until standard output holds `texte` at least `fois` times.
    // Returns false when the session ended or the deadline passed first.
    bool attendre(const std::string& texte, int fois);

    // Hands `texte` over, closes standard input and waits for the end.
    Fin finir(const std::string& texte);

    // Kills the session with SIGKILL, wherever it is, and waits for its end.
    void tuer();

    const std::string& sortie() const { return sortie_; }

private:
    // Reads what the session has written, waiting at most until `limite`.
    // Returns false when both streams have ended.
    bool lire(std::chrono::steady_clock::time_point limite);

    pid_t pid_ = -1;
    int entree_ = -1;
    int sortieFd_ = -1;
    int erreurFd_ = -1;
    std::string sortie_;
    std::string erreur_;
};

// Runs one whole session: `entree` as its standard input, to its end.
Fin executer(const std::string& programme, const std::filesystem::path& travail,
             const std::string& entree, int utilisateur = -1);

// How many times `texte` stands in `dans`.
int occurrences(const std::string& dans, const std::string& texte);

} // namespace sessions
