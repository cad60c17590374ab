// The saves of a session that others may have preceded: the silent read of
// the file under the lock, the bookkeeping of the rows' origins, the lock.
#include "aide.h"
#include "donnees/enregistrement.h"
#include "donnees/chemins.h"
#include "donnees/fichiers.h"
#include "donnees/journal.h"
#include "donnees/remplacement.h"
#include "donnees/verrou.h"
#include "entree/console.h"
#include "entree/ecriture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Checks how a save behaves when the file on disk has changed since the session loaded it. Most
// tests load a client table, start its Suivi before touching a row, rewrite the file as another
// session would, then save and compare the file, standard error and any .bak copy. Forked children
// play the other session where a held lock or a process number matters. The rest test the silent
// reread, the row origins, the replacement file and the choice of the folder to lock.
class Enregistrement : public testing::Test {
protected:
    // gtest constructs the fixture, and temporaire with it, before calling SetUp, so donnee is
    // created after the temporary folder has been set up.
    void SetUp() override { mkdir("donnee", 0755); }
    DossierTemporaire temporaire;
};

// The target of `chemin`, as a save works it out.
Cible cibleDe(const char* chemin)
{
    Cible cible;
    // A failure stays in the returned Cible instead of failing the test: the looping link case
    // reads both erreur and dossier from it.
    resoudre(cible, chemin);
    return cible;
}

// Another session holding the save lock of donnee/ for `millisecondes`: a
// child takes it, holds it, notes in donnee/relache that it lets go, then
// releases it. The constructor returns once the child holds the lock; the
// destructor waits for the child's end.
class AutreSessionTientLeVerrou {
public:
    explicit AutreSessionTientLeVerrou(unsigned millisecondes)
    {
        // The pipe carries one byte from child to parent, which tells the parent that
        // prendreVerrou has returned in the child.
        int tube[2];
        if (pipe(tube) != 0) {
            // A constructor cannot use gtest's fatal assertions, so a failed setup ends the
            // process.
            std::abort();
        }
        enfant_ = fork();
        if (enfant_ == 0) {
            Verrou v;
            prendreVerrou(v, cibleDe(FICHIER_CLIENTS));
            if (write(tube[1], "p", 1) != 1) {
                _exit(1);
            }
            // usleep counts in microseconds: 200 milliseconds become 200000.
            usleep(millisecondes * 1000);
            // The marker must be written before the lock is released. A test that obtains the lock
            // and does not find the marker then knows it got in too early; in the opposite order
            // it could miss the marker after a perfectly correct wait.
            ecrireFichier("donnee/relache", "");
            rendreVerrou(v);
            // _exit skips the destructors and exit handlers the child inherited from the test
            // process, so the child does not run the fixture's cleanup or gtest's own ending.
            _exit(0);
        }
        char c;
        // The fork result is tested first, so that a failed fork does not lead to waiting for a
        // byte nobody will send. The read then blocks until the child has written.
        if (enfant_ < 0 || read(tube[0], &c, 1) != 1) {
            std::abort();
        }
        close(tube[0]);
        close(tube[1]);
    }
    ~AutreSessionTientLeVerrou()
    {
        int statut = 0;
        waitpid(enfant_, &statut, 0);
    }
    // Two copies would both wait for the same child, which can be reaped only once.
    AutreSessionTientLeVerrou(const AutreSessionTientLeVerrou&) = delete;
    AutreSessionTientLeVerrou& operator=(const AutreSessionTientLeVerrou&) = delete;

private:
    pid_t enfant_;
};

