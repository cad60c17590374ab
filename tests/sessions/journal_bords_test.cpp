// The journal at its edges: a last line torn inside its number, more numbers
// used twice than the counter follows, a link into a folder that is not
// there, a journal that is one of the shop's data files, a small stack, a
// local time the journal cannot write. Each case is a small fixture, the
// program run for real, its exact output and status, and the files after.
#include "journal_outils.h"
#include "releve_journal.h"
#include "session.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace journal;

namespace {

const std::string HEURE = "2026-12-25T10:00:00+01:00";

void verifier(const Resultat& r, int statut, const std::string& sortie, const std::string& erreur)
{
    EXPECT_FALSE(r.bloque);
    EXPECT_EQ(r.statut, statut);
    EXPECT_EQ(r.sortie, sortie);
    EXPECT_EQ(r.erreur, erreur);
}

std::string anomalie(int ligne, const std::string& quoi)
{
    return "Attention : donnee/commandes.txt, ligne " + std::to_string(ligne) + " : " + quoi + "\n";
}

std::string aDroite(const std::string& texte, std::size_t colonnes)
{
    return std::string(colonnes > texte.size() ? colonnes - texte.size() : 0, ' ') + texte;
}

// An order as the list shows it: one line of `montant`, reference 101,
// quantity 1, no deduction, made at HEURE.
std::string blocSimple(int n, int client, const std::string& montant)
{
    return "\nCommande n° " + std::to_string(n) + " : client " + std::to_string(client) +
           ", le 2026-12-25 à 10:00:00\n"
           "    Référence     Quantité   Prix unitaire      Prix ligne\n"
           "  " + aDroite("101", 11) + "  " + aDroite("1", 11) + "  " + aDroite(montant, 14) + "  " +
           aDroite(montant, 14) + "\n"
           "                                   Total :" + aDroite(montant, 16) + "\n"
           "                        Cagnotte déduite :" + aDroite("0.00", 16) + "\n"
           "                             À encaisser :" + aDroite(montant, 16) + "\n";
}

std::string bilan(const std::string& date, const std::string& commandes, const std::string& total,
                  const std::string& deduction, const std::string& aPayer, const std::string& aRemettre)
{
    auto chiffre = [](const char* libelle, const std::string& valeur, std::size_t colonnesLibelle) {
        return std::string(libelle) + std::string(32 - colonnesLibelle - valeur.size(), ' ') + valeur + "\n";
    };
    return "Bilan du " + date + "\n" + chiffre("Commandes :", commandes, 11) + chiffre("Total :", total, 7) +
           chiffre("Cagnotte déduite :", deduction, 18) + chiffre("À encaisser :", aPayer, 13) +
           chiffre("Encore à remettre :", aRemettre, 19);
}

// A scratch shop: the sample data and a journal.
struct Boutique {
    Dossier dossier;
    fs::path travail = dossier.chemin();
    fs::path journal = dossier.chemin() / "donnee/commandes.txt";

