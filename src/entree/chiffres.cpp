#include "entree/chiffres.h"

std::size_t ecrireChiffres(char* texte, std::uint64_t n)
{
    std::size_t nb = 1;
    for (std::uint64_t p = n; p >= 10; p /= 10) {
        ++nb;
    }
    for (std::size_t i = nb; i-- > 0;) {
        texte[i] = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    return nb;
}

std::size_t ecrireEntier(char* texte, int valeur)
{
    const std::uint32_t grandeur = valeur < 0 ? 0u - static_cast<std::uint32_t>(valeur)
                                              : static_cast<std::uint32_t>(valeur);
    std::size_t n = 0;
    if (valeur < 0) {
        texte[n++] = '-';
    }
    return n + ecrireChiffres(texte + n, grandeur);
}
