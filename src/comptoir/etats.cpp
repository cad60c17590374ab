// boutique-commandes prete N and annuler-retrait N: an order prepared, and a
// hand-over recorded by mistake undone.
#include "comptoir/acces.h"
#include "comptoir/commandes.h"
#include "comptoir/lectures.h"
#include "comptoir/tenue.h"
#include "donnees/journal.h"
#include "entree/ecriture.h"


namespace {

// What a change of an order's state came to, said once the locks are
// released (the order itself and its last hand-over's time stay in the
// reading: lecture.commandeSuivie, lecture.heureRetrait).
struct Changement {
    int erreur;             // of the open, the read or the write; 0 when none
    bool lu;                // the journal was read: `etat` is its order's
    EtatDeCommande etat;    // the order's state before the change
    bool ecrit;             // the record is written and synced
    bool fragmentLaisse;    // not written, but what was written of it stays
};

// Under the locks: reads the journal and, when order `numero` is in a state
// `permis` allows, appends `inscription`; says nothing.
void changerSousVerrou(Consultation& lecture, std::uint64_t numero, Inscription inscription,
                       bool (*permis)(EtatDeCommande), Changement& c)
{
    // These three are set before anything can fail, so a return at the next step leaves a result
    // that reads as "nothing read, nothing written". The state is not touched then, which is why
    // callers must look at `lu` before `etat`.
    c.lu = false;
    c.ecrit = false;
    c.fragmentLaisse = false;
    Tenue tenue;
    c.erreur = tenirEtLire(tenue, lecture, numero);
    // This way out skips relacher: it counts on tenirEtLire holding nothing when it reports an
    // error.
    if (c.erreur != 0) {
        return;
    }
    // Set before the write is tried, because `erreur` serves both the read and the write: with
    // `lu` true, an error can only come from the write.
    c.lu = true;
    c.etat = etatDeCommande(lecture.suivi, numero);
    // The state is judged and the record appended under the same hold of the locks, so no other
    // command that takes them can change the order in between. When `permis` refuses, `erreur`
    // stays 0 and `ecrit` false, so callers must test the state before `ecrit`, or a refusal would
    // pass for a failed write.
    if (permis(c.etat)) {
        c.erreur = inscrireEvenement(tenue.journal, inscription, numero);
        c.ecrit = c.erreur == 0;
        // Copied out while the journal is still held: `tenue` ends with this function, and the
        // message is made later by the caller.
        c.fragmentLaisse = tenue.journal.fragmentLaisse;
    }
    relacher(tenue);
}

// Starts "La commande n° <numero>".
void commencerPhrase(Texte& t, std::uint64_t numero)
{
    // Empties the text first, so it has to be the first call on a message; the cases that do not
    // use it call vider themselves.
    vider(t);
    ajouter(t, "La commande n° ");
    ajouterNombre(t, numero);
}

} // namespace

void refuserSelonLEtat(Impression& impression, std::uint64_t numero, EtatDeCommande etat,
                       const char* heureRetrait)
{
    Texte t;
    // There is no default and `t` is emptied only inside the cases: a state added to the
    // enumeration needs its own case here, or signaler would be given a text that was never
    // started.
    switch (etat) {
    case EtatDeCommande::Aucune:
        vider(t);
        ajouter(t, "Pas de commande n° ");
        ajouterNombre(t, numero);
        ajouter(t, " dans ");
        ajouter(t, FICHIER_COMMANDES);
        ajouter(t, " : rien n'est enregistré.\n");
        break;
    case EtatDeCommande::EnDouble:
        vider(t);
        ajouter(t, "Le numéro ");
        ajouterNombre(t, numero);
        ajouter(t, " est en double dans ");
        ajouter(t, FICHIER_COMMANDES);
        ajouter(t, " : rien n'est enregistré.\n");
        break;
    case EtatDeCommande::Prete:
        commencerPhrase(t, numero);
        ajouter(t, " est déjà prête : rien n'est enregistré.\n");
        break;
    case EtatDeCommande::Remise:
    case EtatDeCommande::RemisePrete:
        commencerPhrase(t, numero);
        ajouter(t, " a déjà été retirée, le ");
        // The time is read for the two handed-over states only. It is cut in two around its
        // separator: from "2026-12-25T19:00:00+01:00" come "2026-12-25", then, one character
        // further, the 8 of "19:00:00"; the offset from UTC is dropped.
        ajouter(t, heureRetrait, LONGUEUR_DATE);
        ajouter(t, " à ");
        ajouter(t, heureRetrait + LONGUEUR_DATE + 1, 8);
        ajouter(t, " : rien n'est enregistré.\n");
        break;
    case EtatDeCommande::Annulee:
    case EtatDeCommande::AnnuleeEchec:
        commencerPhrase(t, numero);
        ajouter(t, " est annulée : rien n'est enregistré.\n");
        break;
    // This wording answers an attempt to undo a hand-over. noterPrete accepts an order in this
    // state, so it does not come here with it.
    case EtatDeCommande::APreparer:
        commencerPhrase(t, numero);
        ajouter(t, " n'a pas été retirée : rien n'est enregistré.\n");
        break;
    }
    signaler(impression, t);
}

