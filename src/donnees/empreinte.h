// The empreintes that chain the order journal's lines: SHA-256 (Nettle's),
// written as 64 lowercase hexadecimal digits.
//
// A line is chained when it ends with a tab and an empreinte. The empreinte
// of a chained line is the SHA-256 of the previous chained line's empreinte
// (its 64 characters; 64 '0' for the file's first chained line) followed by
// every byte of the file after that line's line end (from the file's start,
// for the first), up to and including the tab before its own empreinte.
// docs/commandes.md says what the chain proves, and what it does not.
#pragma once

#include <nettle/sha2.h>

#include <cstddef>

constexpr std::size_t LONGUEUR_EMPREINTE = 64;

// The empreinte a file's first chained line follows: 64 '0'.
extern const char EMPREINTE_INITIALE[LONGUEUR_EMPREINTE + 1];

// A chain being followed: the bytes since the last chained line, hashed as
// they come, after that line's empreinte.
struct Chaine {
    sha256_ctx condensat;
};

// Starts the chain after a line whose empreinte is `precedente` (64
// characters; EMPREINTE_INITIALE at a file's start).
void commencerChaine(Chaine& chaine, const char* precedente);

// Adds n bytes of the file to the chain.
void chainer(Chaine& chaine, const char* octets, std::size_t n);

// Writes into `empreinte` (64 characters, no terminator) the empreinte of a
// line whose bytes up to its last tab have all been added, and starts the
// chain again after it.
void terminerLigne(Chaine& chaine, char* empreinte);

// True when the n bytes at `texte` are an empreinte: 64 digits of
// 0-9 and a-f.
bool estEmpreinte(const char* texte, std::size_t n);

// True when the line of n bytes at `ligne` (without its line end) is
// chained: a tab, then an empreinte, at its end.
bool estChainee(const char* ligne, std::size_t n);
