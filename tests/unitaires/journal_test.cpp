// The order journal's writer: the next number read back from the end of the
// file, whole or damaged, the line end a damaged end gets, and the files it
// refuses without waiting.
#include "aide.h"
#include "donnees/chemins.h"
#include "donnees/journal.h"
#include "soutien/chaine.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Feeds the order writer prepared journal files and compares the returned number, the error and
// the bytes left on disk. Most cases write the file first, append through inscrire(), which
// resolves the path anew on each call, then read the file back. commande() builds as text the
// record that uneCommande() should produce, so the two must change together. The temporary folder
// is built with the fixture, before SetUp makes donnee in it.
class Journal : public testing::Test {
protected:
    void SetUp() override { mkdir("donnee", 0755); }
    DossierTemporaire temporaire;
};

// Two of article 101 at 1.50 make the total of 3.00, the same figures that commande() spells out.
Commande uneCommande()
{
    Commande c{};
    c.client = 42;
    c.nbLignes = 1;
    c.ligne[0] = LigneCommande{101, 2, 1.5f, 3.0f};
    c.total = 3.0f;
    c.deduction = 0.0f;
    return c;
}

// Appends an order to the journal as it is; returns its number, or 0 with
// the error in *erreur.
std::int32_t inscrire(int* erreur)
{
    Cible cible;
    resoudre(cible, FICHIER_COMMANDES);
    bool fragmentLaisse = false;
    return inscrireCommande(cible, uneCommande(), erreur, &fragmentLaisse);
}

// A retrait record: as long as the counter writes them.
const std::string RETRAIT = "retrait\t1\t2026-12-25T11:02:03+01:00\n";

// The last three amounts are total, deduction and total less deduction: 3.00, 0.00, 3.00.
std::string commande(int numero)
{
    return "commande\t" + std::to_string(numero) +
           "\t2026-12-25T11:02:03+01:00\t42\t1\t3.00\t0.00\t3.00\nligne\t" +
           std::to_string(numero) + "\t101\t2\t1.50\t3.00\n";
}

std::string repete(const std::string& texte, int fois)
{
    std::string r;
    for (int i = 0; i < fois; ++i) {
        r += texte;
    }
    return r;
}

TEST_F(Journal, LeNumeroSuitLaDerniereCommandeLueDepuisLaFin)
{
    const struct {
        const char* nom;
        std::string avant;
        std::int32_t numero;
    } cas[] = {
        {"journal vide", "", 1},
        {"une commande", commande(1), 2},
        {"des numéros qui ne se suivent pas", commande(9) + commande(4), 5},
        {"des retraits après la dernière commande, sur plusieurs blocs",
         commande(1) + commande(77) + repete(RETRAIT, 400), 78},
        {"la dernière commande à cheval sur deux blocs",
         std::string(4096 - 5, 'x') + "\n" + commande(31), 32},
        {"une commande abîmée dont le numéro se lit", commande(3) + "commande\t12\t2026-1", 13},
        {"une ligne qui n'est pas une commande", commande(3) + "commande\tx\n" + "commandes\t9\n",
         4},
        // A record torn inside its number (a checkout killed as it wrote
        // 1705) would number 2 on: a number no tab follows never counts.
        {"un numéro coupé par la fin du fichier ne compte pas", commande(3) + "commande\t5", 4},
        {"un numéro coupé, puis une fin de ligne", commande(1704) + "commande\t1\n", 1705},
        {"un numéro coupé après une commande entière", commande(1704) + "commande\t17", 1705},
        {"un numéro entier suivi de sa tabulation compte", commande(3) + "commande\t5\t", 6},
        {"rien qui ressemble à une commande", "bonjour\nretrait\t3\n", 1},
        {"un numéro tapé à la main, bien au-delà du plus grand",
         commande(3) + "commande\t99999999999999999999\t2026-12-25T11:02:03+01:00\n", 4},
        {"un numéro juste au-delà du plus grand", commande(3) + commande(4194304), 4},
        {"le plus grand numéro moins un", commande(4194302), 4194303},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        ecrireFichier(FICHIER_COMMANDES, c.avant);
        int erreur = 0;
        EXPECT_EQ(inscrire(&erreur), c.numero) << std::strerror(erreur);
        const std::string apres = lireFichier(FICHIER_COMMANDES);
        const bool finDeLigne = c.avant.empty() || c.avant.back() == '\n';
        const std::string attendu = c.avant + (finDeLigne ? "" : "\n");
        ASSERT_EQ(apres.substr(0, attendu.size()), attendu);
        const std::string ajout = apres.substr(attendu.size());
        EXPECT_EQ(ajout.rfind("commande\t" + std::to_string(c.numero) + "\t", 0), 0u) << ajout;
    }
}

