// Loading and saving the data files: what a load makes of a file, what a save
// writes, and that a save that cannot be made leaves the old file whole.
#include "aide.h"
#include "donnees/fichiers.h"
#include "donnees/tables.h"
#include "entree/ecriture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class Fichiers : public testing::Test {
protected:
    void SetUp() override { mkdir("donnee", 0755); }

    // Loads client.txt holding `contenu`; returns the count, keeps the stderr.
    std::int32_t chargerClients(const std::string& contenu)
    {
        ecrireFichier(FICHIER_CLIENTS, contenu);
        testing::internal::CaptureStderr();
        std::int32_t n = charger_clients(clients.numClient, clients.cagnotte, clients.etat,
                                         CAPACITE, &conserver);
        erreur = testing::internal::GetCapturedStderr();
        return n;
    }

    DossierTemporaire dossier;
    TableClients clients{};
    bool conserver = false;
    std::string erreur;
};

std::string clientsNumerotes(int combien)
{
    std::string texte;
    for (int i = 1; i <= combien; ++i) {
        texte += std::to_string(i) + " 1.50 0\n";
    }
    return texte;
}

TEST_F(Fichiers, ChargementClients)
{
    const std::string illisible2 =
        "Attention : donnee/client.txt : enregistrement 2 illisible, lecture arrêtée.\n";
    struct {
        std::string contenu;
        std::int32_t nb;
        bool conserver;
        std::string erreur;
    } cas[] = {
        {"", 0, false, ""},
        {"  \n\n", 0, false, ""},
        {"1 2.5 0\n2 -3.25 1\n", 2, false, ""},
        {"1\n2.5\n0 2 3 1", 2, false, ""},
        {"1 2.5 0\n2 3.5\n", 1, true, illisible2},
        {"1 2.5 0\nfin\n", 1, true, illisible2},
        {"1 2.5 0\n2 3.5 x\n", 1, true, illisible2},
        // "1.5" gives the state 1, then ".5" cannot start a record.
        {"1 2.5 0\n2 3.5 1.5\n", 2, true,
         "Attention : donnee/client.txt : enregistrement 3 illisible, lecture arrêtée.\n"},
        {"1 2.5 0\n99999999999 0 0\n", 1, true, illisible2},
        {"Numero Cagnotte Etat\n1 2 0\n", 0, true,
         "Attention : donnee/client.txt : enregistrement 1 illisible, lecture arrêtée.\n"},
        {clientsNumerotes(100), 100, false, ""},
        {clientsNumerotes(100) + "  \n", 100, false, ""},
        {clientsNumerotes(101), 100, true, "Tableau plein"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(chargerClients(c.contenu), c.nb) << c.contenu.substr(0, 40);
        EXPECT_EQ(conserver, c.conserver) << c.contenu.substr(0, 40);
        EXPECT_EQ(erreur, c.erreur) << c.contenu.substr(0, 40);
    }
}

TEST_F(Fichiers, ValeursChargees)
{
    ASSERT_EQ(chargerClients("7 1.005 3\n-8 -2.345 1\n9 inf 0\n"), 3);
    EXPECT_EQ(clients.numClient[0], 7);
    EXPECT_EQ(clients.cagnotte[0], 1.005f);
    EXPECT_EQ(clients.etat[0], 3);
    EXPECT_EQ(clients.numClient[1], -8);
    EXPECT_EQ(clients.cagnotte[1], -2.345f);
    EXPECT_TRUE(std::isinf(clients.cagnotte[2]));
}

TEST_F(Fichiers, FichierAbsentOuRepertoire)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(charger_clients(clients.numClient, clients.cagnotte, clients.etat, CAPACITE,
                              &conserver),
              -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "fopen: No such file or directory\n");
    EXPECT_FALSE(conserver);

    mkdir(FICHIER_CLIENTS, 0755);
    testing::internal::CaptureStderr();
    EXPECT_EQ(charger_clients(clients.numClient, clients.cagnotte, clients.etat, CAPACITE,
                              &conserver),
              -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "fopen: Is a directory\n");
    EXPECT_TRUE(conserver);
}

