// The manager's maintenance of the tables: which rows a deletion moves, where
// an add writes and when it refuses, which row a state change touches, and
// what a number that cannot be read leaves in the input.
#include "aide.h"
#include "donnees/tables.h"
#include "entree/console.h"
#include "entree/ecriture.h"
#include "responsable/catalogue.h"
#include "responsable/clients.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Carries no data: its type alone is the signal. The catch in `executer` names it, so another
// exception thrown by the tested code is not taken for missing answers.
struct SaisieEpuisee {};

// Installed as the end-of-input hook by `executer`. Throwing unwinds out of a dialogue that loops
// until it gets a valid answer, where a plain return could let it ask again.
[[noreturn]] void leverSaisieEpuisee()
{
    throw SaisieEpuisee{};
}

struct Sorties {
    std::string sortie;
    std::string erreur;
};

// Runs `action` with `reponses` as standard input; returns what it wrote on
// both streams. Running out of answers fails the test.
template <typename Action>
Sorties executer(const std::string& reponses, Action action)
{
    // Each call has a descriptor of its own, and the console is set on it before the action runs,
    // so a case reads its own answers and not those of the case before.
    int fd = descripteurSur(reponses);
    reinitialiserConsole(fd);
    remplacerFinDeSaisie(leverSaisieEpuisee);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Running out of answers is recorded as a non-fatal failure: the lines below still run, so the
    // streams are released and the caller can compare what was written up to then.
    try {
        action();
    } catch (const SaisieEpuisee&) {
        ADD_FAILURE() << "the dialogue asked for more answers than given";
    }
    Sorties s;
    // Must come before the captured text is fetched: output still waiting in a buffer would be
    // missing from `sortie`.
    viderSortie();
    s.sortie = testing::internal::GetCapturedStdout();
    s.erreur = testing::internal::GetCapturedStderr();
    // The hook outlives this call unless it is taken off here, and would then throw in a place
    // where nothing catches it.
    remplacerFinDeSaisie(nullptr);
    close(fd);
    return s;
}

// A catalogue whose every row is told by its reference: weight ref + 0.25,
// volume ref + 0.5, price ref + 0.75, so that a row moved in one column only
// shows.
TableArticles catalogue(const std::vector<std::int32_t>& refs)
{
    TableArticles t{};
    t.nbArticles = 0;
    // The count serves as the write index and moves on once the four columns are filled. Reference
    // 10 gives 10.25, 10.5 and 10.75. Nothing checks the room here, so `refs` may hold at most
    // CAPACITE values.
    for (std::int32_t r : refs) {
        t.ref[t.nbArticles] = r;
        t.poids[t.nbArticles] = static_cast<float>(r) + 0.25f;
        t.volume[t.nbArticles] = static_cast<float>(r) + 0.5f;
        t.prix[t.nbArticles] = static_cast<float>(r) + 0.75f;
        ++t.nbArticles;
    }
    return t;
}

// Rebuilds each expected row from its reference by the rule of `catalogue`, so a test states its
// result as a list of references. Exact comparison is fine: quarters and halves of such small
// numbers have no rounding in a float.
void verifierCatalogue(const TableArticles& t, const std::vector<std::int32_t>& refs)
{
    // A wrong count ends this function before any row is read, since the rows could then not be
    // paired. It ends only this function: the calling test goes on to its next case.
    ASSERT_EQ(t.nbArticles, static_cast<std::int32_t>(refs.size()));
    for (std::size_t i = 0; i < refs.size(); ++i) {
        const float r = static_cast<float>(refs[i]);
        EXPECT_EQ(t.ref[i], refs[i]) << "row " << i;
        EXPECT_EQ(t.poids[i], r + 0.25f) << "row " << i;
        EXPECT_EQ(t.volume[i], r + 0.5f) << "row " << i;
        EXPECT_EQ(t.prix[i], r + 0.75f) << "row " << i;
    }
}

// One row of the client table, used both to fill a table and to state what it should hold. Unlike
// an article, its columns are given one by one, as state and balance do not follow from the
// number.
struct Client {
    std::int32_t numero;
    float cagnotte;
    std::int32_t etat;
};

TableClients tableClients(const std::vector<Client>& rangs)
{
    TableClients t{};
    t.nbClients = 0;
    for (const Client& c : rangs) {
        t.numClient[t.nbClients] = c.numero;
        t.cagnotte[t.nbClients] = c.cagnotte;
        t.etat[t.nbClients] = c.etat;
        ++t.nbClients;
    }
    return t;
}

