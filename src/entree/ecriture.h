// The program's output: every screen is written through these functions,
// into the console's buffer of standard output (see entree/console.h for
// when it is written out).
//
// The formats are printf's, checked by the compiler as printf's, with only
// the conversions the program uses: "%d" (an int), "%s" (a text) and "%.2f"
// (a double, an amount: see entree/montant.h), each written exactly as printf
// writes it in the C locale. Anything else after a '%' is not a conversion
// here: the '%' is written as it stands and no argument is taken.
//
// Built with BOUTIQUE_SORTIE_VFPRINTF, the same functions hand everything to
// the C library (vfprintf on stdout, vsnprintf): the same bytes, at printf's
// cost. The benchmark measures against that build.
#pragma once

#include "entree/console.h"

#include <cstddef>

// Writes the text of `format` and its arguments on standard output.
void ecrire(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes a text with no conversion on standard output, as it stands.
void ecrireChaine(const char* texte);

// Writes a string literal on standard output, as it stands, by its known
// length (no scan for its end). Only for literals: the whole array but its
// terminator is written.
template <std::size_t N>
void ecrireFixe(const char (&texte)[N]);

// Formats like ecrire into `texte` (snprintf's contract): at most
// capacite - 1 bytes and a terminator are stored (nothing when capacite is
// 0); returns the length of the whole text.
std::size_t formater(char* texte, std::size_t capacite, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// ---- Inline part --------------------------------------------------------

template <std::size_t N>
inline void ecrireFixe(const char (&texte)[N])
{
    ecrireSortie(texte, N - 1);
}
