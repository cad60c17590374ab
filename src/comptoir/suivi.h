// What the counter knows of every order number while it reads the journal:
// whether a whole order has that number, and whether it was handed over.
//
// Two bits per number, from 1 to NUMERO_SUIVI_MAX, in fixed storage: the
// counter's memory does not grow with the journal, and a journal of any
// length is followed exactly up to that number. A number used by several
// orders (possible only when checkouts saved without the lock) is followed
// apart, in a table of DOUBLES_MAX numbers: each `retrait` of such a number
// counts for the oldest of its orders still to hand over.
//
// The journal is read twice: the first reading notes every order and every
// `retrait` (noterCommande, noterRetrait), the second asks, order by order
// in the same sequence, which are still to hand over and which were left
// out (revoir).
#pragma once

#include "donnees/journal.h"

#include <cstddef>
#include <cstdint>

// The greatest order number followed, the greatest a checkout gives. An
// order or a `retrait` with a greater number is reported and left out.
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
    // Two bits per number (see suivi.cpp), in 64-bit words; only the words
    // up to the greatest number met are ever cleared and used.
    std::uint64_t mots[(NUMERO_SUIVI_MAX + 1) / 32];
    std::size_t motsPrets; // mots[0, motsPrets) are cleared
    Double doubles[DOUBLES_MAX];
    std::size_t nbDoubles;
    std::uint64_t aRemettre; // orders still to hand over, after the first reading
};

// What an order or a retrait was, for the first reading.
enum class Note {
    Nouvelle,    // an order with a number not used before
    EnDouble,    // an order with a number already used: kept, reported
    DoubleOmise, // the same, beyond DOUBLES_MAX numbers: left out, reported
    HorsLimite,  // a number above NUMERO_SUIVI_MAX: left out, reported
    Remise,      // a retrait of an order still to hand over
    Inconnue,    // a retrait of a number no order has: ignored, reported
    DejaRemise,  // a retrait of an order already handed over: ignored, reported
};

void commencerNumeros(Numeros& suivi);

// Notes a whole order with number `numero`.
Note noterCommande(Numeros& suivi, std::uint64_t numero);

// Notes a `retrait` of `numero`.
Note noterRetrait(Numeros& suivi, std::uint64_t numero);

// What the second reading makes of a whole order.
enum class Verdict {
    ARemettre, // still to hand over
    Remise,    // handed over
    Omise,     // left out by the first reading (reported there): not an order of the list
};

// Second reading: what the whole order with number `numero`, the next one in
// the journal's order, is. Called once for every whole order, in the order
// of the first reading.
Verdict revoir(Numeros& suivi, std::uint64_t numero);

// After the first reading: how many orders with `numero` there are, and how
// many of them are still to hand over.
void etatDuNumero(Numeros& suivi, std::uint64_t numero, std::uint32_t& commandes,
                  std::uint32_t& restantes);
