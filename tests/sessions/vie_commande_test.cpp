// An order's whole life at the counter: prepared (prete), handed over and the
// hand-over undone (annuler-retrait), cancelled (annuler) with the kitty the
// checkout changed put back, to the cent, in donnee/client.txt. Real
// checkouts by the kiosk and hand-written journals, both programs run for
// real under a fixed clock (faketime, TZ=CET-1): the exact standard output,
// standard error and status, and the journal and the client file afterwards.
//
// Every expected text and record is built here from the rules: the ninth
// field of a `commande` is what its checkout changed in the kitty (the cents
// written for the client's row less the cents the file held), a cancellation
// records and applies the opposite of it; every line a program writes ends
// with its empreinte, computed apart from the programs (soutien/chaine.h).
#include "autre_utilisateur.h"
#include "journal_outils.h"

#include <gtest/gtest.h>

#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace journal;

namespace {

// ---- Clocks and times ------------------------------------------------------

// The clock given to faketime, and the same instant as the journal writes it
// under TZ=CET-1.
std::string heureJournal(const std::string& horloge)
{
    // The text is cut around the space at index 10, which becomes a 'T': "2026-12-25 11:02:03"
    // gives "2026-12-25T11:02:03+01:00". The offset can be fixed because TZ=CET-1 means one hour
    // ahead of UTC and names no summer time.
    return horloge.substr(0, 10) + "T" + horloge.substr(11) + "+01:00";
}

// The three instants follow one another, and each keeps the single space that heureJournal cuts
// around. The same constant thus serves as faketime's argument and, once converted, as the time
// expected in the journal.
const std::string CAISSE_A = "2026-12-25 11:02:03";
const std::string CAISSE_B = "2026-12-25 11:20:41";
const std::string COMPTOIR = "2026-12-25 11:31:09";

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper
// function it would leave only the helper and the test would go on. It belongs at the top of a
// test body, before any program is run.
#define SANS_FAKETIME_PASSER()                                                                     \
    if (faketime().empty()) {                                                                      \
        GTEST_SKIP() << "faketime is missing (Debian package faketime): the clock cannot be fixed"; \
    }

// ---- The client file ------------------------------------------------------

// The sample's four clients, 1234's kitty at 20.30 (as in docs' example),
// each row as a save writes it.
std::string clients(const std::string& k1234, const std::string& k2001 = "3.30",
                    const std::string& k3105 = "45.10", const std::string& k4007 = "0.00")
{
    // Only the kitties vary; the client numbers and the last column are fixed, 3105 being the one
    // client with a 1 there. The result is compared byte for byte with the file, so the single
    // spaces and the final line end count.
    return "1234 " + k1234 + " 0\n2001 " + k2001 + " 0\n3105 " + k3105 + " 1\n4007 " + k4007 + " 0\n";
}

// This is the state each Boutique starts from, so "nothing changed" and "put back" are both
// checked against it.
const std::string CLIENTS_0 = clients("20.30");

// ---- Texts ----------------------------------------------------------------

std::string anomalie(int ligne, const std::string& quoi)
{
    // `ligne` counts from 1, as positions in the journal do. The text ends with its own line end,
    // so several reports can be joined with + in the order the counter prints them.
    return "Attention : donnee/commandes.txt, ligne " + std::to_string(ligne) + " : " + quoi + "\n";
}

// Widths are counted in bytes, so this suits only plain ASCII such as numbers. A text wider than
// its column is kept whole; testing the sizes first keeps the unsigned subtraction from wrapping
// round. For example, "15.00" in 14 columns gets nine spaces in front.
std::string aDroite(const std::string& texte, std::size_t colonnes)
{
    return std::string(colonnes > texte.size() ? colonnes - texte.size() : 0, ' ') + texte;
}

// The four values are given as the screen shows them, so the expected text does not depend on any
// number formatting done here. Their order is the one used in the braces, as in {"101", "10",
// "1.50", "15.00"}.
struct LigneVue {
    std::string reference, quantite, unitaire, prix;
};

// An order's block in the list, after its blank line; `heure` as the
// heading shows it ("2026-12-25 à 09:00:00").
std::string bloc(int n, int client, const std::string& heure, const std::vector<LigneVue>& lignes,
                 const std::string& total, const std::string& deduction, const std::string& aPayer,
                 bool estPrete)
{
    // The block opens with its own blank line, as nonCorrigee's does, so the two can be joined in
    // any order to build a list.
    std::string b = "\nCommande n° " + std::to_string(n) + " : client " + std::to_string(client) + ", le " + heure +
                    (estPrete ? " (prête)" : "") + "\n" +
                    "    Référence     Quantité   Prix unitaire      Prix ligne\n";
    // Each column is two spaces and a padded value: 13, 13, 16 and 16 columns, which puts the
    // values' ends under the ends of the headings.
    for (const LigneVue& l : lignes) {
        b += "  " + aDroite(l.reference, 11) + "  " + aDroite(l.quantite, 11) + "  " + aDroite(l.unitaire, 14) +
             "  " + aDroite(l.prix, 14) + "\n";
    }
    // The 16 columns of each amount equal the last column above, its two spaces plus 14, so the
    // three sums end under the line prices.
    return b + "                                   Total :" + aDroite(total, 16) + "\n" +
           "                        Cagnotte déduite :" + aDroite(deduction, 16) + "\n" +
           "                             À encaisser :" + aDroite(aPayer, 16) + "\n";
}

// An order that is cancelled but whose kitty correction failed still gets this notice in the list,
// until a new `annuler` succeeds. It takes the place of the order's block and is not counted among
// the orders to hand over.
std::string nonCorrigee(int n, int client)
{
    return "\nCommande n° " + std::to_string(n) + " annulée : la cagnotte du client " + std::to_string(client) +
           " n'est pas corrigée, relancez boutique-commandes annuler " + std::to_string(n) + ".\n";
}

// A line of `jour`, 32 columns wide; `colonnes` is the label's width on
// screen (é and À count one).
std::string chiffre(const std::string& libelle, std::size_t colonnes, const std::string& valeur)
{
    // The label's width comes from the caller because size() counts bytes, and é takes two of them
    // in UTF-8. Label and value together must not exceed 32 columns, or the unsigned count of
    // spaces wraps round. "Commandes :" (11) with "3" gets 20 spaces.
    return libelle + std::string(32 - colonnes - valeur.size(), ' ') + valeur + "\n";
}

// `annulees` empty: the day has no cancelled order, and no such line.
std::string bilan(const std::string& date, const std::string& commandes, const std::string& total,
                  const std::string& deduction, const std::string& aPayer, const std::string& annulees,
                  const std::string& aRemettre)
{
    // The first four figures leave the cancelled orders out; those appear only in the "Annulées"
    // line, whose count and sum arrive as one text such as "2 (32.35)". The values are laid out as
    // given and not checked against each other.
    return "Bilan du " + date + "\n" + chiffre("Commandes :", 11, commandes) + chiffre("Total :", 7, total) +
           chiffre("Cagnotte déduite :", 18, deduction) + chiffre("À encaisser :", 13, aPayer) +
           (annulees.empty() ? "" : chiffre("Annulées :", 10, annulees)) +
           chiffre("Encore à remettre :", 19, aRemettre);
}

std::string absente(int n)
{
    // The same sentence answers `prete`, `annuler` and `annuler-retrait` for an unknown number, on
    // standard error.
    return "Pas de commande n° " + std::to_string(n) + " dans donnee/commandes.txt : rien n'est enregistré.\n";
}

std::string annulee(int n, const std::string& client, const std::string& k1, const std::string& k2,
                    const std::string& correction)
{
    // `k2` is `k1` plus `correction`, as in 21.80, 20.30 and -1.50. A positive correction is shown
    // without a plus sign, so the caller passes "3.50" and not "+3.50".
    return "Commande n° " + std::to_string(n) + " annulée : la cagnotte du client " + client + " passe de " + k1 +
           " à " + k2 + " (" + correction + ").\n";
}

// ---- A shop, and running the programs -------------------------------------

struct Boutique {
    // The folder has to stay the first member: members are initialised in the order of their
    // declaration, and the three paths below are computed from it.
    Dossier dossier;
    fs::path travail = dossier.chemin();
    fs::path journal = dossier.chemin() / "donnee/commandes.txt";
    fs::path clientsTxt = dossier.chemin() / "donnee/client.txt";

