// The console: every answer the program reads comes through here, and every
// text it writes on standard error too, so that both streams keep their order.
//
// The console holds the only input state of the program, what is left of the
// current line. It writes out standard output (entree/ecriture.h) when it is
// about to wait for more input and before anything goes to standard error.
//
// End of input: the first conversion that meets the end of input (or a read
// error) before it has found its value ends the run through finDeSaisie(),
// which never returns. A conversion that completes right at the end of input
// is a normal answer.
#pragma once

#include "entree/ecriture.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Ends the run because no more answers can come: writes out standard output
// and exits with status 0, unless a replacement has been put in place.
[[noreturn]] void finDeSaisie();

// Puts `remplacement` in the place of the exit (nullptr restores the exit).
// A replacement must not return: it throws or jumps. Unit tests and fuzz
// targets use it.
void remplacerFinDeSaisie(void (*remplacement)());

// Restarts the console on file descriptor fd, forgetting anything unread.
// Unit tests use it to read from a prepared input.
void reinitialiserConsole(int fd);

// The conversions on standard input (see entree/flux.h for their grammar).
// Each returns true with a value, false on a failed read, leaving the bytes
// that made it fail in the input (but for a refused real read past the
// window, used up); at end of input it ends the run.
bool saisirEntier(std::int32_t& valeur);
bool saisirReel(float& valeur);
bool saisirDouble(double& valeur);
// Reads a whole word; stores at most capacite - 1 bytes and a terminator,
// and returns the length of the whole word.
std::size_t saisirMot(char* mot, std::size_t capacite);

// Reads a whole word like saisirMot, without showing it: when standard input
// is a terminal and the word is still to be typed, the terminal's echo is off
// while it is read, and a line end is written to the terminal itself (never
// to standard output) in the place of the echo of Enter. The terminal is
// restored on every way out: the answer, end of input, and the signals of
// Ctrl-C, Ctrl-\, a hang-up and a request to terminate, which then end the
// program as they would have done. Stopped there (Ctrl-Z), the program puts
// the terminal back first, and hides the word again once it is continued in
// the foreground. Signals ignored at start stay ignored (see entree/terminal.h).
std::size_t saisirMotMasque(char* mot, std::size_t capacite);

// Drops what is left of the current line, its line end included. At end of
// input it just stops; the next conversion then ends the run.
void viderLigne();

// True when standard input is a terminal (the answers are typed).
bool saisieAuTerminal();

// Writes the text of `format` and its arguments on standard error, after
// writing out standard output; the whole text has gone out when it returns
// (standard error keeps nothing back). The formats are those of
// entree/ecriture.h, checked by the compiler:
//     ecrireErreur("Attention : %s : enregistrement %d illisible.\n", chemin, n);
template <typename... Arguments>
void ecrireErreur(Format<std::type_identity_t<Arguments>...> format, Arguments... arguments);

// The system error report: "<etiquette>: <system text of erreur>\n" on
// standard error, after writing out standard output.
void rapportSysteme(const char* etiquette, int erreur);

// ---- Inline part --------------------------------------------------------

template <typename... Arguments>
void ecrireErreur(Format<std::type_identity_t<Arguments>...> format, Arguments... arguments)
{
    viderSortie();
    ecrireErreurDecoupe(format.texte(), format.morceaux(), arguments...);
}
