// Keeping the former file before a save that follows a load that stopped
// early: the copy takes the first free name of <name>.bak, <name>.bak.1, ...
// and never overwrites one, not even against other processes at once; it is
// no more readable than the file it copies.
#include "aide.h"
#include "donnees/fichiers.h"
#include "donnees/remplacement.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string ANCIEN = "1 2.5 0\n2 x\n";

class Copies : public testing::Test {
protected:
    void SetUp() override
    {
        mkdir("donnee", 0755);
        ecrireFichier(FICHIER_CLIENTS, ANCIEN);
    }

    // The save of a table of one client, keeping the former file first;
    // returns what it wrote on standard error.
    std::string sauverEnGardant(bool* fait = nullptr)
    {
        const std::int32_t num[] = {1};
        const float cagnotte[] = {2.5f};
        const std::int32_t etat[] = {0};
        testing::internal::CaptureStderr();
        bool reussi = remplacerClients(num, cagnotte, etat, 1, true);
        if (fait != nullptr) {
            *fait = reussi;
        }
        return testing::internal::GetCapturedStderr();
    }

    DossierTemporaire dossier;
};

std::string avis(const std::string& bak)
{
    return "Ancien contenu de donnee/client.txt conservé dans donnee/" + bak + "\n";
}

TEST_F(Copies, PremierNomLibreJamaisUnBakEcrase)
{
    struct {
        std::vector<std::string> presents; // copies already there
        std::string utilise;
    } cas[] = {
        {{}, "client.txt.bak"},
        {{"client.txt.bak"}, "client.txt.bak.1"},
        {{"client.txt.bak", "client.txt.bak.1"}, "client.txt.bak.2"},
        {{"client.txt.bak", "client.txt.bak.2"}, "client.txt.bak.1"},
        {{"client.txt.bak.1"}, "client.txt.bak"},
    };
    for (const auto& c : cas) {
        DossierTemporaire propre;
        SetUp();
        for (const std::string& nom : c.presents) {
            ecrireFichier("donnee/" + nom, "copie " + nom + "\n");
        }
        EXPECT_EQ(sauverEnGardant(), avis(c.utilise)) << c.utilise;
        EXPECT_EQ(lireFichier("donnee/" + c.utilise), ANCIEN) << c.utilise;
        for (const std::string& nom : c.presents) {
            EXPECT_EQ(lireFichier("donnee/" + nom), "copie " + nom + "\n") << nom << " overwritten";
        }
        EXPECT_EQ(lireFichier(FICHIER_CLIENTS), "1 2.50 0\n");
    }
}

TEST_F(Copies, LienALaPlaceDuBakNiSuiviNiRemplace)
{
    // A name is taken whatever it is: a link there (even one to nowhere) is
    // neither replaced nor written through.
    ASSERT_EQ(symlink("ailleurs", "donnee/client.txt.bak"), 0);
    EXPECT_EQ(sauverEnGardant(), avis("client.txt.bak.1"));
    EXPECT_EQ(lireFichier("donnee/client.txt.bak.1"), ANCIEN);
    char lien[64] = {};
    EXPECT_EQ(readlink("donnee/client.txt.bak", lien, sizeof lien - 1), 8);
    EXPECT_STREQ(lien, "ailleurs");
    EXPECT_NE(access("donnee/ailleurs", F_OK), 0);
}

TEST_F(Copies, PasPlusLisibleQueLaSource)
{
    // An older .bak open to all must not lend its rights to the new copy.
    ecrireFichier("donnee/client.txt.bak", "plus ancienne\n");
    chmod("donnee/client.txt.bak", 0644);
    mode_t masque = umask(0);
    struct {
        mode_t source;
    } cas[] = {{0600}, {0640}, {0604}};
    for (const auto& c : cas) {
        unlink("donnee/client.txt.bak.1");
        ecrireFichier(FICHIER_CLIENTS, ANCIEN);
        chmod(FICHIER_CLIENTS, c.source);
        EXPECT_EQ(sauverEnGardant(), avis("client.txt.bak.1"));
        struct stat etat;
        ASSERT_EQ(stat("donnee/client.txt.bak.1", &etat), 0);
        EXPECT_EQ(etat.st_mode & 07777, c.source) << std::oct << c.source;
    }
    umask(masque);
}

TEST_F(Copies, PlusAucunNomLibreSauvegardeRefusee)
{
    ecrireFichier("donnee/client.txt.bak", "");
    for (int n = 1; n <= COPIES_MAX; ++n) {
        ecrireFichier("donnee/client.txt.bak." + std::to_string(n), "");
    }
    bool fait = true;
    EXPECT_EQ(sauverEnGardant(&fait), "fopen: File exists\n");
    EXPECT_FALSE(fait);
    EXPECT_EQ(lireFichier(FICHIER_CLIENTS), ANCIEN);
    EXPECT_NE(access(("donnee/client.txt.bak." + std::to_string(COPIES_MAX + 1)).c_str(), F_OK), 0);
}

// One of the processes copying at once: waits for the start, then copies.
int copierAuSignal(int depart)
{
    char octet;
    if (read(depart, &octet, 1) != 0) {
        return 2;
    }
    char nom[LONGUEUR_MAX_CHEMIN];
    int erreur = 0;
    return conserverCopie(FICHIER_CLIENTS, "donnee/client.txt.bak", nom, sizeof nom, &erreur) ? 0
                                                                                               : 1;
}

TEST_F(Copies, ProcessusSimultanesChacunSonNom)
{
    constexpr int PROCESSUS = 8;
    int depart[2];
    ASSERT_EQ(pipe(depart), 0);
    std::vector<pid_t> enfants;
    for (int i = 0; i < PROCESSUS; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            close(depart[1]);
            alarm(10);
            _exit(copierAuSignal(depart[0]));
        }
        enfants.push_back(pid);
    }
    close(depart[0]);
    close(depart[1]); // every child starts now
    for (pid_t pid : enfants) {
        int statut = 0;
        waitpid(pid, &statut, 0);
        EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << "status " << statut;
    }
    std::string attendu = "client.txt client.txt.bak";
    for (int n = 1; n < PROCESSUS; ++n) {
        attendu += " client.txt.bak." + std::to_string(n);
        EXPECT_EQ(lireFichier("donnee/client.txt.bak." + std::to_string(n)), ANCIEN);
    }
    EXPECT_EQ(lireFichier("donnee/client.txt.bak"), ANCIEN);
    EXPECT_EQ(listeDossier("donnee"), attendu);
}

} // namespace
