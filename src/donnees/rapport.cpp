/*
 * Gathers formatted lines end to end in one fixed buffer, then hands them to ecrireErreur in a
 * single call. commencerRapport must run first, since noter writes at offset rempli.
 */
#include "donnees/rapport.h"

#include "entree/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void commencerRapport(Rapport& rapport, const char* fichier)
{
    rapport.fichier = fichier;
    rapport.texte[0] = '\0';
    rapport.rempli = 0;
    rapport.omises = 0;
}

void noter(Rapport& rapport, const char* format, ...)
{
    char ligne[LIGNE_RAPPORT_MAX];
    va_list arguments;
    va_start(arguments, format);
    int n = std::vsnprintf(ligne, sizeof ligne, format, arguments);
    va_end(arguments);
    if (n < 0) {
        ++rapport.omises;
        return;
    }
    // vsnprintf returns the length before cutting: a line of 3000 bytes counts as the 2559 kept.
    std::size_t longueur = static_cast<std::size_t>(n) < sizeof ligne
                               ? static_cast<std::size_t>(n)
                               : sizeof ligne - 1;
    // The extra byte is the terminator's; a line that does not fit is dropped whole, yet a shorter
    // one may still go in later.
    if (rapport.rempli + longueur + 1 > sizeof rapport.texte) {
        ++rapport.omises;
        return;
    }
    std::memcpy(rapport.texte + rapport.rempli, ligne, longueur);
    rapport.rempli += longueur;
    rapport.texte[rapport.rempli] = '\0';
}

void noterSysteme(Rapport& rapport, const char* etiquette, int erreur)
{
    noter(rapport, "%s: %s\n", etiquette, std::strerror(erreur));
}

void publierRapport(Rapport& rapport)
{
    if (rapport.rempli > 0) {
        // Passed as an argument, so a % in the noted text is not read as a conversion.
        ecrireErreur("%s", rapport.texte);
    }
    if (rapport.omises > 0) {
        ecrireErreur("Rapport de %s tronqué : %d lignes non affichées.\n", rapport.fichier,
                     rapport.omises);
    }
    commencerRapport(rapport, rapport.fichier);
}
