// The order journal, donnee/commandes.txt: the orders the shop must prepare
// and hand over, one record a line (the grammar is in docs/commandes.md).
// A shop turns it on by creating the file; the client's quit then appends
// one order per checkout of a cart that is not empty, and the counter a
// `retrait` record per hand-over.
//
// This is the one place that opens the journal, checks what it is, and
// appends to it, for every kind of record. The journal only grows: each
// record is appended (O_APPEND) in one write, synced, under the lock of the
// journal file itself, which every writer takes, whatever name or folder
// leads it there; a record that could not be written whole is cut back
// (where the file allows it: an append-only one keeps what was written).
// Every line written ends with a tab and its empreinte, which chains it to
// the lines before (donnees/empreinte.h).
#pragma once

#include "donnees/chemins.h"
#include "donnees/empreinte.h"
#include "donnees/tables.h"
#include "entree/montant.h"

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

constexpr const char* FICHIER_COMMANDES = "donnee/commandes.txt";

// The greatest order number, 2^22 - 1: enough for 1,000 orders a day during
// eleven years, and what the counter follows with two bits per number. A
// `commande` record with a greater number is not an order of this program
// (a hand-typed one): it is passed over when the next number is sought.
constexpr std::int32_t NUMERO_COMMANDE_MAX = (std::int32_t{1} << 22) - 1;

// The time of a record, "2026-12-25T11:02:03+01:00".
constexpr std::size_t LONGUEUR_HEURE = 25;

// The journal's own failures, beside the system's errors (errno values, all
// positive); texteErreurJournal gives the text of either.
constexpr int ERREUR_HEURE_INCONNUE = -1;     // the local time cannot be told
constexpr int ERREUR_JOURNAL_DE_DONNEES = -2; // the journal is one of the data files

// One cart line as the order records it.
struct LigneCommande {
    std::int32_t ref;
    std::int32_t quantite;
    float prixUnitaire;
    float prixLigne;  // prixUnitaire x quantite, as the cart computes it
};

// An order: the client, its cart lines in cart order, the cart's price total
// as the checkout showed it and the amount taken from the kitty then; and
// what the checkout's save changed in the client's kitty in the client file,
// in whole cents (set by the save: donnees/enregistrement.h).
struct Commande {
    std::int32_t client;
    std::int32_t nbLignes;
    LigneCommande ligne[CAPACITE];
    float total;
    float deduction;
    std::int64_t variationCagnotte;
};

// True when the shop has turned the journal on: its name exists in donnee/
// (a link, even one that leads nowhere yet, counts). When it is not, the
// reason is in *erreur when given: ENOENT when the name does not exist.
bool journalActif(int* erreur = nullptr);

// Writes the local time now as a record gives it, with its offset from UTC
// to the minute, and a terminator: "2026-12-25T11:02:03+01:00". False when
// the system cannot tell the local time, or its year has not four digits.
bool heureDuJournal(char heure[LONGUEUR_HEURE + 1]);

// The text of a failure of the journal: the system's for an errno value,
// "l'heure locale est inconnue" and "le journal est aussi un fichier de
// données de la boutique" for the journal's own.
const char* texteErreurJournal(int erreur);

// How the journal is opened.
enum class AccesJournal {
    Lecture,  // to read it, without its lock; never creates anything
    Ecriture, // to read and append under its lock; makes the target of a link
};

// The journal, open.
struct Journal {
    int fd;        // -1 when not open, or when a link leads to no file yet (Lecture)
    off_t taille;  // its length once open (under its lock for Ecriture)
    // After a failed append: what was written of the record stays, the file
    // refusing to be cut back (an append-only file); the next record's
    // empreinte covers it.
    bool fragmentLaisse;
    // Opened for Ecriture, the file a link leads to was made by this open:
    // its folder is synced with the first record, so that the file lasts
    // through a power cut as its record does.
    bool cree;
};

// Opens the journal donnee/commandes.txt (its links followed), a regular
// file only, never waiting on a FIFO or a device, and never one of the data
// files (ERREUR_JOURNAL_DE_DONNEES). For Ecriture, creates the file a link
// leads to when it is not there yet, then takes the journal's lock
// (verrouillerFichier, donnees/verrou.h), waiting for another writer. For
// Lecture, a link that leads to no file yet in a folder that exists is a
// journal with nothing in it: returns 0 with fd -1 and taille 0; a link
// into a folder that does not exist is ENOENT. Returns 0, or the error,
// with nothing left open.
int ouvrirJournal(Journal& journal, AccesJournal acces);

// Closes the journal (releasing its lock); nothing when it is not open.
void fermerJournal(Journal& journal);

