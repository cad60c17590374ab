// What a counter command that writes holds while it checks and appends: the
// save lock of the journal's folder (the one the checkouts take) and the
// journal open for writing, under its own lock. Nothing is printed while it
// is held: the command says what it did once it is released.
#pragma once

#include "comptoir/lectures.h"
#include "donnees/journal.h"
#include "donnees/verrou.h"

#include <cstdint>

struct Tenue {
    Verrou verrou;
    Journal journal;
};

// Takes the save lock of the journal's folder and opens the journal for
// writing (its own lock), to append without reading. Returns 0; or the
// error of the open, everything then released.
int tenir(Tenue& tenue);

// Takes the save lock of the journal's folder, opens the journal for
// writing (its own lock) and reads it whole into `lecture`, following order
// `numero` (comptoir/lectures.h). Returns 0; or the error of the open or of
// the read, everything then released.
int tenirEtLire(Tenue& tenue, Consultation& lecture, std::uint64_t numero);

// True when the two descriptors are open on one file.
bool memeFichier(int a, int b);

// Closes the journal and releases the save lock.
void relacher(Tenue& tenue);

// The confirmation of a record written: printed, and written out at once;
// when standard output refuses it, standard error says that the record is
// written all the same, so that nobody does it again:
// "boutique-commandes : enregistré (<quoi>), mais la sortie standard refuse
// sa confirmation (<system text>) : ne le refaites pas.\n".
void confirmer(Impression& impression, const Texte& texte, const char* quoi);
