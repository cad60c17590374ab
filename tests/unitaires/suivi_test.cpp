// What the counter makes of an order's records, one after the other: the
// state each record leads to, and the records that contradict the ones
// before them (reported and ignored).
#include "comptoir/suivi.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using G = GenreDEnregistrement;

// The counter's four bits per number: larger than a test's stack should hold.
Numeros numeros;

// One record handed to the counter, with the answer and the state expected from it.
struct Pas {
    G genre;            // Commande for the order itself
    Note note;          // what the record is noted as
    EtatDeCommande etat; // the order's state after it
};

// Records applied in order to one and the same order. The first is always the Commande, since an
// event on a number without an order is answered Inconnue.
struct Cas {
    const char* nom;
    std::vector<Pas> pas;
};

// The states remember whether the order had been prepared: a retrait leads from Prete to
// RemisePrete but from APreparer to Remise, so cancelling it returns to the right one of the two.
// A refused record repeats the state of the step before it. After a failed correction,
// AnnuleeEchec accepts a new Annulation, which leads back to Annulee, where a further one is
// DejaAnnulee.
const Cas CAS[] = {
    {"préparée, retirée, retrait annulé, retirée",
     {{G::Commande, Note::Nouvelle, EtatDeCommande::APreparer},
      {G::Prete, Note::Appliquee, EtatDeCommande::Prete},
      {G::Retrait, Note::Appliquee, EtatDeCommande::RemisePrete},
      {G::AnnulationRetrait, Note::Appliquee, EtatDeCommande::Prete},
      {G::Retrait, Note::Appliquee, EtatDeCommande::RemisePrete}}},
    {"retirée sans être préparée, puis rendue à remettre",
     {{G::Commande, Note::Nouvelle, EtatDeCommande::APreparer},
      {G::Retrait, Note::Appliquee, EtatDeCommande::Remise},
      {G::AnnulationRetrait, Note::Appliquee, EtatDeCommande::APreparer},
      {G::AnnulationRetrait, Note::PasRemise, EtatDeCommande::APreparer}}},
    {"préparée deux fois, retirée deux fois",
     {{G::Commande, Note::Nouvelle, EtatDeCommande::APreparer},
      {G::Prete, Note::Appliquee, EtatDeCommande::Prete},
      {G::Prete, Note::DejaPrete, EtatDeCommande::Prete},
      {G::AnnulationRetrait, Note::PasRemise, EtatDeCommande::Prete},
      {G::Retrait, Note::Appliquee, EtatDeCommande::RemisePrete},
      {G::Retrait, Note::DejaRemise, EtatDeCommande::RemisePrete},
      {G::Prete, Note::DejaRemise, EtatDeCommande::RemisePrete},
      {G::Annulation, Note::DejaRemise, EtatDeCommande::RemisePrete}}},
    {"annulée : rien d'autre ne s'applique",
     {{G::Commande, Note::Nouvelle, EtatDeCommande::APreparer},
      {G::Annulation, Note::Appliquee, EtatDeCommande::Annulee},
      {G::Annulation, Note::DejaAnnulee, EtatDeCommande::Annulee},
      {G::Retrait, Note::Annulee, EtatDeCommande::Annulee},
      {G::Prete, Note::Annulee, EtatDeCommande::Annulee},
      {G::AnnulationRetrait, Note::Annulee, EtatDeCommande::Annulee}}},
    {"une correction échouée, puis réessayée une fois",
     {{G::Commande, Note::Nouvelle, EtatDeCommande::APreparer},
      {G::Prete, Note::Appliquee, EtatDeCommande::Prete},
      {G::Annulation, Note::Appliquee, EtatDeCommande::Annulee},
      {G::CorrectionEchouee, Note::Appliquee, EtatDeCommande::AnnuleeEchec},
      {G::CorrectionEchouee, Note::PasAnnulee, EtatDeCommande::AnnuleeEchec},
      {G::Retrait, Note::Annulee, EtatDeCommande::AnnuleeEchec},
      {G::Annulation, Note::Appliquee, EtatDeCommande::Annulee},
      {G::Annulation, Note::DejaAnnulee, EtatDeCommande::Annulee}}},
    {"un échec de correction sans annulation",
     {{G::Commande, Note::Nouvelle, EtatDeCommande::APreparer},
      {G::CorrectionEchouee, Note::PasAnnulee, EtatDeCommande::APreparer}}},
};

