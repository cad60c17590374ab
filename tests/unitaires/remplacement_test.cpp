// A data file's rows, written by ecrireTexte in the compile-time formats,
// hold exactly the bytes snprintf makes of the same formats, across the
// buffer's boundaries, amounts of every size included, and beside bytes
// written by ecrireOctets.
#include "aide.h"
#include "donnees/chemins.h"
#include "donnees/remplacement.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

template <typename... Arguments>
std::string snprintfDe(const char* format, Arguments... arguments)
{
    char texte[1 << 12];
    const int n = std::snprintf(texte, sizeof texte, format, arguments...);
    return std::string(texte, static_cast<std::size_t>(n));
}

TEST(Remplacement, LesLignesDuFichierCommeSnprintf)
{
    DossierTemporaire dossier;
    Cible cible;
    resoudre(cible, "table.txt");
    Remplacement r;
    ASSERT_TRUE(ouvrirRemplacement(r, cible, 0600));
    // The rows of both tables, the password's line and a file name, with
    // amounts from a cent to the largest float and the ones no row should
    // hold; enough rows to fill the buffer many times over, so that a row
    // meets its end at every offset.
    const double montants[] = {0.0, -0.0, 0.01, static_cast<double>(2.675f), -12.05, 99.99,
                               static_cast<double>(1234567.89f), 1e9, static_cast<double>(FLT_MAX),
                               -static_cast<double>(FLT_MAX), INFINITY, -NAN};
    const std::size_t nombre = sizeof montants / sizeof montants[0];
    std::string attendu;
    for (int i = 0; i < 3000; ++i) {
        const double a = montants[i % nombre];
        const double b = montants[(i / nombre) % nombre];
        const double c = montants[(i * 7) % nombre];
        const int cle = i % 5 == 0 ? -i : i * 104729;
        ecrireTexte(r, "\t %d\t  %.2f\t %.2f\t %.2f\n", cle, a, b, c);
        attendu += snprintfDe("\t %d\t  %.2f\t %.2f\t %.2f\n", cle, a, b, c);
        ecrireTexte(r, "%d %.2f %d\n", cle, a, i % 2);
        attendu += snprintfDe("%d %.2f %d\n", cle, a, i % 2);
        if (i % 100 == 0) {
            ecrireTexte(r, " %d", i);
            attendu += snprintfDe(" %d", i);
            ecrireTexte(r, "%s.%d\n", "donnee/client.txt.bak", i);
            attendu += snprintfDe("%s.%d\n", "donnee/client.txt.bak", i);
            const std::string octets(i % 5000, 'o');
            ecrireOctets(r, octets.data(), octets.size());
            attendu += octets;
        }
    }
    ASSERT_TRUE(terminerRemplacement(r)) << r.erreur;
    EXPECT_EQ(lireFichier("table.txt"), attendu);
}

TEST(Remplacement, UnTexteQuiNeTientPasDansLeTamponFaitEchouer)
{
    // A text longer than the whole buffer is never cut: the replacement
    // fails and the old file stays whole.
    DossierTemporaire dossier;
    ecrireFichier("table.txt", "ancien\n");
    Cible cible;
    resoudre(cible, "table.txt");
    Remplacement r;
    ASSERT_TRUE(ouvrirRemplacement(r, cible, 0600));
    ecrireTexte(r, "%d\n", 1);
    const std::string long5000(5000, 'x');
    ecrireTexte(r, "%s\n", long5000.c_str());
    EXPECT_FALSE(terminerRemplacement(r));
    EXPECT_EQ(r.erreur, EOVERFLOW);
    EXPECT_EQ(lireFichier("table.txt"), "ancien\n");
    EXPECT_EQ(listeDossier("."), "table.txt");
}

} // namespace
