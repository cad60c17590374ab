// The manager password is not echoed when typed at a terminal, and the
// terminal's echo is back afterwards: after the answer, and after the signals
// that end or stop the program at the prompt. A signal ignored when the
// program started stays ignored there.
//
// The program runs on a pseudo-terminal, in a process group of its own in the
// foreground of a session whose leader stays alive, as under a shell with job
// control (a stop signal would be discarded in an orphaned process group).
// The leader is this test binary started again with --chef-de-session: it
// forks the program, gives it the terminal, reports on a pipe when it stops or
// ends (taking the terminal back then, as a shell does, without touching its
// modes), and on orders continues it in the foreground (`fg`) or in the
// background (`bg`). Skipped where no pseudo-terminal can be made.
#include "lanceur.h"
#include "soutien/fichiers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string programme;
std::string soiMeme;

// The leader's descriptors: its reports to the test, the test's orders.
constexpr int FD_RAPPORTS = 3;
constexpr int FD_ORDRES = 4;

// ---- The session leader ---------------------------------------------------

void rapporter(const char* quoi, int valeur)
{
    char ligne[64];
    int n = std::snprintf(ligne, sizeof ligne, "%s %d\n", quoi, valeur);
    ssize_t ignore = write(FD_RAPPORTS, ligne, static_cast<std::size_t>(n));
    (void)ignore;
}

// Takes `esclave` as the controlling terminal of the new session, runs
// `prog` on it in a process group of its own in the foreground, and reports
// "groupe <pgid>", then "arret <signal>" at each stop, and at the end
// "fin <status>" or "signal <signal>". Orders: 'f' gives the terminal back
// to the program and continues it, 'b' continues it in the background.
int chefDeSession(const char* esclave, const char* prog, bool ignorerInterruption)
{
    int tty = open(esclave, O_RDWR);
    if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0) {
        return 126;
    }
    // A shell takes the terminal back from the background without stopping.
    std::signal(SIGTTOU, SIG_IGN);
    pid_t pid = fork();
    if (pid < 0) {
        return 126;
    }
    if (pid == 0) {
        setpgid(0, 0);
        tcsetpgrp(tty, getpid());
        // The program starts with the default actions, whatever this test
        // inherited (a shell's background job has Ctrl-C ignored).
        for (int signal : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU}) {
            std::signal(signal, SIG_DFL);
        }
        sigset_t aucun;
        sigemptyset(&aucun);
        sigprocmask(SIG_SETMASK, &aucun, nullptr);
        if (ignorerInterruption) {
            std::signal(SIGINT, SIG_IGN);
        }
        dup2(tty, 0);
        dup2(tty, 1);
        dup2(tty, 2);
        close(tty);
        close(FD_RAPPORTS);
        close(FD_ORDRES);
        execl(prog, prog, static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(pid, pid);
    rapporter("groupe", pid);
    for (;;) {
        int statut = 0;
        if (waitpid(pid, &statut, WUNTRACED | WNOHANG) == pid) {
            if (WIFSTOPPED(statut)) {
                tcsetpgrp(tty, getpgrp());
                rapporter("arret", WSTOPSIG(statut));
            } else if (WIFEXITED(statut)) {
                rapporter("fin", WEXITSTATUS(statut));
                return 0;
            } else if (WIFSIGNALED(statut)) {
                rapporter("signal", WTERMSIG(statut));
                return 0;
            }
        }
        pollfd ordre{FD_ORDRES, POLLIN, 0};
        if (poll(&ordre, 1, 5) > 0) {
            char c = 0;
            if (read(FD_ORDRES, &c, 1) != 1) {
                kill(-pid, SIGKILL); // the test has gone
                return 1;
            }
            if (c == 'f') {
                tcsetpgrp(tty, pid);
            }
            kill(-pid, SIGCONT);
        }
    }
}

// ---- The test's side ------------------------------------------------------

struct Session {
    int maitre = -1;
    int rapports = -1;
    int ordres = -1;
    pid_t groupe = -1; // the program's process group
    lanceur::Processus chef;
    std::string vu;          // all the terminal has shown
    std::size_t suite = 0;   // where the next awaited text is looked for
    std::string rapportsLus; // read from the leader, not yet taken
    fs::path dossier;

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session()
    {
        for (int fd : {maitre, rapports, ordres}) {
            if (fd >= 0) {
                close(fd);
            }
        }
        lanceur::terminer(chef);
        if (!dossier.empty()) {
            std::error_code ignore;
            fs::remove_all(dossier, ignore);
        }
    }
};

// How long to wait for one step: a few seconds, never beyond the deadline.
int delaiDUneEtape(const Session& s)
{
    auto reste = lanceur::restant(s.chef).count();
    return static_cast<int>(reste < 5000 ? reste : 5000);
}