    Boutique() { preparerBoutique(travail); }
};

// ---- A torn last line -----------------------------------------------------

// Orders 1 to 12, whole and chained; client 1000 + N, 2.00 each.
std::string douzeCommandes()
{
    std::string texte;
    for (int n = 1; n <= 12; ++n) {
        texte += commandeSimple(n, HEURE, 1000 + n, "2.00");
    }
    return enchainer(texte);
}

struct Dechirure {
    const char* nom;
    std::string fin; // what follows order 12
};

// A failing case is shown by its name.
void PrintTo(const Dechirure& d, std::ostream* os)
{
    *os << d.nom;
}

class DerniereLigneDechiree : public testing::TestWithParam<Dechirure> {};

// A checkout killed ten bytes into writing order 13 leaves "commande\t1":
// that 1 is no number (no tab follows it). The next order is 13, and order 2
// stays the only order 2; the next records chain over the fragment.
TEST_P(DerniereLigneDechiree, LaCaisseNumeroteApresLaDerniereCommandeEtRetirerDeuxNeVoitQuUneCommande)
{
    Boutique b;
    const std::string avant = douzeCommandes() + GetParam().fin;
    ecrireFichier(b.journal, avant);
    const sessions::Fin fin = sessions::executer(boutique, b.travail, ACHAT);
    EXPECT_FALSE(fin.delaiDepasse);
    EXPECT_EQ(numeroAnnonce(fin.sortie), 13) << fin.sortie;
    EXPECT_TRUE(WIFEXITED(fin.statut) && WEXITSTATUS(fin.statut) == 0) << fin.erreur;

    const std::string apres = lireFichier(b.journal);
    const std::string garde = douzeCommandes() + "commande\t1\n";
    ASSERT_EQ(apres.compare(0, garde.size(), garde), 0) << apres;
    const sessions::JournalLu ajoute = sessions::lireJournal(apres.substr(garde.size()));
    EXPECT_EQ(ajoute.defauts, std::vector<std::string>{});
    ASSERT_EQ(ajoute.commandes.size(), 1u);
    EXPECT_EQ(ajoute.commandes[0].numero, 13);
    EXPECT_EQ(ajoute.commandes[0].client, "1234");
    EXPECT_EQ(ajoute.sansEmpreinte, std::vector<std::size_t>{});
    EXPECT_EQ(sessions::lireJournal(apres).ruptures, std::vector<std::size_t>{}) << apres;

    const Resultat r = lancerComptoir(b.travail, {"retirer", "2"});
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.sortie, "Retrait de la commande n° 2 enregistré : client 1002, à encaisser 2.00.\n");
    EXPECT_EQ(r.erreur.find("double"), std::string::npos) << r.erreur;
    const std::string journal = lireFichier(b.journal);
    const sessions::JournalLu j = sessions::lireJournal(journal);
    ASSERT_EQ(j.retraits.size(), 1u);
    EXPECT_EQ(j.retraits[0].numero, 2);
    EXPECT_EQ(j.retraits[0].moyen, "non-precise");
    EXPECT_EQ(j.ruptures, std::vector<std::size_t>{}) << journal;
    int deux = 0;
    for (int n : j.numeros) {
        deux += n == 2;
    }
    EXPECT_EQ(deux, 1) << "commande records numbered 2";
}

INSTANTIATE_TEST_SUITE_P(Journal, DerniereLigneDechiree,
                         testing::Values(Dechirure{"SansFinDeLigne", "commande\t1"},
                                         Dechirure{"AvecFinDeLigne", "commande\t1\n"}),
                         [](const testing::TestParamInfo<Dechirure>& d) { return std::string(d.param.nom); });

// ---- More numbers used twice than the counter follows ----------------------

// Orders 1 to 101 at 1.00 (clients 1001...), then each number again at 2.00
// (clients 2001...), the last one at 500.00: the counter follows 100 numbers
// used twice, so the second order 101 is left out, by the list and by the
// day's figures alike.
TEST(Journal, LeBilanDuJourCompteLesCommandesQueLaListeMontre)
{
    Boutique b;
    std::string texte;
    std::string liste = "Commandes à remettre : 201\n";
    std::string anomalies;
    for (int n = 1; n <= 101; ++n) {
        texte += commandeSimple(n, HEURE, 1000 + n, "1.00");
        liste += blocSimple(n, 1000 + n, "1.00");
    }
    for (int n = 1; n <= 101; ++n) {
        const int ligneDuRecord = 202 + 2 * n - 1;
        if (n <= 100) {
            texte += commandeSimple(n, HEURE, 2000 + n, "2.00");
            liste += blocSimple(n, 2000 + n, "2.00");
            anomalies += anomalie(ligneDuRecord, "numéro de commande " + std::to_string(n) +
                                                     " en double ; chaque retrait du " + std::to_string(n) +
                                                     " compte pour la plus ancienne encore à remettre.");
        } else {
            texte += commandeSimple(n, HEURE, 2000 + n, "500.00");
            anomalies += anomalie(ligneDuRecord, "numéro de commande 101 en double, au-delà de 100 "
                                                 "numéros en double : commande ignorée.");
        }
    }
    ecrireFichier(b.journal, enchainer(texte));
    {
        SCOPED_TRACE("la liste");
        verifier(lancerComptoir(b.travail, {}), 0, liste, anomalies);
    }
    {
        SCOPED_TRACE("jour");
        verifier(lancerComptoir(b.travail, {"jour", "2026-12-25"}), 0,
                 bilan("2026-12-25", "201", "301.00", "0.00", "301.00", "201"), anomalies);
    }
    EXPECT_EQ(lireFichier(b.journal), enchainer(texte));
}

