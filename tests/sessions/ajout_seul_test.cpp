// A journal the system keeps append-only (chattr +a): records go in as
// anywhere, and a record whose write fails there cannot be cut back: what
// was written of it stays, the counter says so, and the next record's
// empreinte covers it. Needs root and a file system that keeps the
// attribute: skipped otherwise, with the reason.
#include "journal_outils.h"
#include "soutien/chaine.h"

#include <gtest/gtest.h>

#include "lanceur.h"

#include <cstdlib>
#include <string>
#include <sys/resource.h>

namespace fs = std::filesystem;
using namespace journal;

namespace {

// An order of client 1234, chained, written before the run.
const std::string COMMANDE_1 = enchainer(
    "commande\t1\t2026-12-25T11:02:03+01:00\t1234\t1\t15.00\t0.00\t15.00\t1.50\t#\n"
    "ligne\t1\t101\t10\t1.50\t15.00\t#\n");

// A shop whose journal holds COMMANDE_1 and is append-only; the attribute
// is taken off again before the folder goes.
class JournalEnAjoutSeul : public testing::Test {
protected:
    void SetUp() override
    {
        preparerBoutique(dossier.chemin());
        ecrireFichier(journal, COMMANDE_1);
        const std::string commande = "chattr +a '" + journal.string() + "' 2>/dev/null";
        if (std::system(commande.c_str()) != 0) {
            GTEST_SKIP() << "chattr +a refused here (it needs root and a file system that keeps it)";
        }
        enAjoutSeul = true;
    }
    void TearDown() override
    {
        if (enAjoutSeul) {
            const std::string commande = "chattr -a '" + journal.string() + "'";
            EXPECT_EQ(std::system(commande.c_str()), 0);
        }
    }
    Dossier dossier;
    fs::path journal = dossier.chemin() / "donnee/commandes.txt";
    bool enAjoutSeul = false;
};

TEST_F(JournalEnAjoutSeul, UnRetraitCoupeResteCommeFragmentEtLeSuivantLeCouvre)
{
    // The file may grow by 20 bytes only: the retrait record is cut there.
    const rlim_t limite = COMMANDE_1.size() + 20;
    Resultat r = lancerComptoir(dossier.chemin(), {"retirer", "1"}, [limite]() {
        const struct rlimit l = {limite, limite};
        setrlimit(RLIMIT_FSIZE, &l);
    });
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.sortie, "");
    EXPECT_EQ(r.erreur, "Retrait non enregistré : donnee/commandes.txt (File too large).\n"
                        "Attention : donnee/commandes.txt n'a pu être raccourci : le début de "
                        "l'enregistrement y reste, couvert par le suivant.\n");
    const std::string coupe = lireFichier(journal);
    ASSERT_EQ(coupe.size(), COMMANDE_1.size() + 20);
    EXPECT_EQ(coupe.substr(0, COMMANDE_1.size()), COMMANDE_1);
    EXPECT_EQ(coupe.substr(COMMANDE_1.size(), 10), "retrait\t1\t");

    // Once the limit is gone, the hand-over goes in after the fragment and
    // its line end, and its empreinte covers them.
    r = lancerComptoir(dossier.chemin(), {"retirer", "1", "carte"});
    EXPECT_EQ(r.statut, 0) << r.erreur;
    EXPECT_EQ(r.sortie, "Retrait de la commande n° 1 enregistré : client 1234, à encaisser 15.00.\n");
    const std::string apres = lireFichier(journal);
    ASSERT_EQ(apres.substr(0, coupe.size()), coupe);
    EXPECT_EQ(apres.substr(coupe.size(), 11), "\nretrait\t1\t");
    EXPECT_NE(apres.find("\tcarte\t", coupe.size()), std::string::npos);
    EXPECT_EQ(apres, enchainer(aRecalculer(apres, coupe.size() + 1)));

    r = lancerComptoir(dossier.chemin(), {"verifier"});
    EXPECT_EQ(r.statut, 0);
    const std::string derniere = apres.substr(apres.size() - 65, 64);
    EXPECT_EQ(r.sortie, "Ligne 3 : fragment, couvert par la ligne 4.\n"
                        "Chaîne intacte : 3 lignes chaînées, dernière empreinte " + derniere + ".\n");
}

// The same for an order: the checkout says it is not recorded, and why, and
// what stays of it; the next order chains over that fragment.
TEST_F(JournalEnAjoutSeul, UneCommandeCoupeeResteCommeFragmentEtLaSuivanteLaCouvre)
{
    const fs::path entree = dossier.chemin() / "achat.txt";
    ecrireFichier(entree, ACHAT);
    auto caisse = [&](rlim_t limite) {
        lanceur::Lancement l;
        l.commande = {boutique};
        l.dossier = dossier.chemin().string();
        l.entree = entree.string();
        l.echeance = std::chrono::milliseconds(30000);
        l.preparer = [limite]() {
            environnement(-1);
            const struct rlimit r = {limite, limite};
            setrlimit(RLIMIT_FSIZE, &r);
        };
        lanceur::Processus p;
        lanceur::demarrer(p, l);
        return conclure(p);
    };
    Resultat r = caisse(COMMANDE_1.size() + 20);
    EXPECT_EQ(r.statut, 1);
    EXPECT_NE(r.sortie.find("Commande non enregistrée : signalez-le au comptoir.\n"), std::string::npos);
    EXPECT_EQ(r.erreur, "Commande du client 1234 non enregistrée dans donnee/commandes.txt : File too large.\n"
                        "Attention : donnee/commandes.txt n'a pu être raccourci : le début de "
                        "l'enregistrement y reste, couvert par le suivant.\n");
    const std::string coupe = lireFichier(journal);
    ASSERT_EQ(coupe.size(), COMMANDE_1.size() + 20);
    EXPECT_EQ(coupe.substr(COMMANDE_1.size(), 11), "commande\t2\t");

    // Number 2 stands whole in the fragment (a tab follows it): the next
    // order takes 3, so that no number is given twice.
    r = caisse(RLIM_INFINITY);
    EXPECT_EQ(r.statut, 0) << r.erreur;
    EXPECT_NE(r.sortie.find("Commande n° 3 enregistrée"), std::string::npos);
    const std::string apres = lireFichier(journal);
    ASSERT_EQ(apres.substr(0, coupe.size()), coupe);
    EXPECT_EQ(apres.substr(coupe.size(), 12), "\ncommande\t3\t");
    EXPECT_EQ(apres, enchainer(aRecalculer(apres, coupe.size() + 1)));
}

} // namespace
