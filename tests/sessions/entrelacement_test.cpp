// Several sessions on one donnee/ at once: each case opens two real sessions
// through pipes, brings both to their menu with their work done, then quits
// them one after the other, in both orders. The files after, and what each
// session wrote on standard error, are checked byte for byte.
#include "autre_utilisateur.h"
#include "session.h"
#include "soutien/fichiers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace sessions;

// The program under test, from the command line.
std::string programme;

namespace {

using Fichiers = std::map<std::string, std::string>; // name in donnee/ -> bytes

const std::string ARTICLES = "\t 101\t  2.00\t 3.00\t 1.50\n"
                             "\t 205\t  0.50\t 1.00\t 10.00\n"
                             "\t 310\t  12.50\t 40.00\t 24.90\n"
                             "\t 412\t  0.25\t 0.30\t 3.20\n"
                             "\t 520\t  5.00\t 8.00\t 7.45\n";
const std::string CLIENTS = "1234 20.00 0\n2001 3.30 0\n3105 45.10 1\n4007 0.00 0\n";
const std::string MDP = "sdwurq 3";

Fichiers exemple()
{
    return {{"articles.txt", ARTICLES}, {"client.txt", CLIENTS}, {"mdp.txt", MDP}};
}

// A session: what it is told before it quits (its work; it then waits at
// its menu, the prompt shown `menus` times) and how it quits.
struct Script {
    std::string travail;
    int menus;
    std::string quitter;
};

// A client session for `numero` without a budget: adds each (reference,
// quantity) then waits at the menu; quits with 9.
Script client(int numero, const std::vector<std::pair<int, int>>& lignes)
{
    Script s{"2\n" + std::to_string(numero) + "\n0\n100\n100\n", 1, "9\n"};
    for (auto [ref, quantite] : lignes) {
        s.travail += "3\n" + std::to_string(ref) + "\n" + std::to_string(quantite) + "\n";
        ++s.menus;
    }
    return s;
}

// A manager session: logs in, answers each menu choice with its answers,
// then waits at the menu; quits with 12.
Script responsable(const std::vector<std::string>& choix)
{
    Script s{"1\npatron\n", 1, "12\n"};
    for (const std::string& c : choix) {
        s.travail += c;
        ++s.menus;
    }
    return s;
}

// The outcome of one quit order.
struct Attendu {
    Fichiers fichiers;   // the whole of donnee/ after both quits
    std::string erreurA; // standard error of session A, then of B
    std::string erreurB;
    int statutA = 0;     // exit statuses
    int statutB = 0;
};

struct Cas {
    const char* nom;
    Fichiers donnee;
    Script a;
    Script b;
    Attendu aPuisB; // A quits first
    Attendu bPuisA; // B quits first
};

fs::path dossierTemporaire()
{
    return nouveauDossierTemporaire("boutique-sessions-");
}

void preparer(const fs::path& travail, const Fichiers& donnee)
{
    fs::create_directory(travail / "donnee");
    for (const auto& [nom, octets] : donnee) {
        std::ofstream(travail / "donnee" / nom, std::ios::binary) << octets;
    }
}

Fichiers contenu(const fs::path& donnee)
{
    Fichiers fichiers;
    for (const auto& entree : fs::directory_iterator(donnee)) {
        fichiers[entree.path().filename().string()] = lireFichier(entree.path());
    }
    return fichiers;
}

// Opens A then B, brings both to their menu, quits them in the given order.
void jouer(const Cas& c, bool aDAbord)
{
    SCOPED_TRACE(std::string(c.nom) + (aDAbord ? ", A quits first" : ", B quits first"));
    const Attendu& attendu = aDAbord ? c.aPuisB : c.bPuisA;
    fs::path travail = dossierTemporaire();
    preparer(travail, c.donnee);
    {
        Session a(programme, travail);
        Session b(programme, travail);
        a.ecrire(c.a.travail);
        b.ecrire(c.b.travail);
        ASSERT_TRUE(a.attendre("Vous choisissez: ", c.a.menus)) << a.sortie();
        ASSERT_TRUE(b.attendre("Vous choisissez: ", c.b.menus)) << b.sortie();
        Session& premiere = aDAbord ? a : b;
        Session& seconde = aDAbord ? b : a;
        Fin finPremiere = premiere.finir(aDAbord ? c.a.quitter : c.b.quitter);
        Fin finSeconde = seconde.finir(aDAbord ? c.b.quitter : c.a.quitter);
        for (const Fin* f : {&finPremiere, &finSeconde}) {
            EXPECT_FALSE(f->delaiDepasse);
            EXPECT_NE(f->sortie.find("Au revoir !\n"), std::string::npos) << f->sortie;
        }
        const Fin& finA = aDAbord ? finPremiere : finSeconde;
        const Fin& finB = aDAbord ? finSeconde : finPremiere;
        EXPECT_TRUE(WIFEXITED(finA.statut) && WEXITSTATUS(finA.statut) == attendu.statutA);
        EXPECT_TRUE(WIFEXITED(finB.statut) && WEXITSTATUS(finB.statut) == attendu.statutB);
        EXPECT_EQ(finA.erreur, attendu.erreurA);
        EXPECT_EQ(finB.erreur, attendu.erreurB);
    }
    Fichiers apres = contenu(travail / "donnee");
    EXPECT_EQ(apres.size(), attendu.fichiers.size());
    for (const auto& [nom, octets] : attendu.fichiers) {
        EXPECT_EQ(apres[nom], octets) << nom;
    }
    fs::remove_all(travail);
}

void jouerDansLesDeuxOrdres(const Cas& c)
{
    jouer(c, true);
    jouer(c, false);
}

Fichiers avec(Fichiers f, const std::string& nom, const std::string& octets)
{
    f[nom] = octets;
    return f;
}

TEST(Entrelacement, LeResponsableOuvertPendantQuUnClientAchete)
{
    const std::string clients = "1234 21.50 0\n2001 3.30 1\n3105 45.10 1\n4007 0.00 0\n5000 0.00 0\n";
    const Attendu attendu{avec(exemple(), "client.txt", clients), "", ""};
    jouerDansLesDeuxOrdres({"crédit pendant un ajout et une suspension", exemple(),
                            client(1234, {{101, 10}}), responsable({"8\n5000\n", "9\n2001\n0\n"}),
                            attendu, attendu});

    // The client pays an overrun of 10.00 from its kitty at checkout while the
    // manager adds an article.
    Script caisse{"2\n1234\n1\n15\n100\n100\n3\n101\n10\n3\n205\n1\n", 3, "9\n1\n10\n"};
    const Attendu deduit{avec(avec(exemple(), "client.txt",
                                   "1234 12.50 0\n2001 3.30 0\n3105 45.10 1\n4007 0.00 0\n"),
                              "articles.txt", ARTICLES + "\t 600\t  1.00\t 2.00\t 3.50\n"),
                         "", ""};
    jouerDansLesDeuxOrdres({"déduction à la caisse pendant un ajout d'article", exemple(), caisse,
                            responsable({"5\n600\n1\n2\n3.5\n"}), deduit, deduit});
}

TEST(Entrelacement, LaSuspensionEtLeCreditDuKiosqueTiennentTousDeux)
{
    const Attendu attendu{
        avec(exemple(), "client.txt", "1234 21.50 1\n2001 3.30 0\n3105 45.10 1\n4007 0.00 0\n"), "",
        ""};
    jouerDansLesDeuxOrdres({"suspension du client au kiosque", exemple(), client(1234, {{101, 10}}),
                            responsable({"9\n1234\n0\n"}), attendu, attendu});
}

TEST(Entrelacement, DeuxKiosquesChaqueCreditCompte)
{
    const Attendu differents{
        avec(exemple(), "client.txt", "1234 21.50 0\n2001 4.30 0\n3105 45.10 1\n4007 0.00 0\n"), "",
        ""};
    jouerDansLesDeuxOrdres({"deux clients", exemple(), client(1234, {{101, 10}}),
                            client(2001, {{205, 1}}), differents, differents});

    const Attendu meme{
        avec(exemple(), "client.txt", "1234 22.50 0\n2001 3.30 0\n3105 45.10 1\n4007 0.00 0\n"), "",
        ""};
    jouerDansLesDeuxOrdres({"le même client", exemple(), client(1234, {{101, 10}}),
                            client(1234, {{205, 1}}), meme, meme});

    // Both pay 20.00 of a kitty of 22.00 at checkout: the true record is
    // negative, and the second to quit says so.
    Script caisse{"2\n1234\n1\n10\n100\n100\n3\n205\n2\n", 2, "9\n1\n20\n"};
    const Fichiers negatif =
        avec(exemple(), "client.txt", "1234 -16.00 0\n2001 3.30 0\n3105 45.10 1\n4007 0.00 0\n");
    const std::string alerte = "Attention : donnee/client.txt, client 1234 : cagnotte négative "
                               "(-16.00) : cette session y a pris 18.00, et elle est passée de "
                               "20.00 à 2.00 dans le fichier depuis son chargement.\n";
    jouerDansLesDeuxOrdres({"la même cagnotte dépensée deux fois", exemple(), caisse, caisse,
                            {negatif, "", alerte}, {negatif, alerte, ""}});
}

TEST(Entrelacement, DeuxResponsablesToutArriveDansLesFichiers)
{
    const Attendu attendu{
        {{"articles.txt", "\t 101\t  2.00\t 3.00\t 1.50\n"
                          "\t 205\t  0.60\t 1.10\t 11.00\n"
                          "\t 310\t  12.50\t 40.00\t 24.90\n"
                          "\t 412\t  0.25\t 0.30\t 3.20\n"
                          "\t 520\t  5.00\t 8.00\t 7.45\n"
                          "\t 600\t  1.00\t 2.00\t 3.50\n"},
         {"client.txt", "1234 20.00 0\n2001 3.30 1\n3105 45.10 1\n5000 0.00 0\n"},
         {"mdp.txt", MDP}},
        "",
        ""};
    jouerDansLesDeuxOrdres({"ajouts d'un côté, changements de l'autre", exemple(),
                            responsable({"5\n600\n1\n2\n3.5\n", "8\n5000\n"}),
                            responsable({"7\n205\n0.6\n1.1\n11\n", "9\n2001\n0\n", "10\n4007\n0\n"}),
                            attendu, attendu});

    const std::string conflit = "Conflit : donnee/articles.txt, article 205 modifié par deux "
                                "sessions, la dernière l'emporte.\n";
    const std::string articlesA = "\t 101\t  2.00\t 3.00\t 1.50\n"
                                  "\t 205\t  0.60\t 1.10\t 11.00\n"
                                  "\t 310\t  12.50\t 40.00\t 24.90\n"
                                  "\t 412\t  0.25\t 0.30\t 3.20\n"
                                  "\t 520\t  5.00\t 8.00\t 7.45\n";
    const std::string articlesB = "\t 101\t  2.00\t 3.00\t 1.50\n"
                                  "\t 205\t  0.70\t 1.20\t 12.00\n"
                                  "\t 310\t  12.50\t 40.00\t 24.90\n"
                                  "\t 412\t  0.25\t 0.30\t 3.20\n"
                                  "\t 520\t  5.00\t 8.00\t 7.45\n";
    jouerDansLesDeuxOrdres({"le même article changé des deux côtés", exemple(),
                            responsable({"7\n205\n0.6\n1.1\n11\n"}),
                            responsable({"7\n205\n0.7\n1.2\n12\n"}),
                            {avec(exemple(), "articles.txt", articlesB), "", conflit},
                            {avec(exemple(), "articles.txt", articlesA), conflit, ""}});
}

TEST(Entrelacement, UnClientSupprimeResteSupprime)
{
    const Fichiers apres =
        avec(exemple(), "client.txt", "2001 3.30 0\n3105 45.10 1\n4007 0.00 0\n");
    jouerDansLesDeuxOrdres(
        {"suppression pendant la session du client", exemple(), responsable({"10\n1234\n0\n"}),
         client(1234, {{101, 10}}),
         {apres, "",
          "Conflit : donnee/client.txt, client 1234 supprimé par une autre session, il reste "
          "supprimé.\n"},
         {apres,
          "Conflit : donnee/client.txt, client 1234 modifié par une autre session, il reste "
          "supprimé.\n",
          ""}});
}

TEST(Entrelacement, QuatreVingtDixNeufLignesEtDeuxAjouts)
{
    std::string clients;
    for (int i = 1; i <= 99; ++i) {
        clients += std::to_string(i) + " 0.00 0\n";
    }
    const Fichiers donnee = avec(exemple(), "client.txt", clients);
    const std::string plein = "Tableau plein : donnee/client.txt, client ";
    jouerDansLesDeuxOrdres({"un ajout de chaque côté", donnee, responsable({"8\n500\n"}),
                            responsable({"8\n600\n"}),
                            {avec(donnee, "client.txt", clients + "500 0.00 0\n"), "",
                             plein + "600 non enregistré.\n", 0, 1},
                            {avec(donnee, "client.txt", clients + "600 0.00 0\n"),
                             plein + "500 non enregistré.\n", "", 1, 0}});
}

TEST(Entrelacement, LesNouveauxFichiersLaissesParUnArretSontRetires)
{
    // The new file of an earlier version, and one of a process that has ended.
    const pid_t fini = fork();
    if (fini == 0) {
        _exit(0);
    }
    int statut = 0;
    waitpid(fini, &statut, 0);
    const Fichiers donnee = avec(avec(exemple(), "client.txt.nouveau", "1234 99"),
                                 "client.txt-" + std::to_string(fini) + ".nouveau", "1234 98");
    const Attendu attendu{
        avec(exemple(), "client.txt", "1234 21.50 0\n2001 4.30 0\n3105 45.10 1\n4007 0.00 0\n"), "",
        ""};
    jouerDansLesDeuxOrdres({"reste d'une sauvegarde tuée", donnee, client(1234, {{101, 10}}),
                            client(2001, {{205, 1}}), attendu, attendu});
}

// Two managers add client 5000; between the two quits a kiosk credits it.
// The second add takes the row as the first left it: nothing is lost.
TEST(Entrelacement, LeMemeClientAjouteParDeuxResponsablesGardeCeQuiEstArriveEntreTemps)
{
    for (bool aDAbord : {true, false}) {
        SCOPED_TRACE(aDAbord ? "A quits first" : "B quits first");
        fs::path travail = dossierTemporaire();
        preparer(travail, exemple());
        Fin finPremier, finKiosque, finSecond;
        {
            const Script ajout = responsable({"8\n5000\n"});
            Session a(programme, travail);
            Session b(programme, travail);
            a.ecrire(ajout.travail);
            b.ecrire(ajout.travail);
            ASSERT_TRUE(a.attendre("Vous choisissez: ", ajout.menus)) << a.sortie();
            ASSERT_TRUE(b.attendre("Vous choisissez: ", ajout.menus)) << b.sortie();
            finPremier = (aDAbord ? a : b).finir(ajout.quitter);
            const Script kiosque = client(5000, {{101, 10}});
            finKiosque = executer(programme, travail, kiosque.travail + kiosque.quitter);
            finSecond = (aDAbord ? b : a).finir(ajout.quitter);
        }
        for (const Fin* f : {&finPremier, &finKiosque, &finSecond}) {
            EXPECT_FALSE(f->delaiDepasse);
            EXPECT_TRUE(WIFEXITED(f->statut) && WEXITSTATUS(f->statut) == 0);
            EXPECT_EQ(f->erreur, "");
        }
        EXPECT_EQ(lireFichier(travail / "donnee/client.txt"), CLIENTS + "5000 1.50 0\n");
        fs::remove_all(travail);
    }
}

// A kiosk adds then removes a line (its kitty ends a few units of its last
// place off), while another kiosk of the same client spends the whole kitty.
TEST(Entrelacement, UnBruitDeFlottantNEstPasUneDepense)
{
    const Script ajoutRetrait{"2\n2001\n0\n100\n100\n3\n310\n2\n4\n310\n", 3, "9\n"};
    const Script toutDepense{"2\n2001\n1\n1\n100\n100\n3\n101\n1\n", 2, "9\n1\n3.45\n"};
    const Attendu attendu{
        avec(exemple(), "client.txt", "1234 20.00 0\n2001 0.00 0\n3105 45.10 1\n4007 0.00 0\n"), "",
        ""};
    jouerDansLesDeuxOrdres(
        {"ajout puis retrait pendant que la cagnotte est vidée", exemple(), ajoutRetrait, toutDepense,
         attendu, attendu});
}

// The modify dialogue types weight, volume and price together: an article
// changed by both managers is the later one's whole row.
TEST(Entrelacement, UnArticleModifieParDeuxResponsablesEstLaLigneDuDernier)
{
    const std::string conflit = "Conflit : donnee/articles.txt, article 205 modifié par deux "
                                "sessions, la dernière l'emporte.\n";
    auto avec205 = [](const std::string& ligne) {
        return avec(exemple(), "articles.txt",
                    "\t 101\t  2.00\t 3.00\t 1.50\n" + ligne +
                        "\t 310\t  12.50\t 40.00\t 24.90\n"
                        "\t 412\t  0.25\t 0.30\t 3.20\n"
                        "\t 520\t  5.00\t 8.00\t 7.45\n");
    };
    jouerDansLesDeuxOrdres({"le prix gardé exprès d'un côté", exemple(),
                            responsable({"7\n205\n0.6\n1\n10\n"}),
                            responsable({"7\n205\n0.5\n1\n12\n"}),
                            {avec205("\t 205\t  0.50\t 1.00\t 12.00\n"), "", conflit},
                            {avec205("\t 205\t  0.60\t 1.00\t 10.00\n"), conflit, ""}});
}

// A key that stands twice in a hand-edited file: a change to the first row
// and a deletion of it never land on the other row.
TEST(Entrelacement, UneCleRepeteeNeDeplaceJamaisUnChangement)
{
    const Fichiers clients =
        avec(exemple(), "client.txt", "1234 20.00 0\n2001 3.30 0\n1234 5.00 0\n");
    const Fichiers apres = avec(exemple(), "client.txt", "2001 3.30 0\n1234 5.00 0\n");
    jouerDansLesDeuxOrdres(
        {"crédit au kiosque, suppression au bureau", clients, responsable({"10\n1234\n0\n"}),
         client(1234, {{101, 10}}),
         {apres, "",
          "Conflit : donnee/client.txt, client 1234 (en double) supprimé par une autre session, il "
          "reste supprimé.\n"},
         {apres,
          "Conflit : donnee/client.txt, client 1234 (en double) modifié par une autre session, il "
          "reste supprimé.\n",
          ""}});

    const std::string deux205 = "\t 205\t  0.50\t 1.00\t 10.00\n"
                                "\t 310\t  12.50\t 40.00\t 24.90\n"
                                "\t 205\t  0.70\t 2.00\t 11.00\n";
    const Fichiers articles = avec(exemple(), "articles.txt", deux205);
    const Fichiers sansLePremier = avec(exemple(), "articles.txt",
                                        "\t 310\t  12.50\t 40.00\t 24.90\n"
                                        "\t 205\t  0.70\t 2.00\t 11.00\n");
    jouerDansLesDeuxOrdres(
        {"modification et suppression du premier 205", articles,
         responsable({"7\n205\n0.6\n1\n10\n"}), responsable({"6\n205\n"}),
         {sansLePremier, "",
          "Conflit : donnee/articles.txt, article 205 (en double) modifié par une autre session, "
          "il reste supprimé.\n"},
         {sansLePremier,
          "Conflit : donnee/articles.txt, article 205 (en double) supprimé par une autre session, "
          "il reste supprimé.\n",
          ""}});
}

// Each report says what the file now holds.
TEST(Entrelacement, ChaqueRapportDitCeQueLeFichierContient)
{
    const Fichiers remisAZero =
        avec(exemple(), "client.txt", "2001 3.30 0\n3105 45.10 1\n4007 0.00 0\n1234 0.00 0\n");
    const std::string remplace = "Conflit : donnee/client.txt, client 1234 modifié par une autre "
                                 "session, remplacé par celui que cette session a ajouté.\n";
    jouerDansLesDeuxOrdres(
        {"kitty remise à zéro au bureau, créditée au kiosque", exemple(),
         responsable({"10\n1234\n0\n", "8\n1234\n"}), client(1234, {{101, 10}}),
         {avec(exemple(), "client.txt", "1234 1.50 0\n2001 3.30 0\n3105 45.10 1\n4007 0.00 0\n"),
          "", ""},
         {remisAZero, remplace, ""}});

    // The kiosk pays 10.00 of its overrun from the kitty (it earned 2.00)
    // after the manager cleared that kitty: it says what it took and what
    // the file's kitty became, not that others spent it too.
    Script caisse{"2\n1234\n1\n10\n100\n100\n3\n205\n2\n", 2, "9\n1\n10\n"};
    jouerDansLesDeuxOrdres(
        {"dépense au kiosque après une remise à zéro", exemple(),
         responsable({"10\n1234\n0\n", "8\n1234\n"}), caisse,
         {avec(exemple(), "client.txt", "1234 -8.00 0\n2001 3.30 0\n3105 45.10 1\n4007 0.00 0\n"),
          "",
          "Attention : donnee/client.txt, client 1234 : cagnotte négative (-8.00) : cette session y "
          "a pris 8.00, et elle est passée de 20.00 à 0.00 dans le fichier depuis son "
          "chargement.\n"},
         {remisAZero, remplace, ""}});
}

// A client file emptied while a kiosk is open: an accident, not a manager
// deleting every client. The kiosk writes its rows back and says so.
TEST(Entrelacement, UnFichierVideNEstPasToutSupprime)
{
    fs::path travail = dossierTemporaire();
    preparer(travail, exemple());
    const Script kiosque = client(1234, {{101, 10}});
    Fin fin;
    {
        Session s(programme, travail);
        s.ecrire(kiosque.travail);
        ASSERT_TRUE(s.attendre("Vous choisissez: ", kiosque.menus)) << s.sortie();
        std::ofstream(travail / "donnee/client.txt", std::ios::binary | std::ios::trunc) << "\n";
        fin = s.finir(kiosque.quitter);
    }
    EXPECT_TRUE(WIFEXITED(fin.statut) && WEXITSTATUS(fin.statut) == 0);
    EXPECT_EQ(fin.erreur, "Attention : donnee/client.txt trouvé vide, compté comme illisible : les "
                          "lignes de cette session y sont réécrites.\n");
    EXPECT_EQ(fin.sortie.substr(fin.sortie.size() - 12), "Au revoir !\n");
    EXPECT_EQ(lireFichier(travail / "donnee/client.txt"),
              "1234 21.50 0\n2001 3.30 0\n3105 45.10 1\n4007 0.00 0\n");
    fs::remove_all(travail);
}

TEST(Entrelacement, SansVerrouPossibleLaSauvegardeSeFaitEtLeDit)
{
    const int utilisateur = autreUtilisateur();
    if (utilisateur < 0) {
        GTEST_SKIP() << "no user other than root to run the program as";
    }
    // Root passes every permission bit: the program runs as the other user,
    // from a copy of it beside its data, in a folder that user can reach.
    DossierPartage dossier(programme);
    const fs::path& travail = dossier.chemin();
    preparer(travail, exemple());
    const int tiers = geteuid() == 0 ? utilisateur : -1;
    if (tiers >= 0) {
        ASSERT_TRUE(dossier.donnerA(tiers));
    }
    const std::string raison = dossier.inaccessiblePour(utilisateur);
    if (!raison.empty()) {
        GTEST_SKIP() << raison;
    }
    ASSERT_EQ(chmod((travail / "donnee").c_str(), 0300), 0);
    Fin fin = executer(dossier.programme(), travail, "2\n1234\n0\n100\n100\n3\n101\n10\n9\n",
                       tiers);
    chmod((travail / "donnee").c_str(), 0700);
    if (WIFEXITED(fin.statut) && WEXITSTATUS(fin.statut) == 125) {
        GTEST_SKIP() << "could not run the program as user " << utilisateur;
    }
    EXPECT_FALSE(fin.delaiDepasse);
    EXPECT_EQ(fin.erreur, "Attention : verrou impossible sur donnee (Permission denied), "
                          "donnee/client.txt est enregistré sans verrou.\n");
    EXPECT_EQ(lireFichier(travail / "donnee/client.txt"),
              "1234 21.50 0\n2001 3.30 0\n3105 45.10 1\n4007 0.00 0\n");
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // ctest lists the tests with --gtest_list_tests alone: only a run needs
    // the program.
    if (argc != 2 && !(argc == 1 && GTEST_FLAG_GET(list_tests))) {
        std::fprintf(stderr, "usage: %s <boutique>\n", argv[0]);
        return 2;
    }
    if (argc == 2) {
        programme = fs::absolute(argv[1]).string();
    }
    return RUN_ALL_TESTS();
}
