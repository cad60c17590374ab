// The decimal digits of integers, as printf writes them ("%d", "%llu").
#pragma once

#include <cstddef>
#include <cstdint>

// Room for the "%d" of any int: "-2147483648".
constexpr std::size_t TAILLE_ENTIER = 11;

// Writes the decimal digits of `n` (at least one, no sign, no terminator)
// at `texte` and returns how many: at most 20.
std::size_t ecrireChiffres(char* texte, std::uint64_t n);

// Writes `valeur` as "%d" into `texte` (at least TAILLE_ENTIER bytes, no
// terminator); returns the number of bytes written.
std::size_t ecrireEntier(char* texte, int valeur);
