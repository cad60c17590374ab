/*
 * Gathers lines in one fixed buffer, kept terminated so that publishing writes them as a single
 * string, then starts afresh.
 */
#include "donnees/rapport.h"

#include "entree/console.h"

#include <cstring>

void commencerRapport(Rapport& rapport, const char* fichier)
{
    // Only the pointer is kept: the name must outlive the report.
    rapport.fichier = fichier;
    rapport.texte[0] = '\0';
    rapport.rempli = 0;
    rapport.omises = 0;
}

void noterLigne(Rapport& rapport, const char* ligne, std::size_t longueur)
{
    // The 1 is the terminator: with 157690 bytes used of 157696, a 5-byte line fits, a 6-byte one
    // is counted; a shorter line may still fit later.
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
        ecrireErreur("%s", rapport.texte);
    }
    if (rapport.omises > 0) {
        ecrireErreur("Rapport de %s tronqué : %d lignes non affichées.\n", rapport.fichier,
                     rapport.omises);
    }
    commencerRapport(rapport, rapport.fichier);
}
