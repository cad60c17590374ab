#include "responsable/gestion.h"

#include "donnees/mdp.h"
#include "entree/console.h"
#include "entree/ecriture.h"

std::int32_t affichageConnexion()
{
    ecrire("Entrer le mot de passe responsable : ");
    // One word, read whole and once; what follows it stays in the input.
    char saisi[LONGUEUR_MAX_MDP + 1];
    std::size_t longueur = saisirMotMasque(saisi, sizeof saisi);

    // A word too long to be the password is refused before the file is read.
    std::int32_t resultat = longueur > LONGUEUR_MAX_MDP ? -2 : decodageMDP(saisi, longueur);
    if (resultat == 0) {
        ecrire("+--------------------------------------------+\n");
        ecrire("|| Mot de passe correct, bienvenue patron ! ||\n");
        ecrire("+--------------------------------------------+\n");
        return 0;
    }
    if (resultat == -1) {
        ecrire("\t Problème ouverture fichier !\n");
        return -1;
    }
    ecrire("+--------------------------------------------------+\n");
    ecrire("|| \tMot de passe incorrect, Au revoir ! \t||\n");
    ecrire("+--------------------------------------------------+\n");
    return -2;
}
