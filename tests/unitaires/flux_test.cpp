// The grammar of the conversions: for each input, what a read gives and what
// it leaves in the input.
#include "aide.h"
#include "entree/flux.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// What is left unread on a stream: the bytes kept ahead of its window, those
// in it, then those still in its file.
std::string resteDuFlux(const Flux& flux)
{
    std::string reste;
    // Zero means that no sign is held back. The test keeps a NUL byte out of the text, which would
    // make the comparison with the expected rest fail.
    if (flux.signeEnTete != 0) {
        reste += flux.signeEnTete;
    }
    // Zeros kept ahead are a count, not bytes, so they are written out again here. They go after
    // the sign and before the window, the order they had in the input: a sign '-', a count of 3
    // and "12" in the window give "-00012".
    reste.append(flux.zerosEnTete, '0');
    reste.append(flux.tampon + flux.debut, flux.fin - flux.debut);
    return reste + resteDe(flux.fd);
}

// Reads once with `lire` over `entree` through a window of `taille` bytes,
// then returns what is left unread.
template <typename Lire>
std::string resteApres(const std::string& entree, Lire lire, Lu& lu, std::size_t taille = 64)
{
    int fd = descripteurSur(entree);
    std::vector<char> fenetre(taille);
    Flux flux;
    // The stream works in the storage of fenetre, which therefore has to stay alive and unresized
    // until resteDuFlux has read the window.
    ouvrirFlux(flux, fd, fenetre.data(), fenetre.size());
    lu = lire(flux);
    // The rest is gathered before the close because part of it may still have to be read through
    // the descriptor. The outcome goes out through `lu`, so that one call gives both results.
    std::string reste = resteDuFlux(flux);
    close(fd);
    return reste;
}

// `valeur` counts only in the rows that expect Lu::Valeur; the 0 in the other rows is a filler.
// `reste` is the exact text that must stay unread.
struct CasEntier {
    const char* entree;
    Lu attendu;
    std::int32_t valeur;
    const char* reste;
};

TEST(Grammaire, Entier)
{
    // White space before a number is consumed even when the read then fails: "  abc\n" leaves
    // "abc\n". A refused number stays whole, sign included. A lone sign gives Echec when another
    // byte follows it, but Fin when the input stops there, and in both cases the sign is left. The
    // lowest value is written -2147483647 - 1 because 2147483648 does not fit in an int before the
    // minus is applied.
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
        // The default window of 64 bytes is longer than any input of this table, so these rows
        // test the grammar alone; NombreAuDelaDeLaFenetre covers numbers that cross the edge of
        // the window.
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
    // An exponent mark belongs to the number only if a digit follows it, after an optional sign:
    // "1e5x" leaves "x", but "1e+\n" gives 1 and leaves "e+\n". Hexadecimal is not read, so
    // "0x1p3" stops after its 0. A value too small for a float is accepted as 0, while one too
    // large is refused and left in the input. As with integers, "-." is Fin at the end of the
    // input and Echec before a newline.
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
            // Exact equality is meant: the literals in the table are themselves rounded to the
            // nearest float, so a correct read gives the same bits.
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
    // EXPECT_FLOAT_EQ would not do here: it tolerates a few units in the last place, which is more
    // than the error that a double rounding makes.
    EXPECT_EQ(valeur, 0.1f);
    // 1.005 and 2.345 read back as their nearest floats.
    resteApres("1.005", [&](Flux& f) { return lireReel(f, valeur); }, lu);
    EXPECT_EQ(valeur, 1.005f);
}

TEST(Grammaire, NonFinisSeulementDansLesFichiers)
{
    // The same words are refused in ReelSimple; it is the third argument of lireReel, true here,
    // that lets them through.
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
        // The sign is checked by its bit because a NaN compares unequal to everything, so no
        // comparison of values could tell "-nan" from "nan".
        EXPECT_EQ(std::signbit(valeur), c.entree[0] == '-') << c.entree;
        EXPECT_EQ(reste, c.reste) << c.entree;
    }
}

