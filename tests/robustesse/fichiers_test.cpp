// The real program on data files as a shop may come to have them: loads that
// stop early one run after the other, a link in the place of a file, a FIFO
// in the place of a file. Each run must end by itself and lose no record.
#include "execution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace robustesse;

namespace {

const std::string MDP = "sdwurq 3"; // "patron", shift 3
const std::string ARTICLES = "\t 101\t  2.00\t 3.00\t 1.50\n";

bool finiNormalement(const Execution& e)
{
    return !e.bloque && WIFEXITED(e.statut) && WEXITSTATUS(e.statut) == 0;
}

// The client numbers of the records in `texte`, "%d %f %d" a line.
std::vector<int> numeros(const std::string& texte)
{
    std::vector<int> lus;
    std::size_t debut = 0;
    while (debut < texte.size()) {
        std::size_t fin = texte.find('\n', debut);
        lus.push_back(std::stoi(texte.substr(debut, fin - debut)));
        debut = fin == std::string::npos ? texte.size() : fin + 1;
    }
    return lus;
}

TEST(Fichiers, ArretsSuccessifsAucunClientPerdu)
{
    fs::path travail = dossierTemporaire("boutique-fichiers-");
    fs::path donnee = travail / "donnee";
    fs::create_directory(donnee);
    std::string cent20;
    for (int num = 5001; num <= 5120; ++num) {
        cent20 += std::to_string(num) + " 1.00 0\n";
    }
    ecrireFichier(donnee / "articles.txt", ARTICLES);
    ecrireFichier(donnee / "client.txt", cent20);
    ecrireFichier(donnee / "mdp.txt", MDP);

    // A client session: 100 clients loaded and saved, the 120 kept in .bak.
    Execution client = lancer(travail, "2\n5001\n0\n10\n10\n9\n", {}, true);
    ASSERT_TRUE(finiNormalement(client)) << "client session: status " << client.statut;
    EXPECT_EQ(client.erreur, "Tableau pleinAncien contenu de donnee/client.txt conservé dans "
                             "donnee/client.txt.bak\n");
    EXPECT_EQ(lireFichier(donnee / "client.txt.bak"), cent20);
    ASSERT_EQ(numeros(lireFichier(donnee / "client.txt")).size(), 100u);

    // An incomplete record appended, then a manager's quit: the .bak of the
    // 120 stays, the 101 records go to .bak.1.
    std::string cent = lireFichier(donnee / "client.txt");
    ecrireFichier(donnee / "client.txt", cent + "5200 1.00\n");
    Execution responsable = lancer(travail, "1\npatron\n12\n", {}, true);
    ASSERT_TRUE(finiNormalement(responsable)) << "manager: status " << responsable.statut;
    EXPECT_EQ(responsable.erreur,
              "Attention : donnee/client.txt : enregistrement 101 illisible, lecture arrêtée.\n"
              "Ancien contenu de donnee/client.txt conservé dans donnee/client.txt.bak.1\n");
    EXPECT_EQ(lireFichier(donnee / "client.txt.bak"), cent20);
    EXPECT_EQ(lireFichier(donnee / "client.txt.bak.1"), cent + "5200 1.00\n");
    EXPECT_EQ(lireFichier(donnee / "client.txt"), cent);

    // Every client of the first file is still in one of them.
    std::vector<int> gardes = numeros(lireFichier(donnee / "client.txt.bak"));
    for (int num = 5001; num <= 5120; ++num) {
        EXPECT_NE(std::find(gardes.begin(), gardes.end(), num), gardes.end())
            << "client " << num << " is in no file";
    }
    EXPECT_EQ(listeDossier(donnee), "articles.txt client.txt client.txt.bak client.txt.bak.1 mdp.txt");
    fs::remove_all(travail);
}

TEST(Fichiers, LienVersUnFichierCommunSuivi)
{
    // donnee/client.txt -> ../commun/client.txt: the client's kitty lands in
    // commun/client.txt and the link stays a link.
    fs::path travail = dossierTemporaire("boutique-fichiers-");
    fs::path donnee = travail / "donnee";
    fs::create_directory(donnee);
    fs::create_directory(travail / "commun");
    ecrireFichier(donnee / "articles.txt", ARTICLES);
    ecrireFichier(donnee / "mdp.txt", MDP);
    ecrireFichier(travail / "commun" / "client.txt", "1234 0.00 0\n");
    fs::create_symlink("../commun/client.txt", donnee / "client.txt");

    // Two of article 101 at 1.50: a kitty of 10 % of 3.00.
    Execution e = lancer(travail, "2\n1234\n0\n20\n5\n3\n101\n2\n9\n", {}, true);
    ASSERT_TRUE(finiNormalement(e)) << "status " << e.statut;
    EXPECT_EQ(e.erreur, "");
    EXPECT_TRUE(fs::is_symlink(donnee / "client.txt"));
    EXPECT_EQ(fs::read_symlink(donnee / "client.txt"), "../commun/client.txt");
    EXPECT_EQ(lireFichier(travail / "commun" / "client.txt"), "1234 0.30 0\n");
    EXPECT_EQ(listeDossier(travail / "commun"), "client.txt");
    EXPECT_EQ(listeDossier(donnee), "articles.txt client.txt mdp.txt");
    fs::remove_all(travail);
}

TEST(Fichiers, FifoALaPlaceDesFichiersRefuseeSansAttendre)
{
    // Both data files are FIFOs: each load refuses its own, and so does the
    // copy of the former file that each save must make first; nothing is
    // replaced. A FIFO for mdp.txt: the login cannot read it.
    fs::path travail = dossierTemporaire("boutique-fichiers-");
    fs::path donnee = travail / "donnee";
    fs::create_directory(donnee);
    ecrireFichier(donnee / "mdp.txt", MDP);
    ASSERT_EQ(mkfifo((donnee / "articles.txt").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((donnee / "client.txt").c_str(), 0644), 0);
    Execution e = lancer(travail, "1\npatron\n12\n", {}, true);
    ASSERT_FALSE(e.bloque) << "the run did not end";
    // Neither file saved: the caller is told by the status.
    EXPECT_TRUE(WIFEXITED(e.statut) && WEXITSTATUS(e.statut) == 1) << "status " << e.statut;
    EXPECT_EQ(e.erreur, "fopen: Operation not supported\n"
                        "fopen: Operation not supported\n"
                        "\n Problème ouverture ficher\n"
                        "fopen: Operation not supported\n");
    EXPECT_EQ(e.sortie.substr(e.sortie.size() - 12), "Au revoir !\n");
    EXPECT_EQ(e.sortie.find("Sauvegarde des"), std::string::npos);
    EXPECT_TRUE(fs::is_fifo(donnee / "articles.txt"));
    EXPECT_TRUE(fs::is_fifo(donnee / "client.txt"));
    EXPECT_EQ(listeDossier(donnee), "articles.txt client.txt mdp.txt");

    fs::remove(donnee / "mdp.txt");
    ASSERT_EQ(mkfifo((donnee / "mdp.txt").c_str(), 0600), 0);
    Execution connexion = lancer(travail, "1\npatron\n12\n", {}, true);
    ASSERT_FALSE(connexion.bloque) << "the login did not end";
    EXPECT_TRUE(finiNormalement(connexion)) << "status " << connexion.statut;
    EXPECT_NE(connexion.sortie.find("\t Problème ouverture fichier !\n"), std::string::npos);
    EXPECT_EQ(connexion.erreur, "");
    EXPECT_TRUE(fs::is_fifo(donnee / "mdp.txt"));
    fs::remove_all(travail);
}

} // namespace
