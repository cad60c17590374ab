// The counter's two readings of the journal (comptoir/suivi.h): the first
// notes every record and reports what is wrong, the second hands the whole
// orders over one by one, each with what became of it.
//
// The second reading stops where the first one's whole records ended, so
// that both see the same orders even when a checkout appends to the journal
// in between.
#pragma once

#include "comptoir/impression.h"
#include "comptoir/suivi.h"
#include "donnees/lecture_journal.h"

#include <cstdint>
#include <sys/types.h>

// What a command that counts the records is told by the first reading, for
// each record in file order: the record, the offset just after it, the
// note the reading gave it, and the state its order had just before it,
// with the command's own `contexte`.
struct Observateur {
    void (*noter)(void* contexte, const EnregistrementLu& lu, off_t fin, Note note, EtatDeCommande avant);
    void* contexte;
};

// Everything a reading needs, in fixed storage (about 2.2 MB, the most of
// it the four bits per order number of `suivi`).
struct Consultation {
    LectureJournal journal;
    EnregistrementLu lu;
    Numeros suivi;
    int fd;              // the journal, -1 for a journal with nothing in it
    off_t finUtile;      // where the first reading's whole records end
    int erreur;          // a read error, 0 when none
    // For one order number (`numeroSuivi`, 0 for none): the time of the
    // last `retrait` that counted for it, and its first whole order.
    std::uint64_t numeroSuivi;
    char heureRetrait[LONGUEUR_HEURE + 1];
    bool commandeSuivieLue;
    CommandeLue commandeSuivie;
    Observateur* observateur; // told of every record by the first reading; nullptr for none
};

// The first reading of the journal open on `fd` (-1: nothing in it), its
// first `taille` bytes. With `rapport`, every damaged record and every
// anomaly is reported on standard error with its line number, as
//   "Attention : donnee/commandes.txt, ligne <L> : <what>.\n"
// (docs/comptoir.md lists them). False on a read error (lecture.erreur).
bool premiereLecture(Consultation& lecture, int fd, off_t taille, Impression* rapport,
                     std::uint64_t numeroSuivi, Observateur* observateur = nullptr);

// Goes on with a first reading made without rapport (as a command that
// writes makes it, without the lock) over what was appended to the journal
// since, now open on `fd` (the same file) and `taille` bytes long: what
// the reading knows stays, the new records are noted after it. False on a
// read error.
bool poursuivrePremiereLecture(Consultation& lecture, int fd, off_t taille);

// Starts the second reading, after the first.
void commencerSecondeLecture(Consultation& lecture);

// The next whole order of the second reading, in lecture.lu.commande, and
// what it is (never Verdict::Omise: those are passed over). False at the
// end, or on a read error (lecture.erreur).
bool commandeSuivante(Consultation& lecture, Verdict& verdict);
