// An amount counted in whole cents is written as the C library writes its
// units and its two digits of cents, snprintf("%s%lld.%02lld"), for every
// int64: by ecrireCentimesEnMontant, and through it by ecrireCentimes (the
// merge, the journal) and ecrireSomme (the counter's day).
#include "comptoir/somme.h"
#include "donnees/centimes.h"
#include "entree/montant.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace {

constexpr std::int64_t PLUS_PETIT = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t PLUS_GRAND = std::numeric_limits<std::int64_t>::max();

// The C library's text of `centimes` cents: its sign, then the units and the
// cents of its magnitude (taken in unsigned arithmetic, so that the least
// int64 has one too).
std::string selonSnprintf(std::int64_t centimes)
{
    std::uint64_t grandeur = static_cast<std::uint64_t>(centimes);
    if (centimes < 0) {
        grandeur = 0 - grandeur;
    }
    char texte[64];
    const int n = std::snprintf(texte, sizeof texte, "%s%lld.%02lld", centimes < 0 ? "-" : "",
                                static_cast<long long>(grandeur / 100),
                                static_cast<long long>(grandeur % 100));
    return std::string(texte, static_cast<std::size_t>(n));
}

std::string enMontant(std::int64_t centimes)
{
    char texte[TAILLE_CENTIMES + 8];
    std::memset(texte, '#', sizeof texte);
    const std::size_t n = ecrireCentimesEnMontant(texte, centimes);
    EXPECT_LE(n, TAILLE_CENTIMES);
    EXPECT_EQ(texte[n], '#') << "no byte written past the text";
    return std::string(texte, n);
}

TEST(Centimes, CasLimitesCommeSnprintf)
{
    const struct {
        std::int64_t centimes;
        const char* texte;
    } cas[] = {
        {0, "0.00"},
        {1, "0.01"},
        {-1, "-0.01"},
        {5, "0.05"},
        {-5, "-0.05"},
        {9, "0.09"},
        {10, "0.10"},
        {99, "0.99"},
        {-99, "-0.99"},
        {100, "1.00"},
        {-100, "-1.00"},
        {101, "1.01"},
        {-1205, "-12.05"},
        {999999, "9999.99"},
        {1000000, "10000.00"},
        {9999999999, "99999999.99"},
        {10000000000, "100000000.00"},
        {PLUS_GRAND, "92233720368547758.07"},
        {PLUS_GRAND - 7, "92233720368547758.00"},
        {PLUS_PETIT + 1, "-92233720368547758.07"},
        {PLUS_PETIT + 8, "-92233720368547758.00"},
        {PLUS_PETIT, "-92233720368547758.08"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(enMontant(c.centimes), c.texte) << c.centimes;
        EXPECT_EQ(enMontant(c.centimes), selonSnprintf(c.centimes)) << c.centimes;
    }
}

TEST(Centimes, BalayageCommeSnprintf)
{
    // Every count near zero, then each power of ten and its neighbours, then
    // steps across the whole range, both signs.
    for (std::int64_t c = -200000; c <= 200000; ++c) {
        ASSERT_EQ(enMontant(c), selonSnprintf(c)) << c;
    }
    for (std::int64_t puissance = 1; puissance <= PLUS_GRAND / 10; puissance *= 10) {
        for (std::int64_t c = puissance * 10 - 2; c <= puissance * 10 + 2; ++c) {
            ASSERT_EQ(enMontant(c), selonSnprintf(c)) << c;
            ASSERT_EQ(enMontant(-c), selonSnprintf(-c)) << -c;
        }
    }
    const std::uint64_t pas = 0x9e3779b97f4a7c15ull; // odd: the steps visit every residue
    std::uint64_t bits = 0;
    for (int i = 0; i < 200000; ++i) {
        bits += pas;
        const std::int64_t c = static_cast<std::int64_t>(bits);
        ASSERT_EQ(enMontant(c), selonSnprintf(c)) << c;
    }
}

TEST(Centimes, EcrireCentimesCoupeCommeSnprintf)
{
    // The text and its terminator in any room, cut as snprintf cuts it.
    const std::int64_t cas[] = {0, -5, 1205, PLUS_PETIT, PLUS_GRAND};
    for (std::int64_t c : cas) {
        const std::string entier = selonSnprintf(c);
        for (std::size_t capacite = 0; capacite <= 32; ++capacite) {
            char obtenu[40];
            char attendu[40];
            std::memset(obtenu, '#', sizeof obtenu);
            std::memset(attendu, '#', sizeof attendu);
            ecrireCentimes(obtenu, capacite, c);
            std::snprintf(attendu, capacite, "%s", entier.c_str());
            EXPECT_EQ(std::string(obtenu, sizeof obtenu), std::string(attendu, sizeof attendu))
                << c << " in " << capacite;
        }
    }
}

TEST(Centimes, LaSommeDuJourEnCentimesCommeSnprintf)
{
    // A sum kept in cents is written by the cents; one that left them (an
    // amount not finite) by the amount's "%.2f".
    const struct {
        std::int64_t a;
        std::int64_t b;
    } cas[] = {{0, 0}, {1205, -1210}, {-1, 0}, {PLUS_GRAND, 0}, {PLUS_PETIT + 1, -1}};
    for (const auto& c : cas) {
        Somme somme;
        commencerSomme(somme);
        Montant montant{};
        montant.enCentimes = true;
        montant.centimes = c.a;
        ajouterMontant(somme, montant);
        montant.centimes = c.b;
        ajouterMontant(somme, montant);
        char texte[TAILLE_MONTANT];
        const std::size_t n = ecrireSomme(texte, somme);
        EXPECT_EQ(std::string(texte, n), selonSnprintf(c.a + c.b)) << c.a << " + " << c.b;
    }
    Somme somme;
    commencerSomme(somme);
    Montant infini{};
    infini.enCentimes = false;
    infini.valeur = -std::numeric_limits<double>::infinity();
    ajouterMontant(somme, infini);
    char texte[TAILLE_MONTANT];
    const std::size_t n = ecrireSomme(texte, somme);
    char attendu[TAILLE_MONTANT];
    std::snprintf(attendu, sizeof attendu, "%.2f", infini.valeur);
    EXPECT_EQ(std::string(texte, n), attendu);
}

} // namespace