// Numbers start at 1: clientsNumerotes(2) gives "1 1.50 0" and "2 1.50 0", each on its own line.
// The reread test uses it to stand exactly at 100 rows and one past.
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
    // The last three fields are the expected results. An absent file is neither complete nor worth
    // keeping; a file is to be kept when reading stopped before its end, as with "2 x 1", where
    // one row is read, or with 101 rows, where the 101st is left over.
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
        // Each case starts without the file of the case before it, and the absent case needs there
        // to be none.
        unlink(FICHIER_CLIENTS);
        if (c.present) {
            ecrireFichier(FICHIER_CLIENTS, c.contenu);
        }
        Lignes lignes{};
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        Relecture r = relire(GENRE_CLIENTS, lignes);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // The program's output waits in its own buffer. Without this flush, text printed by relire
        // would stay there and the capture would look empty.
        viderSortie();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(lignes.nb, c.lus);
        EXPECT_EQ(r.complete, c.complete);
        EXPECT_EQ(r.conserverAncien, c.conserver);
    }
}

TEST_F(Enregistrement, LesOriginesSuiventLesSuppressionsEtLesAjouts)
{
    // Four loaded rows start with origins 0, 1, 2, 3. Removing row 1 leaves 0, 2, 3; removing row
    // -1 changes nothing; removing row 0 leaves 2, 3. Slots without a loaded row hold -1, and that
    // is what a row added later finds there.
    TableClients t{};
    t.nbClients = 4;
    Suivi suivi;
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
    // A count of -1 must give no origins at all. The same Suivi is reused on purpose: its first
    // slot still held 2, so the -1 proves that commencerSuivi starts afresh.
    absent.nbClients = -1;
    commencerSuivi(suivi, absent);
    EXPECT_EQ(suivi.origine[0], -1);
}

