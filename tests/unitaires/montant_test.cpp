// The amount formatting writes every float exactly as the C library's
// "%.2f": hand-picked cases with their known text, then a fixed-seed slice of
// each set of montants_ensembles.h compared with snprintf (the complete sets
// and all 2^32 float bit patterns run in `make montants`).
#include "entree/montant.h"
#include "montants_ensembles.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

// Compares the amount writer with snprintf, first on chosen values, then on generated sets. The
// generators of montants_ensembles.h call an Ecarts object on each value they build; it compares
// the two texts and gathers the differences, and the test then expects none. The random draws use
// fixed seeds, so a failure comes back on the next run. The text is built from the returned
// length, without counting on a terminating NUL.
std::string montant(double valeur)
{
    char texte[TAILLE_MONTANT];
    return std::string(texte, ecrireMontant(texte, valeur));
}

// Counts the values whose text differs from snprintf's, keeping the first few.
struct Ecarts {
    // Counts all differences, though only the first five are kept as examples, which keeps a
    // failure message short.
    long nombre = 0;
    long verifies = 0;
    std::string exemples;

    void operator()(double valeur)
    {
        ++verifies;
        montants::Comparaison c = montants::comparer(valeur);
        if (!c.egal) {
            if (nombre < 5) {
                char bits[40];
                // "%a" writes the value exactly in hexadecimal, where a decimal form could hide
                // which neighbour failed.
                std::snprintf(bits, sizeof bits, "%a", valeur);
                exemples += std::string(bits) + ": \"" + c.obtenu + "\" au lieu de \"" + c.attendu + "\"\n";
            }
            ++nombre;
        }
    }
};

struct CasConnu {
    double valeur;
    const char* texte;
};

// Each value is checked against the typed text and against snprintf, so a wrong entry in the table
// shows as well. 1234567.89f is really 1234567.875, a tie between .87 and .88 that goes to the
// even .88.
TEST(Montant, CasConnusEcritsCommeLaBibliothequeC)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const CasConnu cas[] = {
        {0.0, "0.00"},
        {-0.0, "-0.00"},
        {0.125, "0.12"},  // a tie: to the even hundredth
        {0.375, "0.38"},  // a tie: to the even hundredth
        {-0.125, "-0.12"},
        {2.5, "2.50"},
        {static_cast<double>(1.005f), "1.00"}, // 1.00499999523...
        {static_cast<double>(2.675f), "2.67"},
        {static_cast<double>(0.015f), "0.01"},
        {static_cast<double>(0.045f), "0.05"}, // 0.0450000017...
        {static_cast<double>(-0.001f), "-0.00"},
        {static_cast<double>(0.005f), "0.00"},
        {static_cast<double>(0.1f), "0.10"},
        {static_cast<double>(33.3f), "33.30"},
        {static_cast<double>(99.99f), "99.99"},
        {static_cast<double>(1234567.89f), "1234567.88"},
        {8388607.5, "8388607.50"},  // the largest float with a fraction
        {8388608.0, "8388608.00"},  // 2^23: the integers from here up
        {16777216.0, "16777216.00"},
        {16777217.0, "16777217.00"}, // not a float: the standard formatting
        {static_cast<double>(FLT_MAX), "340282346638528859811704183484516925440.00"},
        {-static_cast<double>(FLT_MAX), "-340282346638528859811704183484516925440.00"},
        {static_cast<double>(FLT_TRUE_MIN), "0.00"},
        {-static_cast<double>(FLT_TRUE_MIN), "-0.00"},
        {static_cast<double>(FLT_MIN), "0.00"},
        {18446744073709551616.0, "18446744073709551616.00"}, // 2^64
        {INFINITY, "inf"},
        {-INFINITY, "-inf"},
        {nan, "nan"},
        {-nan, "-nan"},
        {std::bit_cast<double>(0x7ff0000000000001ull), "nan"}, // a payload no float has
        {0.1, "0.10"}, // a double that is no float: the standard formatting
        {0.125000001, "0.13"},
    };
    for (const CasConnu& c : cas) {
        EXPECT_EQ(montant(c.valeur), c.texte);
        char attendu[TAILLE_MONTANT];
        std::snprintf(attendu, sizeof attendu, "%.2f", c.valeur);
        EXPECT_EQ(montant(c.valeur), attendu);
    }
}

// These must not be narrowed to float on the way: 0.005 as a double lies just above the half-cent
// and gives 0.01, while 0.005f lies below and gives 0.00. The last two values exceed FLT_MAX.
TEST(Montant, DoublesQuiNeSontPasDesFlottantsCommeSnprintf)
{
    const double cas[] = {1e300, -1e300, DBL_MAX, -DBL_MAX, DBL_TRUE_MIN, 1e-300, 0.005, 0.015,
                          1.005, 2.675, 0.125000000000001, 1e39, 3.4028235677973366e38};
    for (double v : cas) {
        char attendu[TAILLE_MONTANT];
        std::snprintf(attendu, sizeof attendu, "%.2f", v);
        EXPECT_EQ(montant(v), attendu);
    }
}

