// boutique-commandes: the counter where the shop's staff see the orders to
// prepare and hand over, see what to gather for them, record that an order was handed over, and sum a
// day. It reads the order journal donnee/commandes.txt that boutique writes
// at each checkout, from the shop's folder, as boutique does.
//
// Exit status: 0 when done; 1 when it could not be done (it says why on
// standard error); 2 for a wrong command line (the usage on standard error).
#include "comptoir/arguments.h"
#include "comptoir/commandes.h"
#include "comptoir/impression.h"
#include "comptoir/lectures.h"
#include "comptoir/preparation.h"
#include "entree/ecriture.h"

#include <csignal>
#include <cstring>

namespace {

// The reading of the journal every command makes: 1.2 MB, kept out of the
// stack, whose limit may be as low as a user sets it (ulimit -s).
Consultation consultation;

// What preparer gathers: 1.2 MB, out of the stack for the same reason.
Preparation preparation;

// What a closing counts for each order number: 4 MiB, out of the stack too.
ComptesDeCloture cloture;

} // namespace

int main(int argc, char** argv)
{
    // A write past a file size limit fails as any write does, and is said;
    // the signal would end the run in the middle of a record.
    std::signal(SIGXFSZ, SIG_IGN);
    // The save lock's wait line goes through the console.
    initialiserSortie();
    Impression impression;
    commencerImpression(impression);
    Demande demande;
    lireArguments(argc, argv, demande);
    int statut = 0;
    switch (demande.action) {
    case Action::Aide:
        imprimer(impression, AIDE);
        break;
    case Action::Version:
        imprimer(impression, VERSION);
        break;
    case Action::Erreur:
        signaler(impression, demande.erreur);
        signaler(impression, USAGE);
        statut = 2;
        break;
    case Action::Lister:
        statut = listerCommandes(impression, consultation);
        break;
    case Action::Preparer:
        statut = preparerCommandes(impression, consultation, preparation);
        break;
    case Action::Retirer:
        statut = retirerCommande(impression, consultation, demande.numero, demande.moyen);
        break;
    case Action::Prete:
        statut = noterPrete(impression, consultation, demande.numero);
        break;
    case Action::Annuler:
        statut = annulerCommande(impression, consultation, demande.numero);
        break;
    case Action::AnnulerRetrait:
        statut = annulerRetrait(impression, consultation, demande.numero);
        break;
    case Action::Jour:
        statut = bilanDuJour(impression, consultation, demande.dateDonnee ? demande.date : nullptr);
        break;
    case Action::Cloture:
        statut = cloturer(impression, consultation, cloture, demande.periode);
        break;
    case Action::Verifier:
        statut = verifierLeJournal(impression);
        break;
    }
    terminerImpression(impression);
    if (impression.erreur != 0) {
        // What was asked for did not reach its reader: not done.
        Texte texte;
        vider(texte);
        ajouter(texte, "boutique-commandes : écriture impossible sur la sortie standard (");
        ajouter(texte, std::strerror(impression.erreur));
        ajouter(texte, ").\n");
        signaler(impression, texte);
        return statut == 0 ? 1 : statut;
    }
    return statut;
}
