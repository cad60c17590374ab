// The counter's four commands. Each returns the program's exit status: 0,
// or 1 when it could not do what was asked (it said why on standard error).
// Each reads the journal through `consultation`, the counter's one reading
// (comptoir/lectures.h), which main keeps in static storage: its 1.2 MB do
// not depend on the stack's limit.
#pragma once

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

// Records that order `numero` was handed over: under the save lock, checks
// that it exists and is still to hand over, then appends its `retrait`
// record. Prints what it did once the lock is released.
int retirerCommande(Impression& impression, Consultation& consultation, std::uint64_t numero);

// The figures of the day `date` ("AAAA-MM-JJ"; nullptr: today, local time).
// Reads without the lock.
int bilanDuJour(Impression& impression, Consultation& consultation, const char* date);
