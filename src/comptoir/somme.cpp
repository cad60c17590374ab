/*
 * Keeps a running total both in whole cents and as a double, and writes the cents while they stay
 * exact. commencerSomme must come first.
 */
#include "comptoir/somme.h"

#include "entree/chiffres.h"
#include "entree/montant.h"

void commencerSomme(Somme& somme)
{
    somme.enCentimes = true;
    somme.centimes = 0;
    somme.valeur = 0.0;
}

void ajouterMontant(Somme& somme, const Montant& montant)
{
    somme.valeur += montant.valeur;
    if (somme.enCentimes &&
        (!montant.enCentimes || __builtin_add_overflow(somme.centimes, montant.centimes, &somme.centimes))) {
        // Stays false until the next commencerSomme, since centimes has now missed an amount or
        // wrapped.
        somme.enCentimes = false;
    }
}

std::size_t ecrireSomme(char* texte, const Somme& somme)
{
    if (!somme.enCentimes) {
        return ecrireMontant(texte, somme.valeur);
    }
    std::size_t n = 0;
    std::uint64_t c = static_cast<std::uint64_t>(somme.centimes);
    if (somme.centimes < 0) {
        texte[n++] = '-';
        // Unsigned negation holds even for the smallest int64_t; -1205 gives 1205, written
        // "-12.05".
        c = 0 - c;
    }
    n += ecrireChiffres(texte + n, c / 100);
    texte[n++] = '.';
    texte[n++] = static_cast<char>('0' + c / 10 % 10);
    texte[n++] = static_cast<char>('0' + c % 10);
    return n;
}
