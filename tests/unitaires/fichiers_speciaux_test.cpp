// A FIFO (or a device) in the place of a data file or of the password file:
// every open that reads one refuses it at once, with the texts of a file that
// cannot be opened, and nothing is replaced. Each case runs in a child with a
// deadline, so that an open that waits fails the test instead of holding it.
#include "aide.h"
#include "donnees/fichiers.h"
#include "donnees/mdp.h"
#include "donnees/tables.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string REFUS = "fopen: Operation not supported\n";

// What a child saw, in a file for the test to compare.
int constater(const std::string& texte)
{
    ecrireFichier("constat", texte);
    return 0;
}

std::string chargement(std::int32_t n, bool garder, const std::string& erreur)
{
    return std::to_string(n) + (garder ? " garder | " : " | ") + erreur;
}

int chargerArticles()
{
    static TableArticles t;
    bool garder = false;
    testing::internal::CaptureStderr();
    std::int32_t n = chargementArticles(t.ref, t.poids, t.volume, t.prix, CAPACITE, &garder);
    return constater(chargement(n, garder, testing::internal::GetCapturedStderr()));
}

int chargerClients()
{
    static TableClients t;
    bool garder = false;
    testing::internal::CaptureStderr();
    std::int32_t n = charger_clients(t.numClient, t.cagnotte, t.etat, CAPACITE, &garder);
    return constater(chargement(n, garder, testing::internal::GetCapturedStderr()));
}

// The save after a load that stopped early copies the former file to a .bak
// first: that copy opens it again.
int copierArticles()
{
    const std::int32_t ref[] = {1};
    const float reel[] = {1.0f};
    testing::internal::CaptureStderr();
    bool fait = remplacerArticles(ref, reel, reel, reel, 1, true);
    return constater(std::string(fait ? "fait | " : "refus | ") +
                     testing::internal::GetCapturedStderr());
}

int copierClients()
{
    const std::int32_t num[] = {1};
    const float cagnotte[] = {1.0f};
    const std::int32_t etat[] = {0};
    testing::internal::CaptureStderr();
    bool fait = remplacerClients(num, cagnotte, etat, 1, true);
    return constater(std::string(fait ? "fait | " : "refus | ") +
                     testing::internal::GetCapturedStderr());
}

int lireMotDePasse()
{
    std::string saisi = "patron";
    return constater(std::to_string(decodageMDP(saisi.data(), saisi.size())));
}

TEST(FichierSpecial, FifoRefuseeSansAttendreAChaqueOuverture)
{
    struct {
        const char* fichier;
        int (*essai)();
        std::string attendu;
    } cas[] = {
        {FICHIER_ARTICLES, chargerArticles, chargement(-1, true, REFUS)},
        {FICHIER_CLIENTS, chargerClients, chargement(-1, true, REFUS)},
        {FICHIER_ARTICLES, copierArticles, "refus | \n Problème ouverture ficher\n"},
        {FICHIER_CLIENTS, copierClients, "refus | " + REFUS},
        {FICHIER_MDP, lireMotDePasse, "-1"},
    };
    for (const auto& c : cas) {
        DossierTemporaire dossier;
        mkdir("donnee", 0755);
        ASSERT_EQ(mkfifo(c.fichier, 0644), 0);
        if (dansUnEnfant(c.essai) != 0) {
            ADD_FAILURE() << c.fichier << ": did not end by itself";
            continue;
        }
        EXPECT_EQ(lireFichier("constat"), c.attendu) << c.fichier;
        struct stat etat;
        EXPECT_TRUE(lstat(c.fichier, &etat) == 0 && S_ISFIFO(etat.st_mode)) << c.fichier;
        EXPECT_EQ(listeDossier("donnee"), c.fichier + 7) << c.fichier << ": files left";
    }
}

TEST(FichierSpecial, PeripheriqueRefuseCommeUneFifo)
{
    // /dev/null reads as an empty file: it must not load as an empty table
    // that the next save would write over whatever the link points to.
    DossierTemporaire dossier;
    mkdir("donnee", 0755);
    ASSERT_EQ(symlink("/dev/null", FICHIER_CLIENTS), 0);
    ASSERT_EQ(dansUnEnfant(chargerClients), 0);
    EXPECT_EQ(lireFichier("constat"), chargement(-1, true, REFUS));
    ASSERT_EQ(dansUnEnfant(copierClients), 0);
    EXPECT_EQ(lireFichier("constat"), "refus | " + REFUS);
}

} // namespace
