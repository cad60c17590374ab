// Reading the order journal, donnee/commandes.txt, record by record, in its
// exact grammar (docs/commandes.md): `commande` records with their `ligne`
// records, the records of what became of an order: `retrait`, `prete`,
// `annulation`, `correction-echouee`, `annulation-retrait`, and the
// closings, `cloture`. Each may end with its empreinte (donnees/empreinte.h),
// which the reader passes over: the chain is checked apart (verifier).
//
// A record is whole only with every field in its exact form, and an order
// only with its `commande` record followed at once by all its `ligne`
// records. Whatever is not whole is handed to the caller as damaged, with
// its line number, and reading goes on with the next line. What a checkout
// may still be writing is passed over without a word: the bytes after the
// last line end, and an order whose `ligne` records are cut by the end of
// the file.
//
// Nothing is allocated: the reader holds a fixed buffer and reads the file
// through it, so a journal of any length is read in the same memory.
#pragma once

#include "donnees/journal.h"
#include "donnees/tables.h"
#include "entree/montant.h"

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// The longest line that can be a whole record (a `commande` record with
// four amounts of the greatest length and its empreinte is about 1,420
// bytes; a closing's ten sums, at most about 60 bytes each, less); a longer
// one is damaged.
constexpr std::size_t LONGUEUR_LIGNE_MAX = 2048;

// "2026-12-25", the day an order was made.
constexpr std::size_t LONGUEUR_DATE = 10;

// An amount as the journal writes it ("%.2f": "12.50", "-0.00", "inf",
// "-nan"...), at most TAILLE_MONTANT - 1 bytes (no "%.2f" of a double is
// longer).
struct Montant {
    char texte[TAILLE_MONTANT]; // as written, with a terminator
    std::size_t longueur;
    bool enCentimes;            // finite, and its cents fit in 64 bits
    std::int64_t centimes;      // the exact cents when enCentimes
    double valeur;              // its value (inf and nan included)
};

struct LigneDeCommandeLue {
    std::int32_t reference;
    std::int32_t quantite;
    Montant prixUnitaire;
    Montant prixLigne;
};

// A whole order: its `commande` record and its lines. An order has at most
// CAPACITE lines, as a cart: a `commande` record announcing more is damaged.
struct CommandeLue {
    std::uint64_t numero;
    char heure[LONGUEUR_HEURE + 1];
    std::int32_t client;
    std::int32_t nbLignes;
    Montant total;
    Montant deduction;
    Montant aPayer;
    // What the checkout's save changed in the client's kitty; an order
    // written before the journal recorded it has none (avecCagnotte false).
    bool avecCagnotte;
    Montant cagnotte;
    LigneDeCommandeLue lignes[CAPACITE];
};

// A record of what became of order `numero`, at `heure`: a hand-over, a
// preparation, a cancellation (with the kitty's correction), a failed
// correction, a hand-over undone.
struct Evenement {
    std::uint64_t numero;
    char heure[LONGUEUR_HEURE + 1];
    Montant correction;     // annulation only
    MoyenDePaiement moyen;  // retrait only: non-precise for one written without
};

// A whole closing: its period and number (its figures are checked for their
// form, and left in the journal).
struct ClotureLue {
    Periode periode;
    std::uint64_t numero;
};

enum class GenreDEnregistrement {
    Commande,          // a whole order, in `commande`
    Retrait,           // a whole `retrait` record, in `evenement`
    Prete,             // a whole `prete` record, in `evenement`
    Annulation,        // a whole `annulation` record, in `evenement`
    CorrectionEchouee, // a whole `correction-echouee` record, in `evenement`
    AnnulationRetrait, // a whole `annulation-retrait` record, in `evenement`
    Cloture,           // a whole `cloture` record, in `cloture`
    Abime,      // a line that is no whole record (a `ligne` out of its order included)
    Incomplete, // a `commande` record whose lines are missing or wrong: `numero`,
                // `annoncees` and `trouvees` say which and how many
    Fin,        // no more whole record
};

