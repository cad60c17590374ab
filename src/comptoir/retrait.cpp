// boutique-commandes retirer N: order N was handed over.
#include "comptoir/acces.h"
#include "comptoir/commandes.h"
#include "comptoir/lectures.h"
#include "comptoir/tenue.h"
#include "donnees/journal.h"

#include <cerrno>
#include <cstring>

namespace {

// What the retrait came to, said once the lock is released.
enum class Issue {
    Enregistre,   // the retrait record is written and synced
    Inexistante,  // no whole order has this number
    DejaRetiree,  // every order with this number was handed over
    Annulee,      // the order was cancelled
    Lecture,      // the journal could not be read (erreur)
    Ecriture,     // the record could not be written (erreur, the local time
                  // unknown included): nothing is left of it, unless the file
                  // refused to be cut back (fragmentLaisse)
};

struct Resultat {
    Issue issue;
    int erreur;
    bool fragmentLaisse;
    std::int32_t client;       // Enregistre: the order's client
    Montant aPayer;            // Enregistre: what to collect
    std::uint32_t restantes;   // Enregistre: orders with this number still to hand over after it
    char heureRetrait[LONGUEUR_HEURE + 1]; // DejaRetiree: when it was
};

// Reads the journal and, when order `numero` is still to hand over, appends
// its retrait paid by `moyen`, under the locks; says nothing.
void retirerSousVerrou(Consultation& lecture, std::uint64_t numero, MoyenDePaiement moyen, Resultat& r)
{
    r.fragmentLaisse = false;
    Tenue tenue;
    r.erreur = tenirEtLire(tenue, lecture, numero);
    if (r.erreur != 0) {
        r.issue = Issue::Lecture;
        return;
    }
    const EtatDeCommande etat = etatDeCommande(lecture.suivi, numero);
    std::uint32_t commandes;
    std::uint32_t restantes;
    etatDuNumero(lecture.suivi, numero, commandes, restantes);
    if (etat == EtatDeCommande::Annulee || etat == EtatDeCommande::AnnuleeEchec) {
        r.issue = Issue::Annulee;
        relacher(tenue);
        return;
    }
    if (commandes == 0 || restantes == 0) {
        r.issue = commandes == 0 ? Issue::Inexistante : Issue::DejaRetiree;
        std::memcpy(r.heureRetrait, lecture.heureRetrait, sizeof r.heureRetrait);
        relacher(tenue);
        return;
    }
    r.restantes = restantes - 1;

    // The order this retrait counts for: its own, or for a number used by
    // several orders, the oldest still to hand over (a second reading,
    // under the lock, for that case only).
    bool trouvee = false;
    if (commandes == 1 && lecture.commandeSuivieLue) {
        r.client = lecture.commandeSuivie.client;
        r.aPayer = lecture.commandeSuivie.aPayer;
        trouvee = true;
    } else {
        commencerSecondeLecture(lecture);
    }
    Verdict verdict;
    while (!trouvee && commandeSuivante(lecture, verdict)) {
        if ((verdict == Verdict::ARemettre || verdict == Verdict::Prete) &&
            lecture.lu.commande.numero == numero) {
            r.client = lecture.lu.commande.client;
            r.aPayer = lecture.lu.commande.aPayer;
            trouvee = true;
        }
    }
    if (!trouvee) {
        r.issue = Issue::Lecture;
        r.erreur = lecture.erreur != 0 ? lecture.erreur : EIO;
        relacher(tenue);
        return;
    }
    r.erreur = inscrireEvenement(tenue.journal, Inscription::Retrait, numero, 0, moyen);
    r.issue = r.erreur == 0 ? Issue::Enregistre : Issue::Ecriture;
    r.fragmentLaisse = tenue.journal.fragmentLaisse;
    relacher(tenue);
}

void ajouterNumero(Texte& t, const char* avant, std::uint64_t numero)
{
    vider(t);
    ajouter(t, avant);
    ajouterNombre(t, numero);
}

// Says what the retrait came to.
int dire(Impression& impression, std::uint64_t numero, const Resultat& r)
{
    Texte t;
    switch (r.issue) {
    case Issue::Enregistre:
        ajouterNumero(t, "Retrait de la commande n° ", numero);
        ajouter(t, " enregistré : client ");
        ajouterEntier(t, r.client);
        ajouter(t, ", à encaisser ");
        ajouter(t, r.aPayer.texte, r.aPayer.longueur);
        ajouter(t, ".\n");
        confirmer(impression, t, "le retrait");
        if (r.restantes > 0) {
            ajouterNumero(t, "Attention : le numéro ", numero);
            ajouter(t, " est en double : il reste ");
            ajouterNombre(t, r.restantes);
            ajouter(t, " commande");
            ajouter(t, r.restantes > 1 ? "s" : "");
            ajouter(t, " n° ");
            ajouterNombre(t, numero);
            ajouter(t, " à remettre.\n");
            signaler(impression, t);
        }
        return 0;
    case Issue::Inexistante:
        ajouterNumero(t, "Pas de commande n° ", numero);
        ajouter(t, " dans ");
        ajouter(t, FICHIER_COMMANDES);
        ajouter(t, " : aucun retrait enregistré.\n");
        break;
    case Issue::DejaRetiree:
        ajouterNumero(t, "La commande n° ", numero);
        ajouter(t, " a déjà été retirée, le ");
        ajouter(t, r.heureRetrait, LONGUEUR_DATE);
        ajouter(t, " à ");
        ajouter(t, r.heureRetrait + LONGUEUR_DATE + 1, 8);
        ajouter(t, " : aucun retrait enregistré.\n");
        break;
    case Issue::Annulee:
        ajouterNumero(t, "La commande n° ", numero);
        ajouter(t, " est annulée : aucun retrait enregistré.\n");
        break;
    case Issue::Lecture:
        signalerLecture(impression, r.erreur);
        return 1;
    case Issue::Ecriture:
        signalerNonEnregistre(impression, "Retrait non enregistré", r.erreur, r.fragmentLaisse);
        return 1;
    }
    signaler(impression, t);
    return 1;
}

} // namespace

int retirerCommande(Impression& impression, Consultation& lecture, std::uint64_t numero,
                    MoyenDePaiement moyen)
{
    if (!journalEnService(impression)) {
        return 1;
    }
    Resultat resultat;
    retirerSousVerrou(lecture, numero, moyen, resultat);
    return dire(impression, numero, resultat);
}
