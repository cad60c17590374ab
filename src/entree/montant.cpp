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

// Writes the 9 digits of `n` (below 10^9), leading zeros included.
void ecrire9Chiffres(char* texte, std::uint32_t n)
{
    for (std::size_t i = 9; i-- > 0;) {
        texte[i] = static_cast<char>('0' + n % 10);
        n /= 10;
    }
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

// The hundredths of m x 2^-decalage (1 <= decalage <= 149, m < 2^24),
// rounded to the nearest integer, ties to even.
std::uint64_t centiemesArrondis(std::uint32_t m, unsigned decalage)
{
    const std::uint64_t centiemes = 100 * static_cast<std::uint64_t>(m); // below 2^31
    if (decalage >= 32) {
        return 0; // below 2^31 / 2^32 = 0.5, and never exactly 0.5
    }
    const std::uint64_t quotient = centiemes >> decalage;
    const std::uint64_t reste = centiemes & ((std::uint64_t{1} << decalage) - 1);
    const std::uint64_t moitie = std::uint64_t{1} << (decalage - 1);
    if (reste > moitie || (reste == moitie && (quotient & 1) != 0)) {
        return quotient + 1;
    }
    return quotient;
}

// A finite float's "%.2f", its sign aside.
std::size_t ecrireFlottantPositif(char* texte, std::uint32_t bits)
{
    const unsigned exposant = (bits >> 23) & 0xff;
    const std::uint32_t fraction = bits & 0x7fffff;
    // The value is m x 2^k.
    const std::uint32_t m = exposant == 0 ? fraction : fraction | 0x800000;
    const int k = exposant == 0 ? -149 : static_cast<int>(exposant) - 150;

    if (k >= 0) {
        std::size_t nb = ecrireChiffres128(texte, static_cast<Entier128>(m) << k);
        std::memcpy(texte + nb, ".00", 3);
        return nb + 3;
    }
    const std::uint64_t centiemes = centiemesArrondis(m, static_cast<unsigned>(-k));
    std::size_t nb = ecrireChiffres(texte, centiemes / 100);
    const unsigned decimales = static_cast<unsigned>(centiemes % 100);
    texte[nb] = '.';
    texte[nb + 1] = static_cast<char>('0' + decimales / 10);
    texte[nb + 2] = static_cast<char>('0' + decimales % 10);
    return nb + 3;
}

} // namespace

std::size_t ecrireMontant(char* texte, double valeur)
{
    const bool negatif = std::signbit(valeur);
    std::size_t nb = 0;
    if (negatif) {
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
            return nb + ecrireFlottantPositif(texte + nb, bits);
        }
    }
    const int n = std::snprintf(texte, TAILLE_MONTANT, "%.2f", valeur);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}
