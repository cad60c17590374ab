/*
 * Asks for a confirmation, reads the new password twice and then a shift, and hands it all to
 * verifModifMDP, whose zero result is reported as success. The two entries are not compared here,
 * so the shift is asked for even when they differ.
 */
#include "responsable/motdepasse.h"

#include "donnees/mdp.h"
#include "entree/ecriture.h"
#include "entree/saisie.h"

void affichModifMDP()
{
    ecrire("\t /!/ Vous entrez dans le menu de modification du mot de passe /!/\n");
    std::int32_t reponse = lectureEntier(
        "\t Êtes-vous sur de vouloir changer le mot de passe ?\n Si oui, entrez 0 et sinon entrez 1\n",
        zeroOuUn, "/!/ Entrez une valeur valide /!/", Mode::LigneGardee, SurRefus::Garder);
    // The answer 1 means no and 0 means yes: leaving here happens before a password is read.
    if (reponse == 1) {
        ecrire("\t Vous quittez le menu de modification du mot de passe.\n");
        return;
    }

    ecrire("Veuillez entrer le nouveau mot de passe.\n\n\tMAXIXMUM 20 CARACTERES ET SEULEMENT DES LETTRES\n");
    // One byte more than the bound given to lectureMotBorne, as for confirmation below.
    char nouveau[LONGUEUR_MAX_MDP + 1];
    std::size_t longueurNouveau =
        lectureMotBorne(nouveau, LONGUEUR_MAX_MDP, "Veuillez recommencer la saisie : ");

    ecrire("Veuillez entrer à nouveau le mot de passe.\n");
    char confirmation[LONGUEUR_MAX_MDP + 1];
    std::size_t longueurConfirmation =
        lectureMotBorne(confirmation, LONGUEUR_MAX_MDP, "Veuillez recommencer la saisie : ");

    std::int32_t decalage =
        lectureEntier("\t Veuillez entrer le nouveau décalage\n", positifOuNul,
                      "\t Veuillez entrer un nombre valide : ", Mode::LigneGardee, SurRefus::Garder);

    if (verifModifMDP(nouveau, longueurNouveau, confirmation, longueurConfirmation, decalage) == 0) {
        ecrire("\t Mot de passe modifié !\n");
    } else {
        ecrire("\t/!/ Erreur lors du changement de mot de passe. /!/\n");
    }
}
