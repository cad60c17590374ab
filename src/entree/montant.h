// The two forms of an amount the program writes, each by one function:
// - ecrireMontant, the "%.2f" of every amount the program shows: a float
//   promoted to double, written with two decimals exactly as the C library's
//   printf writes it in the C locale and the default rounding mode, without
//   its cost;
// - ecrireCentimesEnMontant, an amount counted in whole cents, written with
//   two decimals ("-12.05").
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

// Room enough for any text ecrireMontant writes, the standard formatting of
// the largest double included ("-" and 309 digits, ".", 2 decimals).
constexpr std::size_t TAILLE_MONTANT = 320;

// The most bytes ecrireMontant writes for `valeur`: below a billion in
// magnitude, a sign, at most 10 digits once rounded, ".", 2 decimals (14);
// beyond, and for a NaN, TAILLE_MONTANT.
inline std::size_t borneMontant(double valeur)
{
    return std::fabs(valeur) < 1e9 ? 14 : TAILLE_MONTANT;
}

// Writes `valeur` as "%.2f" into `texte` (at least TAILLE_MONTANT bytes, no
// terminator written) and returns the number of bytes written.
//
// Handled here, every float value, exactly (no approximation, no fallback):
// - |v| below 2^23, v = m x 2^k with m < 2^24 and k < 0: 100 x |v| is
//   computed exactly in a double (100 x m < 2^31), cut exactly into its
//   integer part and its fraction, and rounded to the nearest hundredth,
//   ties to even (as the C library does: 0.125 -> "0.12", 0.375 -> "0.38");
//   anything below 0.005 becomes "0.00". The digits go two at a time (see
//   entree/chiffres.h);
// - from 2^23 up every float is an integer below 2^128: its digits come
//   from a 128-bit integer, followed by ".00";
// - the sign is written whenever the sign bit is set, for zero and the
//   values that round to zero too ("-0.00");
// - infinities and NaNs as the C library writes them: "inf", "-inf", "nan",
//   "-nan" (by the sign bit), for every NaN payload.
// Handed over: a finite double that is not a float's value goes to the
// standard formatting (snprintf "%.2f"). The program passes none.
std::size_t ecrireMontant(char* texte, double valeur);

// Room enough for any text ecrireCentimesEnMontant writes: "-", the 17
// digits of the units of the largest count, ".", 2 decimals.
constexpr std::size_t TAILLE_CENTIMES = 21;

// Writes `centimes` cents as an amount into `texte` (at least
// TAILLE_CENTIMES bytes, no terminator) and returns the number of bytes
// written: "-" for a negative count, the units (at least one digit), ".",
// the two digits of the cents. 0 is "0.00", -5 is "-0.05", -1205 is
// "-12.05"; every int64, its least included. The digits come from
// entree/chiffres.h.
std::size_t ecrireCentimesEnMontant(char* texte, std::int64_t centimes);
