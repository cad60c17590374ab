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
// and, inlined where it stands, writes its pieces and values straight into
// the buffer when the buffer has room for the longest text they may make;
// otherwise piece by piece, up to the buffer's last byte. formater does the
// same into its text.
//
// Two files implement the functions declared here: ecriture.cpp, the
// program's own, which writes through entree/sortie_descripteur.h, and
// ecriture_plancher.cpp, the formatting floor, which hands each whole format
// and its arguments to the C library (vfprintf on stdout and stderr,
// vsnprintf): the same bytes, at printf's cost. The benchmark measures
// against that build.
#pragma once

#include "entree/chiffres.h"
#include "entree/format.h"
#include "entree/montant.h"
#include "entree/sortie_descripteur.h"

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

// The buffer of standard output. Its free room is [curseur, fin): the inline
// part writes there when the room holds the longest text a call may make,
// then moves curseur past it; besides it, only ecriture.cpp touches the
// buffer. In the floor build there is no room (the pointers stay null: its
// buffer is stdio's), so every format goes to ecrireDecoupe.
extern SortieDescripteur sortieStandard;

// The same for formater: `texte` when the text of `capacite` bytes holds
// `taille` bytes and a terminator, else nullptr (always in the floor, which
// hands every format to vsnprintf).
char* placeEnTexte(char* texte, std::size_t capacite, std::size_t taille);

// ecrire for a format that did not get room in place: the pieces of
// `format` in `morceaux`, then the arguments, passed as to printf.
void ecrireDecoupe(const char* format, const Morceau* morceaux, ...);

// formater, the same way.
std::size_t formaterDecoupe(char* texte, std::size_t capacite, const char* format,
                            const Morceau* morceaux, ...);

// The text of a format on standard error (ecrireErreur, entree/console.h),
// the same way, to stdio's stderr, unbuffered: the whole text has gone out
// when it returns. Standard output is not written out here: the caller does
// it first.
void ecrireErreurDecoupe(const char* format, const Morceau* morceaux, ...);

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

inline std::size_t borneDe(double valeur)
{
    return borneMontant(valeur);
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

// The longest text the pieces of `format` and the values may make.
template <typename FormatDonne, typename... Valeurs>
inline std::size_t borneDuTexte(const FormatDonne& format, Valeurs... valeurs)
{
    return (format.longueurFixe() + ... + borneDe(valeurs));
}

// Writes the pieces of `format` and the values at `curseur` (room enough for
// borneDuTexte); returns the end.
template <typename FormatDonne, typename... Valeurs>
[[gnu::always_inline]] inline char* ecrireEnPlace(char* curseur, const FormatDonne& format,
                                                  Valeurs... valeurs)
{
    std::size_t i = 0;
    ((curseur = ecrireMorceau(curseur, format, i++), curseur = ecrireValeur(curseur, valeurs)), ...);
    return ecrireMorceau(curseur, format, i);
}

// ecrire and formater for a format that is not written in place. They take a
// copy of the format: the caller's own then stays out of reach of the calls,
// so that the compiler keeps its pieces as constants.
template <typename FormatDonne, typename... Valeurs>
void ecrireHorsPlace(FormatDonne format, Valeurs... valeurs)
{
    ecrireDecoupe(format.texte(), format.morceaux(), argumentDe(valeurs)...);
}

template <typename FormatDonne, typename... Valeurs>
std::size_t formaterHorsPlace(char* texte, std::size_t capacite, FormatDonne format,
                              Valeurs... valeurs)
{
    return formaterDecoupe(texte, capacite, format.texte(), format.morceaux(),
                           argumentDe(valeurs)...);
}

// ecrire and formater, their values ready. Inlined at every call, so that
// the compiler sees the format's pieces as constants: each is then copied by
// its known length.
template <typename FormatDonne, typename... Valeurs>
[[gnu::always_inline]] inline void ecrireValeurs(const FormatDonne& format, Valeurs... valeurs)
{
    SortieDescripteur& place = sortieStandard;
    if (borneDuTexte(format, valeurs...) <= static_cast<std::size_t>(place.fin - place.curseur)) {
        place.curseur = ecrireEnPlace(place.curseur, format, valeurs...);
        return;
    }
    ecrireHorsPlace(format, valeurs...);
}

template <typename FormatDonne, typename... Valeurs>
[[gnu::always_inline]] inline std::size_t
formaterValeurs(char* texte, std::size_t capacite, const FormatDonne& format, Valeurs... valeurs)
{
    char* curseur = placeEnTexte(texte, capacite, borneDuTexte(format, valeurs...));
    if (curseur == nullptr) {
        return formaterHorsPlace(texte, capacite, format, valeurs...);
    }
    char* fin = ecrireEnPlace(curseur, format, valeurs...);
    *fin = '\0';
    return static_cast<std::size_t>(fin - texte);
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
    SortieDescripteur& place = sortieStandard;
    if (N - 1 <= static_cast<std::size_t>(place.fin - place.curseur)) {
        std::memcpy(place.curseur, texte, N - 1);
        place.curseur += N - 1;
        return;
    }
    ecrireSortie(texte, N - 1);
}

template <typename... Arguments>
[[gnu::always_inline]] inline std::size_t
formater(char* texte, std::size_t capacite, Format<std::type_identity_t<Arguments>...> format,
         Arguments... arguments)
{
    return formaterValeurs(texte, capacite, format, valeurAEcrire(arguments)...);
}
