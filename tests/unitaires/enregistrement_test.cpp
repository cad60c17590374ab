// The saves of a session that others may have preceded: the silent read of
// the file under the lock, the bookkeeping of the rows' origins, the lock.
#include "aide.h"
#include "donnees/enregistrement.h"
#include "donnees/fichiers.h"
#include "donnees/verrou.h"
#include "entree/console.h"
#include "entree/ecriture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class Enregistrement : public testing::Test {
protected:
    void SetUp() override { mkdir("donnee", 0755); }
    DossierTemporaire temporaire;
};

std::string clientsNumerotes(int combien)
{
    std::string texte;
    for (int i = 1; i <= combien; ++i) {
        texte += std::to_string(i) + " 1.50 0\n";
    }
    return texte;
}

TEST_F(Enregistrement, LaRelectureNEcritRienEtDitJusquOuElleEstAllee)
{
    struct {
        const char* nom;
        bool present;
        std::string contenu;
        std::int32_t lus;
        bool complete;
        bool conserver;
    } cas[] = {
        {"fichier absent", false, "", 0, false, false},
        {"fichier entier", true, "1 2.5 0\n2 3 1\n", 2, true, false},
        {"enregistrement illisible", true, "1 2.5 0\n2 x 1\n", 1, false, true},
        {"plus de cent enregistrements", true, clientsNumerotes(101), 100, false, true},
        {"cent enregistrements", true, clientsNumerotes(100), 100, true, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        unlink(FICHIER_CLIENTS);
        if (c.present) {
            ecrireFichier(FICHIER_CLIENTS, c.contenu);
        }
        TableClients t{};
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        Relecture r = relireClients(t.numClient, t.cagnotte, t.etat, CAPACITE);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        viderSortie();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(r.lus, c.lus);
        EXPECT_EQ(r.complete, c.complete);
        EXPECT_EQ(r.conserverAncien, c.conserver);
    }
}

TEST_F(Enregistrement, LesOriginesSuiventLesSuppressionsEtLesAjouts)
{
    TableClients t{};
    t.nbClients = 4;
    SuiviClients suivi;
    commencerSuivi(suivi, t);
    suivreSuppression(suivi, 1);
    suivreSuppression(suivi, -1);
    suivreSuppression(suivi, 0);
    const std::int32_t attendu[] = {2, 3, -1, -1, -1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(suivi.origine[i], attendu[i]) << "row " << i;
    }
    EXPECT_EQ(suivi.origine[CAPACITE - 1], -1);

    TableClients absent{};
    absent.nbClients = -1;
    commencerSuivi(suivi, absent);
    EXPECT_EQ(suivi.origine[0], -1);
}

TEST_F(Enregistrement, UneSauvegardeGardeCeQuUneAutreSessionAEnregistreEntreTemps)
{
    ecrireFichier(FICHIER_CLIENTS, "1 10.00 0\n2 20.00 0\n");
    TableClients t{};
    t.nbClients = charger_clients(t.numClient, t.cagnotte, t.etat, CAPACITE, nullptr);
    SuiviClients suivi;
    commencerSuivi(suivi, t);
    t.cagnotte[1] = 21.5f;

    // Meanwhile another session suspended client 1 and added client 3.
    ecrireFichier(FICHIER_CLIENTS, "1 10.00 1\n2 20.00 0\n3 0.00 0\n");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(enregistrerClients(suivi, t));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(lireFichier(FICHIER_CLIENTS), "1 10.00 1\n2 21.50 0\n3 0.00 0\n");
    EXPECT_EQ(lireFichier("donnee/client.txt.bak"), "");
}

TEST_F(Enregistrement, LaConservationDeLAncienFichierSeDecideSurLeFichierRelu)
{
    // Loaded whole; the file now stops early: it is kept before the save.
    ecrireFichier(FICHIER_CLIENTS, "1 10.00 0\n");
    TableClients t{};
    t.nbClients = charger_clients(t.numClient, t.cagnotte, t.etat, CAPACITE, nullptr);
    SuiviClients suivi;
    commencerSuivi(suivi, t);
    ecrireFichier(FICHIER_CLIENTS, "1 10.00 0\n2 x\n");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(enregistrerClients(suivi, t));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Ancien contenu de donnee/client.txt conservé dans donnee/client.txt.bak\n");
    EXPECT_EQ(lireFichier("donnee/client.txt.bak"), "1 10.00 0\n2 x\n");
    EXPECT_EQ(lireFichier(FICHIER_CLIENTS), "1 10.00 0\n");
}

TEST_F(Enregistrement, LeVerrouAttendLaFinDeLaSauvegardeDUneAutreSession)
{
    int tube[2];
    ASSERT_EQ(pipe(tube), 0);
    pid_t enfant = fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
        // Another session: holds the lock a moment, then notes that it let go.
        Verrou v;
        prendreVerrou(v, FICHIER_CLIENTS);
        if (write(tube[1], "p", 1) != 1) {
            _exit(1);
        }
        usleep(200 * 1000);
        ecrireFichier("donnee/relache", "");
        rendreVerrou(v);
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(tube[0], &c, 1), 1);
    Verrou v;
    EXPECT_TRUE(prendreVerrou(v, FICHIER_CLIENTS));
    EXPECT_EQ(access("donnee/relache", F_OK), 0) << "the lock was taken while the other held it";
    rendreVerrou(v);
    EXPECT_EQ(v.fd, -1);
    int statut = 0;
    waitpid(enfant, &statut, 0);
    close(tube[0]);
    close(tube[1]);

    // Released, it can be taken again at once, and by nobody else meanwhile.
    ASSERT_TRUE(prendreVerrou(v, FICHIER_CLIENTS));
    int autre = open("donnee", O_RDONLY | O_DIRECTORY);
    EXPECT_NE(flock(autre, LOCK_EX | LOCK_NB), 0);
    rendreVerrou(v);
    EXPECT_EQ(flock(autre, LOCK_EX | LOCK_NB), 0);
    close(autre);
}

// The same folder, whatever path leads to it.
bool memeDossier(const char* a, const char* b)
{
    struct stat ea, eb;
    return stat(a, &ea) == 0 && stat(b, &eb) == 0 && ea.st_dev == eb.st_dev &&
           ea.st_ino == eb.st_ino;
}

TEST_F(Enregistrement, LeVerrouVaSurLeDossierDeLaCibleDUnLien)
{
    mkdir("ailleurs", 0755);
    mkdir("autre", 0755);
    ecrireFichier("ailleurs/client.txt", "");
    ASSERT_EQ(symlink("../ailleurs/client.txt", FICHIER_CLIENTS), 0);
    char dossier[4096];
    ASSERT_TRUE(dossierDuFichier(FICHIER_CLIENTS, dossier, sizeof dossier));
    EXPECT_TRUE(memeDossier(dossier, "ailleurs")) << dossier;

    // A dangling link: the save creates its target, so the lock goes where
    // the target will be.
    ASSERT_EQ(symlink("../autre/articles.txt", FICHIER_ARTICLES), 0);
    ASSERT_TRUE(dossierDuFichier(FICHIER_ARTICLES, dossier, sizeof dossier));
    EXPECT_TRUE(memeDossier(dossier, "autre")) << dossier;

    ASSERT_TRUE(dossierDuFichier("donnee/mdp.txt", dossier, sizeof dossier));
    EXPECT_EQ(std::string(dossier), "donnee");
    ASSERT_TRUE(dossierDuFichier("mdp.txt", dossier, sizeof dossier));
    EXPECT_EQ(std::string(dossier), ".");
}

} // namespace