// ---- Links --------------------------------------------------------------

struct Commande {
    std::vector<std::string> arguments;
    std::string erreur;
};

TEST(Journal, UnLienVersUnDossierAbsentEstUnJournalIllisible)
{
    Boutique b;
    fs::create_symlink("../absent/commandes.txt", b.journal);
    const Commande cas[] = {
        {{}, "Lecture impossible : donnee/commandes.txt (No such file or directory).\n"},
        {{"jour", "2026-12-25"}, "Lecture impossible : donnee/commandes.txt (No such file or directory).\n"},
        // A journal the counter cannot open is said as it is for a folder in
        // its place: nothing could be read, so nothing was checked.
        {{"retirer", "1"}, "Lecture impossible : donnee/commandes.txt (No such file or directory).\n"},
    };
    for (const Commande& c : cas) {
        SCOPED_TRACE(c.arguments.empty() ? "la liste" : c.arguments[0]);
        verifier(lancerComptoir(b.travail, c.arguments), 1, "", c.erreur);
    }
    EXPECT_FALSE(fs::exists(b.travail / "absent"));
    EXPECT_TRUE(fs::is_symlink(b.journal));
}

TEST(Journal, UnLienVersUnFichierPasEncoreEcritEstUnJournalVideQueLaLectureNeCreePas)
{
    Boutique b;
    fs::create_directory(b.travail / "commun");
    fs::create_symlink("../commun/pas-encore.txt", b.journal);
    {
        SCOPED_TRACE("la liste");
        verifier(lancerComptoir(b.travail, {}), 0, "Aucune commande à remettre.\n", "");
    }
    {
        SCOPED_TRACE("jour");
        verifier(lancerComptoir(b.travail, {"jour", "2026-12-25"}), 0,
                 bilan("2026-12-25", "0", "0.00", "0.00", "0.00", "0"), "");
    }
    EXPECT_FALSE(fs::exists(b.travail / "commun/pas-encore.txt")) << "reading created the journal";
}

// ---- A journal that is one of the data files ----------------------------

struct FichierDeDonnees {
    const char* nom;
    const char* fichier; // in donnee/
    bool lienDur;        // a hard link; otherwise a symbolic one
};

void PrintTo(const FichierDeDonnees& f, std::ostream* os)
{
    *os << f.nom;
}

class JournalFichierDeDonnees : public testing::TestWithParam<FichierDeDonnees> {};

