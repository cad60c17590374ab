// One journal written by many at once: kiosks checking out side by side and
// counters handing over side by side, where no lock on donnee/ can be taken
// (a folder its user cannot read) and where two shop folders reach one
// journal through a hard link (each folder's lock then keeps out only its own
// sessions). Whatever a client or the staff were told must be in the journal,
// once, whole.
#include "autre_utilisateur.h"
#include "journal_outils.h"
#include "releve_journal.h"
#include "session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace journal;

namespace {

// Kiosks started together, all brought to their menu with their cart filled,
// then all told to quit at once: their checkouts run side by side.
struct Kiosque {
    fs::path travail; // the shop folder it runs in
};

// The number each kiosk was told, in the order of `kiosques`; -1 for a
// kiosk that was told none. `utilisateur` >= 0: run with that user's ids.
std::vector<int> passerEnCaisse(const std::string& programme, const std::vector<Kiosque>& kiosques,
                                int utilisateur, bool& idsImpossibles)
{
    std::vector<std::unique_ptr<sessions::Session>> ouvertes;
    for (const Kiosque& k : kiosques) {
        ouvertes.push_back(std::make_unique<sessions::Session>(programme, k.travail, utilisateur));
        ouvertes.back()->ecrire(ACHAT_JUSQU_AU_MENU);
    }
    for (auto& s : ouvertes) {
        EXPECT_TRUE(s->attendre("Vous choisissez: ", 2)) << s->sortie() << s->erreur();
    }
    for (auto& s : ouvertes) {
        s->ecrire(ACHAT_FIN);
    }
    std::vector<int> numeros;
    for (auto& s : ouvertes) {
        const sessions::Fin fin = s->finir("");
        idsImpossibles = idsImpossibles || (WIFEXITED(fin.statut) && WEXITSTATUS(fin.statut) == 125);
        EXPECT_FALSE(fin.delaiDepasse);
        const int n = numeroAnnonce(fin.sortie);
        EXPECT_GT(n, 0) << "a kiosk was told no order number; standard output:\n"
                        << fin.sortie << "standard error:\n" << fin.erreur;
        numeros.push_back(n);
    }
    return numeros;
}

// The journal holds every number told, once each, as a whole order of the
// checkout ACHAT, and nothing that is not whole; each line chained on the
// one before it, whichever checkout wrote it.
void verifierCommandesAnnoncees(const std::string& texte, std::vector<int> annonces)
{
    const sessions::JournalLu j = sessions::lireJournal(texte);
    EXPECT_EQ(j.defauts, std::vector<std::string>{}) << "records not whole in the journal";
    EXPECT_EQ(j.sansEmpreinte, std::vector<std::size_t>{}) << "records without their empreinte";
    EXPECT_EQ(j.ruptures, std::vector<std::size_t>{}) << "lines whose empreinte breaks the chain";
    std::sort(annonces.begin(), annonces.end());
    std::vector<int> repetes;
    for (std::size_t i = 1; i < annonces.size(); ++i) {
        if (annonces[i] == annonces[i - 1]) {
            repetes.push_back(annonces[i]);
        }
    }
    EXPECT_EQ(repetes, std::vector<int>{}) << "numbers told to two clients";
    std::vector<int> auJournal;
    for (const sessions::CommandeLue& c : j.commandes) {
        auJournal.push_back(c.numero);
        EXPECT_EQ(c.client, "1234") << "order " << c.numero;
        ASSERT_EQ(c.lignes.size(), 1u) << "order " << c.numero;
        EXPECT_EQ(c.lignes[0].reference + " " + c.lignes[0].quantite + " " + c.lignes[0].prixUnitaire +
                      " " + c.lignes[0].prixLigne,
                  "101 10 1.50 15.00")
            << "order " << c.numero;
        EXPECT_EQ(c.total + " " + c.deduction + " " + c.aPayer, "15.00 0.00 15.00")
            << "order " << c.numero;
    }
    std::sort(auJournal.begin(), auJournal.end());
    EXPECT_EQ(auJournal, annonces) << "the whole orders of the journal are not the ones told";
}

// A shop in a folder of /tmp handed to another user, with a copy of both
// programs, whose donnee/ that user cannot read (mode 0300): no lock on it
// can be taken. `raison` says why it cannot be set up (the test is then
// skipped).
struct BoutiqueSansVerrou {
    std::unique_ptr<sessions::DossierPartage> dossier;
    std::string comptoir;   // the copy of the counter
    int utilisateur = -1;   // the ids to run with; -1: the test's own
    std::string raison;