// The leader's next report ("fin 0", "arret 20", ...), empty when none comes.
std::string rapport(Session& s)
{
    std::size_t finDeLigne;
    while ((finDeLigne = s.rapportsLus.find('\n')) == std::string::npos) {
        pollfd p{s.rapports, POLLIN, 0};
        if (poll(&p, 1, delaiDUneEtape(s)) <= 0) {
            return "";
        }
        char morceau[256];
        ssize_t n = read(s.rapports, morceau, sizeof morceau);
        if (n <= 0) {
            return "";
        }
        s.rapportsLus.append(morceau, static_cast<std::size_t>(n));
    }
    std::string ligne = s.rapportsLus.substr(0, finDeLigne);
    s.rapportsLus.erase(0, finDeLigne + 1);
    return ligne;
}

// Starts the leader and the program on a new pseudo-terminal, in a directory
// holding the password "secret" (shift 3) and empty tables. Returns false
// when no terminal can be made.
bool demarrer(Session& s, bool ignorerInterruption)
{
    s.maitre = posix_openpt(O_RDWR | O_NOCTTY);
    if (s.maitre < 0 || grantpt(s.maitre) != 0 || unlockpt(s.maitre) != 0) {
        return false;
    }
    fcntl(s.maitre, F_SETFD, FD_CLOEXEC);
    const char* nomEsclave = ptsname(s.maitre);
    if (nomEsclave == nullptr) {
        return false;
    }
    s.dossier = nouveauDossierTemporaire("boutique-terminal-");
    fs::create_directory(s.dossier / "donnee");
    std::ofstream(s.dossier / "donnee" / "mdp.txt") << "vhfuhw 3";
    std::ofstream(s.dossier / "donnee" / "articles.txt") << "";
    std::ofstream(s.dossier / "donnee" / "client.txt") << "";

    int rapports[2];
    int ordres[2];
    if (pipe2(rapports, O_CLOEXEC) != 0 || pipe2(ordres, O_CLOEXEC) != 0) {
        return false;
    }
    lanceur::Lancement l;
    l.commande = {soiMeme, "--chef-de-session", nomEsclave, programme,
                  ignorerInterruption ? "sigint-ignore" : "-"};
    l.dossier = s.dossier.string();
    l.entree = "/dev/null";
    l.nouvelleSession = true;
    l.echeance = std::chrono::seconds(30);
    int versRapports = rapports[1];
    int depuisOrdres = ordres[0];
    l.preparer = [versRapports, depuisOrdres]() {
        // Out of the way first, so that neither lands on the other's place.
        int r = fcntl(versRapports, F_DUPFD, 10);
        int o = fcntl(depuisOrdres, F_DUPFD, 10);
        if (r < 0 || o < 0 || dup2(r, FD_RAPPORTS) < 0 || dup2(o, FD_ORDRES) < 0) {
            _exit(126);
        }
    };
    lanceur::demarrer(s.chef, l);
    close(rapports[1]);
    close(ordres[0]);
    s.rapports = rapports[0];
    s.ordres = ordres[1];
    std::string premier = rapport(s);
    if (std::sscanf(premier.c_str(), "groupe %d", &s.groupe) != 1) {
        ADD_FAILURE() << "the session leader did not start the program: " << premier;
        return false;
    }
    s.chef.autresGroupes.push_back(s.groupe);
    return true;
}

// Reads what the terminal shows until `attendu` has appeared after the
// previous awaited text (true), or nothing has come for a few seconds
// (false).
bool attendre(Session& s, const std::string& attendu)
{
    std::size_t trouve;
    while ((trouve = s.vu.find(attendu, s.suite)) == std::string::npos) {
        pollfd p{s.maitre, POLLIN, 0};
        if (poll(&p, 1, delaiDUneEtape(s)) <= 0) {
            return false;
        }
        char morceau[4096];
        ssize_t n = read(s.maitre, morceau, sizeof morceau);
        if (n <= 0) {
            return false;
        }
        s.vu.append(morceau, static_cast<std::size_t>(n));
    }
    s.suite = trouve + attendu.size();
    return true;
}

void taper(Session& s, const std::string& touches)
{
    ASSERT_EQ(write(s.maitre, touches.data(), touches.size()),
              static_cast<ssize_t>(touches.size()));
}

void ordonner(Session& s, char ordre)
{
    ASSERT_EQ(write(s.ordres, &ordre, 1), 1);
}

termios reglages(const Session& s)
{
    termios t;
    std::memset(&t, 0, sizeof t);
    tcgetattr(s.maitre, &t);
    return t;
}

bool echoActif(const Session& s)
{
    return (reglages(s).c_lflag & ECHO) != 0;
}

// Waits a little for the echo to be in the state `voulu`, as a person would
// type after the prompt; returns whether it is.
bool echoDevient(const Session& s, bool voulu)
{
    for (int i = 0; i < 200 && echoActif(s) != voulu; ++i) {
        usleep(10000);
    }
    return echoActif(s) == voulu;
}

