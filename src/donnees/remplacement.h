// The one way the program writes a file: a new file beside the old one,
// every write checked, synced to the disk, then renamed over the old one.
// On any failure the new file is removed and the old one is left whole; a
// program killed half-way can leave the new file behind, never a torn or
// missing old one.
#pragma once

#include <cstddef>
#include <sys/types.h>

struct Remplacement {
    const char* chemin;  // the file being replaced
    char nouveau[256];   // the new file beside it
    int fd;              // the new file, -1 when not open
    int erreur;          // errno of the first call that failed, 0 while none has
    std::size_t rempli;  // bytes waiting in tampon
    char tampon[4096];
};

// How the new file's permissions are chosen.
enum class Droits {
    CommeLAncien, // the old file's, or `mode` less the umask when there is none
    Imposes,      // exactly `mode`, whatever the old file had
};

// Starts replacing `chemin`. An old file that exists but may not be written
// is not replaced. Returns false, with r.erreur set, when the new file cannot
// be made.
bool ouvrirRemplacement(Remplacement& r, const char* chemin, mode_t mode,
                        Droits droits = Droits::CommeLAncien);

// Appends text or bytes to the new file. A failure is kept in r.erreur and
// makes terminerRemplacement fail.
void ecrireTexte(Remplacement& r, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ecrireOctets(Remplacement& r, const char* octets, std::size_t n);

// Writes out, syncs and closes the new file and renames it over the old one.
// Returns true when the file now holds exactly what was written; otherwise
// removes the new file, leaves the old one as it was and returns false with
// r.erreur set.
bool terminerRemplacement(Remplacement& r);

// Copies the file `source` over `cible` through a replacement. Returns false,
// with *erreur set, when it cannot be read whole or the copy cannot be made;
// `cible` is then left as it was.
bool copierFichier(const char* source, const char* cible, int* erreur);
