// The counter's commands. Each returns the program's exit status: 0,
// or 1 when it could not do what was asked (it said why on standard error).
// Each reads the journal through `consultation`, the counter's one reading
// (comptoir/lectures.h), which main keeps in static storage: its 1.2 MB do
// not depend on the stack's limit.
#pragma once

#include "comptoir/cloture.h"
#include "comptoir/impression.h"
#include "comptoir/lectures.h"
#include "comptoir/preparation.h"

#include <cstdint>

// The orders still to hand over, oldest first, with their lines and what
// to collect (docs/comptoir.md shows the layout). Reads without the lock.
int listerCommandes(Impression& impression, Consultation& consultation);

// What to gather for the orders to prepare, reference by reference, in
// `preparation` (fixed storage, which main keeps in static storage too):
// docs/comptoir.md shows the layout. Reads without the lock.
int preparerCommandes(Impression& impression, Consultation& consultation, Preparation& preparation);

// Records that order `numero` was handed over and paid by `moyen`: under
// the save lock, checks that it exists and is still to hand over, then
// appends its `retrait` record. Prints what it did once the lock is
// released.
int retirerCommande(Impression& impression, Consultation& consultation, std::uint64_t numero,
                    MoyenDePaiement moyen);

// Records that order `numero` is prepared and waits for its car (`prete`):
// under the locks, when it is a whole order of its own number, still to
// prepare. Prints what it did once the locks are released.
int noterPrete(Impression& impression, Consultation& consultation, std::uint64_t numero);

// Undoes the last hand-over of order `numero`, recorded by mistake
// (`annulation-retrait`): the order goes back to its state before it.
int annulerRetrait(Impression& impression, Consultation& consultation, std::uint64_t numero);

// Cancels order `numero`, not handed over, and sets its client's kitty back
// to what it would be had the order never been made (`annulation`, then the
// client file; `correction-echouee` when that save fails).
int annulerCommande(Impression& impression, Consultation& consultation, std::uint64_t numero);

// Says on standard error why an order in state `etat` is refused, as the
// commands that change an order's state say it ("... : rien n'est
// enregistré."); `heureRetrait`, the time of its last hand-over.
void refuserSelonLEtat(Impression& impression, std::uint64_t numero, EtatDeCommande etat,
                       const char* heureRetrait);

// "<quoi> : donnee/commandes.txt (<text of erreur>).\n", or "<quoi> : l'heure
// locale est inconnue.\n"; then, when the journal kept what was written of
// the record (`fragmentLaisse`: it refused to be cut back), the line that
// says so (TEXTE_FRAGMENT_LAISSE, donnees/journal.h).
void signalerNonEnregistre(Impression& impression, const char* quoi, int erreur, bool fragmentLaisse);

// Closes `periode`: under the locks, appends a `cloture` record of every
// record since the previous closing of the same period (from the journal's
// start for the first), counted in `comptes` (fixed storage, which main
// keeps in static storage), then prints it as a report to keep
// (docs/comptoir.md shows it). Reads without the lock first: under the
// locks, only a journal that changed meanwhile is read again.
int cloturer(Impression& impression, Consultation& consultation, ComptesDeCloture& comptes, Periode periode);

// Computes the journal's chain of empreintes again and says where it breaks
// (docs/comptoir.md lists what it says). Status 1 when it breaks.
int verifierLeJournal(Impression& impression);

// The figures of the day `date` ("AAAA-MM-JJ"; nullptr: today, local time).
// Reads without the lock.
int bilanDuJour(Impression& impression, Consultation& consultation, const char* date);