// What lireEnregistrement found.
struct EnregistrementLu {
    GenreDEnregistrement genre;
    std::uint64_t ligne; // line of the record, from 1 (of its `commande` for an order)
    CommandeLue commande;
    Evenement evenement;
    ClotureLue cloture;
    std::uint64_t numero;
    std::int32_t annoncees;
    std::int32_t trouvees;
};

// One line of the file taken apart; the reader keeps one aside when it ends
// an order it does not belong to.
struct LigneLue {
    enum class Genre {
        Commande,
        Ligne,
        Retrait,
        Prete,
        Annulation,
        CorrectionEchouee,
        AnnulationRetrait,
        Cloture,
        Abime
    } genre;
    std::uint64_t ligne; // its line number
    off_t fin;           // offset just after its line end
    std::uint64_t numero;
    char heure[LONGUEUR_HEURE + 1];
    std::int32_t client;    // commande
    std::int32_t nbLignes;  // commande
    std::int32_t reference; // ligne
    std::int32_t quantite;  // ligne
    // commande: total, deduction, a-payer and the kitty's change (when
    // avecCagnotte); ligne: unit, line price; annulation: the correction
    Montant montants[4];
    bool avecCagnotte;      // commande
    MoyenDePaiement moyen;  // retrait
    Periode periode;        // cloture (its number in `numero`)
};

struct LectureJournal {
    int fd;
    off_t limite;      // bytes of the file to read, from its start
    off_t lus;         // bytes read so far
    char tampon[1 << 16];
    std::size_t debut; // tampon[debut, rempli) is read and not yet taken apart
    std::size_t rempli;
    std::uint64_t lignes;  // lines taken so far
    bool enAttente;        // `attente` is the next line, already taken apart
    LigneLue attente;
    // Offset just after the last record handed over whole, damaged or
    // incomplete: what a checkout may be writing lies beyond; and the
    // number of the line that ends there.
    off_t finUtile;
    std::uint64_t lignesUtiles;
};

// Starts reading the file open on `fd` from its start, `limite` bytes of it.
void commencerLecture(LectureJournal& lecture, int fd, off_t limite);

// Goes on reading, where the whole records read so far end (finUtile), the
// file open on `fd` (the same file, perhaps through another descriptor),
// now `limite` bytes long: what was appended since, the lines numbered on.
// The journal only grows, so what lies before is as it was read.
void poursuivreLecture(LectureJournal& lecture, int fd, off_t limite);

// Reads the next record into `lu`. Returns its genre (also in lu.genre); Fin
// at the end of the whole records, or on a read error (*erreur is then set;
// it stays 0 otherwise).
GenreDEnregistrement lireEnregistrement(LectureJournal& lecture, EnregistrementLu& lu, int* erreur);

// Takes apart the `n` bytes of one line (its line end excluded) into `ligne`
// (its `ligne` and `fin` are left to the caller). Exposed for the tests of
// the grammar.
void analyserLigne(const char* texte, std::size_t n, LigneLue& ligne);

// Reads back from the end of the file `fd` of `taille` bytes its last whole
// closing of `periode`: true, with its number and the offset just after its
// line end in `fin`, when there is one; false when there is none or a read
// fails (*erreur then set; 0 otherwise).
bool derniereCloture(int fd, off_t taille, Periode periode, std::uint64_t& numero, off_t& fin,
                     int* erreur);

// True when `texte` (n bytes) is an amount in its exact form; fills `montant`.
bool lireMontant(const char* texte, std::size_t n, Montant& montant);

// True when the n bytes at `texte` are a date "AAAA-MM-JJ" of the calendar.
bool estDate(const char* texte, std::size_t n);

// True when the n bytes at `texte` are a local time with its offset,
// "AAAA-MM-JJTHH:MM:SS+HH:MM" (or "-HH:MM").
bool estHeure(const char* texte, std::size_t n);
