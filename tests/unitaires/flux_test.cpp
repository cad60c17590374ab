// The grammar of the conversions: for each input, what a read gives and what
// it leaves in the input.
#include "aide.h"
#include "entree/flux.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <unistd.h>

namespace {

// Reads once with `lire` over `entree`, then returns what is left unread.
template <typename Lire>
std::string resteApres(const std::string& entree, Lire lire, Lu& lu)
{
    int fd = descripteurSur(entree);
    char fenetre[64];
    Flux flux;
    ouvrirFlux(flux, fd, fenetre, sizeof fenetre);
    lu = lire(flux);
    std::string reste(flux.tampon + flux.debut, flux.fin - flux.debut);
    reste += resteDe(fd);
    close(fd);
    return reste;
}

struct CasEntier {
    const char* entree;
    Lu attendu;
    std::int32_t valeur;
    const char* reste;
};

TEST(Grammaire, Entier)
{
    const CasEntier cas[] = {
        {"2\n", Lu::Valeur, 2, "\n"},
        {"+2\n", Lu::Valeur, 2, "\n"},
        {"  \t 2 1234\n", Lu::Valeur, 2, " 1234\n"},
        {"\n\n-7x", Lu::Valeur, -7, "x"},
        {"2a\n", Lu::Valeur, 2, "a\n"},
        {"2,5\n", Lu::Valeur, 2, ",5\n"},
        {"2.5\n", Lu::Valeur, 2, ".5\n"},
        {"1e5\n", Lu::Valeur, 1, "e5\n"},
        {"5", Lu::Valeur, 5, ""},
        {"2147483647 ", Lu::Valeur, 2147483647, " "},
        {"-2147483648 ", Lu::Valeur, -2147483647 - 1, " "},
        {"0007\n", Lu::Valeur, 7, "\n"},
        {"2147483648\n", Lu::Echec, 0, "2147483648\n"},
        {"99999999999\n", Lu::Echec, 0, "99999999999\n"},
        {"-2147483649\n", Lu::Echec, 0, "-2147483649\n"},
        {"  abc\n", Lu::Echec, 0, "abc\n"},
        {"-\n", Lu::Echec, 0, "-\n"},
        {"- 5\n", Lu::Echec, 0, "- 5\n"},
        {"+x", Lu::Echec, 0, "+x"},
        {".5\n", Lu::Echec, 0, ".5\n"},
        {"", Lu::Fin, 0, ""},
        {" \n\t\r\v\f ", Lu::Fin, 0, ""},
        {"  -", Lu::Fin, 0, "-"},
    };
    for (const CasEntier& c : cas) {
        std::int32_t valeur = 0;
        Lu lu;
        std::string reste = resteApres(c.entree, [&](Flux& f) { return lireEntier(f, valeur); }, lu);
        EXPECT_EQ(lu, c.attendu) << "input \"" << c.entree << "\"";
        if (c.attendu == Lu::Valeur) {
            EXPECT_EQ(valeur, c.valeur) << "input \"" << c.entree << "\"";
        }
        EXPECT_EQ(reste, c.reste) << "input \"" << c.entree << "\"";
    }
}

struct CasReel {
    const char* entree;
    Lu attendu;
    float valeur;
    const char* reste;
};

TEST(Grammaire, ReelSimple)
{
    const CasReel cas[] = {
        {"5\n", Lu::Valeur, 5.0f, "\n"},
        {"5.\n", Lu::Valeur, 5.0f, "\n"},
        {".5\n", Lu::Valeur, 0.5f, "\n"},
        {"-2.25 x", Lu::Valeur, -2.25f, " x"},
        {"+3", Lu::Valeur, 3.0f, ""},
        {"2,5\n", Lu::Valeur, 2.0f, ",5\n"},
        {"1e5x", Lu::Valeur, 1e5f, "x"},
        {"1E+2 ", Lu::Valeur, 100.0f, " "},
        {"2.5e-1\n", Lu::Valeur, 0.25f, "\n"},
        {"1e\n", Lu::Valeur, 1.0f, "e\n"},
        {"1ex\n", Lu::Valeur, 1.0f, "ex\n"},
        {"1e 5\n", Lu::Valeur, 1.0f, "e 5\n"},
        {"1e+\n", Lu::Valeur, 1.0f, "e+\n"},
        {"0x1p3\n", Lu::Valeur, 0.0f, "x1p3\n"},
        {"3.4028235e38 ", Lu::Valeur, 3.4028235e38f, " "},
        {"1e-50\n", Lu::Valeur, 0.0f, "\n"},
        {"1e39\n", Lu::Echec, 0.0f, "1e39\n"},
        {"inf\n", Lu::Echec, 0.0f, "inf\n"},
        {"nan\n", Lu::Echec, 0.0f, "nan\n"},
        {"-inf\n", Lu::Echec, 0.0f, "-inf\n"},
        {".\n", Lu::Echec, 0.0f, ".\n"},
        {"-.\n", Lu::Echec, 0.0f, "-.\n"},
        {"-\n", Lu::Echec, 0.0f, "-\n"},
        {"e5\n", Lu::Echec, 0.0f, "e5\n"},
        {"", Lu::Fin, 0.0f, ""},
        {"  \n", Lu::Fin, 0.0f, ""},
        {"-.", Lu::Fin, 0.0f, "-."},
    };
    for (const CasReel& c : cas) {
        float valeur = 0;
        Lu lu;
        std::string reste = resteApres(c.entree, [&](Flux& f) { return lireReel(f, valeur); }, lu);
        EXPECT_EQ(lu, c.attendu) << "input \"" << c.entree << "\"";
        if (c.attendu == Lu::Valeur) {
            EXPECT_EQ(valeur, c.valeur) << "input \"" << c.entree << "\"";
        }
        EXPECT_EQ(reste, c.reste) << "input \"" << c.entree << "\"";
    }
}

TEST(Grammaire, ReelCorrectementArrondi)
{
    // 0.1 as a float is the float nearest to 0.1, not a double narrowed twice.
    float valeur = 0;
    Lu lu;
    resteApres("0.1", [&](Flux& f) { return lireReel(f, valeur); }, lu);
    EXPECT_EQ(valeur, 0.1f);
    // 1.005 and 2.345 read back as their nearest floats.
    resteApres("1.005", [&](Flux& f) { return lireReel(f, valeur); }, lu);
    EXPECT_EQ(valeur, 1.005f);
}

TEST(Grammaire, NonFinisSeulementDansLesFichiers)
{
    struct {
        const char* entree;
        const char* reste;
    } cas[] = {{"inf 1", " 1"}, {"-inf 1", " 1"}, {"nan 1", " 1"}, {"-nan 1", " 1"}};
    for (const auto& c : cas) {
        float valeur = 0;
        Lu lu;
        std::string reste =
            resteApres(c.entree, [&](Flux& f) { return lireReel(f, valeur, true); }, lu);
        EXPECT_EQ(lu, Lu::Valeur) << c.entree;
        EXPECT_FALSE(std::isfinite(valeur)) << c.entree;
        EXPECT_EQ(std::signbit(valeur), c.entree[0] == '-') << c.entree;
        EXPECT_EQ(reste, c.reste) << c.entree;
    }
}

TEST(Grammaire, Double)
{
    struct {
        const char* entree;
        Lu attendu;
        double valeur;
        const char* reste;
    } cas[] = {
        {"15\n", Lu::Valeur, 15.0, "\n"},
        {"0.1 ", Lu::Valeur, 0.1, " "},
        {"3.4028235e38\n", Lu::Valeur, 3.4028235e38, "\n"},
        {"1e300\n", Lu::Echec, 0, "1e300\n"},
        {"1e400\n", Lu::Echec, 0, "1e400\n"},
        {"inf\n", Lu::Echec, 0, "inf\n"},
        {"abc", Lu::Echec, 0, "abc"},
    };
    for (const auto& c : cas) {
        double valeur = 0;
        Lu lu;
        std::string reste = resteApres(c.entree, [&](Flux& f) { return lireDouble(f, valeur); }, lu);
        EXPECT_EQ(lu, c.attendu) << c.entree;
        if (c.attendu == Lu::Valeur) {
            EXPECT_EQ(valeur, c.valeur) << c.entree;
        }
        EXPECT_EQ(reste, c.reste) << c.entree;
    }
}

TEST(Grammaire, MotLuEntier)
{
    const std::string entree("  abc\xC3\xA9" "def\n", 11);
    char mot[5];
    std::size_t longueur = 0;
    Lu lu;
    std::string reste =
        resteApres(entree, [&](Flux& f) { return lireMot(f, mot, sizeof mot, longueur); }, lu);
    EXPECT_EQ(lu, Lu::Valeur);
    EXPECT_EQ(longueur, 8u);
    EXPECT_STREQ(mot, "abc\xC3");
    EXPECT_EQ(reste, "\n");
}

TEST(Grammaire, MotAvecOctetNul)
{
    const std::string entree("a\0b c", 5);
    char mot[8];
    std::size_t longueur = 0;
    Lu lu;
    std::string reste =
        resteApres(entree, [&](Flux& f) { return lireMot(f, mot, sizeof mot, longueur); }, lu);
    EXPECT_EQ(lu, Lu::Valeur);
    EXPECT_EQ(longueur, 3u);
    EXPECT_EQ(std::memcmp(mot, "a\0b", 4), 0);
    EXPECT_EQ(reste, " c");
}

TEST(Grammaire, MotEnFinDeSaisie)
{
    char mot[8];
    std::size_t longueur = 0;
    Lu lu;
    resteApres(" \n ", [&](Flux& f) { return lireMot(f, mot, sizeof mot, longueur); }, lu);
    EXPECT_EQ(lu, Lu::Fin);
}

TEST(Grammaire, ViderLigne)
{
    Lu lu = Lu::Valeur;
    std::string reste = resteApres("abc def\nsuite\n", [](Flux& f) {
        viderLigne(f);
        return Lu::Valeur;
    }, lu);
    EXPECT_EQ(reste, "suite\n");
    reste = resteApres("sans fin de ligne", [](Flux& f) {
        viderLigne(f);
        return Lu::Valeur;
    }, lu);
    EXPECT_EQ(reste, "");
}

TEST(Grammaire, NombreAuDelaDeLaFenetre)
{
    // A window of 64 bytes: a number token longer than that is a failed read
    // (never cut in two at the window's edge), and nothing is consumed.
    std::string entree = std::string(100, '0') + "7\n";
    std::int32_t valeur = -1;
    Lu lu;
    std::string reste = resteApres(entree, [&](Flux& f) { return lireEntier(f, valeur); }, lu);
    EXPECT_EQ(lu, Lu::Echec);
    EXPECT_EQ(valeur, -1);
    EXPECT_EQ(reste, entree);
    float reel = -1;
    reste = resteApres(" 1." + std::string(70, '5'), [&](Flux& f) { return lireReel(f, reel); }, lu);
    EXPECT_EQ(lu, Lu::Echec);
    EXPECT_EQ(reste, "1." + std::string(70, '5'));
}

} // namespace