// Past the greatest number the counter follows, a journal is full: nothing
// is written, and the file stays as it was.
TEST_F(Journal, UnJournalPleinNeRecoitPlusRien)
{
    // The greatest number itself still counts as an order, unlike 4194304 in the table above,
    // which is skipped. That is why this file is full instead of starting again at 1.
    const std::string plein = commande(NUMERO_COMMANDE_MAX);
    ecrireFichier(FICHIER_COMMANDES, plein);
    int erreur = 0;
    EXPECT_EQ(inscrire(&erreur), 0);
    EXPECT_EQ(erreur, EOVERFLOW);
    EXPECT_EQ(lireFichier(FICHIER_COMMANDES), plein);
}

TEST_F(Journal, UneCommandeEstUneLignePuisSesLignesDansLOrdreDuPanier)
{
    ecrireFichier(FICHIER_COMMANDES, "");
    Commande c{};
    c.client = -7;
    c.nbLignes = 3;
    c.ligne[0] = LigneCommande{101, 10, 1.5f, 15.0f};
    c.ligne[1] = LigneCommande{205, 0, 10.0f, 0.0f};
    c.ligne[2] = LigneCommande{310, -2, 24.9f, -49.8f};
    c.total = -34.8f;
    c.deduction = 5.0f;
    Cible cible;
    resoudre(cible, FICHIER_COMMANDES);
    int erreur = 0;
    bool fragmentLaisse = false;
    ASSERT_EQ(inscrireCommande(cible, c, &erreur, &fragmentLaisse), 1);
    const std::string texte = lireFichier(FICHIER_COMMANDES);
    // The time is the journal's own; the rest, field by field, each line
    // chained to the one before.
    const std::size_t debutHeure = std::strlen("commande\t1\t");
    ASSERT_GT(texte.size(), debutHeure + LONGUEUR_HEURE);
    EXPECT_EQ(texte.substr(0, debutHeure), "commande\t1\t");
    EXPECT_EQ(texte, enchainer(texte.substr(0, debutHeure + LONGUEUR_HEURE) +
                               "\t-7\t3\t-34.80\t5.00\t-39.80\t0.00\t#\n"
                               "ligne\t1\t101\t10\t1.50\t15.00\t#\n"
                               "ligne\t1\t205\t0\t10.00\t0.00\t#\n"
                               "ligne\t1\t310\t-2\t24.90\t-49.80\t#\n"));
}

TEST_F(Journal, LHeureEstLocaleAvecSonDecalage)
{
    char heure[LONGUEUR_HEURE + 1];
    ASSERT_TRUE(heureDuJournal(heure));
    const std::string h = heure;
    // The positions read below go up to 22, so a wrong length has to end the test here.
    ASSERT_EQ(h.size(), 25u) << h;
    for (std::size_t i : {4u, 7u}) {
        EXPECT_EQ(h[i], '-') << h;
    }
    EXPECT_EQ(h[10], 'T') << h;
    EXPECT_TRUE(h[19] == '+' || h[19] == '-') << h;
    EXPECT_EQ(h[22], ':') << h;
}

TEST_F(Journal, UnJournalQuiNEstPasUnFichierOrdinaireEstRefuseSansAttendre)
{
    // Opening a FIFO for writing normally blocks until a reader comes, and none does here.
    ASSERT_EQ(mkfifo(FICHIER_COMMANDES, 0644), 0);
    int statut = dansUnEnfant([]() {
        int erreur = 0;
        // The && makes inscrire() run before erreur is read.
        return inscrire(&erreur) == 0 && erreur == EOPNOTSUPP ? 0 : 1;
    });
    EXPECT_EQ(statut, 0);
    // The FIFO has to go first, as mkdir fails on a name already taken.
    unlink(FICHIER_COMMANDES);

    mkdir(FICHIER_COMMANDES, 0755);
    int erreur = 0;
    EXPECT_EQ(inscrire(&erreur), 0);
    EXPECT_EQ(erreur, EISDIR);
}

TEST_F(Journal, UnLienEstSuiviEtLeJournalEstActifDesQueSonNomExiste)
{
    EXPECT_FALSE(journalActif());
    mkdir("ailleurs", 0755);
    // The target is read from the link's own folder, hence the "../".
    ASSERT_EQ(symlink("../ailleurs/commandes.txt", FICHIER_COMMANDES), 0);
    EXPECT_TRUE(journalActif()) << "a link that leads nowhere yet counts";
    int erreur = 0;
    EXPECT_EQ(inscrire(&erreur), 1);
    EXPECT_EQ(lireFichier("ailleurs/commandes.txt").rfind("commande\t1\t", 0), 0u);
    struct stat etat;
    // lstat looks at the link itself, where stat would follow it and hide its replacement by a
    // plain file.
    ASSERT_EQ(lstat(FICHIER_COMMANDES, &etat), 0);
    EXPECT_TRUE(S_ISLNK(etat.st_mode));
}

} // namespace

