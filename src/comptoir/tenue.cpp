#include "comptoir/tenue.h"

#include <cstring>

int tenirEtLire(Tenue& tenue, Consultation& lecture, std::uint64_t numero)
{
    Cible cible;
    resoudre(cible, FICHIER_COMMANDES);
    prendreVerrou(tenue.verrou, cible);
    int erreur = ouvrirJournal(tenue.journal, AccesJournal::Ecriture);
    if (erreur == 0 &&
        !premiereLecture(lecture, tenue.journal.fd, tenue.journal.taille, nullptr, numero)) {
        erreur = lecture.erreur;
    }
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