// The 14 bytes are reached by -999999999.999, which rounds to -1000000000.00: a sign, ten digits,
// the point and two decimals. 999999999.0f is already 1e9 once stored as a float, so it falls
// under the full room.
TEST(Montant, LaBorneAnnonceeCouvreLeTexteAutourDUnMilliard)
{
    // 14 bytes below a billion in magnitude, the rounding up to 10 digits
    // included; the full room beyond.
    const double cas[] = {999999999.994, 999999999.995, 999999999.996, std::nextafter(1e9, 0.0),
                          1e9, -999999999.999, static_cast<double>(999999999.0f), 1e18, -DBL_MAX};
    for (double v : cas) {
        char texte[TAILLE_MONTANT];
        const std::size_t n = ecrireMontant(texte, v);
        EXPECT_LE(n, borneMontant(v)) << std::string(texte, n);
        EXPECT_EQ(montants::comparer(v).egal, true) << std::string(texte, n);
    }
    EXPECT_EQ(borneMontant(999999999.999), 14u);
    EXPECT_EQ(borneMontant(1e9), TAILLE_MONTANT);
    // A NaN has no magnitude to compare with a billion, so it must get the full room.
    EXPECT_EQ(borneMontant(std::numeric_limits<double>::quiet_NaN()), TAILLE_MONTANT);
}

TEST(Montant, CentimesEtLeursVoisinsCommeSnprintf)
{
    Ecarts ecarts;
    // Covers all cents from 0.00 to 200.00; each k checks six values, the nearest float and its
    // two neighbours with both signs.
    for (std::uint64_t k = 0; k <= 20000; ++k) {
        montants::centime(k, ecarts);
    }
    std::mt19937_64 alea(11);
    for (int i = 0; i < 50000; ++i) {
        // The + 1 lets the draw reach CENTIMES itself, that is 1000000.00.
        montants::centime(alea() % (montants::CENTIMES + 1), ecarts);
    }
    // The upper end is checked explicitly, since the draw may miss it.
    montants::centime(montants::CENTIMES, ecarts);
    EXPECT_EQ(ecarts.nombre, 0) << ecarts.exemples;
}

// Few half-cents are exact floats: k = 12 gives 0.125, a true tie, but k = 0 gives 0.005, whose
// nearest float lies just below. The neighbours check that rounding turns at the right float.
TEST(Montant, DemiCentimesEtLeursVoisinsCommeSnprintf)
{
    Ecarts ecarts;
    for (std::uint64_t k = 0; k <= 20000; ++k) {
        montants::demiCentime(k, ecarts);
    }
    std::mt19937_64 alea(12);
    for (int i = 0; i < 50000; ++i) {
        montants::demiCentime(alea() % (montants::CENTIMES + 1), ecarts);
    }
    EXPECT_EQ(ecarts.nombre, 0) << ecarts.exemples;
}

TEST(Montant, EgalitesExactesEnHuitiemesAuPairCommeSnprintf)
{
    Ecarts ecarts;
    // Only odd j give ties, with .125, .375, .625 or .875 as decimals; an even j gives quarters,
    // which need no rounding.
    for (std::uint64_t j = 1; j < 40000; j += 2) {
        montants::egaliteEnHuitiemes(j, ecarts);
    }
    std::mt19937_64 alea(13);
    for (int i = 0; i < 40000; ++i) {
        // Setting the low bit makes j odd and keeps it below 2^24, as the largest even remainder
        // is 2^24 - 2.
        montants::egaliteEnHuitiemes((alea() % montants::HUITIEMES) | 1, ecarts);
    }
    montants::egaliteEnHuitiemes(montants::HUITIEMES - 1, ecarts);
    EXPECT_EQ(ecarts.nombre, 0) << ecarts.exemples;
}

TEST(Montant, AutourDesPuissancesDeDeuxEtDeDixCommeSnprintf)
{
    Ecarts ecarts;
    montants::puissances(ecarts);
    // Guards against a set that comes out nearly empty and so passes: 277 powers of two and 85 of
    // ten, with 9 floats and 2 signs each, make 6516 checks.
    EXPECT_GT(ecarts.verifies, 5000);
    EXPECT_EQ(ecarts.nombre, 0) << ecarts.exemples;
}

TEST(Montant, MotifsDeFlottantsAuHasardCommeSnprintf)
{
    Ecarts ecarts;
    std::mt19937_64 alea(14);
    for (std::uint64_t i = 0; i < 1000000; ++i) {
        // The index picks the kind of pattern, so a million draws include 125000 with a zero
        // exponent and 125000 infinities or NaNs.
        montants::motifFlottant(montants::motifFlottantAuHasard(alea, i), ecarts);
    }
    EXPECT_EQ(ecarts.nombre, 0) << ecarts.exemples;
}

TEST(Montant, MotifsDeDoublesAuHasardCommeSnprintf)
{
    Ecarts ecarts;
    std::mt19937_64 alea(15);
    for (std::uint64_t i = 0; i < 100000; ++i) {
        // Of these, 25000 are forced into the range of amounts, which plain random bits would
        // seldom hit.
        montants::motifDouble(montants::motifDoubleAuHasard(alea, i), ecarts);
    }
    EXPECT_EQ(ecarts.nombre, 0) << ecarts.exemples;
}

} // namespace
