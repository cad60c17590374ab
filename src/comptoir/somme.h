// The sums of a day's amounts, to the cent.
#pragma once

#include "donnees/lecture_journal.h"

#include <cstddef>
#include <cstdint>

// The amounts are added in whole cents, exactly. When one of them is not a
// finite amount (inf, nan) or the sum leaves the 64-bit cents (beyond about
// 92 million billion euros), the sum is that of their values as doubles.
struct Somme {
    bool enCentimes;
    std::int64_t centimes;
    double valeur; // the sum of the values, kept all along
};

void commencerSomme(Somme& somme);

void ajouterMontant(Somme& somme, const Montant& montant);

// a - b, in whole cents when both are, as doubles otherwise.
Somme difference(const Somme& a, const Somme& b);

// Writes the sum as "%.2f" writes an amount into `texte` (at least
// TAILLE_MONTANT bytes, no terminator) and returns its length.
std::size_t ecrireSomme(char* texte, const Somme& somme);
