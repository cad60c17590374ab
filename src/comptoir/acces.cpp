/*
 * Checks that the counter runs in the right folder with the journal turned on, then opens the
 * journal. journalEnService is meant to come first: it explains a missing journal to the staff,
 * whereas ouvrirJournal takes a missing target as an empty journal and stays silent.
 */
#include "comptoir/acces.h"

#include "donnees/ouverture.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

bool journalEnService(Impression& impression)
{
    struct stat etat;
    if (stat(DOSSIER_DONNEES, &etat) != 0 || !S_ISDIR(etat.st_mode)) {
        Texte t;
        vider(t);
        ajouter(t, "Pas de dossier de données : le comptoir cherche ");
        char ici[PATH_MAX];
        if (getcwd(ici, sizeof ici) != nullptr) {
            ajouter(t, ici);
            // At the root the path already ends with a slash: this gives "/donnee" instead of
            // "//donnee".
            if (std::strcmp(ici, "/") != 0) {
                ajouter(t, "/");
            }
        }
        ajouter(t, DOSSIER_DONNEES);
        ajouter(t, " ; lancez-le depuis le dossier de la boutique.\n");
        signaler(impression, t);
        return false;
    }
    // lstat looks at the link itself, so a link whose target does not exist yet counts as a
    // journal turned on; stat would report it as absent.
    if (lstat(CHEMIN_JOURNAL, &etat) != 0) {
        if (errno != ENOENT) {
            signalerLecture(impression, errno);
            return false;
        }
        signaler(impression, "Le journal des commandes n'est pas activé : donnee/commandes.txt n'existe pas.\n"
                             "Pour l'activer : touch donnee/commandes.txt\n");
        return false;
    }
    return true;
}

int ouvrirJournal(off_t* taille, int* erreur)
{
    struct stat etat;
    *taille = 0;
    *erreur = 0;
    int fd = ouvrirEnLecture(CHEMIN_JOURNAL, &etat, erreur);
    if (fd < 0) {
        if (*erreur == ENOENT) {
            *erreur = 0; // a link to a journal not written yet
        }
        return -1;
    }
    *taille = etat.st_size;
    return fd;
}

void signalerLecture(Impression& impression, int erreur)
{
    Texte t;
    vider(t);
    ajouter(t, "Lecture impossible : ");
    ajouter(t, CHEMIN_JOURNAL);
    ajouter(t, " (");
    ajouter(t, std::strerror(erreur));
    ajouter(t, ").\n");
    signaler(impression, t);
}