void signalerNonEnregistre(Impression& impression, const char* quoi, int erreur, bool fragmentLaisse)
{
    Texte t;
    vider(t);
    ajouter(t, quoi);
    // An unknown local time is no fault of the journal file, so this message leaves out the file's
    // name and the error text.
    if (erreur == ERREUR_HEURE_INCONNUE) {
        ajouter(t, " : l'heure locale est inconnue.\n");
    } else {
        ajouter(t, " : ");
        ajouter(t, FICHIER_COMMANDES);
        ajouter(t, " (");
        ajouter(t, texteErreurJournal(erreur));
        ajouter(t, ").\n");
    }
    signaler(impression, t);
    if (fragmentLaisse) {
        Texte avertissement;
        vider(avertissement);
        // formater writes straight into the buffer, past the ajouter functions, so the length has
        // to be set by hand from what it returns.
        avertissement.n = formater(avertissement.octets, sizeof avertissement.octets, TEXTE_FRAGMENT_LAISSE,
                                   FICHIER_COMMANDES);
        signaler(impression, avertissement);
    }
}

namespace {

// Given to changerSousVerrou to decide under the locks, then called again on the state brought
// back to choose the message. Both uses must stay the same test, or a refusal could be announced
// as a failed write.
bool peutEtrePrete(EtatDeCommande etat)
{
    return etat == EtatDeCommande::APreparer;
}

bool peutEtreRendue(EtatDeCommande etat)
{
    // Both handed-over states can be undone; they differ in whether the order had been marked
    // ready before it was handed over, which the final message of annulerRetrait tells.
    return etat == EtatDeCommande::Remise || etat == EtatDeCommande::RemisePrete;
}

} // namespace

int noterPrete(Impression& impression, Consultation& lecture, std::uint64_t numero)
{
    if (!journalEnService(impression)) {
        return 1;
    }
    Changement c{};
    changerSousVerrou(lecture, numero, Inscription::Prete, peutEtrePrete, c);
    // The order of the three tests matters: the state means something only once the journal was
    // read, and `ecrit` only once the state allowed the change.
    if (!c.lu) {
        signalerLecture(impression, c.erreur);
        return 1;
    }
    if (!peutEtrePrete(c.etat)) {
        refuserSelonLEtat(impression, numero, c.etat, lecture.heureRetrait);
        return 1;
    }
    if (!c.ecrit) {
        signalerNonEnregistre(impression, "Préparation non enregistrée", c.erreur, c.fragmentLaisse);
        return 1;
    }
    Texte t;
    vider(t);
    ajouter(t, "Commande n° ");
    ajouterNombre(t, numero);
    ajouter(t, " prête : client ");
    // The client and the amount come from the reading, which the caller owns, so they are still
    // there after the locks are released.
    ajouterEntier(t, lecture.commandeSuivie.client);
    ajouter(t, ", à encaisser ");
    ajouter(t, lecture.commandeSuivie.aPayer.texte, lecture.commandeSuivie.aPayer.longueur);
    ajouter(t, ".\n");
    confirmer(impression, t, "la préparation");
    return 0;
}

int annulerRetrait(Impression& impression, Consultation& lecture, std::uint64_t numero)
{
    if (!journalEnService(impression)) {
        return 1;
    }
    Changement c{};
    changerSousVerrou(lecture, numero, Inscription::AnnulationRetrait, peutEtreRendue, c);
    if (!c.lu) {
        signalerLecture(impression, c.erreur);
        return 1;
    }
    if (!peutEtreRendue(c.etat)) {
        // A ready order was not handed over, so there is nothing to undo. Passed on as it is,
        // Prete would give "est déjà prête", the answer to another command; turned into APreparer,
        // it gives "n'a pas été retirée".
        refuserSelonLEtat(impression, numero, c.etat == EtatDeCommande::Prete ? EtatDeCommande::APreparer : c.etat,
                          lecture.heureRetrait);
        return 1;
    }
    if (!c.ecrit) {
        signalerNonEnregistre(impression, "Annulation du retrait non enregistrée", c.erreur, c.fragmentLaisse);
        return 1;
    }
    Texte t;
    vider(t);
    ajouter(t, "Retrait de la commande n° ");
    ajouterNombre(t, numero);
    // `c.etat` is the state before the undoing: RemisePrete goes back to ready, Remise to an order
    // not yet marked ready.
    ajouter(t, c.etat == EtatDeCommande::RemisePrete ? " annulé : elle est de nouveau prête, à remettre.\n"
                                                      : " annulé : elle est de nouveau à remettre.\n");
    confirmer(impression, t, "l'annulation du retrait");
    return 0;
}
