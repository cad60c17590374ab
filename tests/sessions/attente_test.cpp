// Sessions killed while another one waits for the save lock, or while they
// wait for it themselves: the lock dies with its holder, the waiting session
// saves, and the file is always one a save wrote, whole.
#include "session.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace sessions;

extern std::string programme;

namespace {

constexpr int ESSAIS = 32;

std::string lire(const fs::path& chemin)
{
    std::ifstream f(chemin, std::ios::binary);
    std::ostringstream contenu;
    contenu << f.rdbuf();
    return contenu.str();
}

TEST(Attente, UneSessionTueeAvecOuEnAttenteDuVerrouNeBloquePasLAutre)
{
    const std::string avant = "1234 20.00 0\n2001 3.30 0\n";
    const std::string sansLaTuee = "1234 20.00 0\n2001 4.30 0\n";
    const std::string avecLaTuee = "1234 21.50 0\n2001 4.30 0\n";
    std::mt19937 hasard(1);
    for (int essai = 0; essai < ESSAIS; ++essai) {
        char modele[] = "/tmp/boutique-attente-XXXXXX";
        ASSERT_NE(mkdtemp(modele), nullptr);
        const fs::path travail = modele;
        fs::create_directory(travail / "donnee");
        std::ofstream(travail / "donnee/client.txt", std::ios::binary) << avant;
        std::ofstream(travail / "donnee/articles.txt", std::ios::binary)
            << "\t 101\t  2.00\t 3.00\t 1.50\n\t 205\t  0.50\t 1.00\t 10.00\n";

        // The test holds the lock, as a save of a third session would.
        const int dossier = open((travail / "donnee").c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_EQ(flock(dossier, LOCK_EX), 0);

        Session tuee(programme, travail);
        Session attend(programme, travail);
        tuee.ecrire("2\n1234\n0\n100\n100\n3\n101\n10\n");
        attend.ecrire("2\n2001\n0\n100\n100\n3\n205\n1\n");
        ASSERT_TRUE(tuee.attendre("Vous choisissez: ", 2));
        ASSERT_TRUE(attend.attendre("Vous choisissez: ", 2));
        tuee.ecrire("9\n");
        usleep(1000);
        attend.ecrire("9\n");
        usleep(1000);
        const bool pendantLAttente = essai % 2 == 0;
        if (pendantLAttente) {
            tuee.tuer();
            flock(dossier, LOCK_UN);
        } else {
            flock(dossier, LOCK_UN);
            usleep(std::uniform_int_distribution<useconds_t>(0, 1500)(hasard));
            tuee.tuer();
        }
        Fin fin = attend.finir("");
        close(dossier);

        SCOPED_TRACE("essai " + std::to_string(essai));
        EXPECT_FALSE(fin.delaiDepasse);
        EXPECT_NE(fin.sortie.find("Au revoir !\n"), std::string::npos);
        EXPECT_EQ(fin.erreur, "");
        const std::string apres = lire(travail / "donnee/client.txt");
        if (pendantLAttente) {
            EXPECT_EQ(apres, sansLaTuee);
        } else {
            EXPECT_TRUE(apres == sansLaTuee || apres == avecLaTuee) << apres;
        }
        for (const auto& entree : fs::directory_iterator(travail / "donnee")) {
            const std::string nom = entree.path().filename().string();
            EXPECT_TRUE(nom == "client.txt" || nom == "articles.txt" || nom == "client.txt.nouveau")
                << nom;
        }
        fs::remove_all(travail);
    }
}

} // namespace
