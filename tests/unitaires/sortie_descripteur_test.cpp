// The one write-all loop: every byte arrives through interruptions and short
// writes, and the first failure stops it with its error; the buffer towards a
// descriptor goes out only when full or asked, drops what a failed write
// could not write and keeps the first error.
#include "aide.h"
#include "entree/sortie_descripteur.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Bytes that differ from one position to the next, so that a byte lost or
// written twice shows.
std::string motif(std::size_t n)
{
    std::string texte(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        texte[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    }
    return texte;
}

volatile sig_atomic_t interruptions = 0;

void compterInterruption(int)
{
    interruptions = interruptions + 1;
}

TEST(SortieDescripteur, ToutArriveMalgreLesInterruptionsEtLesEcrituresCourtes)
{
    // A pipe read slowly by another process, which interrupts the writer
    // after each read: the writer, blocked on a full pipe, comes back with a
    // short write or EINTR (no SA_RESTART) again and again.
    const std::string texte = motif(4 << 20);
    const int statut = dansUnEnfant(
        [&] {
            int tube[2];
            if (pipe(tube) != 0) {
                return 10;
            }
            struct sigaction action {};
            action.sa_handler = compterInterruption;
            sigemptyset(&action.sa_mask);
            action.sa_flags = 0;
            sigaction(SIGUSR1, &action, nullptr);
            const pid_t ecrivain = getpid();
            const pid_t lecteur = fork();
            if (lecteur == 0) {
                close(tube[1]);
                std::string recu;
                char morceau[4096];
                for (;;) {
                    const ssize_t n = read(tube[0], morceau, sizeof morceau);
                    if (n <= 0) {
                        break;
                    }
                    recu.append(morceau, static_cast<std::size_t>(n));
                    kill(ecrivain, SIGUSR1);
                }
                _exit(recu == texte ? 0 : 1);
            }
            close(tube[0]);
            const int erreur = ecrireToutSurDescripteur(tube[1], texte.data(), texte.size());
            close(tube[1]);
            int etat = 0;
            waitpid(lecteur, &etat, 0);
            if (erreur != 0) {
                return 11;
            }
            if (interruptions == 0) {
                return 12; // the loop was never put to the test
            }
            return WIFEXITED(etat) ? WEXITSTATUS(etat) : 13;
        },
        30);
    EXPECT_EQ(statut, 0) << "10 pipe, 11 error returned, 12 never interrupted, 1 bytes differ";
}

TEST(SortieDescripteur, LaPremiereEcritureQuiEchoueArreteTout)
{
    // Each descriptor fails at once; the error of that write is returned.
    signal(SIGPIPE, SIG_IGN);
    int tube[2];
    ASSERT_EQ(pipe(tube), 0);
    close(tube[0]);
    const int lectureSeule = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lectureSeule, 0);
    const struct {
        const char* nom;
        int fd;
        int erreur;
    } cas[] = {
        {"no descriptor", -1, EBADF},
        {"read only", lectureSeule, EBADF},
        {"pipe with no reader", tube[1], EPIPE},
    };
    const std::string texte = motif(1000);
    for (const auto& c : cas) {
        EXPECT_EQ(ecrireToutSurDescripteur(c.fd, texte.data(), texte.size()), c.erreur) << c.nom;
        EXPECT_EQ(ecrireToutSurDescripteur(c.fd, texte.data(), 0), 0) << c.nom << ": nothing to write";
    }
    close(lectureSeule);
    close(tube[1]);
    signal(SIGPIPE, SIG_DFL);
}

TEST(SortieDescripteur, UneEcritureCourteSuivieDUnEchecLaisseCeQuiEstEcrit)
{
    // Past a file size limit the first write is cut at the limit and the
    // next one fails with EFBIG: the bytes up to the limit stay, the error
    // is returned.
    DossierTemporaire dossier;
    const std::string texte = motif(10000);
    const int statut = dansUnEnfant([&] {
        signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limite = {4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limite) != 0) {
            return 10;
        }
        const int fd = open("limite.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int erreur = ecrireToutSurDescripteur(fd, texte.data(), texte.size());
        close(fd);
        return erreur == EFBIG ? 0 : 11;
    });
    EXPECT_EQ(statut, 0);
    EXPECT_EQ(lireFichier("limite.txt"), texte.substr(0, 4096));
}

TEST(SortieDescripteur, LeTamponPartPleinOuQuandOnLeDemande)
{
    DossierTemporaire dossier;
    const int fd = open("sortie.txt", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    char tampon[100];
    SortieDescripteur sortie;
    commencerSortie(sortie, fd, tampon, sizeof tampon);
    const std::string texte = motif(250);
    // Exactly full: it waits until more comes.
    ajouterEnSortie(sortie, texte.data(), 100);
    EXPECT_EQ(lireFichier("sortie.txt"), "");
    // Then filled to its last byte and written out whole each time.
    ajouterEnSortie(sortie, texte.data() + 100, 150);
    EXPECT_EQ(lireFichier("sortie.txt"), texte.substr(0, 200));
    envoyerSortie(sortie);
    EXPECT_EQ(lireFichier("sortie.txt"), texte);
    EXPECT_EQ(sortie.erreur, 0);
    // What is forgotten never goes out.
    ajouterEnSortie(sortie, "oublie", 6);
    oublierSortie(sortie);
    envoyerSortie(sortie);
    EXPECT_EQ(lireFichier("sortie.txt"), texte);
    close(fd);
}

TEST(SortieDescripteur, CeQuiNAPasPuEtreEcritEstPerduLaPremiereErreurGardee)
{
    DossierTemporaire dossier;
    signal(SIGPIPE, SIG_IGN);
    const int lectureSeule = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int fichier = open("sortie.txt", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int tube[2];
    ASSERT_EQ(pipe(tube), 0);
    close(tube[0]);
    char tampon[16];
    SortieDescripteur sortie;
    commencerSortie(sortie, lectureSeule, tampon, sizeof tampon);
    ajouterEnSortie(sortie, "perdu", 5);
    envoyerSortie(sortie);
    EXPECT_EQ(sortie.erreur, EBADF);
    // The next writes are tried as usual; the first error stays.
    sortie.fd = fichier;
    ajouterEnSortie(sortie, "garde", 5);
    envoyerSortie(sortie);
    EXPECT_EQ(lireFichier("sortie.txt"), "garde");
    sortie.fd = tube[1];
    ajouterEnSortie(sortie, "perdu aussi", 11);
    envoyerSortie(sortie);
    EXPECT_EQ(sortie.erreur, EBADF);
    EXPECT_EQ(sortie.curseur, sortie.debut);
    close(lectureSeule);
    close(fichier);
    close(tube[1]);
    signal(SIGPIPE, SIG_DFL);
}

} // namespace
