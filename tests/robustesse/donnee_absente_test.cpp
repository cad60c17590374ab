// Without donnee/ in the working directory, neither side can do anything
// that writes: the client number is never found, and the manager cannot log
// in since the password file is missing. The run ends by itself with status
// 0 and leaves the working directory exactly as empty as it was.
#include "execution.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

namespace fs = std::filesystem;
using namespace robustesse;

namespace {

void sansDonnee(const std::string& entree, const char* cote)
{
    fs::path travail = dossierTemporaire("boutique-sans-donnee-");
    Execution e = lancer(travail, entree, {}, true);
    EXPECT_FALSE(e.bloque) << cote << ": the run did not end";
    EXPECT_TRUE(WIFEXITED(e.statut) && WEXITSTATUS(e.statut) == 0)
        << cote << ": status " << e.statut;
    EXPECT_EQ(listeDossier(travail), "") << cote << ": the run created files";
    fs::remove_all(travail);
}

TEST(DonneeAbsente, ClientNeCreeRien)
{
    // Every saving path of the client side is tried: numbers, then the quit
    // choice, which can never be reached.
    sansDonnee("2\n2042\n1\n0\n0\n10\n10\n9\n9\n", "client");
}

TEST(DonneeAbsente, ResponsableNeCreeRien)
{
    // After the refused login the rest of the input is never read.
    sansDonnee("1\nsecret\n11\n0\nnouveau\nnouveau\n5\n12\n", "manager");
}

} // namespace
