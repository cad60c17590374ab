// What a closing counts for each order number while it reads the journal:
// one byte a number, from 1 to NUMERO_SUIVI_MAX, in fixed storage (4 MiB),
// which main keeps in static storage as it keeps the reading.
//
// The journal is read twice. The first reading notes, for each order, what
// the records of the period did to it: cancelled, handed over (by which way
// of payment), a hand-over of an earlier period undone. The second meets
// the orders themselves, in file order, and adds their amounts as those
// notes say: an order's record comes before the records of its life, and
// may lie in an earlier period than they.
#pragma once

#include "comptoir/suivi.h"

#include <cstdint>

struct ComptesDeCloture {
    std::uint8_t parNumero[NUMERO_SUIVI_MAX + 1];
};
