// The reading rules every prompt of the program follows. A dialogue names its
// prompt text, its conversion (by the function it calls), its acceptance
// test, its error text and its mode; the rules do the rest.
//
// Validated read: the prompt once, then read; a failed read or a refused value
// discards the rest of the line (except a refused value under
// SurRefus::Garder) and prints the error text in place of the prompt, then
// reads again, until a value is accepted. Then the mode: LigneGardee leaves
// what followed the value in the input, LigneJetee drops the rest of its line.
#pragma once

#include <cstddef>
#include <cstdint>

enum class Mode {
    LigneGardee, // what follows the answer stays for the next read
    LigneJetee,  // the rest of the answer's line is discarded
};

enum class SurRefus {
    Vider,  // a refused value is followed by the discard of its line
    Garder, // a refused value is used up alone; the next read goes on on its line
};

// Acceptance tests; nullptr accepts every value.
using TestEntier = bool (*)(std::int32_t);
using TestReel = bool (*)(float);
using TestDouble = bool (*)(double);

bool zeroOuUn(std::int32_t valeur);
bool positifOuNul(std::int32_t valeur);
bool strictementPositif(std::int32_t valeur);
bool reelStrictementPositif(float valeur);
bool doubleStrictementPositif(double valeur);

// Validated read of an integer ("%d"); returns the accepted value.
std::int32_t lectureEntier(const char* invite, TestEntier accepte, const char* erreur, Mode mode,
                           SurRefus surRefus = SurRefus::Vider);

// Validated read of a float ("%f"); returns the accepted value.
float lectureReel(const char* invite, TestReel accepte, const char* erreur, Mode mode);

// Validated read of a double ("%lf"); returns the accepted value.
double lectureDouble(const char* invite, TestDouble accepte, const char* erreur, Mode mode);

// The validated read of a dialogue that repeats its prompt: after each error
// text the prompt is printed again. Mode LigneGardee.
std::int32_t lectureEntierRedemandee(const char* invite, TestEntier accepte, const char* erreur);

// Menu read: shows the menu and the prompt, then reads like the validated read
// (mode LigneGardee), except that a refused answer shows the whole menu again
// before the error text.
std::int32_t lectureMenu(void (*afficherMenu)(), const char* invite, TestEntier accepte,
                         const char* erreur);

// A lookup in a key column: the index of the first of the first nb entries
// equal to cle, -1 when none.
using Recherche = std::int32_t (*)(std::int32_t cle, const std::int32_t colonne[], std::int32_t nb);

// Lookup read: reads a key by the validated read without test (first read in
// `mode`) until `trouver` finds it among the first nb entries of `colonne`.
// A key not found prints `erreurAbsente` and is read again without discarding
// the rest of its line, the new answer in mode LigneGardee. Returns the
// accepted key; its index is stored in `indice`.
std::int32_t lectureCle(const char* invite, const char* erreurLecture, const char* erreurAbsente,
                        Recherche trouver, const std::int32_t colonne[], std::int32_t nb, Mode mode,
                        std::int32_t& indice);

// Single read of an integer: prints the prompt, reads once, no test and no
// retry. Returns false when the read failed; the bytes that made it fail
// stay in the input for the next read.
bool lectureUniqueEntier(const char* invite, std::int32_t& valeur);

// Reads a hidden word (see saisirMotMasque) of at most longueurMax bytes into
// `mot`, which holds longueurMax + 1 bytes. A longer word is refused: it and
// the rest of its line are discarded, `erreur` is printed and the word is read
// again. Returns the length of the accepted word.
std::size_t lectureMotBorne(char mot[], std::size_t longueurMax, const char* erreur);
