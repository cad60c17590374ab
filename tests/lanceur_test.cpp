// The launcher every harness starts the program with: a program that never
// ends is killed at its deadline, with all its process group, and what it
// writes is kept only up to the bound. Shell loops stand in for a program
// that re-prompts for ever. A harness may also feed the program through a
// pipe, bit by bit, and wait for what it answers.
#include "lanceur.h"
#include "soutien/fichiers.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

lanceur::Lancement coquille(const std::string& script)
{
    lanceur::Lancement l;
    l.commande = {"/bin/sh", "-c", script};
    l.entree = "/dev/null";
    return l;
}

TEST(Lanceur, EcheanceArreteUnProgrammeQuiNeFinitJamais)
{
    lanceur::Lancement l = coquille("while :; do echo encore; done");
    l.echeance = 300ms;
    l.limiteCapture = 1 << 16;
    lanceur::Processus p;
    lanceur::demarrer(p, l);
    lanceur::terminer(p);

    EXPECT_TRUE(p.fini);
    EXPECT_TRUE(p.bloque) << lanceur::decrire(p);
    EXPECT_TRUE(WIFSIGNALED(p.statut) && WTERMSIG(p.statut) == SIGKILL) << lanceur::decrire(p);
    EXPECT_GE(p.fin - p.debut, l.echeance);
    EXPECT_EQ(lanceur::decrire(p).rfind("hung", 0), 0u) << lanceur::decrire(p);
    // The capture stopped at its bound while the loop went on writing.
    EXPECT_EQ(p.sortie.size(), l.limiteCapture);
    EXPECT_TRUE(p.sortieTronquee);
    EXPECT_EQ(p.sortie.substr(0, 14), "encore\nencore\n");
}