// Makes the pseudo-terminal tell of every later change of its settings,
// even one that puts back the very same settings: in packet mode, with
// external processing on, its master then reads a TIOCPKT_IOCTL status.
bool espionnerLesReglages(Session& s)
{
    int oui = 1;
    termios t = reglages(s);
    t.c_lflag |= EXTPROC;
    if (ioctl(s.maitre, TIOCPKT, &oui) != 0 || tcsetattr(s.maitre, TCSANOW, &t) != 0) {
        return false;
    }
    char etat;
    return read(s.maitre, &etat, 1) == 1; // the report of this very change
}

// True when the settings have changed since the spying began; ends it.
bool reglagesChanges(Session& s)
{
    pollfd p{s.maitre, POLLIN, 0};
    char etat = 0;
    bool change = poll(&p, 1, 0) == 1 && read(s.maitre, &etat, 1) == 1 && (etat & TIOCPKT_IOCTL) != 0;
    int non = 0;
    termios t = reglages(s);
    t.c_lflag &= static_cast<tcflag_t>(~EXTPROC);
    tcsetattr(s.maitre, TCSANOW, &t);
    ioctl(s.maitre, TIOCPKT, &non);
    return change;
}

// Chooses the manager interface and waits at the password prompt until the
// echo is off.
bool jusquAuMotDePasse(Session& s)
{
    if (!attendre(s, "Vous choisissez l'interface n°: ")) {
        return false;
    }
    if (write(s.maitre, "1\n", 2) != 2 || !attendre(s, "Entrer le mot de passe responsable : ")) {
        return false;
    }
    return echoDevient(s, false);
}

// Types the right password and checks the menu comes with the echo back.
void seConnecter(Session& s)
{
    taper(s, "secret\n");
    ASSERT_TRUE(attendre(s, "bienvenue patron")) << s.vu;
    ASSERT_TRUE(attendre(s, "Vous choisissez: ")) << s.vu;
    EXPECT_TRUE(echoActif(s));
}

// Quits the manager's side and checks the program ends by itself.
void quitter(Session& s)
{
    taper(s, "12\n");
    ASSERT_TRUE(attendre(s, "Au revoir !")) << s.vu;
    EXPECT_EQ(rapport(s), "fin 0");
}

// Starts the session, or skips the test where no terminal can be made.
#define DEMARRER(s, ignorerInterruption)                                                           \
    if (!demarrer(s, ignorerInterruption)) {                                                       \
        if (HasFailure()) {                                                                        \
            return;                                                                                \
        }                                                                                          \
        GTEST_SKIP() << "no pseudo-terminal can be made here";                                     \
    }

TEST(Terminal, MotDePasseNonAfficheEchoRetabli)
{
    Session s;
    DEMARRER(s, false);
    ASSERT_TRUE(jusquAuMotDePasse(s)) << s.vu;
    seConnecter(s);
    quitter(s);

    EXPECT_EQ(s.vu.find("secret"), std::string::npos) << s.vu;
    // The line end in the place of the hidden Enter, then the menu; the
    // choice 12 is echoed again.
    EXPECT_NE(s.vu.find("Entrer le mot de passe responsable : \r\n+---"), std::string::npos) << s.vu;
    EXPECT_NE(s.vu.find("Vous choisissez: 12"), std::string::npos) << s.vu;
}

TEST(Terminal, CtrlCPendantLeMotDePasseRetablitLEcho)
{
    Session s;
    DEMARRER(s, false);
    ASSERT_TRUE(jusquAuMotDePasse(s)) << s.vu;
    taper(s, "sec\x03");
    EXPECT_EQ(rapport(s), "signal " + std::to_string(SIGINT));
    EXPECT_TRUE(echoActif(s));
}

TEST(Terminal, SigtermPendantLeMotDePasseRetablitLEcho)
{
    Session s;
    DEMARRER(s, false);
    ASSERT_TRUE(jusquAuMotDePasse(s)) << s.vu;
    taper(s, "sec");
    ASSERT_EQ(kill(s.groupe, SIGTERM), 0);
    EXPECT_EQ(rapport(s), "signal " + std::to_string(SIGTERM));
    EXPECT_TRUE(echoActif(s));
}

