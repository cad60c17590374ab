#include "entree/montant.h"

#include "entree/chiffres.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

__extension__ typedef unsigned __int128 Entier128;

constexpr std::uint32_t DIX_PUISSANCE_9 = 1000000000;

// Writes the 9 digits of `n` (below 10^9), leading zeros included: four
// pairs after the leading digit.
void ecrire9Chiffres(char* texte, std::uint32_t n)
{
    for (std::size_t fin = 9; fin > 1; fin -= 2) {
        ecrireDeuxChiffres(texte + fin - 2, n % 100);
        n /= 100;
    }
    texte[0] = static_cast<char>('0' + n);
}

// Writes the decimal digits of a 128-bit integer; returns how many. The
// number is cut into groups of 9 digits by long division over its four
// 32-bit parts, each step within 64 bits (no 128-bit division, which would
// need the compiler's support library at run time).
std::size_t ecrireChiffres128(char* texte, Entier128 n)
{
    if (n >> 64 == 0) {
        return ecrireChiffres(texte, static_cast<std::uint64_t>(n));
    }
    std::uint32_t parties[4];
    for (int i = 0; i < 4; ++i) {
        parties[i] = static_cast<std::uint32_t>(n >> (32 * (3 - i)));
    }
    // 2^128 < 10^45: at most four groups below the leading one.
    std::uint32_t groupes[5];
    std::size_t nbGroupes = 0;
    bool reste = true;
    while (reste) {
        std::uint64_t r = 0;
        reste = false;
        for (std::uint32_t& partie : parties) {
            const std::uint64_t courant = (r << 32) | partie; // r < 10^9 < 2^30
            partie = static_cast<std::uint32_t>(courant / DIX_PUISSANCE_9);
            r = courant % DIX_PUISSANCE_9;
            reste = reste || partie != 0;
        }
        groupes[nbGroupes++] = static_cast<std::uint32_t>(r);
    }
    std::size_t nb = ecrireChiffres(texte, groupes[--nbGroupes]);
    while (nbGroupes > 0) {
        ecrire9Chiffres(texte + nb, groupes[--nbGroupes]);
        nb += 9;
    }
    return nb;
}

// The "%.2f" of a float of 2^23 and more, its sign aside: an integer
// m x 2^k below 2^128 (m < 2^24, 0 <= k <= 104), followed by ".00".
std::size_t ecrireGrandFlottant(char* texte, std::uint32_t bits)
{
    const std::uint32_t m = (bits & 0x7fffff) | 0x800000;
    const int k = static_cast<int>((bits >> 23) & 0xff) - 150;
    std::size_t nb = ecrireChiffres128(texte, static_cast<Entier128>(m) << k);
    std::memcpy(texte + nb, ".00", 3);
    return nb + 3;
}

// The "%.2f" of every value but the floats below 2^23: the larger floats,
// the infinities and NaNs, the doubles that are no float's value. Kept out
// of the common path, which then needs neither its registers nor its stack.
[[gnu::noinline]] std::size_t ecrireMontantRare(char* texte, double valeur)
{
    std::size_t nb = 0;
    if (std::signbit(valeur)) {
        texte[nb++] = '-';
    }
    if (std::isnan(valeur)) {
        std::memcpy(texte + nb, "nan", 3);
        return nb + 3;
    }
    if (std::isinf(valeur)) {
        std::memcpy(texte + nb, "inf", 3);
        return nb + 3;
    }
    // Within the float range the conversion is defined; it is exact when the
    // double is a float's value.
    if (std::fabs(valeur) <= static_cast<double>(FLT_MAX)) {
        const float flottant = static_cast<float>(valeur);
        if (static_cast<double>(flottant) == valeur) {
            const std::uint32_t bits = std::bit_cast<std::uint32_t>(flottant) & 0x7fffffff;
            return nb + ecrireGrandFlottant(texte + nb, bits);
        }
    }
    // A finite double that no float holds: the one amount the program leaves
    // to the C library's formatting. Every amount it shows or saves is a
    // float's value and never comes here.
    const int n = std::snprintf(texte, TAILLE_MONTANT, "%.2f", valeur);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// The units of 10^4 and more of an amount, then ".", the two decimals.
// Out of line: a screen seldom shows them, and the common path then needs
// no more registers than it uses.
[[gnu::noinline]] std::size_t ecrireGrandesUnites(char* texte, std::uint32_t unites,
                                                  unsigned decimales)
{
    const std::size_t nb = ecrireHuitChiffresAuPlus(texte, unites);
    texte[nb] = '.';
    ecrireDeuxChiffres(texte + nb + 1, decimales);
    return nb + 3;
}

} // namespace

std::size_t ecrireMontant(char* texte, double valeur)
{
    const double grandeur = std::fabs(valeur);
    // The common case: a float's value below 2^23 (a NaN is not).
    if (grandeur < 0x1p23 && static_cast<double>(static_cast<float>(valeur)) == valeur) {
        // 100 x |v| is exact: v = m x 2^k with m < 2^24, and 100 x m < 2^31
        // fits in the 53 bits of a double. So are its integer part (below
        // 2^30) and its fraction; the hundredths are rounded to the nearest,
        // ties to even.
        const double centiemes = grandeur * 100.0;
        std::uint32_t arrondis = static_cast<std::uint32_t>(centiemes);
        const double fraction = centiemes - static_cast<double>(arrondis);
        if (fraction >= 0.5 && (fraction > 0.5 || (arrondis & 1) != 0)) {
            ++arrondis;
        }
        // The sign goes first whenever the sign bit is set: a '-' written in
        // any case, and overwritten by the digits when there is none.
        texte[0] = '-';
        std::size_t nb = std::signbit(valeur) ? 1 : 0;
        const std::uint32_t unites = arrondis / 100; // below 2^23 + 1
        const unsigned decimales = arrondis % 100;
        if (unites >= 10000) {
            return nb + ecrireGrandesUnites(texte + nb, unites, decimales);
        }
        nb += ecrireQuatreChiffresAuPlus(texte + nb, unites);
        texte[nb] = '.';
        ecrireDeuxChiffres(texte + nb + 1, decimales);
        return nb + 3;
    }
    return ecrireMontantRare(texte, valeur);
}

std::size_t ecrireCentimesEnMontant(char* texte, std::int64_t centimes)
{
    // The magnitude in unsigned arithmetic, so that the least int64 has one.
    std::uint64_t grandeur = static_cast<std::uint64_t>(centimes);
    std::size_t n = 0;
    if (centimes < 0) {
        texte[n++] = '-';
        grandeur = 0 - grandeur;
    }
    n += ecrireChiffres(texte + n, grandeur / 100);
    texte[n] = '.';
    ecrireDeuxChiffres(texte + n + 1, static_cast<unsigned>(grandeur % 100));
    return n + 3;
}