// Same order as `verifierCatalogue`: the count first, then the three columns of each row, compared
// exactly.
void verifierClients(const TableClients& t, const std::vector<Client>& rangs)
{
    ASSERT_EQ(t.nbClients, static_cast<std::int32_t>(rangs.size()));
    for (std::size_t i = 0; i < rangs.size(); ++i) {
        EXPECT_EQ(t.numClient[i], rangs[i].numero) << "row " << i;
        EXPECT_EQ(t.cagnotte[i], rangs[i].cagnotte) << "row " << i;
        EXPECT_EQ(t.etat[i], rangs[i].etat) << "row " << i;
    }
}

const std::string INVITE_SUPPRESSION =
    "\t Quelle est la référence de l'article que vous voulez supprimer ?\n";
const std::string NON_TROUVE = "\t Article non trouvé.\n";

TEST(Catalogue, SuppressionDeplaceLesRangsSuivants)
{
    // Rows after the deleted one move up by one and the count drops: deleting 20 from 10, 20, 30
    // brings 30 from row 2 to row 1 and leaves a count of 2. With 10, 20, 10 the result 20, 10
    // proves that row 0 went, not row 2. The first, middle, last and sole rows are each tried,
    // then a reference not held and an empty table.
    struct {
        std::vector<std::int32_t> avant;
        std::string reponse;
        std::vector<std::int32_t> apres;
        std::string erreur;
    } cas[] = {
        {{10, 20, 30}, "10\n", {20, 30}, ""},
        {{10, 20, 30}, "20\n", {10, 30}, ""},
        {{10, 20, 30}, "30\n", {10, 20}, ""},
        {{10}, "10\n", {}, ""},
        {{10, 20, 10}, "10\n", {20, 10}, ""}, // the first of two equal references
        {{10, 20, 30}, "40\n", {10, 20, 30}, NON_TROUVE},
        {{}, "10\n", {}, NON_TROUVE},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.reponse);
        TableArticles t = catalogue(c.avant);
        Sorties s = executer(c.reponse, [&] {
            supprimerArticle(t.ref, t.poids, t.volume, t.prix, t.nbArticles);
        });
        EXPECT_EQ(s.sortie, INVITE_SUPPRESSION);
        EXPECT_EQ(s.erreur, c.erreur);
        verifierCatalogue(t, c.apres);
    }

    // A catalogue that did not load has nothing to delete and keeps its count.
    TableArticles t = catalogue({});
    // Set by hand because `catalogue` counts from 0. The count must stay at -1, neither lowered by
    // the deletion nor brought back to 0.
    t.nbArticles = -1;
    Sorties s = executer("10\n", [&] {
        supprimerArticle(t.ref, t.poids, t.volume, t.prix, t.nbArticles);
    });
    EXPECT_EQ(s.erreur, NON_TROUVE);
    EXPECT_EQ(t.nbArticles, -1);
}

TEST(Catalogue, ModificationDuPremierDeDeuxRangsEgaux)
{
    TableArticles t = catalogue({10, 20, 10});
    // The answers are the reference, then weight, volume and price, all on one line: the dialogue
    // takes them one at a time, whatever separates them.
    Sorties s = executer("10 4 5 6\n", [&] {
        modifierArticle(t.ref, t.poids, t.volume, t.prix, t.nbArticles);
    });
    EXPECT_EQ(s.erreur, "");
    EXPECT_EQ(t.ref[0], 10);
    EXPECT_EQ(t.poids[0], 4.0f);
    EXPECT_EQ(t.volume[0], 5.0f);
    EXPECT_EQ(t.prix[0], 6.0f);
    // Puts row 0 back to the values that `catalogue` gives for reference 10, so that one check of
    // the whole table covers the other rows. Row 2, of the same reference, must still hold 10.25,
    // 10.5 and 10.75.
    t.poids[0] = 10.25f;
    t.volume[0] = 10.5f;
    t.prix[0] = 10.75f;
    verifierCatalogue(t, {10, 20, 10}); // nothing else changed
}

const std::string INVITES_AJOUT = "\t Entrez la ref du nouveau produit\n"
                                  "\t Entrez le poids du nouveau produit\n"
                                  "\t Entrez le volume du nouveau produit\n"
                                  "\t Entrez le prix du nouveau produit\n";

