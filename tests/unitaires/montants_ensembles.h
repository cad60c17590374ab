// The sets of values on which the amount formatting is compared with the C
// library's "%.2f": shared by the unit tests (a fixed-seed slice of each set)
// and by the complete run (mesures/montants_complets.cpp, every set
// whole and every float bit pattern).
#pragma once

#include "entree/ecriture.h"
#include "entree/montant.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace montants {

// The program's text and the C library's for one value; equal only when the
// text is also within the bound the writer announces for the value, and when
// formater writes the same text both ways a data file's row or a report
// line may take: in place, in room enough for the value's bound, and in room
// for the text and its terminator only (piece by piece whenever that room is
// below the bound).
struct Comparaison {
    bool egal;
    std::string obtenu;
    std::string attendu;
};

inline Comparaison comparer(double valeur)
{
    char obtenu[TAILLE_MONTANT + 1];
    const std::size_t n = ecrireMontant(obtenu, valeur);
    char attendu[TAILLE_MONTANT + 1];
    const int m = std::snprintf(attendu, sizeof attendu, "%.2f", valeur);
    char enPlace[TAILLE_MONTANT + 1];
    const std::size_t nEnPlace = formater(enPlace, sizeof enPlace, "%.2f", valeur);
    char enMorceaux[TAILLE_MONTANT + 1];
    const std::size_t nEnMorceaux = formater(enMorceaux, n + 1, "%.2f", valeur);
    Comparaison c;
    c.egal = m >= 0 && n == static_cast<std::size_t>(m) && std::memcmp(obtenu, attendu, n) == 0 &&
             n <= borneMontant(valeur) && nEnPlace == n && std::memcmp(enPlace, attendu, n + 1) == 0 &&
             nEnMorceaux == n && std::memcmp(enMorceaux, attendu, n + 1) == 0;
    if (!c.egal) {
        c.obtenu.assign(obtenu, n);
        c.attendu.assign(attendu, m > 0 ? static_cast<std::size_t>(m) : 0);
    }
    return c;
}

// The float nearest to the decimal text `texte` (strtof rounds correctly).
inline float flottantLePlusProche(const char* texte)
{
    return std::strtof(texte, nullptr);
}

// f and its two float neighbours, each with both signs.
template <typename Verifier>
void avecVoisins(float f, Verifier& verifier)
{
    const float valeurs[3] = {f, std::nextafterf(f, -INFINITY), std::nextafterf(f, INFINITY)};
    for (float v : valeurs) {
        verifier(static_cast<double>(v));
        verifier(-static_cast<double>(v));
    }
}

// The cent k/100 as its nearest float and the two neighbours, both signs.
template <typename Verifier>
void centime(std::uint64_t k, Verifier& verifier)
{
    char texte[32];
    std::snprintf(texte, sizeof texte, "%llu.%02llu", static_cast<unsigned long long>(k / 100),
                  static_cast<unsigned long long>(k % 100));
    avecVoisins(flottantLePlusProche(texte), verifier);
}

// The half-cent (2k + 1)/200 as its nearest float and the two neighbours,
// both signs.
template <typename Verifier>
void demiCentime(std::uint64_t k, Verifier& verifier)
{
    char texte[32];
    std::snprintf(texte, sizeof texte, "%llu.%02llu5", static_cast<unsigned long long>(k / 100),
                  static_cast<unsigned long long>(k % 100));
    avecVoisins(flottantLePlusProche(texte), verifier);
}

// The exact tie j/8 (j odd, below 2^24: a float), both signs.
template <typename Verifier>
void egaliteEnHuitiemes(std::uint64_t j, Verifier& verifier)
{
    const double v = static_cast<double>(j) / 8;
    verifier(v);
    verifier(-v);
}

// Every power of two of the float range and every power of ten from 10^-46
// to 10^38 (as their nearest float), each with its four floats on either
// side, both signs.
template <typename Verifier>
void puissances(Verifier& verifier)
{
    auto autour = [&](float f) {
        float bas = f;
        float haut = f;
        for (int i = 0; i < 4; ++i) {
            bas = std::nextafterf(bas, -INFINITY);
            haut = std::nextafterf(haut, INFINITY);
        }
        for (float v = bas; v <= haut; v = std::nextafterf(v, INFINITY)) {
            verifier(static_cast<double>(v));
            verifier(-static_cast<double>(v));
            if (v == haut) {
                break;
            }
        }
    };
    for (int e = -149; e <= 127; ++e) {
        autour(std::ldexp(1.0f, e));
    }
    for (int p = -46; p <= 38; ++p) {
        char texte[16];
        std::snprintf(texte, sizeof texte, "1e%d", p);
        autour(flottantLePlusProche(texte));
    }
}

// The float of a bit pattern, promoted to double.
template <typename Verifier>
void motifFlottant(std::uint32_t bits, Verifier& verifier)
{
    verifier(static_cast<double>(std::bit_cast<float>(bits)));
}

// The double of a bit pattern.
template <typename Verifier>
void motifDouble(std::uint64_t bits, Verifier& verifier)
{
    verifier(std::bit_cast<double>(bits));
}

// The i-th random float bit pattern drawn from `alea`: one in eight with a
// zero exponent (zeros and subnormals), one in eight with a full one
// (infinities and NaNs), any sign.
template <typename Alea>
std::uint32_t motifFlottantAuHasard(Alea& alea, std::uint64_t i)
{
    std::uint32_t bits = static_cast<std::uint32_t>(alea());
    if (i % 8 == 0) {
        bits &= 0x807fffffu;
    } else if (i % 8 == 1) {
        bits |= 0x7f800000u;
        if (i % 64 == 1) {
            bits &= 0xff800000u; // an infinity
        }
    }
    return bits;
}

// The i-th random double bit pattern: likewise one in eight with a zero and
// one in eight with a full exponent, and one in four a double of the amounts'
// range (below 10^7 in magnitude) with all its bits random.
template <typename Alea>
std::uint64_t motifDoubleAuHasard(Alea& alea, std::uint64_t i)
{
    std::uint64_t bits = alea();
    if (i % 8 == 0) {
        bits &= 0x800fffffffffffffull;
    } else if (i % 8 == 1) {
        bits |= 0x7ff0000000000000ull;
    } else if (i % 4 == 2) {
        // Exponent between 2^-20 and 2^23.
        const std::uint64_t exposant = 1023 - 20 + (bits >> 52) % 44;
        bits = (bits & 0x800fffffffffffffull) | (exposant << 52);
    }
    return bits;
}

// The largest k, j of the sets.
constexpr std::uint64_t CENTIMES = 100000000;        // k/100 and (2k + 1)/200 for k <= 10^8
constexpr std::uint64_t HUITIEMES = 1u << 24;         // j/8 for odd j < 2^24
constexpr std::uint64_t MOTIFS_AU_HASARD = 10000000;  // random floats, random doubles

} // namespace montants
