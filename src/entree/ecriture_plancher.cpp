// The formatting floor: the output functions of entree/ecriture.h by the C
// library. Every screen goes to vfprintf on stdout, every formatted text to
// vsnprintf, through stdio's buffer of the same size as the program's own,
// written out at the same moments. The same bytes as the program's own
// writer, at printf's cost: the tests compare the two builds and the
// benchmark times them (the executable boutique_vfprintf).
#include "entree/ecriture.h"

#include <cstdarg>
#include <cstdio>

namespace {

// stdio's buffer of standard output.
char tampon[1 << 16];

} // namespace

void initialiserSortie()
{
    std::setvbuf(stdout, tampon, _IOFBF, sizeof tampon);
}

void ecrireSortie(const char* octets, std::size_t n)
{
    std::fwrite(octets, 1, n, stdout);
}

void viderSortie()
{
    std::fflush(stdout);
}

void ecrire(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stdout, format, arguments);
    va_end(arguments);
}

void ecrireChaine(const char* texte)
{
    std::fputs(texte, stdout);
}

std::size_t formater(char* texte, std::size_t capacite, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int n = std::vsnprintf(texte, capacite, format, arguments);
    va_end(arguments);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}
