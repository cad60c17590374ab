// The decimal digits of integers, as printf writes them ("%d", "%llu"), two
// at a time from the table of the hundred pairs "00" to "99": one division by
// 100 (which the compiler makes a multiplication) for every two digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Room for the "%d" of any int: "-2147483648".
constexpr std::size_t TAILLE_ENTIER = 11;

// Writes the two digits of `n` (below 100), a leading zero included.
void ecrireDeuxChiffres(char* texte, unsigned n);

// Writes the decimal digits of `n` (at least one, no sign, no terminator)
// at `texte` and returns how many: at most 20.
std::size_t ecrireChiffres(char* texte, std::uint64_t n);

// Writes `valeur` as "%d" into `texte` (at least TAILLE_ENTIER bytes, no
// terminator); returns the number of bytes written.
std::size_t ecrireEntier(char* texte, int valeur);

// ---- Inline part --------------------------------------------------------

// The hundred pairs of digits, "00" to "99", one after the other.
inline constexpr char PAIRES_DE_CHIFFRES[] = "00010203040506070809"
                                             "10111213141516171819"
                                             "20212223242526272829"
                                             "30313233343536373839"
                                             "40414243444546474849"
                                             "50515253545556575859"
                                             "60616263646566676869"
                                             "70717273747576777879"
                                             "80818283848586878889"
                                             "90919293949596979899";

inline void ecrireDeuxChiffres(char* texte, unsigned n)
{
    std::memcpy(texte, PAIRES_DE_CHIFFRES + 2 * n, 2);
}

// The digits of an `n` below 10^4; returns how many.
inline std::size_t ecrireQuatreChiffresAuPlus(char* texte, unsigned n)
{
    if (n < 10) {
        texte[0] = static_cast<char>('0' + n);
        return 1;
    }
    if (n < 100) {
        ecrireDeuxChiffres(texte, n);
        return 2;
    }
    const unsigned haut = n / 100;
    if (haut < 10) {
        texte[0] = static_cast<char>('0' + haut);
        ecrireDeuxChiffres(texte + 1, n % 100);
        return 3;
    }
    ecrireDeuxChiffres(texte, haut);
    ecrireDeuxChiffres(texte + 2, n % 100);
    return 4;
}

// The digits of an `n` below 10^8, the integer part of every amount below
// 2^23 among them; returns how many. No loop and no call: a short amount
// needs no more than a few registers.
inline std::size_t ecrireHuitChiffresAuPlus(char* texte, std::uint32_t n)
{
    if (n < 10000) {
        return ecrireQuatreChiffresAuPlus(texte, n);
    }
    const std::size_t nb = ecrireQuatreChiffresAuPlus(texte, n / 10000);
    const unsigned bas = n % 10000;
    ecrireDeuxChiffres(texte + nb, bas / 100);
    ecrireDeuxChiffres(texte + nb + 2, bas % 100);
    return nb + 4;
}

// The digits of an `n` of 10^8 and more, which a screen seldom shows.
std::size_t ecrireChiffresLongs(char* texte, std::uint64_t n);

inline std::size_t ecrireChiffres(char* texte, std::uint64_t n)
{
    if (n < 100000000) {
        return ecrireHuitChiffresAuPlus(texte, static_cast<std::uint32_t>(n));
    }
    return ecrireChiffresLongs(texte, n);
}

inline std::size_t ecrireEntier(char* texte, int valeur)
{
    const std::uint32_t grandeur = valeur < 0 ? 0u - static_cast<std::uint32_t>(valeur)
                                              : static_cast<std::uint32_t>(valeur);
    std::size_t n = 0;
    if (valeur < 0) {
        texte[n++] = '-';
    }
    return n + ecrireChiffres(texte + n, grandeur);
}