TEST(Catalogue, AjoutEcritAuRangDuCompteOuRefuse)
{
    // A full table of references 1 to CAPACITE. The cases below need 7 to be in it and 500 not to
    // be, which sets the bounds CAPACITE must keep.
    std::vector<std::int32_t> cent;
    for (std::int32_t r = 1; r <= CAPACITE; ++r) {
        cent.push_back(r);
    }
    std::vector<std::int32_t> centUn = cent;
    centUn.push_back(500);
    // The result is 0 when added, -1 for a reference already held and -2 for a full table. With 10
    // and 20 held, 500 goes to row 2 and the count becomes 3. A count of -1 is taken as empty: 500
    // goes to row 0 and the count becomes 1, not 0. Even a refused add needs four values in
    // `reponses`, as they are read before the refusal.
    struct {
        std::vector<std::int32_t> avant;
        bool absent; // the catalogue did not load: count -1
        std::string reponses;
        std::int32_t resultat;
        std::vector<std::int32_t> apres;
        std::string erreur;
    } cas[] = {
        {{}, true, "500 500.25 500.5 500.75\n", 0, {500}, ""},
        {{10, 20}, false, "500 500.25 500.5 500.75\n", 0, {10, 20, 500}, ""},
        {{10, 20}, false, "20 1 1 1\n", -1, {10, 20}, "\t /!/ Article déjà existant. /!/ \n"},
        {cent, false, "500 1 1 1\n", -2, cent, "Tableau plein !"},
        // full comes first, even for a reference already held
        {cent, false, "7 1 1 1\n", -2, cent, "Tableau plein !"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.reponses);
        TableArticles t = catalogue(c.avant);
        if (c.absent) {
            t.nbArticles = -1;
        }
        std::int32_t resultat = 0;
        Sorties s = executer(c.reponses, [&] {
            resultat = ajouterArticle(t.ref, t.poids, t.volume, t.prix, t.nbArticles, CAPACITE);
        });
        EXPECT_EQ(resultat, c.resultat);
        EXPECT_EQ(s.sortie, INVITES_AJOUT) << "the four values are asked first";
        EXPECT_EQ(s.erreur, c.erreur);
        verifierCatalogue(t, c.apres);
    }
}

TEST(Clients, SuppressionDeplaceLesRangsSuivants)
{
    // Clients `a` and `a2` share number 1 but differ in balance and state, so the rows left tell
    // which one was deleted. The negative balance and the state 7 must move with their row
    // unchanged.
    const Client a{1, 1.5f, 0}, b{2, -3.0f, 1}, c3{3, 4.5f, 7}, a2{1, 9.0f, 1};
    const std::string question =
        "\tEntrez le numéro du client : "
        "\tÊtes-vous sur de vouloir supprimer ce client ? ( Oui = 0 / Non = 1 )\n";
    // The answers are the number, then 0 to delete or 1 to keep. In "2 5 1", 2 picks the client, 5
    // is refused with a message and 1 declines, so the table stays whole. For -4 no confirmation
    // is asked, hence a single answer and a shorter output.
    struct {
        std::vector<Client> avant;
        std::string reponses;
        std::vector<Client> apres;
        std::string sortie;
    } cas[] = {
        {{a, b, c3}, "1 0\n", {b, c3}, question + "Le client 1 a été supprimé.\n"},
        {{a, b, c3}, "2\n0\n", {a, c3}, question + "Le client 2 a été supprimé.\n"},
        {{a, b, c3}, "3 0\n", {a, b}, question + "Le client 3 a été supprimé.\n"},
        {{a, b, a2}, "1 0\n", {b, a2}, question + "Le client 1 a été supprimé.\n"},
        // a refused answer is used up alone; the answer after it on the line counts
        {{a, b, c3}, "2 5 1\n", {a, b, c3},
         question + "\t Veuillez entrer un choix valide ! \n\t Le client 2 n'a pas été supprimé.\n"},
        {{a, b, c3}, "-4\n", {a, b, c3},
         "\tEntrez le numéro du client : \t Le client -4 n'a pas été trouvé. \n"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.reponses);
        TableClients t = tableClients(c.avant);
        Sorties s = executer(c.reponses, [&] {
            suppressionClient(t.numClient, t.cagnotte, t.etat, t.nbClients);
        });
        EXPECT_EQ(s.sortie, c.sortie);
        // A client not found is reported on standard output, unlike an article, so the error
        // stream stays empty in every case here.
        EXPECT_EQ(s.erreur, "");
        verifierClients(t, c.apres);
    }

    // Once the first of two equal numbers is gone, the second is found.
    TableClients t = tableClients({a, b, a2});
    // Both deletions read from the same input, two answers each. The first leaves `b` and `a2`;
    // the second then finds number 1 in row 1 and leaves `b` alone.
    executer("1 0\n1 0\n", [&] {
        suppressionClient(t.numClient, t.cagnotte, t.etat, t.nbClients);
        suppressionClient(t.numClient, t.cagnotte, t.etat, t.nbClients);
    });
    verifierClients(t, {b});
}

