// A byte stream read ahead through a fixed window, and the conversions the
// program reads with: integer ("%d"), reals ("%f", "%lf"), word ("%s").
//
// The same grammar serves the console and the data files. Every conversion
// first skips blanks (space, \t, \n, \v, \f, \r), then takes the longest
// prefix that is a value of its kind and leaves everything after it in the
// stream. A failed conversion consumes only the blanks it skipped.
//
// A number may be of any length, whatever the window: it is read as it would
// be with no window at all. Its sign and leading zeros are kept out of the
// window (their count only, see Flux), so the window holds what follows them;
// an integer's significant digits always fit in it. A real whose remaining
// text does not fit is read as it comes and summed up on the way (see
// CHIFFRES_GARDES in flux.cpp), so that its value is the one the standard
// conversion of its whole text gives. Accepted, it is consumed whole. Refused
// (infinite), it is refused as a short one is; its text, read past the window,
// is then used up whole rather than left in the input, the one exception to
// the rule above. (In this program a refused real is only ever followed by
// the discard of its line, or ends the load of its file, so the two are the
// same.)
#pragma once

#include "entree/fenetres.h"

#include <cstddef>
#include <cstdint>

// The unread input is, in this order: the sign signeEnTete (when not 0),
// zerosEnTete zeros, the bytes tampon[debut, fin), then what fd still holds.
// The first two are the start of a number, taken out of the window by a
// conversion that has yet to find where the number ends (or that refused it).
struct Flux {
    int fd;                  // where the bytes come from
    char* tampon;            // the window: unread bytes are tampon[debut, fin)
    std::size_t capacite;    // size of the window, one byte kept for a terminator
    std::size_t debut;
    std::size_t fin;
    bool epuise;             // end of input or a read error has been met
    int erreur;              // errno of the read error, 0 when none
    void (*avantAttente)();  // called before a read that may block, or nullptr
    char signeEnTete;        // '+' or '-' ahead of the window, 0 when none
    std::size_t zerosEnTete; // zeros ahead of the window, after signeEnTete
};

// Prepares a stream over fd using the caller's window of `capacite` bytes,
// at least FENETRE_MINIMALE.
void ouvrirFlux(Flux& flux, int fd, char* tampon, std::size_t capacite,
                void (*avantAttente)() = nullptr);

// Outcome of a conversion.
enum class Lu {
    Valeur, // a value was converted
    Echec,  // the next non-blank bytes do not start a value; they stay in the stream
    Fin,    // end of input (or a read error) came before a value
};

// "%d": optional sign, decimal digits, within the 32-bit signed range.
// A value outside that range is a failure.
Lu lireEntier(Flux& flux, std::int32_t& valeur);

// "%f": optional sign, digits with an optional point (at least one digit),
// optional exponent (e or E, optional sign, at least one digit), each part of
// any length. The value is the correctly rounded float of that text (the one
// strtof gives for it). A value that overflows is a failure. With
// `nonFinisAdmis`, "inf", "-inf", "nan" and "-nan" (the forms printf writes)
// are values too; otherwise they are not numbers.
Lu lireReel(Flux& flux, float& valeur, bool nonFinisAdmis = false);

// "%lf": the same grammar read as a double. A value that overflows a double,
// or whose rounding to a float is infinite, is a failure.
Lu lireDouble(Flux& flux, double& valeur);

// "%s": a run of non-blank bytes (NUL included), read whole. The first
// `capacite` - 1 bytes are stored in `mot`, followed by a terminator;
// `longueur` receives the length of the whole word, which may be larger.
// Fails only at end of input.
Lu lireMot(Flux& flux, char* mot, std::size_t capacite, std::size_t& longueur);

// Drops bytes up to and including the next line end, or up to end of input.
void viderLigne(Flux& flux);

// True when only blanks are left before the end of input.
bool resteQueDesBlancs(Flux& flux);

// True when the bytes already read ahead, if any, are all blanks: the next
// value is still to come from the input. Reads nothing.
bool resteQueDesBlancsEnAttente(const Flux& flux);

// The number of bytes taken from fd and not read yet (those ahead of the
// window included).
std::size_t octetsEnAvance(const Flux& flux);
