// boutique-commandes jour [AAAA-MM-JJ]: a day's figures.
#include "comptoir/acces.h"
#include "comptoir/commandes.h"
#include "comptoir/lectures.h"
#include "donnees/journal.h"
#include "comptoir/somme.h"

#include <cstring>
#include <unistd.h>

namespace {

// A day's orders fall into two separate groups: commandes, total, deduction and aPayer cover those
// not cancelled, annulees and totalAnnule the cancelled ones. aRemettre is a part of commandes,
// not a further group. In the sample bilan below, 3 orders and 1 cancelled make four orders dated
// that day.
struct ChiffresDuJour {
    std::uint64_t commandes;
    std::uint64_t aRemettre;
    Somme total;
    Somme deduction;
    Somme aPayer;
    std::uint64_t annulees; // the day's orders cancelled since, left out of the above
    Somme totalAnnule;
};

// "<libellé><spaces><valeur>\n", LARGEUR_CHIFFRES columns.
void imprimerChiffre(Impression& impression, const char* libelle, const char* valeur, std::size_t n)
{
    Texte t;
    vider(t);
    ajouterChiffre(t, libelle, valeur, n);
    imprimer(impression, t);
}

void imprimerNombre(Impression& impression, const char* libelle, std::uint64_t nombre)
{
    Texte t;
    vider(t);
    ajouterNombre(t, nombre);
    imprimerChiffre(impression, libelle, t.octets, t.n);
}

void imprimerSomme(Impression& impression, const char* libelle, const Somme& somme)
{
    char texte[TAILLE_MONTANT];
    imprimerChiffre(impression, libelle, texte, ecrireSomme(texte, somme));
}

// Bilan du 2026-12-25
// Commandes :                    3
// Total :                    95.00
// Cagnotte déduite :          4.90
// À encaisser :              90.10
// Annulées :             1 (24.90)   (only when the day has cancelled orders)
// Encore à remettre :            1
void imprimerBilan(Impression& impression, const char* date, const ChiffresDuJour& b)
{
    Texte t;
    vider(t);
    ajouter(t, "Bilan du ");
    ajouter(t, date, LONGUEUR_DATE);
    ajouter(t, "\n");
    imprimer(impression, t);
    imprimerNombre(impression, "Commandes :", b.commandes);
    imprimerSomme(impression, "Total :", b.total);
    imprimerSomme(impression, "Cagnotte déduite :", b.deduction);
    imprimerSomme(impression, "À encaisser :", b.aPayer);
    if (b.annulees > 0) {
        // "Annulées :" and "<count> (<their total>)"
        Texte valeur;
        vider(valeur);
        ajouterNombre(valeur, b.annulees);
        ajouter(valeur, " (");
        char texte[TAILLE_MONTANT];
        ajouter(valeur, texte, ecrireSomme(texte, b.totalAnnule));
        ajouter(valeur, ")");
        imprimerChiffre(impression, "Annulées :", valeur.octets, valeur.n);
    }
    imprimerNombre(impression, "Encore à remettre :", b.aRemettre);
}

} // namespace

// Returns 0 once the figures are printed, 1 otherwise. A null `date` asks for today. The figures
// are gathered in full before the first one is printed, so a reading that fails halfway shows no
// partial bilan.
int bilanDuJour(Impression& impression, Consultation& lecture, const char* date)
{
    if (!journalEnService(impression)) {
        return 1;
    }
    char aujourdhui[LONGUEUR_HEURE + 1];
    if (date == nullptr) {
        if (!heureDuJournal(aujourdhui)) {
            signaler(impression, "Date du jour inconnue : donnez-la (boutique-commandes jour AAAA-MM-JJ).\n");
            return 1;
        }
        // `date` now points into the local buffer, which also holds the time of day. Only its
        // first LONGUEUR_DATE characters are used, by the comparison below and by imprimerBilan.
        date = aujourdhui;
    }
    Journal journal;
    const int erreur = ouvrirJournal(journal, AccesJournal::Lecture);
    if (erreur != 0) {
        signalerLecture(impression, erreur);
        return 1;
    }
    ChiffresDuJour b{0, 0, {}, {}, {}, 0, {}};
    commencerSomme(b.totalAnnule);
    commencerSomme(b.total);
    commencerSomme(b.deduction);
    commencerSomme(b.aPayer);
    bool lu = premiereLecture(lecture, journal.fd, journal.taille, &impression, 0);
    if (lu) {
        commencerSecondeLecture(lecture);
        Verdict verdict;
        while (commandeSuivante(lecture, verdict)) {
            const CommandeLue& c = lecture.lu.commande;
            // Compares the date part alone, so an order of 2026-12-25 counts whatever its hour.
            // Orders of other days are skipped before they touch a figure.
            if (std::memcmp(c.heure, date, LONGUEUR_DATE) != 0) {
                continue;
            }
            if (verdict == Verdict::Annulee || verdict == Verdict::AnnuleeEchec) {
                ++b.annulees;
                ajouterMontant(b.totalAnnule, c.total);
            } else {
                ++b.commandes;
                // The || binds tighter than the ?:, so this adds 1 for an order waiting or
                // prepared and 0 for another verdict.
                b.aRemettre += verdict == Verdict::ARemettre || verdict == Verdict::Prete ? 1 : 0;
                ajouterMontant(b.total, c.total);
                ajouterMontant(b.deduction, c.deduction);
                ajouterMontant(b.aPayer, c.aPayer);
            }
        }
        // The loop ends in the same way after the last order and on a failure; lecture.erreur
        // tells the two apart.
        lu = lecture.erreur == 0;
    }
    // Reached whether or not the reading succeeded, so the journal is closed once on both paths
    // before the result is reported.
    fermerJournal(journal);
    if (!lu) {
        signalerLecture(impression, lecture.erreur);
        return 1;
    }
    imprimerBilan(impression, date, b);
    return 0;
}