TEST(Grammaire, Double)
{
    // The limit is that of a float although the result is a double: 1e300 would fit in a double
    // and is still refused, like 1e400, which would not. Within that range the full precision of a
    // double is kept, as the row for 0.1 shows.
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
    // The literal is cut in two because a hexadecimal escape takes all the hexadecimal digits that
    // follow: joined, "\xA9def" would be read as one escape. The length of 11 is 2 spaces, 3
    // letters, 2 bytes for the accented letter, 3 letters and the newline.
    const std::string entree("  abc\xC3\xA9" "def\n", 11);
    char mot[5];
    std::size_t longueur = 0;
    Lu lu;
    std::string reste =
        resteApres(entree, [&](Flux& f) { return lireMot(f, mot, sizeof mot, longueur); }, lu);
    EXPECT_EQ(lu, Lu::Valeur);
    // The length is that of the word in the input, 8 bytes, not of what was stored. Five places
    // hold 4 bytes and the terminator, so the cut falls inside the two-byte letter, and the bytes
    // that do not fit are consumed all the same. A caller can tell a truncated word by a length
    // not smaller than its buffer.
    EXPECT_EQ(longueur, 8u);
    EXPECT_STREQ(mot, "abc\xC3");
    EXPECT_EQ(reste, "\n");
}

TEST(Grammaire, MotAvecOctetNul)
{
    // The explicit length keeps what follows the NUL byte; built from the literal alone, the
    // string would stop after "a".
    const std::string entree("a\0b c", 5);
    char mot[8];
    std::size_t longueur = 0;
    Lu lu;
    std::string reste =
        resteApres(entree, [&](Flux& f) { return lireMot(f, mot, sizeof mot, longueur); }, lu);
    EXPECT_EQ(lu, Lu::Valeur);
    EXPECT_EQ(longueur, 3u);
    // Four bytes are compared, the three of the word and the terminator. A string comparison would
    // stop at the NUL inside the word and miss the 'b'.
    EXPECT_EQ(std::memcmp(mot, "a\0b", 4), 0);
    EXPECT_EQ(reste, " c");
}

TEST(Grammaire, MotEnFinDeSaisie)
{
    char mot[8];
    std::size_t longueur = 0;
    Lu lu;
    // White space alone holds no word, so the read goes past it and reports the end of the input,
    // not an empty word.
    resteApres(" \n ", [&](Flux& f) { return lireMot(f, mot, sizeof mot, longueur); }, lu);
    EXPECT_EQ(lu, Lu::Fin);
}