// Appends `commande` to the journal, as one write synced to the disk; the
// caller holds the save lock of its folder (or could take none). Its number
// is 1 + that of the file's last `commande` record whose number is whole (a
// tab follows it) and at most NUMERO_COMMANDE_MAX: a record torn inside its
// number never counts, so no number is given twice. When that is
// NUMERO_COMMANDE_MAX the journal is full and nothing is written
// (EOVERFLOW). A line end is written first when the file does not end with
// one. Returns the number; or 0 with *erreur set when it could not be
// written (cible.erreur when the journal's links could not be followed),
// the file then cut back to the length it had, or, when it refuses
// (*fragmentLaisse then true), left with what was written.
std::int32_t inscrireCommande(const Cible& cible, const Commande& commande, int* erreur,
                              bool* fragmentLaisse);

// What both programs add after the failure line of a record torn in a file
// that refuses to be cut back, the journal's path for its "%s".
constexpr const char TEXTE_FRAGMENT_LAISSE[] =
    "Attention : %s n'a pu être raccourci : le début de l'enregistrement y reste, couvert par le suivant.\n";

// How an order handed over was paid: the `retrait` record's fourth field.
enum class MoyenDePaiement { Especes, Carte, Cheque, Autre, NonPrecise };
constexpr int NOMBRE_DE_MOYENS = 5;

// The word of `moyen` in the journal: "especes", "carte", "cheque",
// "autre", "non-precise".
const char* motDuMoyen(MoyenDePaiement moyen);

// True when the n bytes at `texte` are the word of a way of payment; sets
// `moyen`.
bool lireMoyen(const char* texte, std::size_t n, MoyenDePaiement& moyen);

// The records of what became of an order, each "<mot> <N> <heure>" but the
// hand-over, "retrait <N> <heure> <moyen>", and the cancellation,
// "annulation <N> <heure> <correction>".
enum class Inscription {
    Retrait,           // "retrait": handed over
    Prete,             // "prete": prepared, waiting for its car
    Annulation,        // "annulation": cancelled, the kitty to correct by `correction`
    CorrectionEchouee, // "correction-echouee": the cancellation's correction could not be saved
    AnnulationRetrait, // "annulation-retrait": the last hand-over undone
};

// Appends the record `inscription` of order `numero` to the journal open
// for Ecriture (its lock held), with the local time now and, for an
// annulation, `correction` cents, for a retrait, `moyen`, as
// inscrireCommande appends an order. Returns 0 or the error
// (ERREUR_HEURE_INCONNUE when the local time cannot be told); nothing of
// the record is left on failure, unless the file refuses to be cut back
// (journal.fragmentLaisse).
int inscrireEvenement(Journal& journal, Inscription inscription, std::uint64_t numero,
                      std::int64_t correction = 0, MoyenDePaiement moyen = MoyenDePaiement::NonPrecise);

// The periods a closing closes.
enum class Periode { Jour, Mois, Annee };

// The word of `periode` in the journal: "jour", "mois", "annee".
const char* motDeLaPeriode(Periode periode);

// True when the n bytes at `texte` are the word of a period; sets `periode`.
bool lirePeriode(const char* texte, std::size_t n, Periode& periode);

// The amounts of a closing, in the record's order.
enum MontantDeCloture {
    CLOTURE_TOTAL,
    CLOTURE_DEDUCTION,
    CLOTURE_A_ENCAISSER,
    CLOTURE_MONTANT_ANNULE,
    CLOTURE_ESPECES, // then one for each way of payment, in MoyenDePaiement's order
    CLOTURE_TOTAL_PERPETUEL = CLOTURE_ESPECES + NOMBRE_DE_MOYENS,
    NOMBRE_DE_MONTANTS_DE_CLOTURE
};

// A closing's record, "cloture <periode> <numero> <heure> <de-ligne>
// <a-ligne> <commandes> <total> <deduction> <a-encaisser> <annulees>
// <montant-annule> <remises> <especes> <carte> <cheque> <autre>
// <non-precise> <total-perpetuel>", each amount already written as "%.2f"
// writes one.
struct Cloture {
    Periode periode;
    std::uint64_t numero;
    std::uint64_t deLigne;
    std::uint64_t aLigne;
    std::uint64_t commandes;
    std::uint64_t annulees;
    std::int64_t remises;
    char montants[NOMBRE_DE_MONTANTS_DE_CLOTURE][TAILLE_MONTANT + 1]; // each with a terminator
};

// Appends `cloture` to the journal open for Ecriture (its lock held), with
// the local time now, as inscrireEvenement appends a record. On success
// writes the record's time into `heure` and its empreinte into `empreinte`
// (LONGUEUR_EMPREINTE characters and a terminator). Returns 0 or the error.
int inscrireCloture(Journal& journal, const Cloture& cloture, char heure[LONGUEUR_HEURE + 1],
                    char empreinte[LONGUEUR_EMPREINTE + 1]);

// Reads back from the end of the journal open for Ecriture (its lock held)
// the empreinte of its last chained line, into `empreinte` (64 characters
// and a terminator; EMPREINTE_INITIALE's when it has none). Returns 0 or
// the error of the read.
int derniereEmpreinte(const Journal& journal, char empreinte[LONGUEUR_EMPREINTE + 1]);
