// The digits of integers, two at a time, as printf writes them: every length
// from 1 to 20 digits, at each of its ends, and every int's "%d" at the
// edges of its range.
#include "entree/chiffres.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string chiffres(std::uint64_t n)
{
    char texte[20];
    return std::string(texte, ecrireChiffres(texte, n));
}

std::string entier(int n)
{
    char texte[TAILLE_ENTIER];
    return std::string(texte, ecrireEntier(texte, n));
}

TEST(Chiffres, ChaqueLongueurEtSesBoutsCommeSnprintf)
{
    std::vector<std::uint64_t> cas = {0, UINT64_MAX - 1, UINT64_MAX};
    std::uint64_t puissance = 1;
    for (int longueur = 1; longueur < 20; ++longueur) {
        puissance *= 10;
        cas.insert(cas.end(), {puissance - 1, puissance, puissance + 1, puissance + puissance / 2});
    }
    for (std::uint64_t n : cas) {
        char attendu[24];
        std::snprintf(attendu, sizeof attendu, "%llu", static_cast<unsigned long long>(n));
        EXPECT_EQ(chiffres(n), attendu);
    }
}

TEST(Chiffres, TousLesNombresJusquAVingtMille)
{
    for (std::uint64_t n = 0; n < 20000; ++n) {
        EXPECT_EQ(chiffres(n), std::to_string(n));
    }
}

TEST(Chiffres, EntiersAuxBoutsDeLeurPlageCommeSnprintf)
{
    const int cas[] = {0, -1, 9, -9, 10, -10, 99999999, 100000000, -100000000,
                       INT_MAX, INT_MAX - 1, INT_MIN, INT_MIN + 1};
    for (int n : cas) {
        char attendu[16];
        std::snprintf(attendu, sizeof attendu, "%d", n);
        EXPECT_EQ(entier(n), attendu);
    }
}

} // namespace