TEST(Grammaire, ViderLigne)
{
    Lu lu = Lu::Valeur;
    // viderLigne is given no result to check here; the lambda returns Lu::Valeur only to fit what
    // resteApres expects. The newline goes with the line, and without a newline the discard stops
    // at the end of the input.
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

// A number longer than the window is read as if there were none: accepted,
// it is consumed whole; an integer or a real refused for its value after
// leading zeros is left whole in the input, as a short one is. A window of
// FENETRE_MINIMALE bytes holds 16 bytes ahead.
TEST(Grammaire, NombreAuDelaDeLaFenetre)
{
    const std::string zeros(100, '0');
    const std::string uns(100, '1');
    // With ".e-39" after them, 63 nines are worth just under 1e63 * 1e-39, which rounds to the
    // same float as 1e24.
    const std::string neufs(63, '9');
    enum Genre { Entier, Reel, Double };
    // Many rows pair a long run of zeros with an exponent that cancels it, so that losing or
    // miscounting digits past the window changes the value. A 1 in the 101st decimal place with
    // e101 is worth 1, and a 1 followed by 400 zeros with e-390 is worth 1e10. The rests separate
    // two kinds of refusal: zeros + "1e39" comes back whole, since leading zeros can be kept as a
    // count, while "1" + zeros is already used up when it proves too large.
    struct {
        Genre genre;
        std::string entree;
        Lu attendu;
        double valeur;
        std::string reste;
    } cas[] = {
        {Entier, zeros + "7\n", Lu::Valeur, 7, "\n"},
        {Entier, " " + zeros + "1234 5", Lu::Valeur, 1234, " 5"},
        {Entier, "-" + zeros + "2147483648x", Lu::Valeur, -2147483648.0, "x"},
        {Entier, "+" + zeros, Lu::Valeur, 0, ""},
        {Entier, zeros + ".5\n", Lu::Valeur, 0, ".5\n"},
        {Entier, zeros + "2147483648\n", Lu::Echec, 0, zeros + "2147483648\n"},
        {Entier, "-" + zeros + "2147483649\n", Lu::Echec, 0, "-" + zeros + "2147483649\n"},
        {Entier, zeros + uns + "\n", Lu::Echec, 0, zeros + uns + "\n"},
        {Reel, zeros + "2.5 x", Lu::Valeur, 2.5, " x"},
        {Reel, "-" + zeros + "." + zeros + "1e101 x", Lu::Valeur, -1, " x"},
        {Reel, "1." + std::string(70, '5'), Lu::Valeur, 1.5555555555, ""},
        {Reel, "1" + zeros + "e-100\n", Lu::Valeur, 1, "\n"},
        {Reel, "1e" + zeros + "5 x", Lu::Valeur, 1e5, " x"},
        {Reel, "1e-" + zeros + "x", Lu::Valeur, 1, "x"},
        // An exponent mark at the window's edge, that turns out not to be one.
        {Reel, std::string(14, '9') + "e+x", Lu::Valeur, 99999999999999.0, "e+x"},
        {Reel, std::string(15, '9') + "e+x", Lu::Valeur, 999999999999999.0, "e+x"},
        {Reel, std::string(16, '9') + "e-x", Lu::Valeur, 9999999999999999.0, "e-x"},
        {Reel, std::string(16, '9') + "ex", Lu::Valeur, 9999999999999999.0, "ex"},
        {Reel, std::string(15, '9') + ".e", Lu::Valeur, 999999999999999.0, "e"},
        {Reel, neufs + ".e-39\n", Lu::Valeur, 1e24, "\n"},
        {Reel, zeros + "1e39\n", Lu::Echec, 0, zeros + "1e39\n"},
        {Reel, "-" + zeros + "1e39\n", Lu::Echec, 0, "-" + zeros + "1e39\n"},
        // Refused after the window: used up whole, the rest of its line kept.
        {Reel, "1" + zeros + " x\n", Lu::Echec, 0, " x\n"},
        {Reel, "1." + zeros + "e39 x\n", Lu::Echec, 0, " x\n"},
        {Double, "1" + std::string(400, '0') + "e-390 x", Lu::Valeur, 1e10, " x"},
        {Double, "-0." + std::string(400, '0') + "3e400", Lu::Valeur, -0.3, ""},
        {Double, "1" + std::string(300, '0') + "\n", Lu::Echec, 0, "\n"},
        {Double, zeros + "1e39\n", Lu::Echec, 0, zeros + "1e39\n"},
    };
    for (const auto& c : cas) {
        Lu lu;
        // One double serves the three kinds of read, since each int32_t and each finite float
        // converts to a double without loss.
        double valeur = -1;
        std::string reste = resteApres(
            c.entree,
            [&](Flux& f) {
                if (c.genre == Entier) {
                    std::int32_t v = -1;
                    Lu r = lireEntier(f, v);
                    valeur = v;
                    return r;
                }
                if (c.genre == Reel) {
                    float v = -1;
                    Lu r = lireReel(f, v);
                    valeur = v;
                    return r;
                }
                return lireDouble(f, valeur);
            },
            lu, FENETRE_MINIMALE);
        const std::string debut = c.entree.substr(0, 40);
        EXPECT_EQ(lu, c.attendu) << debut;
        if (c.attendu == Lu::Valeur && c.genre == Reel) {
            // The expected value is narrowed to a float because the table holds doubles:
            // 1.5555555555 and the 70 fives of the input differ as doubles but round to the same
            // float. Narrowing `valeur` loses nothing, as it came from a float.
            EXPECT_EQ(static_cast<float>(valeur), static_cast<float>(c.valeur)) << debut;
        } else if (c.attendu == Lu::Valeur) {
            EXPECT_EQ(valeur, c.valeur) << debut;
        }
        EXPECT_EQ(reste, c.reste) << debut;
    }
}

// A refused integer longer than the window stays in the input: the next read
// meets the same failure, and the discard of the line goes past it.
TEST(Grammaire, EntierRefuseLongResteAuMemeEndroit)
{
    // The zeros alone outnumber the bytes of the window, so the number cannot be left in place
    // there: its sign and zeros have to be kept aside and given back.
    const std::string entree = "-" + std::string(FENETRE_CONSOLE + 10, '0') + "99999999999 x\n42\n";
    int fd = descripteurSur(entree);
    std::vector<char> fenetre(FENETRE_CONSOLE);
    Flux flux;
    ouvrirFlux(flux, fd, fenetre.data(), fenetre.size());
    std::int32_t valeur = -1;
    EXPECT_EQ(lireEntier(flux, valeur), Lu::Echec);
    // A first failure that had lost the sign or some of the digits would show in this second read
    // or in the real that follows, which accepts the same text because -99999999999 is within the
    // range of a float.
    EXPECT_EQ(lireEntier(flux, valeur), Lu::Echec);
    float reel = 0;
    EXPECT_EQ(lireReel(flux, reel), Lu::Valeur);
    EXPECT_EQ(reel, -99999999999.0f);
    close(fd);

    fd = descripteurSur(entree);
    // The same Flux and window are used again on a new descriptor, so ouvrirFlux must forget what
    // the first part left unread, " x" and the line of 42.
    ouvrirFlux(flux, fd, fenetre.data(), fenetre.size());
    EXPECT_EQ(lireEntier(flux, valeur), Lu::Echec);
    // Still the value from the declaration: a refused read does not touch its output.
    EXPECT_EQ(valeur, -1);
    viderLigne(flux);
    EXPECT_EQ(lireEntier(flux, valeur), Lu::Valeur);
    EXPECT_EQ(valeur, 42);
    EXPECT_EQ(resteDuFlux(flux), "\n");
    close(fd);
}

// The exact decimal text of odd * 2^puissance, as digits and a power of ten
// ("<digits>e<p>").
std::string decimalExact(std::uint64_t impair, int puissance)
{
    std::vector<int> chiffres; // least significant first
    // Zero would give no digits at all; the callers pass 2 * m + 1, which is never zero.
    for (std::uint64_t n = impair; n > 0; n /= 10) {
        chiffres.push_back(static_cast<int>(n % 10));
    }
    // Doubling handles a positive power. For a negative one, 2^-k equals 5^k * 10^-k, so the
    // digits are multiplied by 5 k times and the power of ten carries the rest. For 3 * 2^-2 the
    // digits go from 3 to 15 to 75, and the text is "75e-2".
    int facteur = puissance >= 0 ? 2 : 5;
    for (int i = 0; i < std::abs(puissance); ++i) {
        int retenue = 0;
        for (int& c : chiffres) {
            int v = c * facteur + retenue;
            c = v % 10;
            retenue = v / 10;
        }
        // One more digit is enough: with a factor of 5 the largest product is 9 * 5 + 4 = 49, so
        // the carry never exceeds 4.
        if (retenue > 0) {
            chiffres.push_back(retenue);
        }
    }
    std::string texte;
    for (auto i = chiffres.rbegin(); i != chiffres.rend(); ++i) {
        texte += static_cast<char>('0' + *i);
    }
    return texte + "e" + std::to_string(puissance >= 0 ? 0 : puissance);
}

// The midpoint between the positive double `d` and the next one, exactly.
std::string milieuApresDouble(double d)
{
    int e = 0;
    double f = std::frexp(d, &e); // d = f * 2^e, f in [0.5, 1)
    // Below the smallest normal double, 0.5 * 2^-1021, the spacing no longer shrinks with the
    // value. The exponent is held at -1021 and f may fall under 0.5, so that m counts steps of
    // 2^-1074. For the smallest subnormal, m is 1 and the midpoint is 3 * 2^-1075.
    if (e < -1021) {              // subnormal: d = m * 2^-1074
        e = -1021;
        f = std::ldexp(d, 1021);
    }
    // A double has 53 significant bits, so m is a whole number and d = m * 2^(e-53). The next
    // double is m + 1 steps, and halfway lies (2m + 1) * 2^(e-54). For d = 1, f is 0.5 and e is 1,
    // which gives (2^53 + 1) * 2^-53, that is 1 + 2^-53.
    auto m = static_cast<std::uint64_t>(std::ldexp(f, 53));
    return decimalExact(2 * m + 1, e - 54);
}

// The midpoint between the positive float `x` and the next one, exactly.
std::string milieuApresFloat(float x)
{
    int e = 0;
    float f = std::frexp(x, &e);
    // The same clamp with the limits of a float: the smallest normal is 0.5 * 2^-125, and below it
    // m counts steps of 2^-149.
    if (e < -125) {
        e = -125;
        f = std::ldexp(x, 125);
    }
    auto m = static_cast<std::uint64_t>(std::ldexp(f, 24));
    return decimalExact(2 * m + 1, e - 25);
}

// Reads `texte` (followed by " x") as a float and as a double through the
// smallest window, and compares with strtof and strtod on the whole text.
void comparerAStrto(const std::string& texte)
{
    const std::string debut = texte.substr(0, 30) + "... (" + std::to_string(texte.size()) + ")";
    float attenduF = std::strtof(texte.c_str(), nullptr);
    float f = 0;
    Lu lu;
    std::string reste =
        resteApres(texte + " x", [&](Flux& flux) { return lireReel(flux, f); }, lu, FENETRE_MINIMALE);
    // An infinite reference means that the text overflows, which lireReel must refuse. The rest is
    // not compared in that case, because it depends on whether the number still fitted in the
    // window.
    if (std::isinf(attenduF)) {
        EXPECT_EQ(lu, Lu::Echec) << debut;
    } else {
        EXPECT_EQ(lu, Lu::Valeur) << debut;
        // The sign has a check of its own because -0 equals 0: a negative text that underflows
        // could lose its sign and still pass the comparison of values.
        EXPECT_EQ(std::signbit(f), std::signbit(attenduF)) << debut;
        EXPECT_EQ(f, attenduF) << debut;
        EXPECT_EQ(reste, " x") << debut;
    }
    double attenduD = std::strtod(texte.c_str(), nullptr);
    double d = 0;
    reste = resteApres(texte + " x", [&](Flux& flux) { return lireDouble(flux, d); }, lu,
                       FENETRE_MINIMALE);
    // lireDouble refuses by the range of a float, so the reference is narrowed before the test. A
    // double slightly above FLT_MAX that still rounds down to it has to be accepted.
    if (std::isinf(static_cast<float>(attenduD))) {
        EXPECT_EQ(lu, Lu::Echec) << debut;
    } else {
        EXPECT_EQ(lu, Lu::Valeur) << debut;
        EXPECT_EQ(std::signbit(d), std::signbit(attenduD)) << debut;
        EXPECT_EQ(d, attenduD) << debut;
        EXPECT_EQ(reste, " x") << debut;
    }
}

// Near a rounding boundary, the digits far beyond the 768th decide: the
// exact midpoint (ties to even), then the same with a non-zero digit 1000
// places further on (rounds up), and the one just below it (rounds down).
TEST(Grammaire, ReelLongCommeStrtodAuxMilieux)
{
    std::vector<std::string> milieux;
    // The values cover ordinary numbers, both sides of the normal and subnormal limit, the
    // smallest subnormal and the largest finite values. After the largest, the tie rounds to
    // infinity, so the exact midpoint must be refused and the text just below it accepted by the
    // read of that type.
    for (double d : {1.0, 0.1, 3.0e-5, 1e300, 2.2250738585072014e-308, 2.2250738585072009e-308,
                     4.9406564584124654e-324, 1.7976931348623157e308, 3.4028234663852886e38}) {
        milieux.push_back(milieuApresDouble(d));
    }
    for (float x : {1.0f, 0.1f, 17.5f, 1.17549435e-38f, 1.4e-45f, FLT_MAX}) {
        milieux.push_back(milieuApresFloat(x));
    }
    for (const std::string& m : milieux) {
        std::size_t e = m.find('e');
        std::string chiffres = m.substr(0, e);
        // Each variant corrects this power for the digits it adds or for the place of its point,
        // so that only the intended change affects the value. "75e-2" becomes "-0007.50000e-1" in
        // the last one.
        std::string puissance = m.substr(e);
        comparerAStrto(m);
        // The added zeros and the final 1 make 1001 digits, hence the 1001 taken from the power.
        comparerAStrto(chiffres + std::string(1000, '0') + "1" +
                       "e" + std::to_string(std::stol(puissance.substr(1)) - 1001));
        std::string dessous = chiffres;
        std::size_t i = dessous.size() - 1;
        // This subtracts one from the last digit, with a borrow through trailing zeros: "150"
        // becomes "149". The loop ends because decimalExact writes no leading zero. With 1000
        // nines after it, the text lies below the midpoint by one unit of its last place.
        while (dessous[i] == '0') {
            dessous[i--] = '9';
        }
        --dessous[i];
        comparerAStrto(dessous + std::string(1000, '9') + "e" +
                       std::to_string(std::stol(puissance.substr(1)) - 1000));
        // The same value written with the point inside it and leading zeros.
        comparerAStrto("-000" + chiffres.substr(0, 1) + "." + chiffres.substr(1) + "0000" + "e" +
                       std::to_string(std::stol(puissance.substr(1)) +
                                      static_cast<long>(chiffres.size()) - 1));
    }
}

// Long texts of every shape read as strtof and strtod read them: many
// digits, long fractions, leading zeros, big and small exponents.
TEST(Grammaire, ReelLongCommeStrtod)
{
    // A fixed seed gives the same sequence of draws at each run, so a failure can be reproduced.
    std::mt19937_64 alea(12345);
    auto chiffres = [&](std::size_t n, bool zerosSurtout) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) {
            // With zerosSurtout, about 49 digits in 50 are forced to '0'. The few others then lie
            // far apart, so the significant digits can begin or end well past the window.
            s += static_cast<char>(zerosSurtout && alea() % 50 != 0 ? '0' : '0' + alea() % 10);
        }
        return s;
    };
    for (int essai = 0; essai < 400; ++essai) {
        std::string texte;
        if (alea() % 2) {
            texte += alea() % 2 ? '-' : '+';
        }
        texte += std::string(alea() % 3 == 0 ? alea() % 3000 : 0, '0');
        texte += chiffres(alea() % 3000, alea() % 2);
        if (alea() % 2) {
            texte += '.' + std::string(alea() % 2 ? alea() % 2000 : 0, '0') +
                     chiffres(alea() % 3000, alea() % 2);
        }
        // Both parts can come out empty, leaving "", "-" or "." with no number in it. The search
        // has to come before the exponent is added, since the digits of the exponent would satisfy
        // it.
        if (texte.find_first_of("0123456789") == std::string::npos) {
            texte += '7';
        }
        if (alea() % 3 != 0) {
            texte += alea() % 2 ? 'e' : 'E';
            if (alea() % 2) {
                texte += alea() % 2 ? '-' : '+';
            }
            texte += std::string(alea() % 4 == 0 ? alea() % 500 : 0, '0');
            // One time in four the exponent may take any 64-bit value, up to 20 digits, far past
            // what a float or a double can express. Otherwise it stays below 4000, the same order
            // as the number of digits, so that the two can offset each other and give a finite,
            // non-zero value.
            std::uint64_t grandeur = alea() % 4 == 0 ? alea() : alea() % 4000;
            texte += std::to_string(grandeur);
        }
        comparerAStrto(texte);
    }
}

} // namespace