// A kiosk's launcher ignores Ctrl-C: at the new password's entry it is
// ignored as at the menu, and the manager's work is saved at the end.
TEST(Terminal, CtrlCIgnoreAuDemarrageResteIgnorePendantLaSaisie)
{
    Session s;
    DEMARRER(s, true);
    ASSERT_TRUE(jusquAuMotDePasse(s)) << s.vu;
    seConnecter(s);
    taper(s, "5\n7 1 1 1\n");
    ASSERT_TRUE(attendre(s, "Vous choisissez: ")) << s.vu;
    taper(s, "11\n");
    ASSERT_TRUE(attendre(s, "sinon entrez 1")) << s.vu;
    taper(s, "0\n");
    ASSERT_TRUE(attendre(s, "SEULEMENT DES LETTRES")) << s.vu;
    ASSERT_TRUE(echoDevient(s, false));
    // Ctrl-C drops what is typed on the line, as it would at the menu.
    taper(s, "abc\x03");
    taper(s, "zorglub\n");
    ASSERT_TRUE(attendre(s, "Veuillez entrer à nouveau le mot de passe.")) << s.vu;
    ASSERT_TRUE(echoDevient(s, false));
    taper(s, "zorglub\n");
    ASSERT_TRUE(attendre(s, "décalage")) << s.vu;
    taper(s, "3\n");
    ASSERT_TRUE(attendre(s, "Mot de passe modifié !")) << s.vu;
    ASSERT_TRUE(attendre(s, "Vous choisissez: ")) << s.vu;
    EXPECT_TRUE(echoActif(s));
    quitter(s);

    EXPECT_EQ(lireFichier(s.dossier / "donnee" / "mdp.txt"), "crujoxe 3");
    EXPECT_EQ(lireFichier(s.dossier / "donnee" / "articles.txt"), "\t 7\t  1.00\t 1.00\t 1.00\n");
    EXPECT_EQ(s.vu.find("zorglub"), std::string::npos) << s.vu;
}

// Ctrl-Z at the prompt: the terminal is as it was while the program is
// stopped, and `fg` brings the hidden entry back.
TEST(Terminal, CtrlZPuisFgRemasqueLaSaisie)
{
    Session s;
    DEMARRER(s, false);
    ASSERT_TRUE(jusquAuMotDePasse(s)) << s.vu;
    taper(s, "\x1a");
    ASSERT_EQ(rapport(s), "arret " + std::to_string(SIGTSTP));
    EXPECT_TRUE(echoActif(s));
    ordonner(s, 'f');
    ASSERT_TRUE(echoDevient(s, false));
    seConnecter(s);
    quitter(s);
    EXPECT_EQ(s.vu.find("secret"), std::string::npos) << s.vu;
}

// Ctrl-Z then `bg`: from the background the program leaves the terminal's
// modes alone (here as the test has set them while it was stopped) and is
// stopped by its read; `fg` then hides the entry again and the end puts the
// modes back as they were at `fg`.
TEST(Terminal, CtrlZPuisBgNeToucheAuxReglagesQuAuPremierPlan)
{
    Session s;
    DEMARRER(s, false);
    ASSERT_TRUE(jusquAuMotDePasse(s)) << s.vu;
    taper(s, "\x1a");
    ASSERT_EQ(rapport(s), "arret " + std::to_string(SIGTSTP));
    termios poses = reglages(s);
    poses.c_lflag |= ECHO;
    poses.c_lflag ^= ECHOCTL;
    ASSERT_EQ(tcsetattr(s.maitre, TCSANOW, &poses), 0);
    poses = reglages(s);

    ASSERT_TRUE(espionnerLesReglages(s));

    ordonner(s, 'b');
    ASSERT_EQ(rapport(s), "arret " + std::to_string(SIGTTIN));
    EXPECT_FALSE(reglagesChanges(s)) << "the modes were set from the background";
    termios apres = reglages(s);
    EXPECT_EQ(apres.c_lflag, poses.c_lflag);
    EXPECT_EQ(apres.c_iflag, poses.c_iflag);
    EXPECT_EQ(apres.c_oflag, poses.c_oflag);

    ordonner(s, 'f');
    ASSERT_TRUE(echoDevient(s, false));
    seConnecter(s);
    EXPECT_EQ(reglages(s).c_lflag, poses.c_lflag);
    quitter(s);
    EXPECT_EQ(s.vu.find("secret"), std::string::npos) << s.vu;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--chef-de-session") == 0) {
        return chefDeSession(argv[2], argv[3], std::strcmp(argv[4], "sigint-ignore") == 0);
    }
    testing::InitGoogleTest(&argc, argv);
    // ctest lists the tests with --gtest_list_tests alone: only a run needs
    // the program.
    if (argc != 2 && !(argc == 1 && GTEST_FLAG_GET(list_tests))) {
        std::fprintf(stderr, "usage: %s PROGRAM\n", argv[0]);
        return 2;
    }
    if (argc == 2) {
        programme = fs::absolute(argv[1]).string();
    }
    char chemin[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", chemin, sizeof chemin - 1);
    if (n <= 0) {
        std::perror("readlink /proc/self/exe");
        return 2;
    }
    soiMeme.assign(chemin, static_cast<std::size_t>(n));
    return RUN_ALL_TESTS();
}