TEST(Clients, ChangementEtatDuPremierRang)
{
    const std::string invite = "\tEntrez le numéro du client : ";
    const std::string actif = "\t La cagnotte du client n'est pas suspendu, voulez-vous le "
                              "suspendre ?\n ( Oui = 0 / Non = 1 )\n ";
    // State 0 becomes 1, and a non-zero state becomes 0: 7 is handled like 1, with the same
    // question. In the last case 2 and x are each refused with a message, then 1 on the next line
    // leaves the state as it was.
    struct {
        std::int32_t etatAvant;
        std::string reponses;
        std::int32_t etatApres;
        std::string sortie;
    } cas[] = {
        {0, "8 0\n", 1, invite + actif + "\t La cagnotte est maintenant suspendu\n"},
        {1, "8 0\n", 0,
         invite +
             "\t La cagnotte du client 8 est suspendue, voulez-vous l'activer à nouveau ?\n"
             " ( Oui = 0 / Non = 1 )\n"
             "\t La cagnotte n'est plus suspendu\n"},
        {7, "8 0\n", 0,
         invite +
             "\t La cagnotte du client 8 est suspendue, voulez-vous l'activer à nouveau ?\n"
             " ( Oui = 0 / Non = 1 )\n"
             "\t La cagnotte n'est plus suspendu\n"},
        {0, "8 2 x\n1\n", 0,
         invite + actif +
             "\t Veuillez entrer un choix valide ! \n\t Veuillez entrer un choix valide ! \n"
             "\t La cagnotte n'a pas été changé. Au revoir ! \n"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.reponses);
        // The number stands twice: only the first row is touched.
        TableClients t = tableClients({{3, 0.0f, 0}, {8, 2.0f, c.etatAvant}, {8, 5.0f, 0}});
        Sorties s = executer(c.reponses,
                             [&] { affichModifClient(t.numClient, t.etat, t.nbClients); });
        EXPECT_EQ(s.sortie, c.sortie);
        EXPECT_EQ(s.erreur, "");
        // Row 2 has the same number 8 and must keep its state 0, and the balances must not move.
        verifierClients(t, {{3, 0.0f, 0}, {8, 2.0f, c.etatApres}, {8, 5.0f, 0}});
    }
}

// The number is read once: text that is not a number is said not found and
// stays in the input for the next read.
TEST(Clients, NumeroIllisibleLaissePourLaLectureSuivante)
{
    TableClients t = tableClients({{3, 0.0f, 0}});
    // Filled with zeros so that it is a valid empty string for the comparison even if the input
    // runs out before the word is read.
    char reste[16] = {};
    // Both calls fail on the same "abc" and neither goes on to its question, so the 0 is not used.
    // Had one of them consumed the word, the last read would give "0" instead of "abc".
    Sorties s = executer("abc 0\n", [&] {
        affichModifClient(t.numClient, t.etat, t.nbClients);
        suppressionClient(t.numClient, t.cagnotte, t.etat, t.nbClients);
        saisirMot(reste, sizeof reste);
    });
    const std::string nonTrouve =
        "\tEntrez le numéro du client : \t Le client n'a pas été trouvé. \n";
    EXPECT_EQ(s.sortie, nonTrouve + nonTrouve);
    EXPECT_STREQ(reste, "abc");
    verifierClients(t, {{3, 0.0f, 0}});
}

TEST(Clients, AjoutEcritAuRangDuCompteOuRefuse)
{
    // A full table whose rows have balance 1 and state 1, while a new client starts with 0 and 0:
    // an add that overwrote a row would show.
    std::vector<Client> cent;
    for (std::int32_t n = 1; n <= CAPACITE; ++n) {
        cent.push_back({n, 1.0f, 1});
    }
    const Client nouveau{500, 0.0f, 0};
    const std::string deja = "\t /!/ Client déjà existant. /!/\n";
    // The order of the checks is the reverse of the catalogue's: in a full table, 7 is refused as
    // already held, and only a new number such as 500 gets the message about room. The number is
    // the sole answer, since balance and state are not asked.
    struct {
        std::vector<Client> avant;
        bool absent; // the client file did not load: count -1
        std::string reponses;
        std::vector<Client> apres;
        std::string erreur;
    } cas[] = {
        {{}, true, "500\n", {nouveau}, ""},
        {{{4, 2.5f, 1}}, false, "500\n", {{4, 2.5f, 1}, nouveau}, ""},
        {{{4, 2.5f, 1}}, false, "4\n", {{4, 2.5f, 1}}, deja},
        {cent, false, "500\n", cent, "Tableau plein !"},
        // the number is checked before the room
        {cent, false, "7\n", cent, deja},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.reponses);
        TableClients t = tableClients(c.avant);
        // With this count the new client must land in row 0 and bring the count to 1, as it would
        // in an empty table.
        if (c.absent) {
            t.nbClients = -1;
        }
        Sorties s = executer(c.reponses, [&] {
            ajouterClient(t.numClient, t.cagnotte, t.etat, t.nbClients, CAPACITE);
        });
        EXPECT_EQ(s.sortie, "\t Veuillez entrer le numéro du nouveau client\n");
        EXPECT_EQ(s.erreur, c.erreur);
        // The add is judged by the table and the messages alone. After a refusal the count and
        // every row must be those of `avant`.
        verifierClients(t, c.apres);
    }
}

} // namespace
