/*
 * Checks that the counter can reach the journal before a command uses it, and says on standard
 * error why it cannot. ouvrirPourLire runs the journalEnService check first, then opens the file;
 * system errors from either step go through signalerLecture, so they share one wording.
 */
#include "comptoir/acces.h"

#include "donnees/journal.h"

#include <cerrno>
#include <sys/stat.h>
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
            // At the root getcwd already gives "/", so the path reads /donnee and not //donnee;
            // elsewhere a separator is added.
            if (std::strcmp(ici, "/") != 0) {
                ajouter(t, "/");
            }
        }
        ajouter(t, DOSSIER_DONNEES);
        ajouter(t, " ; lancez-le depuis le dossier de la boutique.\n");
        signaler(impression, t);
        return false;
    }
    int erreur = 0;
    if (!journalActif(&erreur)) {
        // ENOENT means no journal exists, which touch can mend; another error is reported as a
        // failed read.
        if (erreur != ENOENT) {
            signalerLecture(impression, erreur);
            return false;
        }
        signaler(impression, "Le journal des commandes n'est pas activé : donnee/commandes.txt n'existe pas.\n"
                             "Pour l'activer : touch donnee/commandes.txt\n");
        return false;
    }
    return true;
}

bool ouvrirPourLire(Impression& impression, Journal& journal)
{
    if (!journalEnService(impression)) {
        return false;
    }
    const int erreur = ouvrirJournal(journal, AccesJournal::Lecture);
    if (erreur != 0) {
        signalerLecture(impression, erreur);
        return false;
    }
    return true;
}

void signalerLecture(Impression& impression, int erreur)
{
    Texte t;
    vider(t);
    ajouter(t, "Lecture impossible : ");
    ajouter(t, FICHIER_COMMANDES);
    ajouter(t, " (");
    ajouter(t, texteErreurJournal(erreur));
    ajouter(t, ").\n");
    signaler(impression, t);
}
