// The lock that serialises the saves of every session working on one data
// folder: an exclusive advisory lock (flock) on the folder that holds the file
// being replaced, so that no file of its own appears there. It is held only
// while a save reads, merges and replaces its file, one at a time; the system
// frees it when the program ends, even when it is killed.
#pragma once

#include "donnees/chemins.h"

struct Verrou {
    int fd; // the locked folder, -1 when the lock is not held
};

// Takes the lock on the folder of the file `cible` leads to (where its new
// file goes), waiting for the save of another session to end. After a whole
// second of waiting (never sooner) it says so on standard error in one line
// naming the file as the program names it, "Attente : <chemin>, une autre
// session enregistre dans le même dossier.", then waits on: it never goes on
// without the lock while another session holds it. Returns false when the
// lock cannot be taken at all: the save then goes on without it, as it
// would have gone on alone. That is said in one line on standard error,
// unless the folder is not there (ENOENT, ENOTDIR): then nothing is said
// here, and the save, which cannot be made either, reports its own failure.
bool prendreVerrou(Verrou& verrou, const Cible& cible);

// Releases the lock when it is held; nothing otherwise.
void rendreVerrou(Verrou& verrou);

// Takes the exclusive lock of the open file `fd` itself, waiting for
// another process that holds it. Writers that meet on one file through
// different folders or names (a hard link), or where no folder can be
// locked, meet on it. It is taken while the save lock of a folder may be
// held, when nothing may wait on a stream, so the wait says nothing; the
// other writer holds it only for one append. Returns 0, or the error of
// flock. The lock goes with the file's last descriptor of that open.
int verrouillerFichier(int fd);