TEST_F(Enregistrement, UneSauvegardeGardeCeQuUneAutreSessionAEnregistreEntreTemps)
{
    ecrireFichier(FICHIER_CLIENTS, "1 10.00 0\n2 20.00 0\n");
    TableClients t{};
    t.nbClients = charger_clients(t.numClient, t.cagnotte, t.etat, CAPACITE, nullptr);
    Suivi suivi;
    // The tracking must start on the table as loaded, before the kitty changes, since the save has
    // to tell this session's changes from the other's.
    commencerSuivi(suivi, t);
    t.cagnotte[1] = 21.5f;

    // Meanwhile another session suspended client 1 and added client 3.
    ecrireFichier(FICHIER_CLIENTS, "1 10.00 1\n2 20.00 0\n3 0.00 0\n");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(
        toutEnregistre(sauvegarde_clients(t.numClient, t.cagnotte, t.etat, t.nbClients, suivi)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Row 1, untouched here, takes the other session's state 1; row 2 takes this session's 21.50;
    // row 3, unknown here, is kept.
    EXPECT_EQ(lireFichier(FICHIER_CLIENTS), "1 10.00 1\n2 21.50 0\n3 0.00 0\n");
    EXPECT_EQ(lireFichier("donnee/client.txt.bak"), "");
}

TEST_F(Enregistrement, LaConservationDeLAncienFichierSeDecideSurLeFichierRelu)
{
    // Loaded whole; the file now stops early: it is kept before the save.
    ecrireFichier(FICHIER_CLIENTS, "1 10.00 0\n");
    TableClients t{};
    t.nbClients = charger_clients(t.numClient, t.cagnotte, t.etat, CAPACITE, nullptr);
    Suivi suivi;
    commencerSuivi(suivi, t);
    ecrireFichier(FICHIER_CLIENTS, "1 10.00 0\n2 x\n");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(
        toutEnregistre(sauvegarde_clients(t.numClient, t.cagnotte, t.etat, t.nbClients, suivi)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Ancien contenu de donnee/client.txt conservé dans donnee/client.txt.bak\n");
    EXPECT_EQ(lireFichier("donnee/client.txt.bak"), "1 10.00 0\n2 x\n");
    // The unreadable second line is not carried over into the saved file, so the .bak copy is the
    // only place where it survives.
    EXPECT_EQ(lireFichier(FICHIER_CLIENTS), "1 10.00 0\n");
}

TEST_F(Enregistrement, LeVerrouAttendLaFinDeLaSauvegardeDUneAutreSession)
{
    Verrou v;
    {
        AutreSessionTientLeVerrou autre(200);
        EXPECT_TRUE(prendreVerrou(v, cibleDe(FICHIER_CLIENTS)));
        EXPECT_EQ(access("donnee/relache", F_OK), 0)
            << "the lock was taken while the other held it";
        rendreVerrou(v);
        EXPECT_EQ(v.fd, -1);
    }

    // Released, it can be taken again at once, and by nobody else meanwhile.
    ASSERT_TRUE(prendreVerrou(v, cibleDe(FICHIER_CLIENTS)));
    // A separate open has its own flock ownership, so it conflicts with the lock held by v even
    // within one process. LOCK_NB makes the attempt fail at once instead of blocking the test.
    int autre = open("donnee", O_RDONLY | O_DIRECTORY);
    EXPECT_NE(flock(autre, LOCK_EX | LOCK_NB), 0);
    rendreVerrou(v);
    EXPECT_EQ(flock(autre, LOCK_EX | LOCK_NB), 0);
    close(autre);
}

TEST_F(Enregistrement, UnFichierTrouveVideEstIllisibleEtLeDit)
{
    ecrireFichier(FICHIER_CLIENTS, "1 10.00 0\n2 20.00 0\n");
    TableClients t{};
    t.nbClients = charger_clients(t.numClient, t.cagnotte, t.etat, CAPACITE, nullptr);
    Suivi suivi;
    commencerSuivi(suivi, t);
    t.cagnotte[0] = 11.5f;
    const std::string avertissement = "Attention : donnee/client.txt trouvé vide, compté comme "
                                      "illisible : les lignes de cette session y sont réécrites.\n";
    // A file of blanks and line ends only counts as empty, just like one of zero bytes. Both
    // rounds use the same table and Suivi; only the file is emptied again.
    for (const char* vide : {"", "  \n\t\n"}) {
        SCOPED_TRACE(std::string("file: '") + vide + "'");
        ecrireFichier(FICHIER_CLIENTS, vide);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(toutEnregistre(
            sauvegarde_clients(t.numClient, t.cagnotte, t.etat, t.nbClients, suivi)));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), avertissement);
        // Row 2 was not changed in this session and still comes back: the empty file is not taken
        // for a deletion of every client.
        EXPECT_EQ(lireFichier(FICHIER_CLIENTS), "1 11.50 0\n2 20.00 0\n");
    }

    // Nothing loaded: an empty file is simply an empty table.
    TableClients rien{};
    rien.nbClients = 0;
    Suivi suiviRien;
    commencerSuivi(suiviRien, rien);
    ecrireFichier(FICHIER_CLIENTS, "");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(toutEnregistre(sauvegarde_clients(rien.numClient, rien.cagnotte, rien.etat,
                                                  rien.nbClients, suiviRien)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(lireFichier(FICHIER_CLIENTS), "");
}

// A process number that no process has: a child that has ended and been
// waited for.
pid_t processusTermine()
{
    pid_t enfant = fork();
    if (enfant == 0) {
        _exit(0);
    }
    int statut = 0;
    // Until it is waited for, an ended child still occupies its process number.
    waitpid(enfant, &statut, 0);
    return enfant;
}

TEST_F(Enregistrement, LesNouveauxFichiersAbandonnesSontRetiresLesAutresRestent)
{
    ecrireFichier(FICHIER_CLIENTS, "1 10.00 0\n");
    const std::string mort = std::to_string(processusTermine());
    // The parent of the test process serves as a running process other than this one.
    const std::string vivant = std::to_string(getppid());
    // To be removed: the name without a process number, and the names carrying a dead process's
    // number, for the file itself and for its .bak copy.
    const std::string retires[] = {"client.txt.nouveau", "client.txt-" + mort + ".nouveau",
                                   "client.txt.bak-" + mort + ".nouveau"};
    // To be left alone: files of a living process, a number that is not all digits, another
    // table's file, and a name that goes on after .nouveau.
    const std::string gardes[] = {"client.txt-" + vivant + ".nouveau",
                                  "client.txt.bak-" + vivant + ".nouveau",
                                  "client.txt-12x.nouveau", "articles.txt.nouveau",
                                  "client.txt-" + mort + ".nouveau.x"};
    for (const std::string& nom : retires) {
        ecrireFichier(("donnee/" + nom).c_str(), "reste");
    }
    for (const std::string& nom : gardes) {
        ecrireFichier(("donnee/" + nom).c_str(), "reste");
    }
    TableClients t{};
    t.nbClients = charger_clients(t.numClient, t.cagnotte, t.etat, CAPACITE, nullptr);
    Suivi suivi;
    commencerSuivi(suivi, t);
    EXPECT_TRUE(
        toutEnregistre(sauvegarde_clients(t.numClient, t.cagnotte, t.etat, t.nbClients, suivi)));
    for (const std::string& nom : retires) {
        EXPECT_NE(access(("donnee/" + nom).c_str(), F_OK), 0) << nom;
    }
    for (const std::string& nom : gardes) {
        EXPECT_EQ(access(("donnee/" + nom).c_str(), F_OK), 0) << nom;
    }
    EXPECT_NE(access(("donnee/client.txt-" + std::to_string(getpid()) + ".nouveau").c_str(), F_OK),
              0);
}

// A save that could not take the lock (a user who cannot read the folder)
// goes on alone: it must never remove the new file of a save in progress.
TEST_F(Enregistrement, UneSauvegardeNeRetireJamaisLeNouveauFichierDUnAutreProcessus)
{
    ecrireFichier(FICHIER_CLIENTS, "1 10.00 0\n");
    Remplacement enCours;
    ASSERT_TRUE(ouvrirRemplacement(enCours, cibleDe(FICHIER_CLIENTS), 0666));
    ecrireTexte(enCours, "1 11.50 0\n");
    // The fork comes after the parent has opened its replacement, so both are in progress at once
    // under different process numbers. The child finishes first, and the parent completes its own
    // only after waiting for it.
    pid_t enfant = fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
        Remplacement autre;
        bool fait = ouvrirRemplacement(autre, cibleDe(FICHIER_CLIENTS), 0666);
        ecrireTexte(autre, "2 0.00 0\n");
        fait = fait && terminerRemplacement(autre);
        _exit(fait ? 0 : 1);
    }
    int statut = 0;
    waitpid(enfant, &statut, 0);
    EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0);
    EXPECT_TRUE(terminerRemplacement(enCours)) << std::strerror(enCours.erreur);
    // The last replacement to finish decides the content: the child's "2 0.00 0" was in place for
    // a while, then the parent's text took over.
    EXPECT_EQ(lireFichier(FICHIER_CLIENTS), "1 11.50 0\n");
}

TEST_F(Enregistrement, UneAttenteDUneSecondeLeDitPuisAttendLeVerrou)
{
    // 1500 milliseconds pass the one-second mark after which the wait is announced, with half a
    // second to spare.
    AutreSessionTientLeVerrou autre(1500);
    Verrou v;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(prendreVerrou(v, cibleDe(FICHIER_CLIENTS)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Attente : donnee/client.txt, une autre session enregistre dans le même dossier.\n");
    EXPECT_EQ(access("donnee/relache", F_OK), 0) << "the lock was taken while the other held it";
    rendreVerrou(v);
}

// The order of a client's quit is recorded even when the client file could
// not be saved, which is then said; a journal in another folder (a link) is
// written in a hold of its own.
TEST_F(Enregistrement, LaCommandeEstEnregistreeMemeQuandLaCagnotteNeLEstPas)
{
    ecrireFichier(FICHIER_CLIENTS, "42 10.00 0\n");
    ecrireFichier(FICHIER_COMMANDES, "");
    TableClients t{};
    t.nbClients = charger_clients(t.numClient, t.cagnotte, t.etat, CAPACITE, nullptr);
    Suivi suivi;
    commencerSuivi(suivi, t);
    t.cagnotte[0] = 11.5f;
    Commande commande{};
    commande.client = 42;
    commande.nbLignes = 1;
    // 10 x 1.50 makes the line's 15.00, which is also the order's total; the kitty's rise from
    // 10.00 to 11.50 is a tenth of it.
    commande.ligne[0] = LigneCommande{101, 10, 1.5f, 15.0f};
    commande.total = 15.0f;

    const std::string nouveau = "donnee/client.txt-" + std::to_string(getpid()) + ".nouveau";
    // A folder under the very name the save gives its new file makes the open fail, even for a
    // user whom file permissions would not stop.
    mkdir(nouveau.c_str(), 0755);
    std::int32_t numero = 0;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(sauvegarde_clients(t.numClient, t.cagnotte, t.etat, t.nbClients, suivi, &commande,
                                    &numero)
                     .fait);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "fopen: Is a directory\n"
              "Attention : commande n° 1 enregistrée, mais la cagnotte du client 42 n'a pas été "
              "enregistrée dans donnee/client.txt.\n");
    EXPECT_EQ(numero, 1);
    EXPECT_EQ(lireFichier(FICHIER_CLIENTS), "42 10.00 0\n");
    // rfind limited to position 0 returns 0 only when the journal begins with this text.
    EXPECT_EQ(lireFichier(FICHIER_COMMANDES).rfind("commande\t1\t", 0), 0u);
    rmdir(nouveau.c_str());

    mkdir("ailleurs", 0755);
    // The moved journal keeps order 1, so the next save must read it through the link to arrive at
    // number 2.
    ecrireFichier("ailleurs/commandes.txt", lireFichier(FICHIER_COMMANDES));
    unlink(FICHIER_COMMANDES);
    // A relative link target is resolved from the link's own folder, donnee, hence the leading
    // "..".
    ASSERT_EQ(symlink("../ailleurs/commandes.txt", FICHIER_COMMANDES), 0);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(toutEnregistre(sauvegarde_clients(t.numClient, t.cagnotte, t.etat, t.nbClients,
                                                  suivi, &commande, &numero)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(numero, 2);
    // The failed save did not use up the change: the same table and Suivi still bring the kitty to
    // 11.50.
    EXPECT_EQ(lireFichier(FICHIER_CLIENTS), "42 11.50 0\n");
    const std::string journal = lireFichier("ailleurs/commandes.txt");
    EXPECT_NE(journal.find("\ncommande\t2\t"), std::string::npos) << journal;
}

// The same folder, whatever path leads to it.
bool memeDossier(const char* a, const char* b)
{
    struct stat ea, eb;
    // Device and inode together identify a folder, where comparing path texts would fail for two
    // spellings of it. If either path cannot be examined, the answer is false.
    return stat(a, &ea) == 0 && stat(b, &eb) == 0 && ea.st_dev == eb.st_dev &&
           ea.st_ino == eb.st_ino;
}

TEST_F(Enregistrement, LeVerrouVaSurLeDossierDeLaCibleDUnLien)
{
    mkdir("ailleurs", 0755);
    mkdir("autre", 0755);
    ecrireFichier("ailleurs/client.txt", "");
    ASSERT_EQ(symlink("../ailleurs/client.txt", FICHIER_CLIENTS), 0);
    EXPECT_TRUE(memeDossier(cibleDe(FICHIER_CLIENTS).dossier, "ailleurs"));

    // A dangling link: the save creates its target, so the lock goes where
    // the target will be.
    ASSERT_EQ(symlink("../autre/articles.txt", FICHIER_ARTICLES), 0);
    EXPECT_TRUE(memeDossier(cibleDe(FICHIER_ARTICLES).dossier, "autre"));

    EXPECT_EQ(std::string(cibleDe("donnee/mdp.txt").dossier), "donnee");
    // A path without a slash lies in the current folder, written as a dot.
    EXPECT_EQ(std::string(cibleDe("mdp.txt").dossier), ".");

    // Links that cannot be followed: the lock still has the link's folder.
    ASSERT_EQ(symlink("boucle", "donnee/boucle"), 0);
    Cible boucle = cibleDe("donnee/boucle");
    EXPECT_EQ(boucle.erreur, ELOOP);
    EXPECT_EQ(std::string(boucle.dossier), "donnee");
}

} // namespace