    fs::path travail() const { return dossier->chemin(); }
    fs::path journal() const { return dossier->chemin() / "donnee/commandes.txt"; }
};

void preparerSansVerrou(BoutiqueSansVerrou& b, const std::string& journalDAbord)
{
    const int autre = sessions::autreUtilisateur();
    if (autre < 0) {
        b.raison = "no user other than root to run the programs as";
        return;
    }
    b.dossier = std::make_unique<sessions::DossierPartage>(boutique);
    b.comptoir = (b.travail() / "boutique-commandes").string();
    fs::copy_file(journal::comptoir, b.comptoir);
    fs::permissions(b.comptoir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    preparerBoutique(b.travail());
    ecrireFichier(b.journal(), journalDAbord);
    b.utilisateur = geteuid() == 0 ? autre : -1;
    if (b.utilisateur >= 0 && !b.dossier->donnerA(b.utilisateur)) {
        b.raison = "could not give the shop folder to user " + std::to_string(autre);
        return;
    }
    b.raison = b.dossier->inaccessiblePour(autre);
    if (b.raison.empty() && chmod((b.travail() / "donnee").c_str(), 0300) != 0) {
        b.raison = "chmod 0300 donnee failed";
    }
}

constexpr int KIOSQUES = 10;
constexpr int TOURS = 3;

TEST(JournalPartage, SansVerrouPossibleChaqueCommandeAnnonceeEstAuJournalEntiereEtUneFois)
{
    BoutiqueSansVerrou b;
    preparerSansVerrou(b, "");
    if (!b.raison.empty()) {
        GTEST_SKIP() << b.raison;
    }
    const std::vector<Kiosque> kiosques(KIOSQUES, Kiosque{b.travail()});
    std::vector<int> annonces;
    bool idsImpossibles = false;
    for (int tour = 0; tour < TOURS && !idsImpossibles; ++tour) {
        SCOPED_TRACE("round " + std::to_string(tour + 1));
        const std::vector<int> n = passerEnCaisse(b.dossier->programme(), kiosques, b.utilisateur,
                                                  idsImpossibles);
        annonces.insert(annonces.end(), n.begin(), n.end());
    }
    if (idsImpossibles) {
        GTEST_SKIP() << "could not run the program as user " << b.utilisateur;
    }
    verifierCommandesAnnoncees(lireFichier(b.journal()), annonces);
}

// The text of a line of `texte` from `debut` to `fin`, whatever stands
// between (a time the test does not fix).
bool aUneLigne(const std::string& texte, const std::string& debut, const std::string& fin)
{
    for (std::size_t i = 0; i < texte.size();) {
        const std::size_t bout = texte.find('\n', i);
        const std::string l = texte.substr(i, bout == std::string::npos ? bout : bout - i + 1);
        if (l.size() >= debut.size() + fin.size() && l.compare(0, debut.size(), debut) == 0 &&
            l.compare(l.size() - fin.size(), fin.size(), fin) == 0) {
            return true;
        }
        i = bout == std::string::npos ? texte.size() : bout + 1;
    }
    return false;
}

// A journal long enough that a counter takes a while to read it: the time
// between its check and its append. Chained.
constexpr int COMMANDES_LUES = 4000;

std::string longJournal()
{
    std::string texte;
    for (int n = 1; n <= COMMANDES_LUES; ++n) {
        texte += commandeSimple(n, "2026-12-25T10:00:00+01:00", 1000 + n % 1000, "2.00");
    }
    return enchainer(texte);
}

// The retrait records appended to `avant` in `apres` are whole, each one
// chained on the line before it, and are those of orders 1 to `retraits`,
// once each, in some order.
void verifierRetraitsAjoutes(const std::string& avant, const std::string& apres, int retraits)
{
    ASSERT_EQ(apres.compare(0, avant.size(), avant), 0) << "the orders were overwritten";
    const sessions::JournalLu j = sessions::lireJournal(apres.substr(avant.size()));
    EXPECT_EQ(j.defauts, std::vector<std::string>{});
    EXPECT_EQ(j.sansEmpreinte, std::vector<std::size_t>{});
    EXPECT_EQ(sessions::lireJournal(apres).ruptures, std::vector<std::size_t>{})
        << "lines whose empreinte breaks the chain";
    std::vector<int> retires;
    for (const sessions::RetraitLu& r : j.retraits) {
        retires.push_back(r.numero);
        EXPECT_EQ(r.moyen, "non-precise") << "the retrait of order " << r.numero;
    }
    std::sort(retires.begin(), retires.end());
    std::vector<int> attendus;
    for (int n = 1; n <= retraits; ++n) {
        attendus.push_back(n);
    }
    EXPECT_EQ(retires, attendus) << "the retrait records after the orders";
}

std::string enregistre(int n)
{
    return "Retrait de la commande n° " + std::to_string(n) + " enregistré : client " +
           std::to_string(1000 + n % 1000) + ", à encaisser 2.00.\n";
}

constexpr int RETRAITS = 20;     // the orders handed over
constexpr int PAR_MANCHE = 4;    // orders handed over at once, two counters each

TEST(JournalPartage, SansVerrouDeuxComptoirsPourLaMemeCommandeUnSeulLaRemet)
{
    const std::string avant = longJournal();
    BoutiqueSansVerrou b;
    preparerSansVerrou(b, avant);
    if (!b.raison.empty()) {
        GTEST_SKIP() << b.raison;
    }
    std::map<int, int> enregistres; // order -> counters that said they recorded it
    int total = 0;
    for (int premiere = 1; premiere <= RETRAITS; premiere += PAR_MANCHE) {
        std::vector<std::pair<int, std::unique_ptr<lanceur::Processus>>> comptoirs;
        for (int n = premiere; n < premiere + PAR_MANCHE; ++n) {
            for (int fois = 0; fois < 2; ++fois) {
                comptoirs.emplace_back(n, demarrerComptoir(b.travail(), {"retirer", std::to_string(n)},
                                                           b.utilisateur, b.comptoir));
            }
        }
        for (auto& [n, p] : comptoirs) {
            const Resultat r = conclure(*p);
            if (r.statut == 125) {
                GTEST_SKIP() << "could not run the counter as user " << b.utilisateur;
            }
            SCOPED_TRACE("retirer " + std::to_string(n));
            EXPECT_FALSE(r.bloque);
            if (r.sortie == enregistre(n)) {
                EXPECT_EQ(r.statut, 0);
                ++enregistres[n];
                ++total;
            } else {
                EXPECT_EQ(r.statut, 1) << r.sortie << r.erreur;
                EXPECT_EQ(r.sortie, "");
                EXPECT_TRUE(aUneLigne(r.erreur,
                                      "La commande n° " + std::to_string(n) + " a déjà été retirée, le ",
                                      " : aucun retrait enregistré.\n"))
                    << r.erreur;
            }
        }
    }
    for (int n = 1; n <= RETRAITS; ++n) {
        EXPECT_EQ(enregistres[n], 1) << "counters that said they recorded the hand-over of order " << n;
    }
    EXPECT_EQ(total, RETRAITS);
    verifierRetraitsAjoutes(avant, lireFichier(b.journal()), RETRAITS);
}

// Two shop folders whose donnee/commandes.txt are one file (a hard link):
// A and B, each lockable.
struct DeuxBoutiques {
    Dossier dossier;
    fs::path a = dossier.chemin() / "a";
    fs::path b = dossier.chemin() / "b";

    explicit DeuxBoutiques(const std::string& journalDAbord)
    {
        preparerBoutique(a);
        preparerBoutique(b);
        ecrireFichier(a / "donnee/commandes.txt", journalDAbord);
        fs::create_hard_link(a / "donnee/commandes.txt", b / "donnee/commandes.txt");
    }
};

constexpr int KIOSQUES_PAR_BOUTIQUE = 6;
constexpr int TOURS_LIEN = 4;

TEST(JournalPartage, UnJournalDeDeuxBoutiquesParUnLienDurNePerdRienNiNeDonneUnNumeroDeuxFois)
{
    DeuxBoutiques d("");
    std::vector<Kiosque> kiosques;
    for (int i = 0; i < KIOSQUES_PAR_BOUTIQUE; ++i) {
        kiosques.push_back({d.a});
        kiosques.push_back({d.b});
    }
    std::vector<int> annonces;
    bool idsImpossibles = false;
    for (int tour = 0; tour < TOURS_LIEN; ++tour) {
        SCOPED_TRACE("round " + std::to_string(tour + 1));
        const std::vector<int> n = passerEnCaisse(boutique, kiosques, -1, idsImpossibles);
        annonces.insert(annonces.end(), n.begin(), n.end());
    }
    EXPECT_TRUE(fs::equivalent(d.a / "donnee/commandes.txt", d.b / "donnee/commandes.txt"))
        << "the two folders no longer share their journal";
    verifierCommandesAnnoncees(lireFichier(d.a / "donnee/commandes.txt"), annonces);
}

constexpr int RETRAITS_LIEN = 24; // A hands over the odd orders, B the even ones, all at once

TEST(JournalPartage, DesComptoirsDeDeuxBoutiquesParUnLienDurNePerdentAucunRetrait)
{
    const std::string avant = longJournal();
    DeuxBoutiques d(avant);
    std::vector<std::pair<int, std::unique_ptr<lanceur::Processus>>> comptoirs;
    for (int n = 1; n <= RETRAITS_LIEN; ++n) {
        comptoirs.emplace_back(n, demarrerComptoir(n % 2 == 1 ? d.a : d.b, {"retirer", std::to_string(n)}));
    }
    for (auto& [n, p] : comptoirs) {
        SCOPED_TRACE("retirer " + std::to_string(n));
        const Resultat r = conclure(*p);
        EXPECT_FALSE(r.bloque);
        EXPECT_EQ(r.statut, 0) << r.erreur;
        EXPECT_EQ(r.sortie, enregistre(n));
    }
    verifierRetraitsAjoutes(avant, lireFichier(d.b / "donnee/commandes.txt"), RETRAITS_LIEN);
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // ctest lists the tests with --gtest_list_tests alone: only a run needs
    // the programs.
    if (argc == 1 && GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s BOUTIQUE BOUTIQUE_COMMANDES\n", argv[0]);
        return 2;
    }
    boutique = fs::absolute(argv[1]).string();
    journal::comptoir = fs::absolute(argv[2]).string();
    return RUN_ALL_TESTS();
}
