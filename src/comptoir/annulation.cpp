// boutique-commandes annuler N: an order cancelled, and its client's kitty
// set back to what it would be had the order never been made.
//
// The writes, in this order, never two locks at once:
//   1. under the journal's locks (comptoir/tenue.h): the order checked, and
//      its `annulation` record appended with the correction it calls for;
//   2. under the client file's save lock: the correction, a net change in
//      cents (donnees/enregistrement.h); when that save fails, a
//      `correction-echouee` record under the journal's locks again, so that
//      `annuler N` may try once more.
// A retry finds the order cancelled and corrects nothing; a kill between 1
// and 2 leaves the order cancelled and its kitty not corrected.
#include "comptoir/acces.h"
#include "comptoir/commandes.h"
#include "comptoir/lectures.h"
#include "comptoir/tenue.h"
#include "donnees/centimes.h"
#include "donnees/enregistrement.h"
#include "donnees/fichiers.h"
#include "donnees/journal.h"

#include <cstring>

namespace {

// What the first hold found and did.
struct Annulation {
    int erreur;           // of the open, the read or the write; 0 when none
    bool lu;              // the journal was read: `etat` is its order's
    EtatDeCommande etat;  // the order's state before
    bool ecrit;           // the annulation record is written
    bool fragmentLaisse;  // not written, but what was written of it stays
    bool estimee;         // the order does not say what it changed in the kitty
    bool clientPresent;   // the client stood in the client file
    std::int32_t client;
    std::int64_t correction; // cents, as recorded
};

// The change of the kitty that cancelling `c` calls for, in cents: the
// opposite of what its checkout's save changed; for an order written before
// the journal said it, an estimate (each line's credit in cents, summed,
// less the deduction), *estimee then set.
std::int64_t correctionDe(const CommandeLue& c, bool* estimee)
{
    *estimee = !c.avecCagnotte || !c.cagnotte.enCentimes;
    if (!*estimee) {
        return -c.cagnotte.centimes;
    }
    std::int64_t credit = 0;
    for (std::int32_t i = 0; i < c.nbLignes; ++i) {
        std::int64_t centimes = 0;
        const float ligne = static_cast<float>(TAUX_CAGNOTTE * c.lignes[i].prixLigne.valeur);
        credit += enCentimes(ligne, centimes) ? centimes : 0;
    }
    return -(credit - (c.deduction.enCentimes ? c.deduction.centimes : 0));
}

bool annulable(EtatDeCommande etat)
{
    return etat == EtatDeCommande::APreparer || etat == EtatDeCommande::Prete ||
           etat == EtatDeCommande::AnnuleeEchec;
}

// The first hold: reads the journal and, when order `numero` may be
// cancelled, appends its annulation; says nothing.
void annulerSousVerrou(Consultation& lecture, std::uint64_t numero, Annulation& a)
{
    a.lu = false;
    a.ecrit = false;
    a.fragmentLaisse = false;
    Tenue tenue;
    a.erreur = tenirEtLire(tenue, lecture, numero);
    if (a.erreur != 0) {
        return;
    }
    a.lu = true;
    a.etat = etatDeCommande(lecture.suivi, numero);
    if (annulable(a.etat) && lecture.commandeSuivieLue) {
        const CommandeLue& c = lecture.commandeSuivie;
        a.client = c.client;
        a.correction = correctionDe(c, &a.estimee);
        // Read again now, under the lock: a client gone is corrected by 0.
        bool present = false;
        clientsLisibles(a.client, &present);
        a.clientPresent = present;
        a.erreur = inscrireEvenement(tenue.journal, Inscription::Annulation, numero,
                                     present ? a.correction : 0);
        a.ecrit = a.erreur == 0;
        a.fragmentLaisse = tenue.journal.fragmentLaisse;
    }
    relacher(tenue);
}

// Records that the correction of order `numero` failed. Returns 0 or the
// error (*fragmentLaisse when what was written of it stays).
int inscrireEchec(std::uint64_t numero, bool* fragmentLaisse)
{
    Tenue tenue;
    *fragmentLaisse = false;
    int erreur = tenir(tenue);
    if (erreur == 0) {
        erreur = inscrireEvenement(tenue.journal, Inscription::CorrectionEchouee, numero);
        *fragmentLaisse = tenue.journal.fragmentLaisse;
        relacher(tenue);
    }
    return erreur;
}

// Appends an amount of `centimes` cents ("-1.50").
void ajouterCentimes(Texte& t, std::int64_t centimes)
{
    char texte[TAILLE_CENTIMES];
    ajouter(t, texte, ecrireCentimesEnMontant(texte, centimes));
}

// Appends a kitty as the client file writes it.
void ajouterCagnotte(Texte& t, float cagnotte)
{
    char texte[TAILLE_MONTANT];
    ajouter(t, texte, ecrireMontant(texte, static_cast<double>(cagnotte)));
}

// Starts "<avant> n° <numero>".
void commencer(Texte& t, const char* avant, std::uint64_t numero)
{
    vider(t);
    ajouter(t, avant);
    ajouterNombre(t, numero);
}

// Starts "La cagnotte du client C n'a pas pu être corrigée".
void commencerNonCorrigee(Texte& t, std::int32_t client)
{
    vider(t);
    ajouter(t, "La cagnotte du client ");
    ajouterEntier(t, client);
    ajouter(t, " n'a pas pu être corrigée");
}

} // namespace

