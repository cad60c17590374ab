// The formatting floor: the output functions of entree/ecriture.h by the C
// library. Every format goes whole, with its arguments, to vfprintf on
// stdout or stderr or to vsnprintf; standard output through stdio's buffer
// of the same size as the program's own, written out at the same moments. The same bytes as the
// program's own writer, at printf's cost: the tests compare the two builds
// and the benchmark times them (the executable boutique_vfprintf).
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

// The buffer is stdio's: no room in place, every format goes to
// ecrireDecoupe, every fixed text to ecrireSortie. Nothing is written through
// this one.
SortieDescripteur sortieStandard = {nullptr, nullptr, nullptr, -1, 0};

// No formatted text is written in place either: formaterDecoupe writes it.
char* placeEnTexte(char*, std::size_t, std::size_t)
{
    return nullptr;
}

void ecrireChaine(const char* texte)
{
    std::fputs(texte, stdout);
}

void ecrireDecoupe(const char* format, const Morceau* morceaux, ...)
{
    va_list arguments;
    va_start(arguments, morceaux);
    std::vfprintf(stdout, format, arguments);
    va_end(arguments);
}

std::size_t formaterDecoupe(char* texte, std::size_t capacite, const char* format,
                            const Morceau* morceaux, ...)
{
    va_list arguments;
    va_start(arguments, morceaux);
    const int n = std::vsnprintf(texte, capacite, format, arguments);
    va_end(arguments);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void ecrireErreurDecoupe(const char* format, const Morceau* morceaux, ...)
{
    va_list arguments;
    va_start(arguments, morceaux);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}
