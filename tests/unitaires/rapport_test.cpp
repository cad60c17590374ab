// What goes to standard error: ecrireErreur's texts, the system error
// report and a save's report lines, in the compile-time formats, hold the
// bytes snprintf makes of the same formats; standard output goes out first,
// and each text has reached standard error when the call returns.
#include "aide.h"
#include "donnees/rapport.h"
#include "entree/console.h"
#include "entree/ecriture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Builds the expected text at run time with snprintf itself. n is the length of the whole text,
// even past the buffer's end, so a text asked for here must stay under 65536 bytes; the longest
// one below is about 20000. The returned string is a copy, so the static buffer can serve again.
template <typename... Arguments>
std::string snprintfDe(const char* format, Arguments... arguments)
{
    static char texte[1 << 16];
    const int n = std::snprintf(texte, sizeof texte, format, arguments...);
    return std::string(texte, static_cast<std::size_t>(n));
}

// Standard output and standard error each sent to a temporary file while
// the guard lives.
class FluxCaptures {
public:
    FluxCaptures()
    {
        // Bytes still waiting for standard output leave for the real stream here; after the dup2
        // below they would land in the capture.
        viderSortie();
        for (int i = 0; i < 2; ++i) {
            // The duplicate keeps the original stream open while dup2 replaces it, so that the
            // destructor can put it back.
            anciens_[i] = dup(FLUX[i]);
            fichiers_[i] = descripteurSur("");
            dup2(fichiers_[i], FLUX[i]);
        }
    }
    ~FluxCaptures()
    {
        // What the test left in the buffer goes to the temporary file, before the real standard
        // output comes back.
        viderSortie();
        for (int i = 0; i < 2; ++i) {
            dup2(anciens_[i], FLUX[i]);
            close(anciens_[i]);
            close(fichiers_[i]);
        }
    }
    FluxCaptures(const FluxCaptures&) = delete;
    FluxCaptures& operator=(const FluxCaptures&) = delete;

    // What each stream has received so far, the buffer of standard output
    // left alone.
    std::string sortie() const { return recu(0); }
    std::string erreur() const { return recu(1); }

private:
    // Index 0 is standard output and index 1 standard error, in the two arrays below as well.
    static constexpr int FLUX[2] = {STDOUT_FILENO, STDERR_FILENO};

    // Reads the file again from its start, so each call returns all that came since the guard was
    // made. The stream shares this descriptor's offset through dup2: reading to the end puts it
    // back after the last byte, and the next write follows on.
    std::string recu(int i) const
    {
        lseek(fichiers_[i], 0, SEEK_SET);
        return resteDe(fichiers_[i]);
    }

    int anciens_[2];
    int fichiers_[2];
};

TEST(SortieErreur, LesTextesCommeSnprintfApresLaSortieStandard)
{
    const std::string long20000(20000, 'e');
    FluxCaptures captures;
    ecrire("Choix : ");
    ecrireErreur("Attente : %s, une autre session enregistre dans le même dossier.\n", "donnee");
    // sortie() flushes nothing, so the prompt is found here only if it had left by the time
    // ecrireErreur returned.
    EXPECT_EQ(captures.sortie(), "Choix : ");
    std::string attendu =
        snprintfDe("Attente : %s, une autre session enregistre dans le même dossier.\n", "donnee");
    EXPECT_EQ(captures.erreur(), attendu);

    // The smallest int, written as a subtraction because 2147483648 alone does not fit in an int.
    ecrireErreur("Attention : %s : enregistrement %d illisible, lecture arrêtée.\n",
                 "donnee/articles.txt", -2147483647 - 1);
    attendu += snprintfDe("Attention : %s : enregistrement %d illisible, lecture arrêtée.\n",
                          "donnee/articles.txt", -2147483647 - 1);
    ecrireErreur("Tableau plein");
    attendu += "Tableau plein";
    // One text far longer than an ordinary line, an amount whose double lies just under 2.675 and
    // so prints as 2.67, and a null string.
    ecrireErreur("%s|%.2f|%s", long20000.c_str(), 2.675, static_cast<const char*>(nullptr));
    // A null pointer given to snprintf for %s is undefined, so the expected side spells out
    // "(null)".
    attendu += snprintfDe("%s|%.2f|%s", long20000.c_str(), 2.675, "(null)");
    rapportSysteme("fopen", ENOENT);
    attendu += snprintfDe("%s: %s\n", "fopen", std::strerror(ENOENT));
    EXPECT_EQ(captures.erreur(), attendu);
    EXPECT_EQ(captures.sortie(), "Choix : ");
}