TEST_F(Fichiers, FichierAbsentSortiePleineRienAGarder)
{
    // Standard output on a full device, a prompt waiting in its buffer: the
    // flush before the report fails with an error of its own, and the load
    // must still know the file was missing (its save then makes no .bak).
    std::fflush(stdout);
    int sortie = dup(1);
    int plein = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(plein, 0);
    dup2(plein, 1);
    conserver = true;
    testing::internal::CaptureStderr();
    ecrire("Vous choisissez l'interface n°: ");
    std::int32_t n = chargementArticles(nullptr, nullptr, nullptr, nullptr, CAPACITE, &conserver);
    erreur = testing::internal::GetCapturedStderr();
    viderSortie(); // nothing left for the real standard output
    dup2(sortie, 1);
    close(sortie);
    close(plein);
    EXPECT_EQ(n, -1);
    EXPECT_FALSE(conserver);
    EXPECT_EQ(erreur, "fopen: No such file or directory\n");
}

TEST_F(Fichiers, FormatsEcrits)
{
    const std::int32_t ref[] = {7, -3};
    // The float nearest to 0.005 lies below it, that of 2.345 above.
    const float poids[] = {1.5f, 0.005f};
    const float volume[] = {2.0f, 1e6f};
    const float prix[] = {3.25f, 2.345f};
    ASSERT_TRUE(remplacerArticles(ref, poids, volume, prix, 2, false));
    EXPECT_EQ(lireFichier(FICHIER_ARTICLES),
              "\t 7\t  1.50\t 2.00\t 3.25\n\t -3\t  0.00\t 1000000.00\t 2.35\n");

    const std::int32_t num[] = {1, 2, 3};
    const float cagnotte[] = {1.005f, 2.345f, -0.5f};
    const std::int32_t etat[] = {0, 1, 7};
    ASSERT_TRUE(remplacerClients(num, cagnotte, etat, 3, false));
    EXPECT_EQ(lireFichier(FICHIER_CLIENTS), "1 1.00 0\n2 2.35 1\n3 -0.50 7\n");

    ASSERT_TRUE(remplacerClients(num, cagnotte, etat, -1, false));
    EXPECT_EQ(lireFichier(FICHIER_CLIENTS), "");
}

TEST_F(Fichiers, SauvegardeGardeLesDroits)
{
    ecrireFichier(FICHIER_CLIENTS, "1 0.00 0\n");
    chmod(FICHIER_CLIENTS, 0640);
    const std::int32_t num[] = {2};
    const float cagnotte[] = {1.0f};
    const std::int32_t etat[] = {0};
    ASSERT_TRUE(remplacerClients(num, cagnotte, etat, 1, false));
    struct stat apres;
    ASSERT_EQ(stat(FICHIER_CLIENTS, &apres), 0);
    EXPECT_EQ(apres.st_mode & 0777, 0640u);
    EXPECT_FALSE(access(("donnee/client.txt-" + std::to_string(getpid()) + ".nouveau").c_str(), F_OK) == 0);
}

TEST_F(Fichiers, DossierQuiNePrendPasDeNouveauFichier)
{
    // A directory stands where this process's new file would go: the save
    // fails, even for root, and the old file stays whole.
    const std::string nouveauClients = "donnee/client.txt-" + std::to_string(getpid()) + ".nouveau";
    ecrireFichier(FICHIER_CLIENTS, "1 5.00 0\n");
    mkdir(nouveauClients.c_str(), 0755);
    ecrireFichier((nouveauClients + "/garde").c_str(), "");
    const std::int32_t num[] = {2};
    const float cagnotte[] = {1.0f};
    const std::int32_t etat[] = {0};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(remplacerClients(num, cagnotte, etat, 1, false));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "fopen: Is a directory\n");
    EXPECT_EQ(lireFichier(FICHIER_CLIENTS), "1 5.00 0\n");

    ecrireFichier(FICHIER_ARTICLES, "\t 1\t  1.00\t 1.00\t 1.00\n");
    const std::string nouveauArticles =
        "donnee/articles.txt-" + std::to_string(getpid()) + ".nouveau";
    mkdir(nouveauArticles.c_str(), 0755);
    ecrireFichier((nouveauArticles + "/garde").c_str(), "");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(remplacerArticles(num, cagnotte, cagnotte, cagnotte, 1, false));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\n Problème ouverture ficher\n");
    EXPECT_EQ(lireFichier(FICHIER_ARTICLES), "\t 1\t  1.00\t 1.00\t 1.00\n");
}

