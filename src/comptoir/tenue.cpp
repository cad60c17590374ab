#include "comptoir/tenue.h"

#include <cstring>
#include <sys/stat.h>

bool memeFichier(int a, int b)
{
    struct stat ea, eb;
    return fstat(a, &ea) == 0 && fstat(b, &eb) == 0 && ea.st_dev == eb.st_dev && ea.st_ino == eb.st_ino;
}

int tenirEtLire(Tenue& tenue, Consultation& lecture, std::uint64_t numero)
{
    // The whole journal is read first, without the lock: checkouts do not
    // wait for it. Under the lock, only what was appended since is read.
    Journal avant;
    int erreur = ouvrirJournal(avant, AccesJournal::Lecture);
    if (erreur != 0) {
        return erreur;
    }
    const bool luAvant = avant.fd >= 0 && premiereLecture(lecture, avant.fd, avant.taille, nullptr, numero);

    erreur = tenir(tenue);
    if (erreur == 0) {
        // The same file, grown since or not: its suite; otherwise (a journal
        // replaced or cut meanwhile) read whole again, under the lock.
        const bool suite = luAvant && memeFichier(avant.fd, tenue.journal.fd) &&
                           tenue.journal.taille >= lecture.finUtile;
        const bool lu = suite ? poursuivrePremiereLecture(lecture, tenue.journal.fd, tenue.journal.taille)
                              : premiereLecture(lecture, tenue.journal.fd, tenue.journal.taille, nullptr,
                                                numero);
        if (!lu) {
            erreur = lecture.erreur;
            relacher(tenue);
        }
    }
    fermerJournal(avant);
    return erreur;
}

int tenir(Tenue& tenue)
{
    Cible cible;
    resoudre(cible, FICHIER_COMMANDES);
    prendreVerrou(tenue.verrou, cible);
    const int erreur = ouvrirJournal(tenue.journal, AccesJournal::Ecriture);
    if (erreur != 0) {
        relacher(tenue);
    }
    return erreur;
}

void relacher(Tenue& tenue)
{
    fermerJournal(tenue.journal);
    rendreVerrou(tenue.verrou);
}

void confirmer(Impression& impression, const Texte& texte, const char* quoi)
{
    imprimer(impression, texte);
    const int avant = impression.erreur;
    terminerImpression(impression);
    if (impression.erreur != 0 && avant == 0) {
        Texte t;
        vider(t);
        ajouter(t, "boutique-commandes : enregistré (");
        ajouter(t, quoi);
        ajouter(t, "), mais la sortie standard refuse sa confirmation (");
        ajouter(t, std::strerror(impression.erreur));
        ajouter(t, ") : ne le refaites pas.\n");
        signaler(impression, t);
        oublierErreurDeSortie(impression);
    }
}
