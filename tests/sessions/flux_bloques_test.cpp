// A session whose output cannot be written for now (its terminal paused with
// Ctrl-S, its standard error a full pipe nobody reads) holds up no other
// session: it waits on its stream outside the save lock, another session's
// quit saves meanwhile, and once the stream flows again it ends as it would
// have, with its report and its files as a save writes them.
//
// The scene, each time: session M does its work and waits at its menu;
// manager N changes what M changed and quits; M's stream is blocked, then M
// quits (it has a conflict line to report, and output to write); a kiosk
// then earns a credit and quits, and must end in time with its credit in the
// file; then M's stream flows again and M ends.
#include "session.h"
#include "soutien/fichiers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <poll.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace sessions;

extern std::string programme;

namespace {

const std::string ARTICLES = "\t 101\t  2.00\t 3.00\t 1.50\n"
                             "\t 205\t  0.50\t 1.00\t 10.00\n"
                             "\t 310\t  12.50\t 40.00\t 24.90\n"
                             "\t 412\t  0.25\t 0.30\t 3.20\n"
                             "\t 520\t  5.00\t 8.00\t 7.45\n";
const std::string CLIENTS = "1234 20.00 0\n2001 3.30 0\n3105 45.10 1\n4007 0.00 0\n";
const std::string MDP = "sdwurq 3"; // "patron"

// What M and N do, the kiosk in between, and what stands once all have ended.
struct Scene {
    std::string nom;
    std::string travailM; // then M waits at its menu, shown `menusM` times
    int menusM;
    std::string quitterM;
    std::string entreeN;  // the whole of N's input, its quit included
    std::string kiosque;  // then the kiosk waits at its second menu, and quits
    std::string ligneDuKiosque; // the row its credit makes in client.txt
    std::string erreurM;  // the whole of M's standard error
    std::string finM;     // the last lines M writes on standard output
    std::string articlesApres;
    std::string clientsApres;
};

const std::string CONFLIT_205 = "Conflit : donnee/articles.txt, article 205 modifié par deux "
                                "sessions, la dernière l'emporte.\n";

// Manager M changes 205 to 1 / 1 / 11, manager N to 2 / 2 / 12; a kiosk
// for 1234 earns 1.50 (10 of article 101). M saves last: its whole row wins.
const Scene ARTICLE_205 = {
    "two managers change article 205",
    "1\npatron\n7\n205\n1\n1\n11\n",
    2,
    "12\n",
    "1\npatron\n7\n205\n2\n2\n12\n12\n",
    "2\n1234\n0\n1000\n1000\n3\n101\n10\n",
    "1234 21.50 0\n",
    CONFLIT_205,
    "Sauvegarde des articles effectuée.\nSauvegarde des clients effectuée.\nAu revoir !\n",
    "\t 101\t  2.00\t 3.00\t 1.50\n"
    "\t 205\t  1.00\t 1.00\t 11.00\n"
    "\t 310\t  12.50\t 40.00\t 24.90\n"
    "\t 412\t  0.25\t 0.30\t 3.20\n"
    "\t 520\t  5.00\t 8.00\t 7.45\n",
    "1234 21.50 0\n2001 3.30 0\n3105 45.10 1\n4007 0.00 0\n",
};

// Kiosk M for 1234 earns 1.50, manager N deletes 1234, a kiosk for 2001
// earns 1.00 (one 205). M's quit writes its total before it saves.
const Scene CLIENT_1234_SUPPRIME = {
    "a kiosk's client deleted by a manager",
    "2\n1234\n0\n1000\n1000\n3\n101\n10\n",
    2,
    "9\n",
    "1\npatron\n10\n1234\n0\n12\n",
    "2\n2001\n0\n1000\n1000\n3\n205\n1\n",
    "2001 4.30 0\n",
    "Conflit : donnee/client.txt, client 1234 supprimé par une autre session, il reste "
    "supprimé.\n",
    "Prix total à payer: 15.00 euros\nAu revoir !\n",
    ARTICLES,
    "2001 4.30 0\n3105 45.10 1\n4007 0.00 0\n",
};

fs::path dossierAvecLExemple()
{
    const fs::path travail = nouveauDossierTemporaire("boutique-bloque-");
    fs::create_directory(travail / "donnee");
    std::ofstream(travail / "donnee/articles.txt", std::ios::binary) << ARTICLES;
    std::ofstream(travail / "donnee/client.txt", std::ios::binary) << CLIENTS;
    std::ofstream(travail / "donnee/mdp.txt", std::ios::binary) << MDP;
    return travail;
}

// What the system call the process is in says of it.
enum class Appel {
    Ecriture, // blocked writing to standard output or standard error
    Autre,    // anything else, running included
    Inconnu,  // the system does not tell
};

Appel appelEnCours(pid_t pid, bool sortieAussi)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/syscall");
    std::string numero, premier;
    if (!f.is_open() || !(f >> numero)) {
        return Appel::Inconnu;
    }
    if (numero == "running" || !(f >> premier)) {
        return Appel::Autre;
    }
    const long appel = std::strtol(numero.c_str(), nullptr, 10);
    const long fd = std::strtol(premier.c_str(), nullptr, 16);
    const bool ecriture = appel == SYS_write || appel == SYS_writev;
    return ecriture && (fd == STDERR_FILENO || (sortieAussi && fd == STDOUT_FILENO))
               ? Appel::Ecriture
               : Appel::Autre;
}