TEST_F(Fichiers, AncienFichierConserveAvantRemplacement)
{
    ASSERT_EQ(chargerClients("1 2.5 0\n2 x\n"), 1);
    ASSERT_TRUE(conserver);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(remplacerClients(clients.numClient, clients.cagnotte, clients.etat, 1, conserver));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Ancien contenu de donnee/client.txt conservé dans donnee/client.txt.bak\n");
    EXPECT_EQ(lireFichier("donnee/client.txt.bak"), "1 2.5 0\n2 x\n");
    EXPECT_EQ(lireFichier(FICHIER_CLIENTS), "1 2.50 0\n");
}

// Runs `essai` in a child process as an unprivileged user, in the test's
// directory handed over to that user; returns its exit status. Permission bits
// stop nothing for root, so this is the only honest way to test them as root.
int commeUtilisateurOrdinaire(const std::string& dossier, int (*essai)())
{
    pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0) {
            const uid_t personne = 65534;
            if (chown(dossier.c_str(), personne, personne) != 0 ||
                chown((dossier + "/donnee").c_str(), personne, personne) != 0 ||
                setgid(personne) != 0 || setuid(personne) != 0) {
                _exit(99);
            }
        }
        _exit(essai());
    }
    int statut = 0;
    waitpid(pid, &statut, 0);
    return WIFEXITED(statut) ? WEXITSTATUS(statut) : 98;
}

TEST_F(Fichiers, FichierNonInscriptibleNonRemplace)
{
    ecrireFichier(FICHIER_CLIENTS, "1 5.00 0\n");
    chmod(FICHIER_CLIENTS, 0444);
    int statut = commeUtilisateurOrdinaire(dossier.chemin(), [] {
        const std::int32_t num[] = {2};
        const float cagnotte[] = {1.0f};
        const std::int32_t etat[] = {0};
        testing::internal::CaptureStderr();
        bool fait = remplacerClients(num, cagnotte, etat, 1, false);
        std::string message = testing::internal::GetCapturedStderr();
        return !fait && message == "fopen: Permission denied\n" ? 0 : 1;
    });
    if (statut == 99) {
        GTEST_SKIP() << "no unprivileged user can be taken here";
    }
    EXPECT_EQ(statut, 0);
    EXPECT_EQ(lireFichier(FICHIER_CLIENTS), "1 5.00 0\n");
}

TEST_F(Fichiers, FichierIlLisibleJamaisRemplace)
{
    // A file that cannot be read loads as an empty table; its save must not
    // replace it, since its former content could not be kept.
    ecrireFichier(FICHIER_CLIENTS, "1 5.00 0\n");
    chmod(FICHIER_CLIENTS, 0200);
    int statut = commeUtilisateurOrdinaire(dossier.chemin(), [] {
        TableClients t;
        bool garder = false;
        testing::internal::CaptureStderr();
        std::int32_t n = charger_clients(t.numClient, t.cagnotte, t.etat, CAPACITE, &garder);
        bool fait = remplacerClients(t.numClient, t.cagnotte, t.etat, n, garder);
        std::string message = testing::internal::GetCapturedStderr();
        return n == -1 && garder && !fait &&
                       message == "fopen: Permission denied\nfopen: Permission denied\n"
                   ? 0
                   : 1;
    });
    if (statut == 99) {
        GTEST_SKIP() << "no unprivileged user can be taken here";
    }
    EXPECT_EQ(statut, 0);
    chmod(FICHIER_CLIENTS, 0644);
    EXPECT_EQ(lireFichier(FICHIER_CLIENTS), "1 5.00 0\n");
}

} // namespace