TEST(Rapport, LesLignesCommeSnprintfCoupeesALaLongueurPermise)
{
    // Lines of the lengths around the longest kept whole (its terminator
    // aside): a longer one is cut to LIGNE_RAPPORT_MAX - 1 bytes, as snprintf
    // cuts it in that room.
    Rapport rapport;
    commencerRapport(rapport, "donnee/client.txt");
    std::string attendu;
    // Length in bytes of the line with an empty name, its newline included. A name of longueur -
    // fixe bytes then gives a line of exactly longueur bytes, which requires every length in the
    // table to be at least fixe, as the subtraction is unsigned.
    const std::size_t fixe =
        snprintfDe("Conflit : %s, %s %d%s modifié par deux sessions, la dernière l'emporte.\n", "",
                   "client", 7, " (en double)")
            .size();
    const std::size_t longueurs[] = {fixe,
                                     LIGNE_RAPPORT_MAX - 2,
                                     LIGNE_RAPPORT_MAX - 1,
                                     LIGNE_RAPPORT_MAX,
                                     LIGNE_RAPPORT_MAX + 1,
                                     3 * LIGNE_RAPPORT_MAX};
    for (std::size_t longueur : longueurs) {
        const std::string nom(longueur - fixe, 'n');
        noter(rapport, "Conflit : %s, %s %d%s modifié par deux sessions, la dernière l'emporte.\n",
              nom.c_str(), "client", 7, " (en double)");
        char ligne[LIGNE_RAPPORT_MAX];
        // A line of LIGNE_RAPPORT_MAX bytes loses its newline here, and one of a byte more loses
        // the full stop too, so the next line follows directly on the cut one.
        std::snprintf(ligne, sizeof ligne,
                      "Conflit : %s, %s %d%s modifié par deux sessions, la dernière l'emporte.\n",
                      nom.c_str(), "client", 7, " (en double)");
        attendu += ligne;
    }
    // The last amount rounds to zero but keeps its sign: -0.00.
    noter(rapport, "Attention : %s, %s %d%s : cagnotte négative (%.2f) : de %.2f à %.2f.\n",
          "donnee/client.txt", "client", 3, "", -0.5, 1.25, static_cast<double>(-0.001f));
    attendu += snprintfDe("Attention : %s, %s %d%s : cagnotte négative (%.2f) : de %.2f à %.2f.\n",
                          "donnee/client.txt", "client", 3, "", -0.5, 1.25,
                          static_cast<double>(-0.001f));
    noter(rapport, "\n Problème ouverture ficher\n");
    attendu += "\n Problème ouverture ficher\n";
    noterSysteme(rapport, "fopen", EACCES);
    attendu += snprintfDe("%s: %s\n", "fopen", std::strerror(EACCES));
    EXPECT_EQ(std::string(rapport.texte, rapport.rempli), attendu);
    // A line cut short still counts as noted, not as left out.
    EXPECT_EQ(rapport.omises, 0);

    FluxCaptures captures;
    ecrire("Au revoir.\n");
    publierRapport(rapport);
    EXPECT_EQ(captures.sortie(), "Au revoir.\n");
    EXPECT_EQ(captures.erreur(), attendu);
    // Publishing also empties the report.
    EXPECT_EQ(rapport.rempli, 0u);
}

TEST(Rapport, UnRapportPleinCompteLesLignesLaissees)
{
    Rapport rapport;
    commencerRapport(rapport, "donnee/articles.txt");
    const std::string nom(1000, 'a');
    std::string attendu;
    int notees = 0;
    // Notes lines of a little over 1000 bytes until the first one is refused, which is what makes
    // omises leave 0.
    while (rapport.omises == 0) {
        const std::size_t avant = rapport.rempli;
        noter(rapport, "Tableau plein : %s, %s %d non enregistré.\n", nom.c_str(), "article",
              notees);
        // A refused line leaves rempli as it was: nothing of it is kept, so it is not expected
        // either.
        if (rapport.rempli != avant) {
            attendu += snprintfDe("Tableau plein : %s, %s %d non enregistré.\n", nom.c_str(),
                                  "article", notees);
            ++notees;
        }
    }
    // A line that comes after the first refusal is counted in its turn, which brings omises to 2.
    noter(rapport, "%s\n", nom.c_str());
    EXPECT_EQ(rapport.omises, 2);
    EXPECT_EQ(std::string(rapport.texte, rapport.rempli), attendu);
    EXPECT_LE(rapport.rempli + 1, sizeof rapport.texte);

    FluxCaptures captures;
    publierRapport(rapport);
    // The closing line comes after the lines kept and names the file given to commencerRapport,
    // with the number of lines left out.
    attendu += snprintfDe("Rapport de %s tronqué : %d lignes non affichées.\n",
                          "donnee/articles.txt", 2);
    EXPECT_EQ(captures.erreur(), attendu);
}

} // namespace
