// A symbolic link in the place of a data file or of mdp.txt: a save replaces
// the file the link leads to, by a new file beside that file, and the link
// stays; the .bak stays beside the link. A link that cannot be followed to a
// folder where the new file can be made fails the save, never writing in
// place.
#include "aide.h"
#include "donnees/fichiers.h"
#include "donnees/mdp.h"
#include "donnees/remplacement.h"
#include "donnees/tables.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class Liens : public testing::Test {
protected:
    void SetUp() override
    {
        mkdir("donnee", 0755);
        mkdir("commun", 0755);
    }

    // Saves the one client 7 with a kitty of 1.25; returns what the save
    // wrote on standard error.
    std::string sauver(bool conserver = false, bool* fait = nullptr)
    {
        const std::int32_t num[] = {7};
        const float cagnotte[] = {1.25f};
        const std::int32_t etat[] = {0};
        testing::internal::CaptureStderr();
        bool reussi = remplacerClients(num, cagnotte, etat, 1, conserver);
        if (fait != nullptr) {
            *fait = reussi;
        }
        return testing::internal::GetCapturedStderr();
    }

    static std::string lien(const char* chemin)
    {
        char texte[LONGUEUR_MAX_CHEMIN + 1] = {};
        ssize_t n = readlink(chemin, texte, sizeof texte - 1);
        return n < 0 ? std::string("(not a link)") : std::string(texte);
    }

    DossierTemporaire dossier;
};

const std::string SAUVE = "7 1.25 0\n";

TEST_F(Liens, LaCibleEstRemplaceeLeLienReste)
{
    mkdir("relais", 0755);
    const std::string absolu = dossier.chemin() + "/commun/client.txt";
    struct {
        const char* nom;
        std::string lienDonnee; // what donnee/client.txt points to
        const char* relais;     // what relais/lien points to, if anything
    } cas[] = {
        {"relative", "../commun/client.txt", nullptr},
        {"absolute", absolu, nullptr},
        // Each relative link is read from its own folder.
        {"chain", "../relais/lien", "../commun/client.txt"},
    };
    for (const auto& c : cas) {
        unlink(FICHIER_CLIENTS);
        unlink("relais/lien");
        ecrireFichier("commun/client.txt", "1 0.00 0\n");
        ASSERT_EQ(symlink(c.lienDonnee.c_str(), FICHIER_CLIENTS), 0);
        if (c.relais != nullptr) {
            ASSERT_EQ(symlink(c.relais, "relais/lien"), 0);
        }
        EXPECT_EQ(sauver(), "") << c.nom;
        EXPECT_EQ(lireFichier("commun/client.txt"), SAUVE) << c.nom;
        EXPECT_EQ(lien(FICHIER_CLIENTS), c.lienDonnee) << c.nom;
        EXPECT_EQ(listeDossier("commun"), "client.txt") << c.nom;
        EXPECT_EQ(listeDossier("donnee"), "client.txt") << c.nom;
    }
}

TEST_F(Liens, LienVersRienCreeLaCible)
{
    ASSERT_EQ(symlink("../commun/client.txt", FICHIER_CLIENTS), 0);
    bool garder = true;
    TableClients t;
    testing::internal::CaptureStderr();
    EXPECT_EQ(charger_clients(t.numClient, t.cagnotte, t.etat, CAPACITE, &garder), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "fopen: No such file or directory\n");
    EXPECT_FALSE(garder);
    EXPECT_EQ(sauver(garder), "");
    EXPECT_EQ(lireFichier("commun/client.txt"), SAUVE);
    EXPECT_EQ(lien(FICHIER_CLIENTS), "../commun/client.txt");
}

TEST_F(Liens, BakACoteDuLien)
{
    ecrireFichier("commun/client.txt", "1 0.00 0\n2 x\n");
    ASSERT_EQ(symlink("../commun/client.txt", FICHIER_CLIENTS), 0);
    EXPECT_EQ(sauver(true),
              "Ancien contenu de donnee/client.txt conservé dans donnee/client.txt.bak\n");
    EXPECT_EQ(lireFichier("donnee/client.txt.bak"), "1 0.00 0\n2 x\n");
    EXPECT_EQ(lireFichier("commun/client.txt"), SAUVE);
    EXPECT_EQ(listeDossier("commun"), "client.txt");
    EXPECT_EQ(lien(FICHIER_CLIENTS), "../commun/client.txt");
}

