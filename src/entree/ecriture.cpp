// The program's own output: the buffer of standard output, and the writer of
// the formats that did not get room in place in it.
#include "entree/ecriture.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <unistd.h>

namespace {

// The buffer of standard output: [tampon, placeEnSortie.curseur) waits to
// be written.
char tampon[1 << 16];

// Where the output of ecrireDecoupe goes: the buffer, filled to its last
// byte before it is written out.
struct VersSortie {
    void ajouter(const char* octets, std::size_t n) { ecrireSortie(octets, n); }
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
};

// Writes the pieces `morceau`, ... of `format` with the arguments of their
// directives to `cible`, up to the piece followed by no directive.
template <typename Cible>
void formaterVers(Cible& cible, const char* format, const Morceau* morceau, va_list arguments)
{
    for (;; ++morceau) {
        cible.ajouter(format + morceau->debut, morceau->longueur);
        switch (morceau->suivie) {
        case Directive::Aucune:
            return;
        case Directive::Entier: {
            char texte[TAILLE_ENTIER];
            cible.ajouter(texte, ecrireEntier(texte, va_arg(arguments, int)));
            break;
        }
        case Directive::Texte: {
            const char* texte = texteOuNull(va_arg(arguments, const char*));
            cible.ajouter(texte, std::strlen(texte));
            break;
        }
        case Directive::Montant: {
            char texte[TAILLE_MONTANT];
            cible.ajouter(texte, ecrireMontant(texte, va_arg(arguments, double)));
            break;
        }
        }
    }
}

} // namespace

PlaceEnSortie placeEnSortie = {tampon, tampon + sizeof tampon};

void initialiserSortie()
{
    placeEnSortie.curseur = tampon;
}

void ecrireSortie(const char* octets, std::size_t n)
{
    for (;;) {
        const std::size_t place = static_cast<std::size_t>(placeEnSortie.fin - placeEnSortie.curseur);
        if (n <= place) {
            std::memcpy(placeEnSortie.curseur, octets, n);
            placeEnSortie.curseur += n;
            return;
        }
        std::memcpy(placeEnSortie.curseur, octets, place);
        placeEnSortie.curseur += place;
        octets += place;
        n -= place;
        viderSortie();
    }
}

void viderSortie()
{
    const std::size_t rempli = static_cast<std::size_t>(placeEnSortie.curseur - tampon);
    std::size_t ecrit = 0;
    while (ecrit < rempli) {
        ssize_t n = write(STDOUT_FILENO, tampon + ecrit, rempli - ecrit);
        if (n > 0) {
            ecrit += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    placeEnSortie.curseur = tampon;
}

char* placeEnTexte(char* texte, std::size_t capacite, std::size_t taille)
{
    return taille < capacite ? texte : nullptr;
}

void ecrireChaine(const char* texte)
{
    ecrireSortie(texte, std::strlen(texte));
}

void ecrireDecoupe(const char* format, const Morceau* morceaux, ...)
{
    VersSortie cible;
    va_list arguments;
    va_start(arguments, morceaux);
    formaterVers(cible, format, morceaux, arguments);
    va_end(arguments);
}

std::size_t formaterDecoupe(char* texte, std::size_t capacite, const char* format,
                            const Morceau* morceaux, ...)
{
    VersTexte cible{texte, capacite, 0};
    va_list arguments;
    va_start(arguments, morceaux);
    formaterVers(cible, format, morceaux, arguments);
    va_end(arguments);
    if (capacite > 0) {
        texte[cible.longueur < capacite ? cible.longueur : capacite - 1] = '\0';
    }
    return cible.longueur;
}
