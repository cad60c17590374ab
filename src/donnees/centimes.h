// Amounts as the files write them ("%.2f"), counted in whole cents: the
// merge adds changes of a kitty so, and an order's amount to collect is its
// total less its deduction so.
#pragma once

#include <cstddef>
#include <cstdint>

// The value as "%.2f" writes it, in cents. False for a value that is not
// finite or too large to be counted so (1e15 and beyond).
bool enCentimes(float valeur, std::int64_t& centimes);

// The float a load reads from the amount of `centimes` cents written with
// two decimals: 0 cents is 0.00, never -0.00.
float depuisCentimes(std::int64_t centimes);

// Writes `centimes` as an amount with two decimals ("-12.05", by
// ecrireCentimesEnMontant of entree/montant.h), with a terminator, into
// `texte` of `capacite` bytes (32 are always enough): at most capacite - 1
// bytes and the terminator, as snprintf would.
void ecrireCentimes(char* texte, std::size_t capacite, std::int64_t centimes);