TEST_P(JournalFichierDeDonnees, NiLeComptoirNiLaCaisseNyEcrivent)
{
    const FichierDeDonnees& f = GetParam();
    Boutique b;
    if (f.lienDur) {
        fs::create_hard_link(b.travail / "donnee" / f.fichier, b.journal);
    } else {
        fs::create_symlink(f.fichier, b.journal);
    }
    const std::string raison = "le journal est aussi un fichier de données de la boutique";
    {
        SCOPED_TRACE("la liste");
        verifier(lancerComptoir(b.travail, {}), 1, "",
                 "Lecture impossible : donnee/commandes.txt (" + raison + ").\n");
    }
    {
        SCOPED_TRACE("retirer");
        verifier(lancerComptoir(b.travail, {"retirer", "1"}), 1, "",
                 "Lecture impossible : donnee/commandes.txt (" + raison + ").\n");
    }
    EXPECT_EQ(lireFichier(b.travail / "donnee/client.txt"), CLIENTS);
    EXPECT_EQ(lireFichier(b.travail / "donnee/articles.txt"), ARTICLES);
    EXPECT_EQ(lireFichier(b.travail / "donnee/mdp.txt"), MDP);

    const sessions::Fin fin = sessions::executer(boutique, b.travail, ACHAT);
    EXPECT_FALSE(fin.delaiDepasse);
    if (f.lienDur && std::string(f.fichier) == "client.txt") {
        // The client's save comes first and puts a new client.txt in its
        // place: the link then keeps the former file, a journal of its own
        // no save replaces, and the order goes there, lost to nobody.
        EXPECT_TRUE(WIFEXITED(fin.statut) && WEXITSTATUS(fin.statut) == 0) << "status " << fin.statut;
        EXPECT_EQ(numeroAnnonce(fin.sortie), 1) << fin.sortie;
        EXPECT_EQ(lireFichier(b.travail / "donnee/client.txt"), CLIENTS_APRES_ACHAT);
        const std::string journal = lireFichier(b.journal);
        EXPECT_EQ(journal.substr(0, CLIENTS.size()), CLIENTS);
        EXPECT_EQ(journal.find("commande\t1\t", CLIENTS.size()), CLIENTS.size()) << journal;
        return;
    }
    EXPECT_TRUE(WIFEXITED(fin.statut) && WEXITSTATUS(fin.statut) == 1) << "status " << fin.statut;
    EXPECT_EQ(numeroAnnonce(fin.sortie), -1) << fin.sortie;
    EXPECT_NE(fin.sortie.find("Commande non enregistrée : signalez-le au comptoir.\n"), std::string::npos)
        << fin.sortie;
    const std::string dit = "Commande du client 1234 non enregistrée dans donnee/commandes.txt : " + raison + ".\n";
    EXPECT_TRUE(fin.erreur.size() >= dit.size() &&
                fin.erreur.compare(fin.erreur.size() - dit.size(), dit.size(), dit) == 0)
        << fin.erreur;
    // The kitty is saved as usual; the data files hold only their rows.
    EXPECT_EQ(lireFichier(b.travail / "donnee/client.txt"), CLIENTS_APRES_ACHAT);
    EXPECT_EQ(lireFichier(b.travail / "donnee/articles.txt"), ARTICLES);
    EXPECT_EQ(lireFichier(b.travail / "donnee/mdp.txt"), MDP);
}

INSTANTIATE_TEST_SUITE_P(Journal, JournalFichierDeDonnees,
                         testing::Values(FichierDeDonnees{"LienVersClient", "client.txt", false},
                                         FichierDeDonnees{"LienDurVersClient", "client.txt", true},
                                         FichierDeDonnees{"LienVersArticles", "articles.txt", false},
                                         FichierDeDonnees{"LienDurVersArticles", "articles.txt", true},
                                         FichierDeDonnees{"LienVersMdp", "mdp.txt", false},
                                         FichierDeDonnees{"LienDurVersMdp", "mdp.txt", true}),
                         [](const testing::TestParamInfo<FichierDeDonnees>& f) {
                             return std::string(f.param.nom);
                         });

// ---- The counter's stack ------------------------------------------------

// Order 1 handed over, order 2 to hand over (docs/comptoir.md), chained.
const std::string EXEMPLE =
    enchainer(commande(1, "2026-12-25T11:02:03+01:00", 1234, 2, "35.00", "0.00", "35.00") +
              ligne(1, 101, 10, "1.50", "15.00") + ligne(1, 205, 2, "10.00", "20.00") +
              commande(2, "2026-12-25T11:20:41+01:00", 2001, 1, "24.90", "4.90", "20.00") +
              ligne(2, 310, 1, "24.90", "24.90") + retrait(1, "2026-12-25T11:31:09+01:00", "carte"));

const std::string LISTE_EXEMPLE = "Commandes à remettre : 1\n"
                                  "\n"
                                  "Commande n° 2 : client 2001, le 2026-12-25 à 11:20:41\n"
                                  "    Référence     Quantité   Prix unitaire      Prix ligne\n"
                                  "          310            1           24.90           24.90\n"
                                  "                                   Total :           24.90\n"
                                  "                        Cagnotte déduite :            4.90\n"
                                  "                             À encaisser :           20.00\n";

