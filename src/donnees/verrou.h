// The lock that serialises the saves of every session working on one data
// folder: an exclusive advisory lock (flock) on the folder that holds the file
// being replaced, so that no file of its own appears there. It is held only
// while a save reads, merges and replaces its file, one at a time; the system
// frees it when the program ends, even when it is killed.
#pragma once

#include <cstddef>

struct Verrou {
    int fd; // the locked folder, -1 when the lock is not held
};

// Takes the lock on the folder of `chemin` (a linked file's target folder),
// waiting for the save of another session to end: after a whole second of
// waiting (never sooner) it says so on standard error in one line naming
// `chemin`, "Attente : <chemin>, une autre session enregistre dans le même
// dossier.", then waits on; it never goes on without the lock while another
// session holds it. When it cannot be taken,
// writes one line on standard error and returns false: the save then goes on
// without it, as it would have gone on alone.
bool prendreVerrou(Verrou& verrou, const char* chemin);

// Releases the lock when it is held; nothing otherwise.
void rendreVerrou(Verrou& verrou);

// The folder that holds `chemin`, a linked file being taken at its target:
// "." for a bare name. Returns false when it does not fit in `taille` bytes.
bool dossierDuFichier(const char* chemin, char dossier[], std::size_t taille);
