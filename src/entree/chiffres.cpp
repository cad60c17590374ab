#include "entree/chiffres.h"

std::size_t ecrireChiffresLongs(char* texte, std::uint64_t n)
{
    std::size_t nb = 9;
    for (std::uint64_t puissance = 1000000000; nb < 20 && n >= puissance; puissance *= 10) {
        ++nb;
    }
    // From the last pair to the first; a lone leading digit last of all.
    char* fin = texte + nb;
    for (; n >= 100; n /= 100) {
        fin -= 2;
        ecrireDeuxChiffres(fin, static_cast<unsigned>(n % 100));
    }
    if (n >= 10) {
        ecrireDeuxChiffres(fin - 2, static_cast<unsigned>(n));
    } else {
        fin[-1] = static_cast<char>('0' + n);
    }
    return nb;
}