TEST_F(Liens, MotDePasseParUnLien)
{
    ecrireFichier("commun/mdp.txt", "vhfuhw 3");
    ASSERT_EQ(chmod("commun/mdp.txt", 0644), 0);
    ASSERT_EQ(symlink("../commun/mdp.txt", FICHIER_MDP), 0);
    std::string nouveau = "zebre";
    ASSERT_EQ(enregistrerMotDePasse(nouveau.data(), nouveau.size(), 1), 0);
    EXPECT_EQ(lireFichier("commun/mdp.txt"), "afcsf 1");
    EXPECT_EQ(lien(FICHIER_MDP), "../commun/mdp.txt");
    struct stat etat;
    ASSERT_EQ(stat("commun/mdp.txt", &etat), 0);
    EXPECT_EQ(etat.st_mode & 0777, 0640u); // the target's 0644, less the others' rights
}

TEST_F(Liens, LienSansFinOuTropLongSauvegardeRefusee)
{
    std::string long1020;
    while (long1020.size() < 1020) {
        long1020 += "a/";
    }
    struct {
        const char* nom;
        const char* lienA; // donnee/client.txt ->
        const char* lienB; // donnee/b ->, if any
        std::string erreur;
    } cas[] = {
        {"loop on itself", "client.txt", nullptr, "fopen: Too many levels of symbolic links\n"},
        {"loop of two", "b", "client.txt", "fopen: Too many levels of symbolic links\n"},
        {"path over the limit", long1020.c_str(), nullptr, "fopen: File name too long\n"},
    };
    for (const auto& c : cas) {
        unlink(FICHIER_CLIENTS);
        unlink("donnee/b");
        ASSERT_EQ(symlink(c.lienA, FICHIER_CLIENTS), 0);
        if (c.lienB != nullptr) {
            ASSERT_EQ(symlink(c.lienB, "donnee/b"), 0);
        }
        bool fait = true;
        EXPECT_EQ(sauver(false, &fait), c.erreur) << c.nom;
        EXPECT_FALSE(fait) << c.nom;
        EXPECT_EQ(lien(FICHIER_CLIENTS), c.lienA) << c.nom;
        EXPECT_EQ(listeDossier("donnee"), c.lienB != nullptr ? "b client.txt" : "client.txt")
            << c.nom;
    }
}

// The save through a link into a folder closed to the user, as that user.
int sauverDansUnDossierFerme()
{
    const std::int32_t num[] = {7};
    const float cagnotte[] = {1.25f};
    const std::int32_t etat[] = {0};
    testing::internal::CaptureStderr();
    bool fait = remplacerClients(num, cagnotte, etat, 1, false);
    std::string erreur = testing::internal::GetCapturedStderr();
    return !fait && erreur == "fopen: Permission denied\n" ? 0 : 1;
}

TEST_F(Liens, DossierDeLaCibleFermeJamaisEcritEnPlace)
{
    // The file itself may be written, its folder may not: the save fails,
    // and neither writes the file in place nor replaces the link.
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root, to run the save as an unprivileged user";
    }
    ecrireFichier("commun/client.txt", "1 0.00 0\n");
    chmod("commun/client.txt", 0666);
    chmod("commun", 0555);
    chmod("donnee", 0777);
    chmod(dossier.chemin().c_str(), 0755);
    ASSERT_EQ(symlink("../commun/client.txt", FICHIER_CLIENTS), 0);
    int statut = dansUnEnfant([] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            return 99;
        }
        return sauverDansUnDossierFerme();
    });
    ASSERT_NE(statut, 99) << "no unprivileged user can be taken here";
    EXPECT_EQ(statut, 0);
    EXPECT_EQ(lireFichier("commun/client.txt"), "1 0.00 0\n");
    EXPECT_EQ(lien(FICHIER_CLIENTS), "../commun/client.txt");
    EXPECT_EQ(listeDossier("donnee"), "client.txt");
    chmod("commun", 0755);
}

} // namespace
