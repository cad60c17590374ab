// The sizes of the windows the program reads its input through, in bytes,
// the byte kept for a terminator included (a window of N bytes holds N - 1
// bytes read ahead). A number may be longer than its window: see
// entree/flux.h.
#pragma once

#include <cstddef>

// Standard input (the console).
constexpr std::size_t FENETRE_CONSOLE = 1 << 16;

// The catalogue and client files.
constexpr std::size_t FENETRE_DONNEES = 1 << 14;

// The password file.
constexpr std::size_t FENETRE_MDP = 256;

// The smallest window a stream may be given: a whole 32-bit integer (ten
// significant digits) and the byte after it fit in it, with room to spare.
constexpr std::size_t FENETRE_MINIMALE = 17;