// Waits until the process `pid` is blocked writing on standard error (or
// output, with `sortieAussi`), seen twice a little apart; false when it never
// is within the delay. Where the system does not tell, waits half a second:
// the test then proves less, never more.
bool attendreEcritureBloquee(pid_t pid, bool sortieAussi)
{
    const auto limite = std::chrono::steady_clock::now() + DELAI;
    int vues = 0;
    while (std::chrono::steady_clock::now() < limite) {
        const Appel appel = appelEnCours(pid, sortieAussi);
        if (appel == Appel::Inconnu) {
            usleep(500000);
            return true;
        }
        vues = appel == Appel::Ecriture ? vues + 1 : 0;
        if (vues == 2) {
            return true;
        }
        usleep(50000);
    }
    return false;
}

// N does its work and quits; M has loaded the files before.
void laSessionN(const fs::path& travail, const Scene& scene)
{
    Fin n = executer(programme, travail, scene.entreeN);
    EXPECT_FALSE(n.delaiDepasse);
    EXPECT_TRUE(WIFEXITED(n.statut) && WEXITSTATUS(n.statut) == 0);
    EXPECT_EQ(n.erreur, "");
}

// The kiosk quits while M waits on its stream: it ends in time, saved.
void leKiosqueNAttendPas(const fs::path& travail, const Scene& scene)
{
    Session kiosque(programme, travail);
    kiosque.ecrire(scene.kiosque);
    ASSERT_TRUE(kiosque.attendre("Vous choisissez: ", 2)) << kiosque.sortie();
    Fin fin = kiosque.finir("9\n");
    EXPECT_FALSE(fin.delaiDepasse) << "the kiosk's quit waited on the blocked session";
    EXPECT_TRUE(WIFEXITED(fin.statut) && WEXITSTATUS(fin.statut) == 0);
    EXPECT_NE(fin.sortie.find("Au revoir !\n"), std::string::npos) << fin.sortie;
    EXPECT_EQ(fin.erreur, "");
    EXPECT_NE(lireFichier(travail / "donnee/client.txt").find(scene.ligneDuKiosque), std::string::npos)
        << "the kiosk's credit is not in the file";
}

// donnee/ once all three have ended: the three files and nothing else.
void lesFichiersApres(const fs::path& travail, const Scene& scene)
{
    EXPECT_EQ(lireFichier(travail / "donnee/articles.txt"), scene.articlesApres);
    EXPECT_EQ(lireFichier(travail / "donnee/client.txt"), scene.clientsApres);
    EXPECT_EQ(lireFichier(travail / "donnee/mdp.txt"), MDP);
    for (const auto& entree : fs::directory_iterator(travail / "donnee")) {
        const std::string nom = entree.path().filename().string();
        EXPECT_TRUE(nom == "articles.txt" || nom == "client.txt" || nom == "mdp.txt") << nom;
    }
}

// ---- A session on a pseudo-terminal ---------------------------------------

// The program on a pseudo-terminal of its own, as at a till: it leads a
// session whose controlling terminal it is, in the foreground; its standard
// input and output are the terminal, and its standard error too unless
// `erreurSurTube` (then a pipe read as it comes).
struct SurTerminal {
    int maitre = -1;
    lanceur::Processus processus;
    std::string vu; // all the terminal has shown
    bool ferme = false; // the terminal has nothing more to show