TEST(SuiviDesCommandes, ChaqueEnregistrementMeneLaCommandeOuIlDitOuEstIgnore)
{
    for (const Cas& c : CAS) {
        SCOPED_TRACE(c.nom);
        // The counter is shared by all the tests and cases, so it is started afresh each time;
        // otherwise number 7 would still carry the previous case's order.
        commencerNumeros(numeros);
        std::uint64_t aRemettre = 0;
        for (std::size_t i = 0; i < c.pas.size(); ++i) {
            SCOPED_TRACE("pas " + std::to_string(i + 1));
            const Pas& p = c.pas[i];
            // The order itself and the events that follow it enter by two different functions;
            // both take the same number.
            const Note note = p.genre == G::Commande ? noterCommande(numeros, 7)
                                                     : noterEvenement(numeros, p.genre, 7);
            EXPECT_EQ(note, p.note);
            // Checked after refused records too: a note such as DejaRemise must leave the state
            // untouched.
            EXPECT_EQ(etatDeCommande(numeros, 7), p.etat);
            // With a single order the count is 1 while it waits, prepared or not, and 0 once
            // handed over or cancelled. The first case gives 1, 1, 0, 1, 0: cancelling a retrait
            // puts the order back in the count.
            aRemettre = p.etat == EtatDeCommande::APreparer || p.etat == EtatDeCommande::Prete ? 1 : 0;
            EXPECT_EQ(numeros.aRemettre, aRemettre);
        }
    }
}

TEST(SuiviDesCommandes, UnEnregistrementDUnNumeroSansCommandeOuEnDoubleEstSignale)
{
    commencerNumeros(numeros);
    // Number 3 never receives an order, so each kind of event gets the same answer.
    for (G g : {G::Retrait, G::Prete, G::Annulation, G::CorrectionEchouee, G::AnnulationRetrait}) {
        EXPECT_EQ(noterEvenement(numeros, g, 3), Note::Inconnue);
    }
    // Past the largest number followed, the answer is HorsLimite and not Inconnue.
    EXPECT_EQ(noterEvenement(numeros, G::Prete, NUMERO_SUIVI_MAX + 1), Note::HorsLimite);
    // A number used twice: its retraits count for the oldest orders still
    // to hand over, and nothing else of it is applied.
    EXPECT_EQ(noterCommande(numeros, 5), Note::Nouvelle);
    EXPECT_EQ(noterCommande(numeros, 5), Note::EnDouble);
    EXPECT_EQ(etatDeCommande(numeros, 5), EtatDeCommande::EnDouble);
    EXPECT_EQ(noterEvenement(numeros, G::Prete, 5), Note::NumeroEnDouble);
    EXPECT_EQ(noterEvenement(numeros, G::Annulation, 5), Note::NumeroEnDouble);
    // Two orders bear number 5, so two retraits are applied and the third finds nothing left to
    // hand over.
    EXPECT_EQ(noterEvenement(numeros, G::Retrait, 5), Note::Appliquee);
    EXPECT_EQ(noterEvenement(numeros, G::Retrait, 5), Note::Appliquee);
    EXPECT_EQ(noterEvenement(numeros, G::Retrait, 5), Note::DejaRemise);
    // Both orders of number 5 have left the count, and the refused records before and between have
    // added nothing to it.
    EXPECT_EQ(numeros.aRemettre, 0u);
}

// The second reading sees each order as the first left it.
TEST(SuiviDesCommandes, LaSecondeLectureDitCeQueChaqueCommandeEstDevenue)
{
    commencerNumeros(numeros);
    // Five orders, each led to a different end: number 1 gets no event and stays to be handed
    // over.
    for (std::uint64_t n = 1; n <= 5; ++n) {
        noterCommande(numeros, n);
    }
    noterEvenement(numeros, G::Prete, 2);
    noterEvenement(numeros, G::Retrait, 3);
    noterEvenement(numeros, G::Annulation, 4);
    // The cancellation must come before the failed correction, which on an order not cancelled
    // would be answered PasAnnulee and ignored.
    noterEvenement(numeros, G::Annulation, 5);
    noterEvenement(numeros, G::CorrectionEchouee, 5);
    // In the order of the numbers from 1, hence the n - 1 below.
    const Verdict attendus[] = {Verdict::ARemettre, Verdict::Prete, Verdict::Remise, Verdict::Annulee,
                                Verdict::AnnuleeEchec};
    // The orders are gone through again in the order they were noted, once all the events are
    // known: number 3, noted before its retrait, is now seen as Remise.
    for (std::uint64_t n = 1; n <= 5; ++n) {
        EXPECT_EQ(revoir(numeros, n), attendus[n - 1]) << "commande " << n;
    }
}

} // namespace