TEST(Lanceur, EcheanceTueToutLeGroupeDuProgramme)
{
    // Orphans come back to this process, so that the fate of the shell's
    // child can be read.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    lanceur::Lancement l = coquille("sleep 30 & echo $!; wait");
    l.echeance = 300ms;
    lanceur::Processus p;
    lanceur::demarrer(p, l);
    lanceur::terminer(p);
    ASSERT_TRUE(p.bloque) << lanceur::decrire(p);
    pid_t enfant = static_cast<pid_t>(std::atol(p.sortie.c_str()));
    ASSERT_GT(enfant, 0) << p.sortie;
    int statut = 0;
    ASSERT_EQ(waitpid(enfant, &statut, 0), enfant);
    EXPECT_TRUE(WIFSIGNALED(statut) && WTERMSIG(statut) == SIGKILL) << statut;
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST(Lanceur, SortieAuDelaDeLaBorneLueEtJetee)
{
    // 3 MB on a bounded capture of 1 MB: the program is never stalled by a
    // full pipe and ends by itself.
    lanceur::Lancement l = coquille("head -c 3000000 /dev/zero; echo fin >&2");
    l.limiteCapture = 1 << 20;
    lanceur::Processus p;
    lanceur::demarrer(p, l);
    lanceur::terminer(p);
    EXPECT_FALSE(p.bloque);
    EXPECT_TRUE(WIFEXITED(p.statut) && WEXITSTATUS(p.statut) == 0) << lanceur::decrire(p);
    EXPECT_EQ(p.sortie, std::string(l.limiteCapture, '\0'));
    EXPECT_TRUE(p.sortieTronquee);
    EXPECT_EQ(p.erreur, "fin\n");
    EXPECT_FALSE(p.erreurTronquee);
}

TEST(Lanceur, DossierEntreeEtPreparationDuFils)
{
    std::string dossier = nouveauDossierTemporaire("boutique-lanceur-").string();
    std::ofstream(dossier + "/entree") << "lu sur l'entree\n";
    lanceur::Lancement l = coquille("pwd; cat; kill -INT $$; echo toujours la");
    l.dossier = dossier;
    l.entree = dossier + "/entree";
    l.preparer = []() { std::signal(SIGINT, SIG_IGN); };
    lanceur::Processus p;
    lanceur::demarrer(p, l);
    lanceur::terminer(p);
    EXPECT_TRUE(WIFEXITED(p.statut) && WEXITSTATUS(p.statut) == 0) << lanceur::decrire(p);
    EXPECT_EQ(p.sortie, dossier + "\nlu sur l'entree\ntoujours la\n");
    unlink((dossier + "/entree").c_str());
    rmdir(dossier.c_str());
}

TEST(Lanceur, EntreeParTubeDonneeParMorceauxPuisFermee)
{
    lanceur::Lancement l;
    l.commande = {"/bin/cat"};
    l.entreeParTube = true;
    lanceur::Processus p;
    lanceur::demarrer(p, l);
    ASSERT_TRUE(lanceur::ecrire(p, "un\n"));
    // cat answers the first line while its input is still open.
    const lanceur::Condition premiereLigne = [](const lanceur::Processus& q) {
        return q.sortie == "un\n";
    };
    ASSERT_EQ(lanceur::attendre(p, 1h, premiereLigne), lanceur::Attente::Atteinte);
    EXPECT_FALSE(p.fini);
    ASSERT_TRUE(lanceur::ecrire(p, "deux\n"));
    lanceur::fermerEntree(p);
    lanceur::terminer(p);
    EXPECT_FALSE(p.bloque);
    EXPECT_TRUE(WIFEXITED(p.statut) && WEXITSTATUS(p.statut) == 0) << lanceur::decrire(p);
    EXPECT_EQ(p.sortie, "un\ndeux\n");
    EXPECT_FALSE(lanceur::ecrire(p, "trois\n"));
}

TEST(Lanceur, AttendreUneConditionJamaisAtteinteFinitAvecLeProgramme)
{
    lanceur::Lancement l = coquille("echo autre chose");
    lanceur::Processus p;
    lanceur::demarrer(p, l);
    const lanceur::Condition pret = [](const lanceur::Processus& q) {
        return q.sortie.find("pret") != std::string::npos;
    };
    EXPECT_EQ(lanceur::attendre(p, 1h, pret), lanceur::Attente::Fini);
    EXPECT_EQ(p.sortie, "autre chose\n");
}

TEST(Lanceur, EcrireAUnProgrammeQuiNeLitPasEchoueSansBloquer)
{
    // More than a pipe holds, so that the write must wait for a reader.
    const std::string beaucoup(1 << 20, 'x');
    struct Cas {
        const char* script;
        bool bloque; // killed at its deadline while the harness was writing
    };
    for (Cas c : {Cas{"exec 0<&-; sleep 30", false}, Cas{"sleep 30", true}}) {
        SCOPED_TRACE(c.script);
        lanceur::Lancement l;
        l.commande = {"/bin/sh", "-c", c.script};
        l.entreeParTube = true;
        l.echeance = 300ms;
        lanceur::Processus p;
        lanceur::demarrer(p, l);
        EXPECT_FALSE(lanceur::ecrire(p, beaucoup));
        EXPECT_EQ(p.fini, c.bloque);
        EXPECT_EQ(p.bloque, c.bloque);
        lanceur::signaler(p, SIGKILL);
        lanceur::terminer(p);
    }
}

TEST(Lanceur, LeProgrammeDemarreAvecSigpipeParDefaut)
{
    // The harness ignores SIGPIPE; the program must not inherit that, or yes
    // would see its pipe break and say so instead of ending silently.
    std::signal(SIGPIPE, SIG_IGN);
    lanceur::Lancement l = coquille("yes | head -c 1 >/dev/null");
    lanceur::Processus p;
    lanceur::demarrer(p, l);
    lanceur::terminer(p);
    EXPECT_EQ(p.erreur, "");
    EXPECT_TRUE(WIFEXITED(p.statut) && WEXITSTATUS(p.statut) == 0) << lanceur::decrire(p);
}

TEST(Lanceur, ProgrammeIntrouvableSignale)
{
    lanceur::Lancement l;
    l.commande = {"/nonexistent/boutique"};
    lanceur::Processus p;
    EXPECT_THROW(lanceur::demarrer(p, l), std::runtime_error);
}

} // namespace
