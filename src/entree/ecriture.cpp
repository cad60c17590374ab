#include "entree/ecriture.h"

#include "entree/console.h"
#include "entree/montant.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>

#ifdef BOUTIQUE_SORTIE_VFPRINTF
#include <cstdio>
#endif

namespace {

#ifndef BOUTIQUE_SORTIE_VFPRINTF

// Room for the "%d" of any int: "-2147483648".
constexpr std::size_t TAILLE_ENTIER = 11;

// Writes `valeur` as "%d" into `texte` (at least TAILLE_ENTIER bytes, no
// terminator); returns the number of bytes written.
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

// Where the output of ecrire goes: straight into the free room of the
// console's buffer; a piece that does not fit goes through ecrireSortie,
// which writes the full buffer out.
struct VersSortie {
    PlaceEnSortie place = placeEnSortie();
    char* curseur = place.debut;

    std::size_t reste() const { return static_cast<std::size_t>(place.fin - curseur); }

    void ajouter(const char* octets, std::size_t n)
    {
        if (n <= reste()) {
            std::memcpy(curseur, octets, n);
            curseur += n;
            return;
        }
        sortieRemplieJusqua(curseur);
        ecrireSortie(octets, n);
        place = placeEnSortie();
        curseur = place.debut;
    }

    // A conversion of at most TAILLE bytes, written by convertir(char*),
    // which returns its length: in place when it surely fits.
    template <std::size_t TAILLE, typename Conversion>
    void conversion(Conversion convertir)
    {
        if (TAILLE <= reste()) {
            curseur += convertir(curseur);
            return;
        }
        char texte[TAILLE];
        ajouter(texte, convertir(texte));
    }

    void terminer() { sortieRemplieJusqua(curseur); }
};

// Where the output of formater goes: a bounded text.
struct VersTexte {
    char* texte;
    std::size_t capacite;
    std::size_t longueur;

    void ajouter(const char* octets, std::size_t n)
    {
        if (longueur + 1 < capacite) {
            const std::size_t place = capacite - 1 - longueur;
            std::memcpy(texte + longueur, octets, n < place ? n : place);
        }
        longueur += n;
    }

    template <std::size_t TAILLE, typename Conversion>
    void conversion(Conversion convertir)
    {
        char morceau[TAILLE];
        ajouter(morceau, convertir(morceau));
    }
};

// Writes `format` with its arguments to `cible`: the fixed text between the
// conversions as runs of bytes, each conversion by its own writer.
template <typename Cible>
void formaterVers(Cible& cible, const char* format, va_list arguments)
{
    const char* suite = format;
    for (;;) {
        const char* pourcent = strchrnul(suite, '%');
        if (pourcent != suite) {
            cible.ajouter(suite, static_cast<std::size_t>(pourcent - suite));
        }
        if (*pourcent == '\0') {
            return;
        }
        const char* directive = pourcent + 1;
        if (directive[0] == 'd') {
            const int valeur = va_arg(arguments, int);
            cible.template conversion<TAILLE_ENTIER>(
                [valeur](char* texte) { return ecrireEntier(texte, valeur); });
            suite = directive + 1;
        } else if (directive[0] == 's') {
            const char* texte = va_arg(arguments, const char*);
            if (texte == nullptr) {
                texte = "(null)";
            }
            cible.ajouter(texte, std::strlen(texte));
            suite = directive + 1;
        } else if (directive[0] == '.' && directive[1] == '2' && directive[2] == 'f') {
            const double valeur = va_arg(arguments, double);
            cible.template conversion<TAILLE_MONTANT>(
                [valeur](char* texte) { return ecrireMontant(texte, valeur); });
            suite = directive + 3;
        } else {
            cible.ajouter(pourcent, 1);
            suite = directive;
        }
    }
}

#endif

} // namespace

#ifndef BOUTIQUE_SORTIE_VFPRINTF

void ecrire(const char* format, ...)
{
    VersSortie sortie;
    va_list arguments;
    va_start(arguments, format);
    formaterVers(sortie, format, arguments);
    va_end(arguments);
    sortie.terminer();
}

void ecrireChaine(const char* texte)
{
    ecrireSortie(texte, std::strlen(texte));
}

std::size_t formater(char* texte, std::size_t capacite, const char* format, ...)
{
    VersTexte cible{texte, capacite, 0};
    va_list arguments;
    va_start(arguments, format);
    formaterVers(cible, format, arguments);
    va_end(arguments);
    if (capacite > 0) {
        texte[cible.longueur < capacite ? cible.longueur : capacite - 1] = '\0';
    }
    return cible.longueur;
}

#else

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

#endif
