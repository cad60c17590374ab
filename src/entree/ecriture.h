// The program's output: the buffer of standard output and the functions every
// screen is written with.
//
// Standard output goes out in whole blocks: when the buffer is full (one
// write per 64 KiB), when the console is about to wait for more input, before
// anything goes to standard error, and at the end of the run; never after
// each text.
//
// The formats are printf's, with only the directives the program uses:
// "%d" (an int), "%s" (a text) and "%.2f" (an amount: see entree/montant.h),
// each written exactly as printf writes it in the C locale. The compiler
// takes each format apart and checks it against its arguments (see
// entree/format.h): a call reads as with printf,
//     ecrire("Prix total à payer: %.2f euros\n", total);
// and writes its pieces and values straight into the buffer.
//
// Two files implement the functions declared here: ecriture.cpp, the
// program's own, and ecriture_plancher.cpp, the formatting floor, which hands
// each whole format and its arguments to the C library (vfprintf on stdout,
// vsnprintf): the same bytes, at printf's cost. The benchmark measures
// against that build.
#pragma once

#include "entree/chiffres.h"
#include "entree/format.h"
#include "entree/montant.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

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
template <typename... Arguments>
void ecrire(Format<std::type_identity_t<Arguments>...> format, Arguments... arguments);

// Writes a text with no directive on standard output, as it stands.
void ecrireChaine(const char* texte);

// Writes a string literal on standard output, as it stands, by its known
// length (no scan for its end). Only for literals: the whole array but its
// terminator is written.
template <std::size_t N>
void ecrireFixe(const char (&texte)[N]);

// Formats like ecrire into `texte` (snprintf's contract): at most
// capacite - 1 bytes and a terminator are stored (nothing when capacite is
// 0); returns the length of the whole text.
template <typename... Arguments>
std::size_t formater(char* texte, std::size_t capacite,
                     Format<std::type_identity_t<Arguments>...> format, Arguments... arguments);

// ---- Used by the inline part only ---------------------------------------

// Where `taille` bytes may be written in place in the buffer of standard
// output, or nullptr when the buffer has not that much room left (the floor
// never gives room: its buffer is stdio's). After writing, the writer tells
// where its bytes end with sortieRemplieJusqua(); no other output in between.
char* placeEnSortie(std::size_t taille);
void sortieRemplieJusqua(char* fin);

// ecrire for a format that did not get room in place: the pieces of
// `format` in `morceaux`, then the arguments, passed as to printf.
void ecrireDecoupe(const char* format, const Morceau* morceaux, ...);

// formater, the same way.
std::size_t formaterDecoupe(char* texte, std::size_t capacite, const char* format,
                            const Morceau* morceaux, ...);

// ---- Inline part --------------------------------------------------------

// A "%s" argument with its length, measured once. A null pointer is written
// "(null)", as the C library does.
struct TexteMesure {
    const char* debut;
    std::size_t longueur;
};

inline const char* texteOuNull(const char* texte)
{
    return texte != nullptr ? texte : "(null)";
}

// An argument made ready to be written.
inline int valeurAEcrire(int valeur)
{
    return valeur;
}

inline double valeurAEcrire(double valeur)
{
    return valeur;
}

inline TexteMesure valeurAEcrire(const char* texte)
{
    texte = texteOuNull(texte);
    return {texte, std::strlen(texte)};
}

// The most bytes a value may take.
inline std::size_t borneDe(int)
{
    return TAILLE_ENTIER;
}

inline std::size_t borneDe(double)
{
    return TAILLE_MONTANT;
}

inline std::size_t borneDe(TexteMesure texte)
{
    return texte.longueur;
}

// Writes a value at `curseur` (room enough for its bound); returns the end.
inline char* ecrireValeur(char* curseur, int valeur)
{
    return curseur + ecrireEntier(curseur, valeur);
}

inline char* ecrireValeur(char* curseur, double valeur)
{
    return curseur + ecrireMontant(curseur, valeur);
}

inline char* ecrireValeur(char* curseur, TexteMesure texte)
{
    std::memcpy(curseur, texte.debut, texte.longueur);
    return curseur + texte.longueur;
}

// Writes the i-th piece of `format` at `curseur`; returns the end.
template <typename FormatDonne>
inline char* ecrireMorceau(char* curseur, const FormatDonne& format, std::size_t i)
{
    std::memcpy(curseur, format.debut(i), format.longueur(i));
    return curseur + format.longueur(i);
}

// A value as printf takes it.
inline int argumentDe(int valeur)
{
    return valeur;
}

inline double argumentDe(double valeur)
{
    return valeur;
}

inline const char* argumentDe(TexteMesure texte)
{
    return texte.debut;
}

// ecrire for a format that did not get room in place (a copy of the format:
// the caller's own stays out of reach of the calls, so that the compiler
// knows its pieces).
template <typename FormatDonne, typename... Valeurs>
void ecrireHorsPlace(FormatDonne format, Valeurs... valeurs)
{
    ecrireDecoupe(format.texte(), format.morceaux(), argumentDe(valeurs)...);
}

// ecrire, its values ready: in place when the buffer has room for the
// longest text they may make, else by ecrireDecoupe.
template <typename FormatDonne, typename... Valeurs>
[[gnu::always_inline]] inline void ecrireValeurs(const FormatDonne& format, Valeurs... valeurs)
{
    char* curseur = placeEnSortie((format.longueurFixe() + ... + borneDe(valeurs)));
    if (curseur == nullptr) {
        ecrireHorsPlace(format, valeurs...);
        return;
    }
    std::size_t i = 0;
    ((curseur = ecrireMorceau(curseur, format, i++), curseur = ecrireValeur(curseur, valeurs)), ...);
    sortieRemplieJusqua(ecrireMorceau(curseur, format, i));
}

template <typename... Arguments>
[[gnu::always_inline]] inline void ecrire(Format<std::type_identity_t<Arguments>...> format,
                                          Arguments... arguments)
{
    ecrireValeurs(format, valeurAEcrire(arguments)...);
}

template <std::size_t N>
inline void ecrireFixe(const char (&texte)[N])
{
    ecrireSortie(texte, N - 1);
}

template <typename... Arguments>
inline std::size_t formater(char* texte, std::size_t capacite,
                            Format<std::type_identity_t<Arguments>...> format,
                            Arguments... arguments)
{
    return formaterDecoupe(texte, capacite, format.texte(), format.morceaux(), arguments...);
}
