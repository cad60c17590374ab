// Runs the program as a user other than the one running the tests, for the
// tests that need permission bits to stop someone (root passes them all).
//
// That user may not reach the build folder: a clone in a 0700 home, or in a
// folder made by mktemp -d, is closed to everyone else. So the program is
// copied, with its data, into a new folder under /tmp that is handed to that
// user, and the folder goes with its guard, whatever the test's outcome.
// /tmp and not $TMPDIR: TMPDIR is often private to the user who set it, and
// /tmp is the one folder every user can reach.
#pragma once

#include <filesystem>
#include <string>

namespace sessions {

// A user other than root, for whom a folder without read permission is
// unreadable: the one running the tests when it is not root, else `nobody`;
// -1 when there is none.
int autreUtilisateur();

// A new folder /tmp/boutique-sessions-XXXXXX holding a copy of the program,
// removed with everything in it when the guard goes.
class DossierPartage {
public:
    // Makes the folder and copies `programme` into it, readable and runnable
    // by all. Throws when either cannot be done.
    explicit DossierPartage(const std::string& programme);
    ~DossierPartage();
    DossierPartage(const DossierPartage&) = delete;
    DossierPartage& operator=(const DossierPartage&) = delete;

    const std::filesystem::path& chemin() const { return chemin_; }

    // The copy of the program.
    const std::string& programme() const { return programme_; }

    // Gives the folder and everything in it to `utilisateur` (its group too,
    // the group of the same number); false when a change of owner failed.
    bool donnerA(int utilisateur) const;

    // Empty when a child with the ids of `utilisateur` can enter the folder,
    // write in it and run the copy of the program; otherwise what it could
    // not do, and why.
    std::string inaccessiblePour(int utilisateur) const;

private:
    std::filesystem::path chemin_;
    std::string programme_;
};

} // namespace sessions
