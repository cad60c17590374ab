// The program's own output: the buffer of standard output and the writer
// that fills it in place.
#include "entree/ecriture.h"

#include "entree/montant.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <unistd.h>

namespace {

// The buffer of standard output: octets[0, rempli) waits to be written.
struct Sortie {
    char octets[1 << 16];
    std::size_t rempli;
};

Sortie sortie;

// The free room of the buffer, for a writer that fills it in place: bytes
// may be written at [debut, fin), after which sortieRemplieJusqua() tells
// where they end. No other output in between.
struct PlaceEnSortie {
    char* debut;
    char* fin;
};

PlaceEnSortie placeEnSortie()
{
    return {sortie.octets + sortie.rempli, sortie.octets + sizeof sortie.octets};
}

void sortieRemplieJusqua(const char* fin)
{
    sortie.rempli = static_cast<std::size_t>(fin - sortie.octets);
}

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

} // namespace

void initialiserSortie()
{
    sortie.rempli = 0;
}

void ecrireSortie(const char* octets, std::size_t n)
{
    for (;;) {
        const std::size_t place = sizeof sortie.octets - sortie.rempli;
        if (n <= place) {
            std::memcpy(sortie.octets + sortie.rempli, octets, n);
            sortie.rempli += n;
            return;
        }
        std::memcpy(sortie.octets + sortie.rempli, octets, place);
        sortie.rempli += place;
        octets += place;
        n -= place;
        viderSortie();
    }
}

void viderSortie()
{
    std::size_t ecrit = 0;
    while (ecrit < sortie.rempli) {
        ssize_t n = write(STDOUT_FILENO, sortie.octets + ecrit, sortie.rempli - ecrit);
        if (n > 0) {
            ecrit += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    sortie.rempli = 0;
}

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