namespace {

// What opening the journal makes of what its name leads to: read, it never
// creates a file; written, it makes a link's target; never a data file.
TEST_F(Journal, LOuvertureDitCeQueLeNomDuJournalDonne)
{
    const struct {
        const char* nom;
        const char* lien;    // donnee/commandes.txt is a link to it
        AccesJournal acces;
        int erreur;
        bool cibleCreee;     // the link's target exists afterwards
    } cas[] = {
        {"un lien vers un journal à venir, lu", "../ailleurs/commandes.txt", AccesJournal::Lecture, 0,
         false},
        {"un lien vers un journal à venir, écrit", "../ailleurs/commandes.txt",
         AccesJournal::Ecriture, 0, true},
        {"un lien dans un dossier absent, lu", "../absent/commandes.txt", AccesJournal::Lecture,
         ENOENT, false},
        {"un lien dans un dossier absent, écrit", "../absent/commandes.txt", AccesJournal::Ecriture,
         ENOENT, false},
        {"un lien vers le fichier des clients, lu", "client.txt", AccesJournal::Lecture,
         ERREUR_JOURNAL_DE_DONNEES, true},
        {"un lien vers le catalogue, écrit", "articles.txt", AccesJournal::Ecriture,
         ERREUR_JOURNAL_DE_DONNEES, true},
        {"un lien vers le mot de passe, écrit", "mdp.txt", AccesJournal::Ecriture,
         ERREUR_JOURNAL_DE_DONNEES, true},
    };
    mkdir("ailleurs", 0755);
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        for (const char* donnees : {"donnee/client.txt", "donnee/articles.txt", "donnee/mdp.txt"}) {
            ecrireFichier(donnees, "1234 0.00 0\n");
        }
        unlink("ailleurs/commandes.txt");
        unlink(FICHIER_COMMANDES);
        ASSERT_EQ(symlink(c.lien, FICHIER_COMMANDES), 0);
        ::Journal journal;
        EXPECT_EQ(ouvrirJournal(journal, c.acces), c.erreur) << texteErreurJournal(c.erreur);
        const bool ouvert = journal.fd >= 0;
        fermerJournal(journal);
        EXPECT_EQ(ouvert, c.erreur == 0 && c.acces == AccesJournal::Ecriture);
        struct stat etat;
        EXPECT_EQ(stat(FICHIER_COMMANDES, &etat) == 0, c.cibleCreee);
    }
}

// A journal that is a data file under another name (a hard link) is refused
// too, and nothing is appended to it.
TEST_F(Journal, UnLienDurVersUnFichierDeDonneesNeRecoitPasDeCommande)
{
    ecrireFichier("donnee/client.txt", "1234 0.00 0\n");
    ASSERT_EQ(link("donnee/client.txt", FICHIER_COMMANDES), 0);
    int erreur = 0;
    EXPECT_EQ(inscrire(&erreur), 0);
    EXPECT_EQ(erreur, ERREUR_JOURNAL_DE_DONNEES);
    EXPECT_STREQ(texteErreurJournal(erreur), "le journal est aussi un fichier de données de la boutique");
    EXPECT_EQ(lireFichier("donnee/client.txt"), "1234 0.00 0\n");
}

} // namespace

namespace {

// Each line a checkout writes is chained on the last chained line of the
// file, found from its end whatever lies after it, and covers every byte
// between: lines written before the chain, a torn record and the line end
// written after it.
TEST_F(Journal, ChaqueLigneEcriteSEnchaineSurLaDerniereLigneChainee)
{
    const std::string chainees = enchainer(commande(1).substr(0, commande(1).find('\n')) + "\t#\n");
    const std::string hex64(64, 'a');
    const struct {
        const char* nom;
        std::string avant;
    } cas[] = {
        {"journal vide", ""},
        {"des lignes d'avant la chaîne seulement", commande(1) + RETRAIT},
        {"une ligne chaînée, puis un enregistrement coupé", chainees + "commande\t2\t2026-12"},
        {"une ligne chaînée coupée juste avant sa fin de ligne",
         chainees.substr(0, chainees.size() - 1)},
        {"une ligne chaînée, puis une longue ligne sur plusieurs blocs",
         chainees + std::string(9000, 'x') + "\n"},
        {"une empreinte à cheval sur deux blocs", std::string(4096 - 30, 'y') + "\n" + chainees},
        {"64 chiffres sans tabulation avant", chainees + "x" + hex64 + "\n"},
        {"des chiffres en majuscules", chainees + "x\t" + std::string(64, 'A') + "\n"},
        {"63 chiffres seulement", chainees + "x\t" + std::string(63, 'a') + "\n"},
        {"des lignes écrites par le comptoir", enchainer(commande(1) + "retrait\t1\t2026-12-25T11:02:03+01:00\tcarte\t#\n")},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        ecrireFichier(FICHIER_COMMANDES, c.avant);
        int erreur = 0;
        ASSERT_GT(inscrire(&erreur), 0) << std::strerror(erreur);
        const std::string apres = lireFichier(FICHIER_COMMANDES);
        ASSERT_EQ(apres.substr(0, c.avant.size()), c.avant);
        EXPECT_EQ(apres, enchainer(aRecalculer(apres, c.avant.size())));
    }
}

} // namespace
