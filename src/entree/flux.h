// A byte stream read ahead through a fixed window, and the conversions the
// program reads with: integer ("%d"), reals ("%f", "%lf"), word ("%s").
//
// The same grammar serves the console and the data files. Every conversion
// first skips blanks (space, \t, \n, \v, \f, \r), then takes the longest
// prefix that is a value of its kind and leaves everything after it in the
// stream. A failed conversion consumes only the blanks it skipped.
//
// A number is decided within the window: a number whose text, with the byte
// that tells where it ends, does not fit in the window is a failed read (it
// would otherwise be cut in two at the window's edge).
#pragma once

#include <cstddef>
#include <cstdint>

struct Flux {
    int fd;                 // where the bytes come from
    char* tampon;           // the window: unread bytes are tampon[debut, fin)
    std::size_t capacite;   // size of the window, one byte kept for a terminator
    std::size_t debut;
    std::size_t fin;
    bool epuise;            // end of input or a read error has been met
    int erreur;             // errno of the read error, 0 when none
    void (*avantAttente)(); // called before a read that may block, or nullptr
};

// Prepares a stream over fd using the caller's window of `capacite` bytes.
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
// optional exponent (e or E, optional sign, at least one digit). The value is
// the correctly rounded float of that text. A value that overflows is a
// failure. With `nonFinisAdmis`, "inf", "-inf", "nan" and "-nan" (the forms
// printf writes) are values too; otherwise they are not numbers.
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