// A stack of 1 MiB, in the counter alone (set in the child before exec). The
// sanitizer build of the counter starts and ends there as well (its
// --version does): the limit needs no widening for it.
constexpr rlim_t PILE = 1u << 20;

TEST(Journal, LeComptoirTientDansUnePileDUnMio)
{
    Boutique b;
    ecrireFichier(b.journal, EXEMPLE);
    const auto pileLimitee = []() {
        const rlimit l{PILE, PILE};
        if (setrlimit(RLIMIT_STACK, &l) != 0) {
            _exit(124);
        }
    };
    struct Sortie {
        std::vector<std::string> arguments;
        std::string sortie;
    };
    const Sortie cas[] = {
        {{}, LISTE_EXEMPLE},
        {{"jour", "2026-12-25"}, bilan("2026-12-25", "2", "59.90", "4.90", "55.00", "1")},
        {{"retirer", "2"}, "Retrait de la commande n° 2 enregistré : client 2001, à encaisser 20.00.\n"},
    };
    for (const Sortie& c : cas) {
        SCOPED_TRACE(c.arguments.empty() ? "la liste" : c.arguments[0]);
        verifier(lancerComptoir(b.travail, c.arguments, pileLimitee), 0, c.sortie, "");
    }
    const std::string journal = lireFichier(b.journal);
    ASSERT_EQ(journal.compare(0, EXEMPLE.size(), EXEMPLE), 0) << journal;
    const sessions::JournalLu j = sessions::lireJournal(journal);
    ASSERT_EQ(j.retraits.size(), 2u);
    EXPECT_EQ(j.retraits[0].moyen, "carte");
    EXPECT_EQ(j.retraits[1].numero, 2);
    EXPECT_EQ(j.retraits[1].moyen, "non-precise");
    EXPECT_EQ(j.sansEmpreinte, std::vector<std::size_t>{});
    EXPECT_EQ(j.ruptures, std::vector<std::size_t>{}) << journal;
}

// ---- A local time the journal cannot write --------------------------------

const char AN_DIX_MILLE[] = "10000-01-01 12:00:00";

// `arguments` run in `travail` under faketime, its clock started at the
// year 10000, with `entree` as standard input.
Resultat sousFaketime(const fs::path& travail, const std::vector<std::string>& arguments,
                      const std::string& entree)
{
    lanceur::Lancement l;
    l.commande = {faketime(), AN_DIX_MILLE};
    l.commande.insert(l.commande.end(), arguments.begin(), arguments.end());
    l.dossier = travail.string();
    l.entree = entree;
    l.echeance = std::chrono::milliseconds(30000);
    l.preparer = []() { environnement(-1); };
    lanceur::Processus p;
    lanceur::demarrer(p, l);
    return conclure(p);
}

TEST(Journal, SansHeureLocaleLaCommandeNEstPasEnregistreeEtLeDit)
{
    if (faketime().empty()) {
        GTEST_SKIP() << "faketime is missing (Debian package faketime): the clock cannot be set";
    }
    Boutique b;
    ecrireFichier(b.journal, EXEMPLE);
    const Resultat annee = sousFaketime(b.travail, {"/bin/date", "+%Y"}, "/dev/null");
    if (annee.sortie != "10000\n") {
        GTEST_SKIP() << "faketime does not set the clock to the year 10000: date says " << annee.sortie
                     << annee.erreur;
    }
    const fs::path entree = b.travail / "entree.txt";
    ecrireFichier(entree, ACHAT);
    const Resultat r = sousFaketime(b.travail, {boutique}, entree.string());
    EXPECT_FALSE(r.bloque);
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(numeroAnnonce(r.sortie), -1) << r.sortie;
    EXPECT_NE(r.sortie.find("Commande non enregistrée : signalez-le au comptoir.\n"), std::string::npos)
        << r.sortie;
    EXPECT_EQ(r.erreur, "Commande du client 1234 non enregistrée dans donnee/commandes.txt : l'heure locale "
                        "est inconnue.\n");
    EXPECT_EQ(lireFichier(b.journal), EXEMPLE);
}

} // namespace
