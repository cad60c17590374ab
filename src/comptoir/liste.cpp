// boutique-commandes with no argument: the list to prepare from.
#include "comptoir/acces.h"
#include "comptoir/commandes.h"
#include "comptoir/lectures.h"
#include "donnees/journal.h"

#include <cstring>
#include <unistd.h>

namespace {

// The totals' labels end with the unit price's column.
constexpr std::size_t FIN_DES_LIBELLES = 2 + COLONNE_REFERENCE + 2 + COLONNE_QUANTITE + 2 + COLONNE_PRIX;

void ajouterColonne(Texte& t, const Montant& montant)
{
    ajouterColonne(t, montant.texte, montant.longueur, COLONNE_PRIX);
}

// "<libellé> <montant>", the label ending with the unit price's column.
void imprimerTotal(Impression& impression, const char* libelle, const Montant& montant)
{
    Texte t;
    vider(t);
    // "Total :" takes 7 columns, so 35 spaces go before it.
    ajouterADroite(t, libelle, std::strlen(libelle), FIN_DES_LIBELLES);
    ajouterColonne(t, montant);
    ajouter(t, "\n");
    imprimer(impression, t);
}

// One order, after a blank line (a prepared one's first line ends with
// " (prête)"):
//   Commande n° 1 : client 1234, le 2026-12-25 à 11:02:03
//       Référence     Quantité   Prix unitaire      Prix ligne
//             101           10            1.50           15.00
//                                     Total :           15.00
//                          Cagnotte déduite :            0.00
//                               À encaisser :           15.00
void imprimerCommande(Impression& impression, const CommandeLue& c, bool prete)
{
    Texte t;
    vider(t);
    ajouter(t, "\nCommande n° ");
    ajouterNombre(t, c.numero);
    ajouter(t, " : client ");
    ajouterEntier(t, c.client);
    ajouter(t, ", le ");
    ajouter(t, c.heure, LONGUEUR_DATE);
    ajouter(t, " à ");
    ajouter(t, c.heure + LONGUEUR_DATE + 1, 8);
    ajouter(t, prete ? " (prête)\n" : "\n");
    ajouterColonne(t, "Référence", std::strlen("Référence"), COLONNE_REFERENCE);
    ajouterColonne(t, "Quantité", std::strlen("Quantité"), COLONNE_QUANTITE);
    ajouterColonne(t, "Prix unitaire", std::strlen("Prix unitaire"), COLONNE_PRIX);
    ajouterColonne(t, "Prix ligne", std::strlen("Prix ligne"), COLONNE_PRIX);
    ajouter(t, "\n");
    imprimer(impression, t);
    for (std::int32_t i = 0; i < c.nbLignes; ++i) {
        const LigneDeCommandeLue& ligne = c.lignes[i];
        vider(t);
        ajouterColonne(t, ligne.reference, COLONNE_REFERENCE);
        ajouterColonne(t, ligne.quantite, COLONNE_QUANTITE);
        ajouterColonne(t, ligne.prixUnitaire);
        ajouterColonne(t, ligne.prixLigne);
        ajouter(t, "\n");
        imprimer(impression, t);
    }
    imprimerTotal(impression, "Total :", c.total);
    imprimerTotal(impression, "Cagnotte déduite :", c.deduction);
    imprimerTotal(impression, "À encaisser :", c.aPayer);
}

} // namespace

int listerCommandes(Impression& impression, Consultation& lecture)
{
    Journal journal;
    if (!ouvrirPourLire(impression, journal)) {
        return 1;
    }
    int statut = 0;
    if (!premiereLecture(lecture, journal.fd, journal.taille, &impression, 0)) {
        signalerLecture(impression, lecture.erreur);
        fermerJournal(journal);
        return 1;
    }
    Texte t;
    if (lecture.suivi.aRemettre == 0) {
        imprimer(impression, "Aucune commande à remettre.\n");
    } else {
        vider(t);
        ajouter(t, "Commandes à remettre : ");
        ajouterNombre(t, lecture.suivi.aRemettre);
        ajouter(t, "\n");
        imprimer(impression, t);
    }
    // The orders to hand over and, where they stand, the cancelled ones
    // whose kitty is still to correct, each after a blank line.
    commencerSecondeLecture(lecture);
    Verdict verdict;
    while (commandeSuivante(lecture, verdict)) {
        const CommandeLue& c = lecture.lu.commande;
        if (verdict == Verdict::ARemettre || verdict == Verdict::Prete) {
            imprimerCommande(impression, c, verdict == Verdict::Prete);
        } else if (verdict == Verdict::AnnuleeEchec) {
            vider(t);
            ajouter(t, "\nCommande n° ");
            ajouterNombre(t, c.numero);
            ajouter(t, " annulée : la cagnotte du client ");
            ajouterEntier(t, c.client);
            ajouter(t, " n'est pas corrigée, relancez boutique-commandes annuler ");
            ajouterNombre(t, c.numero);
            ajouter(t, ".\n");
            imprimer(impression, t);
        }
    }
    if (lecture.erreur != 0) {
        signalerLecture(impression, lecture.erreur);
        statut = 1;
    }
    fermerJournal(journal);
    return statut;
}