    // The sample shop with CLIENTS_0 and the journal on (empty, or `texte`
    // given its empreintes).
    explicit Boutique(const std::string& texte = "")
    {
        // The shop is laid out first and the two files written afterwards, so that the kitties and
        // the journal are the ones this constructor sets.
        preparerBoutique(travail);
        ecrireFichier(clientsTxt, CLIENTS_0);
        // Each empreinte depends on the one before it, so a journal is chained as a whole from its
        // first line. The tests do the same with what they expect: they add a record to the plain
        // text and pass all of it to enchainer again.
        ecrireFichier(journal, enchainer(texte));
    }
};

// What donnee/ holds, by name: a refusal leaves no .bak nor .nouveau.
std::set<std::string> contenu(const fs::path& travail)
{
    // A directory is listed in no particular order; the sorted set makes two listings comparable.
    // Only names are kept, so a changed content does not show here and has to be checked apart.
    std::set<std::string> noms;
    for (const auto& e : fs::directory_iterator(travail / "donnee")) {
        noms.insert(e.path().filename().string());
    }
    return noms;
}

// `programme` and `arguments`, run in `travail` under faketime frozen at
// `horloge`, `entree` as standard input (none: /dev/null); as `utilisateur`
// when >= 0.
Resultat lancer(const fs::path& travail, const std::string& horloge, const std::string& programme,
                const std::vector<std::string>& arguments, const std::string& entree = "",
                int utilisateur = -1)
{
    lanceur::Lancement l;
    // The program runs as faketime's child, with its own arguments after its path. An empty
    // argument list is meaningful: the counter then prints the list of orders.
    l.commande = {faketime(), "-f", horloge, programme};
    l.commande.insert(l.commande.end(), arguments.begin(), arguments.end());
    l.dossier = travail.string();
    l.entree = "/dev/null";
    if (!entree.empty()) {
        // The input file stands beside donnee/ and not in it, so it does not show up in contenu.
        // Each call with an input overwrites the one before.
        const fs::path fichier = travail / "entree.txt";
        ecrireFichier(fichier, entree);
        l.entree = fichier.string();
    }
    l.echeance = std::chrono::milliseconds(30000);
    // The lambda holds its own copy of the user number, so it does not depend on this function's
    // parameter when the launcher calls it.
    l.preparer = [utilisateur]() { environnement(utilisateur); };
    lanceur::Processus p;
    lanceur::demarrer(p, l);
    return conclure(p);
}

Resultat caisse(const Boutique& b, const std::string& horloge, const std::string& entree)
{
    // The kiosk takes no argument: the whole purchase is the script it reads on its standard
    // input, one answer to a line.
    return lancer(b.travail, horloge, boutique, {}, entree);
}

Resultat comptoirA(const Boutique& b, const std::string& horloge, const std::vector<std::string>& arguments)
{
    // The counter gets no input, so it reads from /dev/null: a question asked there would meet the
    // end of the file at once.
    return lancer(b.travail, horloge, comptoir, arguments);
}

void verifier(const Resultat& r, int statut, const std::string& sortie, const std::string& erreur)
{
    // All four checks are EXPECT, so one failing run shows its status and both of its texts
    // together. A failure is located in this function and not at the call, hence the SCOPED_TRACE
    // around several of the calls.
    EXPECT_FALSE(r.bloque);
    EXPECT_EQ(r.statut, statut);
    EXPECT_EQ(r.sortie, sortie);
    EXPECT_EQ(r.erreur, erreur);
}

// A checkout that went through: its number told, nothing on standard error.
void verifierCaisse(const Resultat& r, int numero)
{
    EXPECT_FALSE(r.bloque);
    EXPECT_EQ(r.statut, 0);
    // The kiosk's dialogue is not compared whole; only the order number is read out of it. The
    // dialogue is printed when that number is wrong.
    EXPECT_EQ(numeroAnnonce(r.sortie), numero) << r.sortie;
    EXPECT_EQ(r.erreur, "");
}

// Client 1234, no budget, article 101 x 10 (15.00, credit 1.50), quit.
const std::string ACHAT_101 = "2\n1234\n0\n100\n100\n3\n101\n10\n9\n";
// Client 1234, no budget, article 205 x 2 (20.00, credit 2.00): the cart
// filled, then the quit.
const std::string ACHAT_205_JUSQU_AU_MENU = "2\n1234\n0\n100\n100\n3\n205\n2\n";
// The script is in two parts so that one test can leave a kiosk at its menu with the cart filled
// and send the final "9" later. Constants of one file are initialised in order, so this one must
// stay below the part it is built from.
const std::string ACHAT_205 = ACHAT_205_JUSQU_AU_MENU + "9\n";

// The record holds the order's number, so this constant fits only a journal where the purchase is
// order 1: ten at 1.50 make 15.00.
const std::string LIGNE_101 = ligne(1, 101, 10, "1.50", "15.00");

// ---- A cancellation puts back the kitty's bytes ----------------------------

struct Caisse {
    // The name becomes the end of the test's own name, so it has to be unique within the suite and
    // made only of letters, digits and underscores.
    const char* nom;
    // Whatever the budget answers, the script has to buy ten of article 101 for client 1234: the
    // test body itself fixes the total at 15.00 and the line at LIGNE_101.
    std::string entree;
    std::string deduction;
    std::string aPayer;
    // This is the credit less the deduction: 1.50 - 5.00 gives "-3.50". Added to 20.30 it gives
    // `apres`, and with its sign turned it gives `correction`, so the three have to change
    // together.
    std::string cagnotte;   // the ninth field the checkout writes
    std::string apres;      // 1234's kitty once it has saved
    std::string correction; // what the cancellation records and applies
};

// GoogleTest finds this through the type's namespace and prints the case's name in its messages;
// without it the parameter would appear as a dump of its bytes.
void PrintTo(const Caisse& c, std::ostream* os)
{
    *os << c.nom;
}

// The fixture holds only the parameter. Each test builds its own Boutique, so no case sees the
// files of another.
class AnnulerUneCaisse : public testing::TestWithParam<Caisse> {};

// The checkout is a real one, so the record that `annuler` relies on is the kiosk's own. Both
// files are checked after the checkout and again after the cancellation; the first check tells a
// wrong checkout from a wrong correction.
TEST_P(AnnulerUneCaisse, RendAuFichierClientSesOctetsDAvantLaCaisse)
{
    SANS_FAKETIME_PASSER();
    const Caisse& c = GetParam();
    Boutique b;
    verifierCaisse(caisse(b, CAISSE_A, c.entree), 1);
    const std::string commandeA = commande9(1, heureJournal(CAISSE_A), 1234, 1, "15.00", c.deduction, c.aPayer,
                                            c.cagnotte) +
                                  LIGNE_101;
    EXPECT_EQ(lireFichier(b.clientsTxt), clients(c.apres));
    EXPECT_EQ(lireFichier(b.journal), enchainer(commandeA));

    verifier(comptoirA(b, COMPTOIR, {"annuler", "1"}), 0, annulee(1, "1234", c.apres, "20.30", c.correction), "");
    EXPECT_EQ(lireFichier(b.journal), enchainer(commandeA + annulation(1, heureJournal(COMPTOIR), c.correction)));
    EXPECT_EQ(lireFichier(b.clientsTxt), CLIENTS_0);
    // The checkout and the cancellation each saved client.txt; neither may leave a working or
    // backup copy beside the four files of the shop.
    EXPECT_EQ(contenu(b.travail), (std::set<std::string>{"articles.txt", "client.txt", "commandes.txt", "mdp.txt"}));
    {
        SCOPED_TRACE("la liste");
        verifier(comptoirA(b, COMPTOIR, {}), 0, "Aucune commande à remettre.\n", "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    VieCommande, AnnulerUneCaisse,
    testing::Values(
        // 20.30 + 1.50 = 21.80.
        Caisse{"SansDeduction", ACHAT_101, "0.00", "15.00", "1.50", "21.80", "-1.50"},
        // Budget 10.00, 15.00 spent: 5.00 from the kitty; 20.30 + 1.50 - 5.00 = 16.80.
        Caisse{"AvecDeductionPlusGrandeQueLeCredit", "2\n1234\n1\n10\n100\n100\n3\n101\n10\n9\n1\n5\n", "5.00",
               "10.00", "-3.50", "16.80", "3.50"}),
    [](const testing::TestParamInfo<Caisse>& c) { return std::string(c.param.nom); });

// ---- Another kiosk's credit for the same client is kept --------------------

const std::string COMMANDE_B_205 = ligne(2, 205, 2, "10.00", "20.00");

TEST(VieCommande, AnnulerGardeLeCreditDUneAutreCaisseDuMemeClient)
{
    SANS_FAKETIME_PASSER();
    Boutique b;
    verifierCaisse(caisse(b, CAISSE_A, ACHAT_101), 1);
    verifierCaisse(caisse(b, CAISSE_B, ACHAT_205), 2);
    const std::string avant = commande9(1, heureJournal(CAISSE_A), 1234, 1, "15.00", "0.00", "15.00", "1.50") +
                              LIGNE_101 +
                              commande9(2, heureJournal(CAISSE_B), 1234, 1, "20.00", "0.00", "20.00", "2.00") +
                              COMMANDE_B_205;
    // These two are ASSERT because the cancellation's figures make sense only from this state:
    // 20.30 + 1.50 + 2.00 = 23.80.
    ASSERT_EQ(lireFichier(b.journal), enchainer(avant));
    ASSERT_EQ(lireFichier(b.clientsTxt), clients("23.80"));

    // The correction is applied to what the file holds now, 23.80 - 1.50 = 22.30. Putting back the
    // 20.30 known before order 1 would wipe out order 2's credit.
    verifier(comptoirA(b, COMPTOIR, {"annuler", "1"}), 0, annulee(1, "1234", "23.80", "22.30", "-1.50"), "");
    // As if order 1 had never been: 20.30 + order 2's 2.00.
    EXPECT_EQ(lireFichier(b.clientsTxt), clients("22.30"));
    EXPECT_EQ(lireFichier(b.journal), enchainer(avant + annulation(1, heureJournal(COMPTOIR), "-1.50")));
}

// Order 2's kiosk has loaded the kitty (21.80) before the cancellation and
// saves after it: the file ends with 20.30 + 2.00, and order 2 records
// what its save changed in the file as it found it (20.30 to 22.30).
TEST(VieCommande, AnnulerGardeLeCreditDUneCaisseOuverteAvantEtEnregistreeApres)
{
    SANS_FAKETIME_PASSER();
    Boutique b;
    verifierCaisse(caisse(b, CAISSE_A, ACHAT_101), 1);

    // This kiosk has to stay open while the counter runs, so it is started here and not by
    // `lancer`, which waits for the end. Its input is a pipe, to be written to in two steps.
    lanceur::Lancement l;
    l.commande = {faketime(), "-f", CAISSE_B, boutique};
    l.dossier = b.travail.string();
    l.entreeParTube = true;
    l.echeance = std::chrono::milliseconds(30000);
    l.preparer = []() { environnement(-1); };
    lanceur::Processus kiosque;
    lanceur::demarrer(kiosque, l);
    ASSERT_TRUE(lanceur::ecrire(kiosque, ACHAT_205_JUSQU_AU_MENU));
    // The search starts again one character after each prompt found, so each one is counted once.
    // Two of them are taken as the sign that the kiosk is back at its menu with the client loaded
    // and the cart filled.
    const auto deuxMenus = [](const lanceur::Processus& p) {
        std::size_t fois = 0;
        for (std::size_t i = p.sortie.find("Vous choisissez: "); i != std::string::npos;
             i = p.sortie.find("Vous choisissez: ", i + 1)) {
            ++fois;
        }
        return fois >= 2;
    };
    // Without this wait the cancellation could run before the kiosk has read the kitty, and the
    // test would pass without ever meeting the case it is for. The 20 seconds stay below the 30
    // given to the whole run.
    ASSERT_EQ(lanceur::attendre(kiosque, std::chrono::milliseconds(20000), deuxMenus), lanceur::Attente::Atteinte)
        << kiosque.sortie;

    verifier(comptoirA(b, COMPTOIR, {"annuler", "1"}), 0, annulee(1, "1234", "21.80", "20.30", "-1.50"), "");
    EXPECT_EQ(lireFichier(b.clientsTxt), CLIENTS_0);

    // The kiosk saves only now, after the cancellation. Its input is closed as well, so that it
    // meets the end of its input and does not wait if it asks for more.
    ASSERT_TRUE(lanceur::ecrire(kiosque, "9\n"));
    lanceur::fermerEntree(kiosque);
    verifierCaisse(conclure(kiosque), 2);
    // The kiosk loaded 21.80, and saving 21.80 + 2.00 would bring back the cancelled credit. It
    // must add its 2.00 to the 20.30 that the file holds at that moment.
    EXPECT_EQ(lireFichier(b.clientsTxt), clients("22.30"));
    // The journal follows the order of writing, not that of the clocks: the cancellation of
    // 11:31:09 stands before order 2, whose kiosk ran with its clock frozen at 11:20:41.
    EXPECT_EQ(lireFichier(b.journal),
              enchainer(commande9(1, heureJournal(CAISSE_A), 1234, 1, "15.00", "0.00", "15.00", "1.50") +
                        LIGNE_101 + annulation(1, heureJournal(COMPTOIR), "-1.50") +
                        commande9(2, heureJournal(CAISSE_B), 1234, 1, "20.00", "0.00", "20.00", "2.00") +
                        COMMANDE_B_205));
}

// ---- Refusals ---------------------------------------------------------------

const std::string H0900 = "2026-12-25T09:00:00+01:00";

// Order 1 prepared, 2 handed over (paid in cash), 3 cancelled, 4 to hand
// over, 5 twice.
const std::string REFUS =
    commande9(1, H0900, 1234, 1, "15.00", "0.00", "15.00", "1.50") + ligne(1, 101, 10, "1.50", "15.00") +
    commande9(2, "2026-12-25T09:10:00+01:00", 2001, 1, "24.90", "4.90", "20.00", "-2.41") +
    ligne(2, 310, 1, "24.90", "24.90") +
    commande9(3, "2026-12-25T09:20:00+01:00", 3105, 1, "7.45", "0.00", "7.45", "0.75") +
    ligne(3, 520, 1, "7.45", "7.45") +
    commande9(4, "2026-12-25T09:30:00+01:00", 4007, 1, "3.20", "0.00", "3.20", "0.32") +
    ligne(4, 412, 1, "3.20", "3.20") +
    commande9(5, "2026-12-25T09:40:00+01:00", 1234, 1, "1.50", "0.00", "1.50", "0.15") +
    ligne(5, 101, 1, "1.50", "1.50") +
    commande9(5, "2026-12-25T09:50:00+01:00", 2001, 1, "3.00", "0.00", "3.00", "0.30") +
    ligne(5, 101, 2, "1.50", "3.00") + prete(1, "2026-12-25T10:00:00+01:00") +
    retrait(2, "2026-12-25T11:40:00+01:00", "especes") + annulation(3, "2026-12-25T10:05:00+01:00", "-0.75");

std::string centUnClients()
{
    // Client 4007 comes first and intact, then 5000 to 5099: 101 rows in all. The refusal can
    // therefore come only from the number of rows, not from a missing client or a bad row.
    std::string t = "4007 0.00 0\n";
    for (int i = 0; i < 100; ++i) {
        t += std::to_string(5000 + i) + " 1.00 0\n";
    }
    return t;
}

struct Refus {
    const char* nom;
    std::vector<std::string> arguments;
    std::string erreur;
    // Most cases are refused because of the order's state and leave this default; only the cases
    // about the client file itself give another text.
    std::string clientsTxt = CLIENTS_0; // empty: a folder in its place
};

void PrintTo(const Refus& r, std::ostream* os)
{
    *os << r.nom;
}

class RefusDuComptoir : public testing::TestWithParam<Refus> {};

// A refusal has to leave no trace: status 1, nothing on standard output, the exact sentence on
// standard error, and the journal, the client file and the names in donnee/ as they were.
TEST_P(RefusDuComptoir, UneLigneSurLErreurStatutUnEtRienNEstEcrit)
{
    SANS_FAKETIME_PASSER();
    const Refus& r = GetParam();
    Boutique b(REFUS);
    if (r.clientsTxt.empty()) {
        // The file has to go before a folder can take its name. A folder in its place cannot be
        // read as a file even by root, whom closed permissions would not stop.
        fs::remove(b.clientsTxt);
        fs::create_directory(b.clientsTxt);
    } else {
        ecrireFichier(b.clientsTxt, r.clientsTxt);
    }
    // The listing is taken once the client file or folder is in place, so the comparison at the
    // end sees only what the counter did.
    const std::set<std::string> avant = contenu(b.travail);
    verifier(comptoirA(b, COMPTOIR, r.arguments), 1, "", r.erreur);
    EXPECT_EQ(lireFichier(b.journal), enchainer(REFUS));
    if (!r.clientsTxt.empty()) {
        EXPECT_EQ(lireFichier(b.clientsTxt), r.clientsTxt);
    }
    EXPECT_EQ(contenu(b.travail), avant);
}

// REFUS holds two whole orders numbered 5, for clients 1234 and 2001. The number then names
// neither of them, and the three commands refuse it with the same sentence.
const std::string DOUBLE_5 = "Le numéro 5 est en double dans donnee/commandes.txt : rien n'est enregistré.\n";
// One sentence serves three causes: a row whose kitty is not a number, a file of 101 rows, and a
// folder in the file's place.
const std::string ILLISIBLE =
    "Annulation impossible : donnee/client.txt ne se lit pas jusqu'au bout : rien n'est enregistré.\n";

// The client file cases all cancel order 4, which nothing else prevents from being cancelled, so
// the refusal can come only from the file. In the damaged one the bad row is 2001's while order 4
// belongs to 4007: an intact row for the client concerned is not enough.
INSTANTIATE_TEST_SUITE_P(
    VieCommande, RefusDuComptoir,
    testing::Values(
        Refus{"PreteInconnue", {"prete", "9"}, absente(9)},
        Refus{"AnnulerInconnue", {"annuler", "9"}, absente(9)},
        Refus{"AnnulerRetraitInconnue", {"annuler-retrait", "9"}, absente(9)},
        Refus{"PreteNumeroEnDouble", {"prete", "5"}, DOUBLE_5},
        Refus{"AnnulerNumeroEnDouble", {"annuler", "5"}, DOUBLE_5},
        Refus{"AnnulerRetraitNumeroEnDouble", {"annuler-retrait", "5"}, DOUBLE_5},
        Refus{"PreteDejaPrete", {"prete", "1"}, "La commande n° 1 est déjà prête : rien n'est enregistré.\n"},
        Refus{"PreteDejaRetiree", {"prete", "2"},
              "La commande n° 2 a déjà été retirée, le 2026-12-25 à 11:40:00 : rien n'est enregistré.\n"},
        Refus{"PreteAnnulee", {"prete", "3"}, "La commande n° 3 est annulée : rien n'est enregistré.\n"},
        Refus{"AnnulerRetiree", {"annuler", "2"},
              "La commande n° 2 a été retirée le 2026-12-25 à 11:40:00 : une annulation ne rembourse pas, rien "
              "n'est enregistré.\n"},
        Refus{"AnnulerDejaAnnulee", {"annuler", "3"}, "La commande n° 3 est déjà annulée : rien n'est enregistré.\n"},
        Refus{"AnnulerRetraitPasRetiree", {"annuler-retrait", "4"},
              "La commande n° 4 n'a pas été retirée : rien n'est enregistré.\n"},
        Refus{"AnnulerRetraitPreteMaisPasRetiree", {"annuler-retrait", "1"},
              "La commande n° 1 n'a pas été retirée : rien n'est enregistré.\n"},
        Refus{"AnnulerRetraitAnnulee", {"annuler-retrait", "3"},
              "La commande n° 3 est annulée : rien n'est enregistré.\n"},
        Refus{"RetirerAnnulee", {"retirer", "3"}, "La commande n° 3 est annulée : aucun retrait enregistré.\n"},
        Refus{"AnnulerFichierClientAbime", {"annuler", "4"}, ILLISIBLE,
              "1234 20.30 0\n2001 trois 0\n3105 45.10 1\n4007 0.00 0\n"},
        Refus{"AnnulerFichierClientDePlusDeCentLignes", {"annuler", "4"}, ILLISIBLE, centUnClients()},
        Refus{"AnnulerFichierClientIllisible", {"annuler", "4"}, ILLISIBLE, ""}),
    [](const testing::TestParamInfo<Refus>& r) { return std::string(r.param.nom); });

// ---- Undoing a hand-over ----------------------------------------------------

const std::string COMMANDE_1 = commande9(1, H0900, 1234, 1, "15.00", "0.00", "15.00", "1.50") + LIGNE_101;

struct Retour {
    const char* nom;
    bool preparee; // prete 1 before the first hand-over
    // This is only the end of the sentence, after "annulé : "; it tells whether the order goes
    // back to being prepared or merely to be handed over.
    std::string message;
};

void PrintTo(const Retour& r, std::ostream* os)
{
    *os << r.nom;
}

class AnnulerUnRetrait : public testing::TestWithParam<Retour> {};

// The order goes through hand-over, undo, two refusals at most and a second hand-over. `attendu`
// grows by one record after each command that must write and stays as it is after each refusal, so
// the whole journal can be compared at each stage.
TEST_P(AnnulerUnRetrait, LaCommandeRevientDansLaListeEtSeRetireDeNouveau)
{
    SANS_FAKETIME_PASSER();
    const Retour& r = GetParam();
    Boutique b(COMMANDE_1);
    // The expected journal is kept without empreintes and chained anew at each comparison.
    std::string attendu = COMMANDE_1;
    if (r.preparee) {
        verifier(comptoirA(b, "2026-12-25 10:00:00", {"prete", "1"}), 0,
                 "Commande n° 1 prête : client 1234, à encaisser 15.00.\n", "");
        attendu += prete(1, "2026-12-25T10:00:00+01:00");
        EXPECT_EQ(lireFichier(b.journal), enchainer(attendu));
    }
    const std::string retire = "Retrait de la commande n° 1 enregistré : client 1234, à encaisser 15.00.\n";
    verifier(comptoirA(b, "2026-12-25 10:30:00", {"retirer", "1"}), 0, retire, "");
    attendu += retrait(1, "2026-12-25T10:30:00+01:00");
    verifier(comptoirA(b, COMPTOIR, {}), 0, "Aucune commande à remettre.\n", "");

    verifier(comptoirA(b, "2026-12-25 10:45:00", {"annuler-retrait", "1"}), 0,
             "Retrait de la commande n° 1 annulé : " + r.message + "\n", "");
    // Undoing adds a record and erases nothing: the hand-over of 10:30 stays in the journal, and
    // the state of the order follows from the records read in turn.
    attendu += annulationRetrait(1, "2026-12-25T10:45:00+01:00");
    EXPECT_EQ(lireFichier(b.journal), enchainer(attendu));
    // The order comes back with its heading and amounts unchanged, and still marked "(prête)" if
    // it was prepared before the hand-over.
    verifier(comptoirA(b, COMPTOIR, {}), 0,
             "Commandes à remettre : 1\n" + bloc(1, 1234, "2026-12-25 à 09:00:00", {{"101", "10", "1.50", "15.00"}},
                                                 "15.00", "0.00", "15.00", r.preparee),
             "");
    {
        SCOPED_TRACE("a second undo");
        verifier(comptoirA(b, "2026-12-25 10:50:00", {"annuler-retrait", "1"}), 1, "",
                 "La commande n° 1 n'a pas été retirée : rien n'est enregistré.\n");
    }
    // The undo takes back the hand-over only. The earlier preparation still counts, so `prete` has
    // nothing to add and is refused.
    if (r.preparee) {
        SCOPED_TRACE("prepared again");
        verifier(comptoirA(b, "2026-12-25 10:50:00", {"prete", "1"}), 1, "",
                 "La commande n° 1 est déjà prête : rien n'est enregistré.\n");
    }
    EXPECT_EQ(lireFichier(b.journal), enchainer(attendu));

    verifier(comptoirA(b, "2026-12-25 11:00:00", {"retirer", "1"}), 0, retire, "");
    attendu += retrait(1, "2026-12-25T11:00:00+01:00");
    verifier(comptoirA(b, COMPTOIR, {}), 0, "Aucune commande à remettre.\n", "");
    {
        SCOPED_TRACE("the last hand-over is the one that counts");
        // The date quoted must be that of 11:00, not that of the undone hand-over at 10:30. The
        // second hand-over also blocks the cancellation just as a first one would.
        verifier(comptoirA(b, COMPTOIR, {"annuler", "1"}), 1, "",
                 "La commande n° 1 a été retirée le 2026-12-25 à 11:00:00 : une annulation ne rembourse pas, rien "
                 "n'est enregistré.\n");
    }
    EXPECT_EQ(lireFichier(b.journal), enchainer(attendu));
    // The order was written by hand and its cancellation refused, so the client file must still be
    // the initial one: handing over and undoing do not touch the kitty.
    EXPECT_EQ(lireFichier(b.clientsTxt), CLIENTS_0);
}

INSTANTIATE_TEST_SUITE_P(VieCommande, AnnulerUnRetrait,
                         testing::Values(Retour{"ARemettre", false, "elle est de nouveau à remettre."},
                                         Retour{"Preparee", true, "elle est de nouveau prête, à remettre."}),
                         [](const testing::TestParamInfo<Retour>& r) { return std::string(r.param.nom); });

// ---- A client deleted meanwhile ----------------------------------------------

TEST(VieCommande, AnnulerPourUnClientSupprimeNoteZeroEtLeDit)
{
    SANS_FAKETIME_PASSER();
    Boutique b;
    verifierCaisse(caisse(b, CAISSE_A, ACHAT_101), 1);
    // Client 1234's row is taken out after the checkout, so the journal holds an order whose kitty
    // no longer exists.
    const std::string sans1234 = "2001 3.30 0\n3105 45.10 1\n4007 0.00 0\n";
    ecrireFichier(b.clientsTxt, sans1234);
    // The status is 1 although the cancellation is recorded: standard output tells what was done,
    // standard error what could not be.
    verifier(comptoirA(b, COMPTOIR, {"annuler", "1"}), 1, "Commande n° 1 annulée.\n",
             "La cagnotte du client 1234 n'a pas pu être corrigée : il n'est plus dans donnee/client.txt.\n");
    // The correction recorded is 0.00 and not -1.50, because the journal notes what was applied to
    // the file, and nothing was.
    const std::string apres = commande9(1, heureJournal(CAISSE_A), 1234, 1, "15.00", "0.00", "15.00", "1.50") +
                              LIGNE_101 + annulation(1, heureJournal(COMPTOIR), "0.00");
    EXPECT_EQ(lireFichier(b.journal), enchainer(apres));
    EXPECT_EQ(lireFichier(b.clientsTxt), sans1234);
    {
        SCOPED_TRACE("again");
        // No `correction-echouee` was written, so there is no retry to make, and a second
        // `annuler` is refused like that of any cancelled order.
        verifier(comptoirA(b, COMPTOIR, {"annuler", "1"}), 1, "",
                 "La commande n° 1 est déjà annulée : rien n'est enregistré.\n");
    }
    EXPECT_EQ(lireFichier(b.journal), enchainer(apres));
}

// ---- Hand-written orders cancelled ---------------------------------------------

struct Ecrite {
    const char* nom;
    std::string commande; // the order, with its lines
    // This has to be the number inside `commande`, since the counter is asked for it and the
    // expected `annulation` is built from it.
    int numero;
    std::string sortie;
    // This may be filled although the status is 0: an estimated correction and a negative kitty
    // are warnings, not refusals.
    std::string erreur;
    // The value "0.00" also makes the test check that client.txt was not replaced.
    std::string correction;
    std::string clientsApres;
};

void PrintTo(const Ecrite& e, std::ostream* os)
{
    *os << e.nom;
}

class AnnulerUneCommandeEcrite : public testing::TestWithParam<Ecrite> {};

// No kiosk runs here: the journal alone says what to correct, through the ninth field when there
// is one and otherwise through the lines and the deduction.
TEST_P(AnnulerUneCommandeEcrite, CorrigeLaCagnotteDeCeQueDitLaCommande)
{
    SANS_FAKETIME_PASSER();
    const Ecrite& e = GetParam();
    Boutique b(e.commande);
    // The word `struct` is needed because the function stat has the same name as the type.
    struct stat avant{};
    ASSERT_EQ(stat(b.clientsTxt.c_str(), &avant), 0);
    verifier(comptoirA(b, COMPTOIR, {"annuler", std::to_string(e.numero)}), 0, e.sortie, e.erreur);
    EXPECT_EQ(lireFichier(b.journal),
              enchainer(e.commande + annulation(e.numero, heureJournal(COMPTOIR), e.correction)));
    EXPECT_EQ(lireFichier(b.clientsTxt), e.clientsApres);
    // Equal contents would not show whether the file was saved again with the same bytes. A new
    // file put in its place has another inode, so the inode must be the same before and after.
    if (e.correction == "0.00") {
        struct stat apres{};
        ASSERT_EQ(stat(b.clientsTxt.c_str(), &apres), 0);
        EXPECT_EQ(apres.st_ino, avant.st_ino) << "client.txt was rewritten";
    }
}

std::string estimee(int n, const std::string& correction)
{
    // The correction carries its sign and is the amount really applied, the same as in the
    // `annulation` record; only its origin is an estimate.
    return "Attention : la commande n° " + std::to_string(n) +
           " ne dit pas ce qu'elle a changé dans la cagnotte : la correction (" + correction +
           ") est estimée d'après ses lignes et sa déduction.\n";
}

// A kitty may go below zero: 3.30 - 5.00 = -1.70 is saved, with a warning. For the suspended
// client, 45.10 + 2.00 = 47.10. The two orders without a ninth field check that the credit is
// rounded line by line, and then that the deduction is taken into account.
INSTANTIATE_TEST_SUITE_P(
    VieCommande, AnnulerUneCommandeEcrite,
    testing::Values(
        // Written before the ninth field: 10 % of each line in cents, 0.334
        // -> 0.33, 0.334 -> 0.33, 0.338 -> 0.34, that is 1.00 (not 1.01
        // from the total 10.06, nor 0.99 cut down), less the deduction
        // 2.00: the checkout changed the kitty by -1.00, put back +1.00.
        // Orders of eight fields were written before the chain too.
        Ecrite{"SansNeuviemeChampAvecDeduction",
               avantLaChaine(commande(7, H0900, 1234, 3, "10.06", "2.00", "8.06") +
                             ligne(7, 412, 2, "1.67", "3.34") + ligne(7, 205, 1, "3.34", "3.34") +
                             ligne(7, 520, 1, "3.38", "3.38")),
               7, annulee(7, "1234", "20.30", "21.30", "1.00"), estimee(7, "1.00"), "1.00", clients("21.30")},
        // 0.339 -> 0.34 and 2.49: 2.83 taken back from 3.30.
        Ecrite{"SansNeuviemeChampSansDeduction",
               avantLaChaine(commande(3, H0900, 2001, 2, "28.29", "0.00", "28.29") +
                             ligne(3, 101, 3, "1.13", "3.39") + ligne(3, 310, 1, "24.90", "24.90")),
               3, annulee(3, "2001", "3.30", "0.47", "-2.83"), estimee(3, "-2.83"), "-2.83",
               clients("20.30", "0.47")},
        Ecrite{"CagnotteInchangee",
               commande9(2, H0900, 4007, 1, "0.00", "0.00", "0.00", "0.00") + ligne(2, 101, 0, "1.50", "0.00"), 2,
               "Commande n° 2 annulée : la cagnotte du client 4007 ne change pas.\n", "", "0.00", CLIENTS_0},
        Ecrite{"CagnotteDevenueNegative",
               commande9(4, H0900, 2001, 1, "50.00", "0.00", "50.00", "5.00") + ligne(4, 205, 5, "10.00", "50.00"),
               4, annulee(4, "2001", "3.30", "-1.70", "-5.00"),
               "Attention : la cagnotte du client 2001 est négative : -1.70.\n", "-5.00", clients("20.30", "-1.70")},
        // Client 3105's kitty is suspended: the correction applies all the same.
        Ecrite{"ClientSuspendu",
               commande9(6, H0900, 3105, 1, "24.90", "4.49", "20.41", "-2.00") + ligne(6, 310, 1, "24.90", "24.90"),
               6, annulee(6, "3105", "45.10", "47.10", "2.00"), "", "2.00", clients("20.30", "3.30", "47.10")}),
    [](const testing::TestParamInfo<Ecrite>& e) { return std::string(e.param.nom); });

// ---- The list and the day's figures --------------------------------------------

// 1 prepared; 2 (8 fields) cancelled; 3 cancelled, its correction failed
// (cancelled the next day); 4 (8 fields) to hand over; 5 handed over, paid
// by card; 6 the next day. The records up to order 4 were written before
// the chain, the others after.
const std::string JOURNEE =
    avantLaChaine(commande9(1, H0900, 1234, 1, "15.00", "0.00", "15.00", "1.50") + LIGNE_101 +
                  commande(2, "2026-12-25T09:10:00+01:00", 2001, 1, "24.90", "4.90", "20.00") +
                  ligne(2, 310, 1, "24.90", "24.90") +
                  commande9(3, "2026-12-25T09:20:00+01:00", 3105, 1, "7.45", "0.00", "7.45", "0.75") +
                  ligne(3, 520, 1, "7.45", "7.45") + prete(1, "2026-12-25T09:30:00+01:00") +
                  annulation(2, "2026-12-25T09:40:00+01:00", "2.41") +
                  commande(4, "2026-12-25T10:10:00+01:00", 4007, 2, "36.00", "0.00", "36.00") +
                  ligne(4, 205, 2, "10.00", "20.00") + ligne(4, 412, 5, "3.20", "16.00")) +
    commande9(5, "2026-12-25T10:20:00+01:00", 2001, 1, "24.90", "3.30", "21.60", "-0.81") +
    ligne(5, 310, 1, "24.90", "24.90") + annulation(3, "2026-12-26T08:00:00+01:00", "-0.75") +
    correctionEchouee(3, "2026-12-26T08:00:00+01:00") + retrait(5, "2026-12-25T10:30:00+01:00", "carte") +
    commande9(6, "2026-12-26T09:00:00+01:00", 1234, 1, "3.00", "0.00", "3.00", "0.30") +
    ligne(6, 101, 2, "1.50", "3.00");

TEST(VieCommande, LaListeEtLeJourLaissentDeCoteLesAnnulees)
{
    // No fixed clock is needed here: the times in the expected texts come from the records, and
    // the day is given as an argument.
    Boutique b(JOURNEE);
    // The count of 3 covers orders 1, 4 and 6. The notice about order 3 stands in its place by
    // number without being counted, order 2 is cancelled with nothing left to do, and order 5 has
    // been handed over.
    const std::string liste =
        "Commandes à remettre : 3\n" +
        bloc(1, 1234, "2026-12-25 à 09:00:00", {{"101", "10", "1.50", "15.00"}}, "15.00", "0.00", "15.00", true) +
        nonCorrigee(3, 3105) +
        bloc(4, 4007, "2026-12-25 à 10:10:00", {{"205", "2", "10.00", "20.00"}, {"412", "5", "3.20", "16.00"}},
             "36.00", "0.00", "36.00", false) +
        bloc(6, 1234, "2026-12-26 à 09:00:00", {{"101", "2", "1.50", "3.00"}}, "3.00", "0.00", "3.00", false);
    struct Cas {
        std::vector<std::string> arguments;
        std::string sortie;
    };
    // An order belongs to the day of its checkout, whatever day it is cancelled or handed over.
    // For the 25th the deduction is order 5's 3.30 alone, and 75.90 - 3.30 = 72.60 to collect.
    const Cas cas[] = {
        {{}, liste},
        // Orders 1, 4, 5: 15.00 + 36.00 + 24.90; 2 and 3 cancelled:
        // 24.90 + 7.45; 1 and 4 still to hand over.
        {{"jour", "2026-12-25"}, bilan("2026-12-25", "3", "75.90", "3.30", "72.60", "2 (32.35)", "2")},
        // Order 3 was cancelled that day, but is an order of the day before.
        {{"jour", "2026-12-26"}, bilan("2026-12-26", "1", "3.00", "0.00", "3.00", "", "1")},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.arguments.empty() ? "la liste" : c.arguments[1]);
        verifier(lancerComptoir(b.travail, c.arguments), 0, c.sortie, "");
    }
    // The list and `jour` only read: the journal has to be the same to the byte, its unchained
    // beginning included.
    EXPECT_EQ(lireFichier(b.journal), enchainer(JOURNEE));
}

TEST(VieCommande, SeulesLesCommandesAnnuleesNonCorrigeesSuiventAucuneCommandeARemettre)
{
    // Both orders are cancelled and both corrections failed, so the list has no block at all. The
    // sentence for an empty list must still be followed by the two notices, in the order of the
    // numbers.
    Boutique b(COMMANDE_1 + annulation(1, "2026-12-25T10:00:00+01:00", "-1.50") +
               correctionEchouee(1, "2026-12-25T10:00:00+01:00") +
               commande9(2, H0900, 2001, 1, "1.50", "0.00", "1.50", "0.15") + ligne(2, 101, 1, "1.50", "1.50") +
               annulation(2, "2026-12-25T10:00:00+01:00", "-0.15") +
               correctionEchouee(2, "2026-12-25T10:00:00+01:00"));
    verifier(lancerComptoir(b.travail, {}), 0, "Aucune commande à remettre.\n" + nonCorrigee(1, 1234) + nonCorrigee(2, 2001),
             "");
}

TEST(VieCommande, LesEnregistrementsContradictoiresSontSignalesEtIgnores)
{
    const std::string h = "2026-12-25T10:00:00+01:00";
    // The numbers at the right are the lines of the journal, which the reports quote. A record
    // added or moved here shifts them, and the numbers given to `anomalie` must follow.
    const std::string texte = COMMANDE_1 +                                                      // 1-2
                              commande(2, H0900, 2001, 1, "24.90", "4.90", "20.00") +             // 3
                              ligne(2, 310, 1, "24.90", "24.90") +                               // 4
                              annulation(2, h, "2.41") +                                         // 5
                              retrait(2, h, "cheque") +                                          // 6
                              annulation(2, h, "2.41") +                                         // 7
                              prete(9, h) +                                                      // 8
                              prete(1, h) +                                                      // 9
                              prete(1, h) +                                                      // 10
                              annulationRetrait(1, h) +                                          // 11
                              correctionEchouee(1, h);                                           // 12
    Boutique b(texte);
    const std::string rapports = anomalie(6, "retrait de la commande 2, annulée : ignoré.") +
                                 anomalie(7, "annulation de la commande 2, déjà annulée : ignoré.") +
                                 anomalie(8, "préparation de la commande 9, inconnue : ignoré.") +
                                 anomalie(10, "préparation de la commande 1, déjà prête : ignoré.") +
                                 anomalie(11, "annulation de retrait de la commande 1, pas retirée : ignoré.") +
                                 anomalie(12, "échec de correction de la commande 1, pas annulée : ignoré.");
    {
        SCOPED_TRACE("la liste");
        verifier(lancerComptoir(b.travail, {}), 0,
                 "Commandes à remettre : 1\n" + bloc(1, 1234, "2026-12-25 à 09:00:00",
                                                     {{"101", "10", "1.50", "15.00"}}, "15.00", "0.00", "15.00",
                                                     true),
                 rapports);
    }
    {
        SCOPED_TRACE("jour");
        // Order 2 is cancelled once in the figures, 1 (24.90), although the journal holds two
        // cancellations of it. Each command reads the journal afresh and so gives the same reports
        // again.
        verifier(lancerComptoir(b.travail, {"jour", "2026-12-25"}), 0,
                 bilan("2026-12-25", "1", "15.00", "0.00", "15.00", "1 (24.90)", "1"), rapports);
    }
    EXPECT_EQ(lireFichier(b.journal), enchainer(texte));
}

// ---- A correction that could not be saved, then its retry ------------------------

TEST(VieCommande, ApresUneCorrectionEchoueeLaRelanceCorrigeUneSeuleFois)
{
    SANS_FAKETIME_PASSER();
    // The failure is brought about by closing a folder to writing, which does not stop root. A
    // test run as root therefore needs another user for the counter.
    const int utilisateur = sessions::autreUtilisateur();
    if (utilisateur < 0) {
        GTEST_SKIP() << "no user other than root to run the counter as: a folder cannot be closed to root";
    }
    sessions::DossierPartage dossier(comptoir);
    const fs::path& travail = dossier.chemin();
    // The copy under the counter's own name, whatever it makes of its name.
    const fs::path programme = travail / "boutique-commandes";
    fs::copy_file(dossier.programme(), programme);
    // The copy takes the same permissions as the shared program, so the user who can run the one
    // can run the other.
    fs::permissions(programme, fs::status(dossier.programme()).permissions());
    preparerBoutique(travail);
    // The kitty is the one left by order 1's checkout, 20.30 + 1.50, as if a kiosk had saved it.
    ecrireFichier(travail / "donnee/client.txt", clients("21.80"));
    ecrireFichier(travail / "donnee/commandes.txt", enchainer(COMMANDE_1));
    // When the test is not run as root the counter runs as the same user, and -1 means that no
    // change of user is made.
    const int tiers = geteuid() == 0 ? utilisateur : -1;
    if (tiers >= 0) {
        // The shop is handed over once its files are in place: files made by root afterwards would
        // belong to root.
        ASSERT_TRUE(dossier.donnerA(tiers));
    }
    const std::string raison = dossier.inaccessiblePour(utilisateur);
    if (!raison.empty()) {
        GTEST_SKIP() << raison;
    }
    const fs::path donnee = travail / "donnee";
    const fs::path journalTxt = donnee / "commandes.txt";
    const fs::path clientsTxt = donnee / "client.txt";

    // donnee/ readable but closed to writing: the new client.txt cannot be made.
    ASSERT_EQ(chmod(donnee.c_str(), 0500), 0);
    // Mode 0500 forbids making or renaming files in donnee/ but not writing to those already
    // there. The journal can thus receive the cancellation while the new client.txt cannot be
    // created, which is the half-done state wanted.
    const Resultat echec = lancer(travail, COMPTOIR, programme.string(), {"annuler", "1"}, "", tiers);
    // The right to write is given back at once, before any check that could leave the test: the
    // retry needs it, and so does removing the folder.
    chmod(donnee.c_str(), 0700);
    // With this status the child could not take the other user's identity and the counter did not
    // run, so there is nothing to judge.
    if (echec.statut == 125) {
        GTEST_SKIP() << "could not run the counter as user " << utilisateur;
    }
    EXPECT_FALSE(echec.bloque);
    EXPECT_EQ(echec.statut, 1);
    EXPECT_EQ(echec.sortie, "Commande n° 1 annulée.\n");
    const std::string debut = "La cagnotte du client 1234 n'a pas pu être corrigée (";
    const std::string fin = ") : relancez boutique-commandes annuler 1.\n";
    // The cause between the two parts is the system's wording, so only the start, the end and the
    // single line end are compared. The size is tested first: it makes sure that something stands
    // between them and keeps the subtraction below from wrapping round.
    EXPECT_TRUE(echec.erreur.size() > debut.size() + fin.size() && echec.erreur.compare(0, debut.size(), debut) == 0 &&
                echec.erreur.compare(echec.erreur.size() - fin.size(), fin.size(), fin) == 0 &&
                echec.erreur.find('\n') == echec.erreur.size() - 1)
        << echec.erreur;
    EXPECT_NE(echec.erreur.find("Permission denied"), std::string::npos) << echec.erreur;
    // The cancellation is recorded with its full -1.50, then marked as not applied. Together the
    // two records mean that the order is cancelled and its kitty still to be corrected.
    const std::string apresEchec = COMMANDE_1 + annulation(1, heureJournal(COMPTOIR), "-1.50") +
                                   correctionEchouee(1, heureJournal(COMPTOIR));
    EXPECT_EQ(lireFichier(journalTxt), enchainer(apresEchec));
    EXPECT_EQ(lireFichier(clientsTxt), clients("21.80"));
    {
        SCOPED_TRACE("la liste");
        // The list only reads, so it runs as the test's own user and from the program's usual
        // path. It must still name the command to run again.
        verifier(lancer(travail, COMPTOIR, comptoir, {}), 0, "Aucune commande à remettre.\n" + nonCorrigee(1, 1234),
                 "");
    }

    {
        SCOPED_TRACE("the retry");
        // Once the folder is open again the retry succeeds with the sentence and status of an
        // ordinary cancellation.
        verifier(lancer(travail, "2026-12-25 11:40:00", programme.string(), {"annuler", "1"}, "", tiers), 0,
                 annulee(1, "1234", "21.80", "20.30", "-1.50"), "");
    }
    // After a failed correction a second `annulation` is a valid record and settles the matter;
    // without that failure it would be a contradiction.
    const std::string apresRelance = apresEchec + annulation(1, "2026-12-25T11:40:00+01:00", "-1.50");
    EXPECT_EQ(lireFichier(journalTxt), enchainer(apresRelance));
    EXPECT_EQ(lireFichier(clientsTxt), CLIENTS_0);
    {
        SCOPED_TRACE("a third time");
        // The correction must not be applied twice: a second -1.50 would leave 18.80. The retry
        // has closed the order, so this attempt is refused and both files stay as they are.
        verifier(lancer(travail, "2026-12-25 11:45:00", programme.string(), {"annuler", "1"}, "", tiers), 1, "",
                 "La commande n° 1 est déjà annulée : rien n'est enregistré.\n");
    }
    EXPECT_EQ(lireFichier(journalTxt), enchainer(apresRelance));
    EXPECT_EQ(lireFichier(clientsTxt), CLIENTS_0);
    // The notice has gone from the list now that the correction is made.
    verifier(lancer(travail, COMPTOIR, comptoir, {}), 0, "Aucune commande à remettre.\n", "");
}

// ---- The help ---------------------------------------------------------------------

TEST(VieCommande, LAideNommePreteAnnulerEtAnnulerRetrait)
{
    Boutique b;
    const Resultat r = lancerComptoir(b.travail, {"--help"});
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.erreur, "");
    EXPECT_NE(r.sortie.find("prete"), std::string::npos) << r.sortie;
    EXPECT_NE(r.sortie.find("annuler-retrait"), std::string::npos) << r.sortie;
    bool annulerSeul = false;
    // "annuler" is also the start of "annuler-retrait", so finding it once proves nothing. Each
    // occurrence is compared over the 15 characters of the longer name, and a single one that
    // differs is enough to show that `annuler` is named on its own.
    for (std::size_t i = r.sortie.find("annuler"); i != std::string::npos; i = r.sortie.find("annuler", i + 1)) {
        annulerSeul = annulerSeul || r.sortie.compare(i, 15, "annuler-retrait") != 0;
    }
    EXPECT_TRUE(annulerSeul) << "annuler, on its own, in:\n" << r.sortie;
}

} // namespace