int annulerCommande(Impression& impression, Consultation& lecture, std::uint64_t numero)
{
    if (!journalEnService(impression)) {
        return 1;
    }
    // A client file that does not read to its end would be saved from what
    // could be read of it: refused before anything is written.
    if (!clientsLisibles(0)) {
        Texte t;
        vider(t);
        ajouter(t, "Annulation impossible : ");
        ajouter(t, FICHIER_CLIENTS);
        ajouter(t, " ne se lit pas jusqu'au bout : rien n'est enregistré.\n");
        signaler(impression, t);
        return 1;
    }
    Annulation a{};
    annulerSousVerrou(lecture, numero, a);
    if (!a.lu) {
        signalerLecture(impression, a.erreur);
        return 1;
    }
    Texte t;
    if (!annulable(a.etat)) {
        if (a.etat == EtatDeCommande::Remise || a.etat == EtatDeCommande::RemisePrete) {
            commencer(t, "La commande n° ", numero);
            ajouter(t, " a été retirée le ");
            ajouter(t, lecture.heureRetrait, LONGUEUR_DATE);
            ajouter(t, " à ");
            ajouter(t, lecture.heureRetrait + LONGUEUR_DATE + 1, 8);
            ajouter(t, " : une annulation ne rembourse pas, rien n'est enregistré.\n");
            signaler(impression, t);
        } else if (a.etat == EtatDeCommande::Annulee) {
            commencer(t, "La commande n° ", numero);
            ajouter(t, " est déjà annulée : rien n'est enregistré.\n");
            signaler(impression, t);
        } else {
            refuserSelonLEtat(impression, numero, a.etat, lecture.heureRetrait);
        }
        return 1;
    }
    if (!a.ecrit) {
        signalerNonEnregistre(impression, "Annulation non enregistrée", a.erreur, a.fragmentLaisse);
        return 1;
    }
    if (a.estimee) {
        commencer(t, "Attention : la commande n° ", numero);
        ajouter(t, " ne dit pas ce qu'elle a changé dans la cagnotte : la correction (");
        ajouterCentimes(t, a.correction);
        ajouter(t, ") est estimée d'après ses lignes et sa déduction.\n");
        signaler(impression, t);
    }
    if (!a.clientPresent) {
        commencer(t, "Commande n° ", numero);
        ajouter(t, " annulée.\n");
        confirmer(impression, t, "l'annulation");
        commencerNonCorrigee(t, a.client);
        ajouter(t, " : il n'est plus dans ");
        ajouter(t, FICHIER_CLIENTS);
        ajouter(t, ".\n");
        signaler(impression, t);
        return 1;
    }
    if (a.correction == 0) {
        commencer(t, "Commande n° ", numero);
        ajouter(t, " annulée : la cagnotte du client ");
        ajouterEntier(t, a.client);
        ajouter(t, " ne change pas.\n");
        confirmer(impression, t, "l'annulation");
        return 0;
    }

    const CorrectionDeCagnotte c = corrigerCagnotte(a.client, a.correction);
    if (c.issue != CorrectionDeCagnotte::Issue::Faite) {
        bool echecFragmente = false;
        const int echec = inscrireEchec(numero, &echecFragmente);
        commencer(t, "Commande n° ", numero);
        ajouter(t, " annulée.\n");
        confirmer(impression, t, "l'annulation");
        commencerNonCorrigee(t, a.client);
        switch (c.issue) {
        case CorrectionDeCagnotte::Issue::ClientAbsent:
            ajouter(t, " (il n'est plus dans donnee/client.txt)");
            break;
        case CorrectionDeCagnotte::Issue::Illisible:
            ajouter(t, " (donnee/client.txt ne se lit pas jusqu'au bout)");
            break;
        default:
            ajouter(t, " (");
            ajouter(t, std::strerror(c.erreur));
            ajouter(t, ")");
            break;
        }
        ajouter(t, " : relancez boutique-commandes annuler ");
        ajouterNombre(t, numero);
        ajouter(t, ".\n");
        signaler(impression, t);
        if (echec != 0) {
            signalerNonEnregistre(impression, "Échec de la correction non enregistré", echec, echecFragmente);
        }
        return 1;
    }
    commencer(t, "Commande n° ", numero);
    ajouter(t, " annulée : la cagnotte du client ");
    ajouterEntier(t, a.client);
    ajouter(t, " passe de ");
    ajouterCagnotte(t, c.avant);
    ajouter(t, " à ");
    ajouterCagnotte(t, c.apres);
    ajouter(t, " (");
    ajouterCentimes(t, a.correction);
    ajouter(t, ").\n");
    confirmer(impression, t, "l'annulation");
    if (c.apres < 0.0f) {
        vider(t);
        ajouter(t, "Attention : la cagnotte du client ");
        ajouterEntier(t, a.client);
        ajouter(t, " est négative : ");
        ajouterCagnotte(t, c.apres);
        ajouter(t, ".\n");
        signaler(impression, t);
    }
    return 0;
}
