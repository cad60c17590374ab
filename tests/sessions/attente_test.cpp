// The save lock seen from a session that waits for it. Sessions killed
// while another one waits for the lock, or while they wait for it
// themselves: the lock dies with its holder, the waiting session saves, and
// the file is always one a save wrote, whole. A save that has waited one
// whole second says so once and waits on; one that waited less says nothing.
// A save clears the new files that sessions gone left behind.
#include "session.h"
#include "soutien/fichiers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <optional>
#include <poll.h>
#include <random>
#include <sstream>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace sessions;

extern std::string programme;

namespace {

constexpr int ESSAIS = 32;

const std::string ARTICLES = "\t 101\t  2.00\t 3.00\t 1.50\n\t 205\t  0.50\t 1.00\t 10.00\n";
const std::string AVANT = "1234 20.00 0\n2001 3.30 0\n";
// The kiosk for 2001 earns 1.00 (one 205), the one for 1234 earns 1.50.
const std::string KIOSQUE_2001 = "2\n2001\n0\n100\n100\n3\n205\n1\n";
const std::string KIOSQUE_1234 = "2\n1234\n0\n100\n100\n3\n101\n10\n";
const std::string APRES_2001 = "1234 20.00 0\n2001 4.30 0\n";
const std::string APRES_LES_DEUX = "1234 21.50 0\n2001 4.30 0\n";

const std::string LIGNE_D_ATTENTE =
    "Attente : donnee/client.txt, une autre session enregistre dans le même dossier.\n";

// A fresh folder holding donnee/ with AVANT and ARTICLES.
fs::path dossierDAttente()
{
    const fs::path travail = nouveauDossierTemporaire("boutique-attente-");
    fs::create_directory(travail / "donnee");
    std::ofstream(travail / "donnee/client.txt", std::ios::binary) << AVANT;
    std::ofstream(travail / "donnee/articles.txt", std::ios::binary) << ARTICLES;
    return travail;
}

// The names in donnee/ but the two data files.
std::vector<std::string> autresFichiers(const fs::path& travail)
{
    std::vector<std::string> noms;
    for (const auto& entree : fs::directory_iterator(travail / "donnee")) {
        const std::string nom = entree.path().filename().string();
        if (nom != "client.txt" && nom != "articles.txt") {
            noms.push_back(nom);
        }
    }
    return noms;
}

// The session ended by itself in time, with status 0, after its goodbye.
bool finieBien(const Fin& fin)
{
    return !fin.delaiDepasse && WIFEXITED(fin.statut) && WEXITSTATUS(fin.statut) == 0 &&
           fin.sortie.find("Au revoir !\n") != std::string::npos;
}

TEST(Attente, UneSessionTueeAvecOuEnAttenteDuVerrouNeBloquePasLAutre)
{
    const std::string& sansLaTuee = APRES_2001;
    const std::string& avecLaTuee = APRES_LES_DEUX;
    std::mt19937 hasard(1);
    for (int essai = 0; essai < ESSAIS; ++essai) {
        const fs::path travail = dossierDAttente();

        // The test holds the lock, as a save of a third session would.
        const int dossier = open((travail / "donnee").c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_EQ(flock(dossier, LOCK_EX), 0);

        Session tuee(programme, travail);
        Session attend(programme, travail);
        const std::string resteDeLaTuee = "client.txt-" + std::to_string(tuee.pid()) + ".nouveau";
        tuee.ecrire(KIOSQUE_1234);
        attend.ecrire(KIOSQUE_2001);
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
        const std::string apres = lireFichier(travail / "donnee/client.txt");
        if (pendantLAttente) {
            EXPECT_EQ(apres, sansLaTuee);
        } else {
            EXPECT_TRUE(apres == sansLaTuee || apres == avecLaTuee) << apres;
        }
        // Only the killed session may have left its new file, had it been
        // killed in its save after the other one saved.
        for (const auto& entree : fs::directory_iterator(travail / "donnee")) {
            const std::string nom = entree.path().filename().string();
            EXPECT_TRUE(nom == "client.txt" || nom == "articles.txt" || nom == resteDeLaTuee)
                << nom;
        }
        fs::remove_all(travail);
    }
}

// The test holds the lock as another session's save would. Released within
// a fifth of a second of the quit, the kiosk's save says nothing.
TEST(Attente, UnVerrouRenduAvantUneSecondeNeDitRien)
{
    const fs::path travail = dossierDAttente();
    const int dossier = open((travail / "donnee").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(dossier, LOCK_EX), 0);
    Session kiosque(programme, travail);
    kiosque.ecrire(KIOSQUE_2001);
    ASSERT_TRUE(kiosque.attendre("Vous choisissez: ", 2)) << kiosque.sortie();
    kiosque.ecrire("9\n");
    usleep(150000);
    EXPECT_EQ(lireFichier(travail / "donnee/client.txt"), AVANT) << "saved without the lock";
    flock(dossier, LOCK_UN);
    Fin fin = kiosque.finir("");
    close(dossier);

    EXPECT_TRUE(finieBien(fin)) << fin.sortie;
    EXPECT_EQ(fin.erreur, "");
    EXPECT_EQ(lireFichier(travail / "donnee/client.txt"), APRES_2001);
    EXPECT_TRUE(autresFichiers(travail).empty());
    fs::remove_all(travail);
}

// Held on: after one whole second of waiting, the kiosk says so, once; it
// saves nothing while the lock is held, then saves as soon as it is free.
TEST(Attente, UnVerrouTenuPlusDUneSecondeLeDitUneFoisEtLAttend)
{
    const fs::path travail = dossierDAttente();
    const int dossier = open((travail / "donnee").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(dossier, LOCK_EX), 0);
    Session kiosque(programme, travail);
    kiosque.ecrire(KIOSQUE_2001);
    ASSERT_TRUE(kiosque.attendre("Vous choisissez: ", 2)) << kiosque.sortie();

    const auto quitte = std::chrono::steady_clock::now();
    kiosque.ecrire("9\n");
    ASSERT_TRUE(kiosque.attendreErreur(LIGNE_D_ATTENTE, 1)) << kiosque.erreur();
    const auto dit = std::chrono::steady_clock::now();
    EXPECT_GE(dit - quitte, std::chrono::seconds(1)) << "the wait was told before a second";

    // Another second and more under the lock: no second line, no save.
    usleep(1300000);
    EXPECT_EQ(kiosque.erreur(), LIGNE_D_ATTENTE);
    EXPECT_EQ(lireFichier(travail / "donnee/client.txt"), AVANT) << "saved without the lock";
    EXPECT_TRUE(autresFichiers(travail).empty());

    flock(dossier, LOCK_UN);
    Fin fin = kiosque.finir("");
    close(dossier);
    EXPECT_TRUE(finieBien(fin)) << fin.sortie;
    EXPECT_EQ(fin.erreur, LIGNE_D_ATTENTE);
    EXPECT_EQ(lireFichier(travail / "donnee/client.txt"), APRES_2001);
    EXPECT_TRUE(autresFichiers(travail).empty());
    fs::remove_all(travail);
}

// Whether the process `pid` holds the flock of the folder of inode `noeud`,
// as /proc/locks tells; std::nullopt when the system does not tell.
std::optional<bool> tientLeVerrou(pid_t pid, ino_t noeud)
{
    std::ifstream verrous("/proc/locks");
    if (!verrous.is_open()) {
        return std::nullopt;
    }
    // "1: FLOCK  ADVISORY  WRITE <pid> <maj>:<min>:<inode> 0 EOF"; the ones
    // waiting for it stand as "1: -> FLOCK ...".
    const std::string fin = ":" + std::to_string(noeud);
    for (std::string ligne; std::getline(verrous, ligne);) {
        std::istringstream mots(ligne);
        std::string numero, genre, conseil, mode, qui, ou;
        if (mots >> numero >> genre >> conseil >> mode >> qui >> ou && genre == "FLOCK" &&
            mode == "WRITE" && qui == std::to_string(pid) && ou.size() > fin.size() &&
            ou.compare(ou.size() - fin.size(), fin.size(), fin) == 0) {
            return true;
        }
    }
    return false;
}

// Waits until the process `pid` is stopped; false after a few seconds.
bool attendreArret(pid_t pid)
{
    for (int i = 0; i < 500; ++i) {
        std::ifstream etat("/proc/" + std::to_string(pid) + "/stat");
        std::string texte((std::istreambuf_iterator<char>(etat)), std::istreambuf_iterator<char>());
        const std::size_t apres = texte.rfind(')');
        if (apres != std::string::npos && apres + 2 < texte.size() &&
            (texte[apres + 2] == 'T' || texte[apres + 2] == 't')) {
            return true;
        }
        usleep(10000);
    }
    return false;
}

// Waits for a new file of a save to appear in the folder `notification`
// watches; false when none comes within the delay.
bool attendreUnNouveauFichier(int notification)
{
    const auto limite = std::chrono::steady_clock::now() + DELAI;
    alignas(inotify_event) char evenements[4096];
    while (std::chrono::steady_clock::now() < limite) {
        pollfd p{notification, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) {
            continue;
        }
        const ssize_t n = read(notification, evenements, sizeof evenements);
        for (ssize_t i = 0; i < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(evenements + i);
            const std::string nom = e->len > 0 ? e->name : "";
            if (nom.size() > 8 && nom.compare(nom.size() - 8, 8, ".nouveau") == 0) {
                return true;
            }
            i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    return false;
}

// A session stopped (SIGSTOP) in the instant it holds the lock: another
// session's save waits, says so after a second, and saves nothing until the
// stopped one is continued; then both saves are in the file. The instant is
// caught when the stopped session's new file appears; a try where the save
// was already over is played again.
TEST(Attente, UneSessionArreteeQuiTientLeVerrouFaitAttendreEtLeDire)
{
    constexpr int TENTATIVES = 40;
    bool prise = false;
    for (int tentative = 0; tentative < TENTATIVES && !prise && !HasFailure(); ++tentative) {
        const fs::path travail = dossierDAttente();
        struct stat dossier;
        ASSERT_EQ(stat((travail / "donnee").c_str(), &dossier), 0);
        const int notification = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ASSERT_GE(notification, 0);
        ASSERT_GE(inotify_add_watch(notification, (travail / "donnee").c_str(), IN_CREATE), 0);
        {
            Session arretee(programme, travail);
            arretee.ecrire(KIOSQUE_1234);
            ASSERT_TRUE(arretee.attendre("Vous choisissez: ", 2)) << arretee.sortie();
            arretee.ecrire("9\n");
            ASSERT_TRUE(attendreUnNouveauFichier(notification)) << "no save was seen";
            kill(arretee.pid(), SIGSTOP);
            ASSERT_TRUE(attendreArret(arretee.pid()));
            const std::optional<bool> tient = tientLeVerrou(arretee.pid(), dossier.st_ino);
            if (!tient.has_value()) {
                kill(arretee.pid(), SIGCONT);
                close(notification);
                fs::remove_all(travail);
                GTEST_SKIP() << "/proc/locks does not tell who holds a lock";
            }
            if (!*tient) {
                kill(arretee.pid(), SIGCONT); // too late: its save was over
                EXPECT_TRUE(finieBien(arretee.finir("")));
            } else {
                prise = true;
                Session attend(programme, travail);
                attend.ecrire(KIOSQUE_2001);
                ASSERT_TRUE(attend.attendre("Vous choisissez: ", 2)) << attend.sortie();
                const auto quitte = std::chrono::steady_clock::now();
                attend.ecrire("9\n");
                ASSERT_TRUE(attend.attendreErreur(LIGNE_D_ATTENTE, 1)) << attend.erreur();
                EXPECT_GE(std::chrono::steady_clock::now() - quitte, std::chrono::seconds(1));
                usleep(200000);
                EXPECT_NE(lireFichier(travail / "donnee/client.txt").find("\n2001 3.30 0\n"),
                          std::string::npos)
                    << "saved without the lock";

                kill(arretee.pid(), SIGCONT);
                Fin finArretee = arretee.finir("");
                Fin finAttend = attend.finir("");
                EXPECT_TRUE(finieBien(finArretee)) << finArretee.sortie;
                EXPECT_TRUE(finieBien(finAttend)) << finAttend.sortie;
                EXPECT_EQ(finArretee.erreur, "");
                EXPECT_EQ(finAttend.erreur, LIGNE_D_ATTENTE);
                EXPECT_EQ(lireFichier(travail / "donnee/client.txt"), APRES_LES_DEUX);
                EXPECT_TRUE(autresFichiers(travail).empty());
            }
        }
        close(notification);
        fs::remove_all(travail);
    }
    if (!prise && !HasFailure()) {
        GTEST_SKIP() << "no save was caught holding the lock in " << TENTATIVES << " tries";
    }
}

// A process that has ended and been reaped: its number names no process.
pid_t processusDisparu()
{
    const pid_t pid = fork();
    if (pid == 0) {
        _exit(0);
    }
    int statut = 0;
    waitpid(pid, &statut, 0);
    return pid;
}

// donnee/ holds, beside each file a session saves, the new file an earlier
// version left (`<file>.nouveau`), one of a process gone and one of a process
// alive (this test's): the save removes the first two and leaves the last.
TEST(Attente, UneSauvegardeOteLesNouveauxFichiersDesProcessusDisparus)
{
    const std::string disparu = std::to_string(processusDisparu());
    const std::string vivant = std::to_string(getpid());
    struct Cas {
        const char* nom;
        std::string entree;
        std::vector<std::string> fichiers; // the files the session saves
    };
    const Cas cas[] = {
        {"a kiosk", KIOSQUE_2001 + "9\n", {"client.txt"}},
        {"a manager", "1\npatron\n12\n", {"client.txt", "articles.txt"}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const fs::path travail = dossierDAttente();
        std::ofstream(travail / "donnee/mdp.txt", std::ios::binary) << "sdwurq 3";
        std::map<std::string, std::string> restent = {{"mdp.txt", "sdwurq 3"}};
        for (const std::string& f : c.fichiers) {
            std::ofstream(travail / "donnee" / (f + ".nouveau"), std::ios::binary) << "1234 99";
            std::ofstream(travail / "donnee" / (f + "-" + disparu + ".nouveau"),
                          std::ios::binary)
                << "1234 98";
            const std::string vif = f + "-" + vivant + ".nouveau";
            std::ofstream(travail / "donnee" / vif, std::ios::binary) << "1234 97";
            restent[vif] = "1234 97";
        }
        Fin fin = executer(programme, travail, c.entree);
        EXPECT_TRUE(finieBien(fin)) << fin.sortie;
        EXPECT_EQ(fin.erreur, "");
        std::map<std::string, std::string> autres;
        for (const std::string& nom : autresFichiers(travail)) {
            autres[nom] = lireFichier(travail / "donnee" / nom);
        }
        EXPECT_EQ(autres, restent);
        fs::remove_all(travail);
    }
}

} // namespace
