/*
 * Keeps each sum twice, in whole cents and as a double, the double being written only once the
 * cents fail.
 */
#include "comptoir/somme.h"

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
        // Lasts until commencerSomme: an overflow leaves `centimes` wrapped, and later amounts
        // reach `valeur` alone.
        somme.enCentimes = false;
    }
}

Somme difference(const Somme& a, const Somme& b)
{
    Somme d;
    d.valeur = a.valeur - b.valeur;
    d.enCentimes = a.enCentimes && b.enCentimes && !__builtin_sub_overflow(a.centimes, b.centimes, &d.centimes);
    // `centimes` is unset here when the && stopped early, wrapped after an overflow.
    if (!d.enCentimes) {
        d.centimes = 0;
    }
    return d;
}

std::size_t ecrireSomme(char* texte, const Somme& somme)
{
    if (!somme.enCentimes) {
        return ecrireMontant(texte, somme.valeur);
    }
    return ecrireCentimesEnMontant(texte, somme.centimes);
}
