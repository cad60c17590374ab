// The counter's output. Standard output is kept in a buffer and written out
// when it is full and at the end of the run; a line for standard error is
// built whole in a Texte, then written in one write, after what waits on
// standard output, so that both streams keep their order.
//
// Nothing here is written while the save lock is held: the commands collect
// what they have to say, release the lock, then print it.
#pragma once

#include "entree/sortie_descripteur.h"

#include <cstddef>
#include <cstdint>

// A line (or a few) being built: at most TEXTE_MAX bytes are kept, the rest
// of a longer text is dropped.
constexpr std::size_t TEXTE_MAX = 2048;

struct Texte {
    char octets[TEXTE_MAX];
    std::size_t n;
};

// Empties `texte`.
void vider(Texte& texte);

// Appends the n bytes at `octets`.
void ajouter(Texte& texte, const char* octets, std::size_t n);

// Appends a text ended by '\0'.
void ajouter(Texte& texte, const char* chaine);

// Appends `nombre` in decimal.
void ajouterNombre(Texte& texte, std::uint64_t nombre);

// Appends `entier` as "%d" writes it.
void ajouterEntier(Texte& texte, std::int64_t entier);

// Appends the n bytes at `octets` after as many spaces as it takes for them
// to end `colonnes` columns further (UTF-8: a character is a column); none
// when they are as wide or wider.
void ajouterADroite(Texte& texte, const char* octets, std::size_t n, std::size_t colonnes);

// The width of a line of figures (a day's, a closing's): a label on the
// left, its value on the right.
constexpr std::size_t LARGEUR_CHIFFRES = 32;

// Appends "<libelle><spaces><n bytes of valeur>\n", LARGEUR_CHIFFRES
// columns wide (more when they do not fit).
void ajouterChiffre(Texte& texte, const char* libelle, const char* valeur, std::size_t n);

// The counter's columns, in characters, two spaces before each, within 58
// columns: a reference and a quantity, then an amount (unit and line price).
constexpr std::size_t COLONNE_REFERENCE = 11;
constexpr std::size_t COLONNE_QUANTITE = 11;
constexpr std::size_t COLONNE_PRIX = 14;

// Appends two spaces, then the n bytes at `texte` right-aligned on `colonnes`.
void ajouterColonne(Texte& texte, const char* octets, std::size_t n, std::size_t colonnes);

// The same for `entier` as "%d" writes it.
void ajouterColonne(Texte& texte, std::int64_t entier, std::size_t colonnes);

// The columns a UTF-8 text takes: its bytes but the continuation ones.
std::size_t colonnesDe(const char* octets, std::size_t n);

// Standard output through its buffer; not copied once started.
struct Impression {
    char tampon[1 << 16];
    SortieDescripteur sortie; // towards standard output, through tampon
    int erreur; // of the first write to standard output that failed, 0 while none has
};

// Starts `impression` empty, with no error.
void commencerImpression(Impression& impression);

// Appends to standard output.
void imprimer(Impression& impression, const char* octets, std::size_t n);
void imprimer(Impression& impression, const char* chaine);
void imprimer(Impression& impression, const Texte& texte);

// Writes out what waits for standard output. A write that fails drops what
// it could not write, and its error is kept in impression.erreur.
void terminerImpression(Impression& impression);

// Forgets the error of standard output, once it was said: the run then ends
// as done.
void oublierErreurDeSortie(Impression& impression);

// Writes `texte` on standard error, after writing out standard output.
void signaler(Impression& impression, const Texte& texte);

// The same for a fixed text.
void signaler(Impression& impression, const char* chaine);