    SurTerminal() = default;
    SurTerminal(const SurTerminal&) = delete;
    SurTerminal& operator=(const SurTerminal&) = delete;
    ~SurTerminal()
    {
        if (maitre >= 0) {
            close(maitre);
        }
    }
};

// Opens the terminal, with the flow control of a terminal at its default
// (Ctrl-S stops the output, Ctrl-Q and nothing else starts it again), and
// starts the program on it. False when no pseudo-terminal can be made.
bool demarrerSurTerminal(SurTerminal& t, const fs::path& travail, bool erreurSurTube)
{
    t.maitre = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (t.maitre < 0 || grantpt(t.maitre) != 0 || unlockpt(t.maitre) != 0) {
        return false;
    }
    const char* nom = ptsname(t.maitre);
    const int esclave = nom == nullptr ? -1 : open(nom, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios reglages;
    if (esclave < 0 || tcgetattr(esclave, &reglages) != 0) {
        return false;
    }
    reglages.c_iflag |= IXON;
    reglages.c_iflag &= static_cast<tcflag_t>(~IXANY);
    reglages.c_cc[VSTOP] = '\x13';
    reglages.c_cc[VSTART] = '\x11';
    if (tcsetattr(esclave, TCSANOW, &reglages) != 0) {
        close(esclave);
        return false;
    }
    lanceur::Lancement l;
    l.commande = {programme};
    l.dossier = travail.string();
    l.nouvelleSession = true;
    l.sortie = lanceur::Sortie::Heritee;
    l.erreur = erreurSurTube ? lanceur::Sortie::Capturee : lanceur::Sortie::Heritee;
    l.echeance = DUREE;
    l.preparer = [esclave, erreurSurTube]() {
        if (ioctl(esclave, TIOCSCTTY, 0) != 0 || dup2(esclave, STDIN_FILENO) < 0 ||
            dup2(esclave, STDOUT_FILENO) < 0 ||
            (!erreurSurTube && dup2(esclave, STDERR_FILENO) < 0)) {
            _exit(126);
        }
    };
    lanceur::demarrer(t.processus, l);
    close(esclave);
    return true;
}

// Reads what the terminal shows (and the captured standard error) until
// `condition` holds on what it has shown, the program has ended and shown
// all, or the delay has passed. Returns whether the condition holds.
bool lireLeTerminal(SurTerminal& t, const std::function<bool(const std::string&)>& condition)
{
    const auto limite = std::chrono::steady_clock::now() + DELAI;
    while (!condition(t.vu)) {
        const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(
            limite - std::chrono::steady_clock::now());
        if (reste.count() <= 0) {
            return false;
        }
        pollfd pret{t.maitre, POLLIN, 0};
        if (!t.ferme && poll(&pret, 1, 0) > 0) {
            char morceau[4096];
            ssize_t n = read(t.maitre, morceau, sizeof morceau);
            if (n > 0) {
                t.vu.append(morceau, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                t.ferme = true; // every end of the terminal's other side is closed
            }
            continue;
        }
        if (t.processus.fini) {
            // Ended, and the terminal has nothing more to show.
            t.ferme = true;
            return condition(t.vu);
        }
        lanceur::attendre(t.processus, reste, t.ferme ? -1 : t.maitre);
    }
    return true;
}

bool attendreSurTerminal(SurTerminal& t, const std::string& texte, int fois)
{
    return lireLeTerminal(t, [&](const std::string& vu) { return occurrences(vu, texte) >= fois; });
}

// Reads the terminal until the program has ended and the terminal shown all.
bool finirSurTerminal(SurTerminal& t)
{
    return lireLeTerminal(t, [&](const std::string&) { return t.ferme && t.processus.fini; });
}

void taper(SurTerminal& t, const std::string& touches)
{
    ASSERT_EQ(write(t.maitre, touches.data(), touches.size()),
              static_cast<ssize_t>(touches.size()));
}

// What a line the program writes looks like on the terminal: every line end
// shown as a carriage return and a line feed.
std::string commeAffiche(const std::string& texte)
{
    std::string affiche;
    for (char c : texte) {
        if (c == '\n') {
            affiche += '\r';
        }
        affiche += c;
    }
    return affiche;
}

// M at a till, with its standard error on the terminal too or on a pipe.
void unTerminalArreteParCtrlS(const Scene& scene, bool erreurSurTube)
{
    SCOPED_TRACE(scene.nom + (erreurSurTube ? ", standard error on a pipe"
                                            : ", standard error on the terminal"));
    const fs::path travail = dossierAvecLExemple();
    {
        SurTerminal m;
        if (!demarrerSurTerminal(m, travail, erreurSurTube)) {
            fs::remove_all(travail);
            GTEST_SKIP() << "no pseudo-terminal can be made here";
        }
        taper(m, scene.travailM);
        ASSERT_TRUE(attendreSurTerminal(m, "Vous choisissez: ", scene.menusM)) << m.vu;

        laSessionN(travail, scene);

        // Ctrl-S, then the quit: M cannot write anything from now on.
        taper(m, "\x13");
        taper(m, scene.quitterM);
        ASSERT_TRUE(attendreEcritureBloquee(m.processus.pid, true))
            << "M never waited on its terminal";

        leKiosqueNAttendPas(travail, scene);

        lanceur::attendre(m.processus, std::chrono::milliseconds(0));
        EXPECT_FALSE(m.processus.fini) << "M ended while its terminal was stopped";
        taper(m, "\x11");
        ASSERT_TRUE(finirSurTerminal(m)) << m.vu;
        EXPECT_FALSE(m.processus.bloque);
        EXPECT_TRUE(WIFEXITED(m.processus.statut) && WEXITSTATUS(m.processus.statut) == 0)
            << lanceur::decrire(m.processus);
        EXPECT_NE(m.vu.find(commeAffiche("Au revoir !\n")), std::string::npos) << m.vu;
        if (erreurSurTube) {
            EXPECT_EQ(m.processus.erreur, scene.erreurM);
            EXPECT_EQ(m.vu.find("Conflit"), std::string::npos) << m.vu;
            EXPECT_NE(m.vu.find(commeAffiche(scene.finM)), std::string::npos) << m.vu;
        } else {
            // Each line whole on the terminal, once, wherever it falls
            // among the rest.
            std::istringstream lignes(scene.erreurM);
            int nombre = 0;
            for (std::string ligne; std::getline(lignes, ligne); ++nombre) {
                EXPECT_EQ(occurrences(m.vu, commeAffiche(ligne + "\n")), 1) << m.vu;
            }
            EXPECT_EQ(occurrences(m.vu, "Conflit"), nombre) << m.vu;
        }
    }
    lesFichiersApres(travail, scene);
    fs::remove_all(travail);
}

TEST(FluxBloque, UnTerminalArreteParCtrlSNeRetientPasLesAutresSessions)
{
    for (const Scene* scene : {&ARTICLE_205, &CLIENT_1234_SUPPRIME}) {
        for (bool erreurSurTube : {false, true}) {
            unTerminalArreteParCtrlS(*scene, erreurSurTube);
        }
    }
}

// M with its standard error a pipe filled to capacity.
void uneErreurStandardPleine(const Scene& scene)
{
    SCOPED_TRACE(scene.nom);
    const fs::path travail = dossierAvecLExemple();
    {
        Session m(programme, travail, -1, Erreur::Remplie);
        m.ecrire(scene.travailM);
        ASSERT_TRUE(m.attendre("Vous choisissez: ", scene.menusM)) << m.sortie();

        laSessionN(travail, scene);

        // M's standard error takes no more: its conflict line has to wait.
        m.ecrire(scene.quitterM);
        ASSERT_TRUE(attendreEcritureBloquee(m.pid(), false))
            << "M never waited on its standard error";

        leKiosqueNAttendPas(travail, scene);

        Fin fin = m.finir(""); // reads the pipe at last
        EXPECT_FALSE(fin.delaiDepasse);
        EXPECT_TRUE(WIFEXITED(fin.statut) && WEXITSTATUS(fin.statut) == 0);
        EXPECT_EQ(fin.erreur, scene.erreurM);
        EXPECT_NE(fin.sortie.find(scene.finM), std::string::npos) << fin.sortie;
    }
    lesFichiersApres(travail, scene);
    fs::remove_all(travail);
}

TEST(FluxBloque, UneErreurStandardPleineNeRetientPasLesAutresSessions)
{
    for (const Scene* scene : {&ARTICLE_205, &CLIENT_1234_SUPPRIME}) {
        uneErreurStandardPleine(*scene);
    }
}

} // namespace
