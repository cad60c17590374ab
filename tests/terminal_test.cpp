// The manager password is not echoed when typed at a terminal, and the
// terminal's echo is back afterwards, after the answer as after Ctrl-C.
// Runs the real program on a pseudo-terminal; skipped where none can be made.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string programme;

struct Session {
    int maitre = -1;
    pid_t pid = -1;
    std::string vu;
    fs::path dossier;
};

// Starts the program on a new pseudo-terminal in a directory holding the
// password "secret" (shift 3). Returns false when no terminal can be made.
bool demarrer(Session& s)
{
    s.maitre = posix_openpt(O_RDWR | O_NOCTTY);
    if (s.maitre < 0 || grantpt(s.maitre) != 0 || unlockpt(s.maitre) != 0) {
        return false;
    }
    const char* nomEsclave = ptsname(s.maitre);
    if (nomEsclave == nullptr) {
        return false;
    }
    std::string esclave = nomEsclave;
    char modele[] = "/tmp/boutique-terminal-XXXXXX";
    if (mkdtemp(modele) == nullptr) {
        return false;
    }
    s.dossier = modele;
    fs::create_directory(s.dossier / "donnee");
    std::ofstream(s.dossier / "donnee" / "mdp.txt") << "vhfuhw 3";
    std::ofstream(s.dossier / "donnee" / "articles.txt") << "";
    std::ofstream(s.dossier / "donnee" / "client.txt") << "";

    s.pid = fork();
    if (s.pid == 0) {
        setsid();
        int fd = open(esclave.c_str(), O_RDWR);
        if (fd < 0) {
            _exit(126);
        }
        ioctl(fd, TIOCSCTTY, 0);
        dup2(fd, 0);
        dup2(fd, 1);
        dup2(fd, 2);
        if (fd > 2) {
            close(fd);
        }
        if (chdir(s.dossier.c_str()) != 0) {
            _exit(126);
        }
        execl(programme.c_str(), programme.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return s.pid > 0;
}

// Reads what the terminal shows until `attendu` has appeared (true) or the
// program has stopped writing for a few seconds (false).
bool attendre(Session& s, const std::string& attendu)
{
    while (s.vu.find(attendu) == std::string::npos) {
        pollfd p{s.maitre, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) {
            return false;
        }
        char morceau[4096];
        ssize_t n = read(s.maitre, morceau, sizeof morceau);
        if (n <= 0) {
            return false;
        }
        s.vu.append(morceau, static_cast<std::size_t>(n));
    }
    return true;
}

void taper(Session& s, const std::string& touches)
{
    ASSERT_EQ(write(s.maitre, touches.data(), touches.size()),
              static_cast<ssize_t>(touches.size()));
}

bool echoActif(const Session& s)
{
    termios t;
    return tcgetattr(s.maitre, &t) == 0 && (t.c_lflag & ECHO) != 0;
}

// Chooses the manager interface and waits at the password prompt until the
// echo is off, as a person would type after the prompt.
bool jusquAuMotDePasse(Session& s)
{
    if (!attendre(s, "Vous choisissez l'interface n°: ")) {
        return false;
    }
    if (write(s.maitre, "1\n", 2) != 2 || !attendre(s, "Entrer le mot de passe responsable : ")) {
        return false;
    }
    for (int i = 0; i < 100 && echoActif(s); ++i) {
        usleep(10000);
    }
    return true;
}

int terminer(Session& s)
{
    int statut = 0;
    waitpid(s.pid, &statut, 0);
    close(s.maitre);
    std::error_code ignore;
    fs::remove_all(s.dossier, ignore);
    return statut;
}

TEST(Terminal, MotDePasseNonAfficheEchoRetabli)
{
    Session s;
    if (!demarrer(s)) {
        GTEST_SKIP() << "no pseudo-terminal can be made here";
    }
    ASSERT_TRUE(jusquAuMotDePasse(s)) << s.vu;
    ASSERT_FALSE(echoActif(s));
    taper(s, "secret\n");
    ASSERT_TRUE(attendre(s, "bienvenue patron")) << s.vu;
    ASSERT_TRUE(attendre(s, "Vous choisissez: ")) << s.vu;
    EXPECT_TRUE(echoActif(s));
    taper(s, "12\n");
    ASSERT_TRUE(attendre(s, "Au revoir !")) << s.vu;
    int statut = terminer(s);

    EXPECT_EQ(s.vu.find("secret"), std::string::npos) << s.vu;
    // The line end in the place of the hidden Enter, then the menu; the
    // choice 12 is echoed again.
    EXPECT_NE(s.vu.find("Entrer le mot de passe responsable : \r\n+---"), std::string::npos) << s.vu;
    EXPECT_NE(s.vu.find("Vous choisissez: 12"), std::string::npos) << s.vu;
    EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0);
}

TEST(Terminal, CtrlCPendantLeMotDePasseRetablitLEcho)
{
    Session s;
    if (!demarrer(s)) {
        GTEST_SKIP() << "no pseudo-terminal can be made here";
    }
    ASSERT_TRUE(jusquAuMotDePasse(s)) << s.vu;
    ASSERT_FALSE(echoActif(s));
    taper(s, "sec\x03");
    int statut = 0;
    waitpid(s.pid, &statut, 0);
    s.pid = -1;
    EXPECT_TRUE(WIFSIGNALED(statut) && WTERMSIG(statut) == SIGINT) << statut;
    EXPECT_TRUE(echoActif(s));
    close(s.maitre);
    std::error_code ignore;
    fs::remove_all(s.dossier, ignore);
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PROGRAM\n", argv[0]);
        return 2;
    }
    programme = fs::absolute(argv[1]).string();
    return RUN_ALL_TESTS();
}
