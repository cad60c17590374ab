// The program's own output: the buffer of standard output, and the writer of
// the formats that did not get room in place in it or that go to standard
// error.
#include "entree/ecriture.h"

#include "entree/sortie_descripteur.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// The buffer of standard output: [tampon, sortieStandard.curseur) waits to
// be written.
char tampon[1 << 16];

// Where the output of ecrireDecoupe goes: the buffer of standard output,
// filled to its last byte before it is written out.
struct VersSortie {
    void ajouter(const char* octets, std::size_t n) { ajouterEnSortie(sortieStandard, octets, n); }
};

// Where the output of ecrireErreurDecoupe goes: stdio's standard error,
// unbuffered, handed a block at a time. A block is as large as the one stdio
// formats a call to vfprintf through on an unbuffered stream, so that a text
// goes out in as many writes as before.
struct VersErreur {
    char bloc[8192];
    std::size_t rempli;

    void ajouter(const char* octets, std::size_t n)
    {
        while (n > 0) {
            std::size_t morceau = sizeof bloc - rempli;
            if (morceau > n) {
                morceau = n;
            }
            std::memcpy(bloc + rempli, octets, morceau);
            rempli += morceau;
            octets += morceau;
            n -= morceau;
            if (rempli == sizeof bloc) {
                envoyer();
            }
        }
    }

    void envoyer()
    {
        std::fwrite(bloc, 1, rempli, stderr);
        rempli = 0;
    }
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

// Ready from the start, so that a text written before initialiserSortie is
// kept too.
SortieDescripteur sortieStandard = {tampon, tampon + sizeof tampon, tampon, STDOUT_FILENO, 0};

void initialiserSortie()
{
    commencerSortie(sortieStandard, STDOUT_FILENO, tampon, sizeof tampon);
}

void ecrireSortie(const char* octets, std::size_t n)
{
    ajouterEnSortie(sortieStandard, octets, n);
}

void viderSortie()
{
    envoyerSortie(sortieStandard);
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

void ecrireErreurDecoupe(const char* format, const Morceau* morceaux, ...)
{
    VersErreur cible;
    cible.rempli = 0;
    va_list arguments;
    va_start(arguments, morceaux);
    formaterVers(cible, format, morceaux, arguments);
    va_end(arguments);
    cible.envoyer();
}
