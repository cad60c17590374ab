// The program's output: the buffer of standard output and the functions every
// screen is written with.
//
// Standard output goes out in whole blocks: when the buffer is full (one
// write per 64 KiB), when the console is about to wait for more input, before
// anything goes to standard error, and at the end of the run; never after
// each text.
//
// The formats are printf's, checked by the compiler as printf's, with only
// the conversions the program uses: "%d" (an int), "%s" (a text) and "%.2f"
// (a double, an amount: see entree/montant.h), each written exactly as printf
// writes it in the C locale. Anything else after a '%' is not a conversion
// here: the '%' is written as it stands and no argument is taken.
//
// Two builds implement these functions: ecriture.cpp, the program's own, and
// ecriture_plancher.cpp, the formatting floor, which hands everything to the
// C library (vfprintf on stdout, vsnprintf): the same bytes, at printf's
// cost. The benchmark measures against that build.
#pragma once

#include <cstddef>

// Prepares the buffer of standard output. Called once by main.
void initialiserSortie();

// Appends n bytes to the buffer of standard output; a full buffer is written
// out whole before more is added.
void ecrireSortie(const char* octets, std::size_t n);

// Writes out what the buffer of standard output holds. A write that fails
// (other than by an interruption) drops what it could not write, as stdio
// would; the run goes on.
void viderSortie();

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
