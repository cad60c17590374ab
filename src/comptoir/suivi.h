// What the counter knows of every order number while it reads the journal:
// whether a whole order has that number, and what became of it: to prepare,
// prepared, handed over, cancelled (its kitty's correction failed or not).
//
// Four bits per number, from 1 to NUMERO_SUIVI_MAX, in fixed storage (2 MiB):
// the counter's memory does not grow with the journal, and a journal of any
// length is followed exactly up to that number. A number used by several
// orders (possible only in a journal edited by hand, or written without the
// journal's lock by an earlier version) is followed apart, in a table of
// DOUBLES_MAX numbers: each `retrait` of such a number counts for the oldest
// of its orders still to hand over; the other records of such a number are
// reported and left out.
//
// The journal is read twice: the first reading notes every order and every
// record of what became of one (noterCommande, noterEvenement), the second
// asks, order by order in the same sequence, what each is and which were
// left out (revoir).
#pragma once

#include "donnees/journal.h"
#include "donnees/lecture_journal.h"

#include <cstddef>
#include <cstdint>

// The greatest order number followed, the greatest a checkout gives. An
// order or a record with a greater number is reported and left out.
constexpr std::uint64_t NUMERO_SUIVI_MAX = NUMERO_COMMANDE_MAX;

// The most numbers used twice or more that are followed one order at a time.
constexpr std::size_t DOUBLES_MAX = 100;

// A number used by several orders.
struct Double {
    std::uint64_t numero;
    std::uint32_t commandes; // orders with this number
    std::uint32_t retraits;  // of them, handed over (the oldest ones)
    std::uint32_t revues;    // seen again by the second reading
};

struct Numeros {
    // Four bits per number (see suivi.cpp), in 64-bit words; only the words
    // up to the greatest number met are ever cleared and used.
    std::uint64_t mots[(NUMERO_SUIVI_MAX + 1) / 16];
    std::size_t motsPrets; // mots[0, motsPrets) are cleared
    Double doubles[DOUBLES_MAX];
    std::size_t nbDoubles;
    std::uint64_t aRemettre; // orders still to hand over (prepared or not), after the first reading
};

// What became of the order of a number, after the records read so far.
enum class EtatDeCommande {
    Aucune,        // no whole order has this number
    APreparer,     // to prepare and hand over
    Prete,         // prepared, waiting for its car
    Remise,        // handed over (it was not prepared)
    RemisePrete,   // handed over (it was prepared)
    Annulee,       // cancelled
    AnnuleeEchec,  // cancelled, its kitty's correction could not be saved
    EnDouble,      // several orders have this number
};

// What an order or a record was, for the first reading.
enum class Note {
    Nouvelle,    // an order with a number not used before
    EnDouble,    // an order with a number already used: kept, reported
    DoubleOmise, // the same, beyond DOUBLES_MAX numbers: left out, reported
    HorsLimite,  // a number above NUMERO_SUIVI_MAX: left out, reported
    Appliquee,   // a record that changed its order's state
    // A record that contradicts the ones before it: ignored, reported, with
    // what its order was.
    Inconnue,    // no order has this number
    DejaPrete,
    DejaRemise,
    Annulee,
    DejaAnnulee,
    PasRemise,
    PasAnnulee,
    NumeroEnDouble, // a record other than `retrait` of a number used twice
};

void commencerNumeros(Numeros& suivi);

// Notes a whole order with number `numero`.
Note noterCommande(Numeros& suivi, std::uint64_t numero);

// Notes a record of what became of order `numero`: a `retrait`, `prete`,
// `annulation`, `correction-echouee` or `annulation-retrait` (`genre`, as
// the journal's reader names them).
Note noterEvenement(Numeros& suivi, GenreDEnregistrement genre, std::uint64_t numero);

// What the second reading makes of a whole order.
enum class Verdict {
    ARemettre,    // to hand over, not prepared
    Prete,        // to hand over, prepared
    Remise,       // handed over
    Annulee,      // cancelled
    AnnuleeEchec, // cancelled, its kitty not corrected
    Omise,        // left out by the first reading (reported there): not an order of the list
};

// Second reading: what the whole order with number `numero`, the next one in
// the journal's order, is. Called once for every whole order, in the order
// of the first reading.
Verdict revoir(Numeros& suivi, std::uint64_t numero);

// After the first reading: the state of the order of `numero` (EnDouble for
// a number used by several orders).
EtatDeCommande etatDeCommande(Numeros& suivi, std::uint64_t numero);

// After the first reading: how many orders with `numero` there are, and how
// many of them are still to hand over.
void etatDuNumero(Numeros& suivi, std::uint64_t numero, std::uint32_t& commandes,
                  std::uint32_t& restantes);
