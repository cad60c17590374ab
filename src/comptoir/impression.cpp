/*
 * Builds messages in fixed-size texts and sends them to standard output or standard error. A text
 * is emptied, filled piece by piece, with figures aligned by columns rather than bytes, then
 * handed over whole. Standard output goes through a buffer held in the Impression, which has to be
 * started before use and flushed at the end; standard error is written directly, after that buffer
 * is flushed. The output's error is copied into the Impression after each operation.
 */
#include "comptoir/impression.h"

#include "entree/chiffres.h"
#include "entree/sortie_descripteur.h"

#include <cstring>
#include <unistd.h>

void vider(Texte& texte)
{
    texte.n = 0;
}

void ajouter(Texte& texte, const char* octets, std::size_t n)
{
    // Relies on `n` never passing TEXTE_MAX, which the cut below keeps true: with 4 bytes left, a
    // piece of 10 adds its first 4 and says nothing.
    const std::size_t place = TEXTE_MAX - texte.n;
    if (n > place) {
        n = place;
    }
    std::memcpy(texte.octets + texte.n, octets, n);
    texte.n += n;
}

void ajouter(Texte& texte, const char* chaine)
{
    ajouter(texte, chaine, std::strlen(chaine));
}

void ajouterNombre(Texte& texte, std::uint64_t nombre)
{
    // Enough for the largest 64-bit number, 18446744073709551615, which has 20 digits; no
    // terminator is needed.
    char chiffres[20];
    ajouter(texte, chiffres, ecrireChiffres(chiffres, nombre));
}

void ajouterEntier(Texte& texte, std::int64_t entier)
{
    if (entier < 0) {
        ajouter(texte, "-", 1);
        // Negated as unsigned, since the lowest 64-bit value has no positive counterpart in the
        // signed type; it comes out as 9223372036854775808.
        ajouterNombre(texte, 0 - static_cast<std::uint64_t>(entier));
    } else {
        ajouterNombre(texte, static_cast<std::uint64_t>(entier));
    }
}

std::size_t colonnesDe(const char* octets, std::size_t n)
{
    std::size_t colonnes = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Skips UTF-8 continuation bytes (10xxxxxx), so "à", two bytes, counts for one column.
        if ((static_cast<unsigned char>(octets[i]) & 0xC0) != 0x80) {
            ++colonnes;
        }
    }
    return colonnes;
}

void ajouterADroite(Texte& texte, const char* octets, std::size_t n, std::size_t colonnes)
{
    // A value already wider than `colonnes` gets no padding and is not cut.
    for (std::size_t c = colonnesDe(octets, n); c < colonnes; ++c) {
        ajouter(texte, " ", 1);
    }
    ajouter(texte, octets, n);
}

void ajouterChiffre(Texte& texte, const char* libelle, const char* valeur, std::size_t n)
{
    ajouter(texte, libelle);
    const std::size_t pris = colonnesDe(libelle, std::strlen(libelle));
    // The test keeps the unsigned subtraction from wrapping to a huge width when the label fills
    // the line.
    ajouterADroite(texte, valeur, n, pris < LARGEUR_CHIFFRES ? LARGEUR_CHIFFRES - pris : 0);
    ajouter(texte, "\n");
}

void ajouterColonne(Texte& texte, const char* octets, std::size_t n, std::size_t colonnes)
{
    ajouter(texte, "  ", 2);
    ajouterADroite(texte, octets, n, colonnes);
}

void ajouterColonne(Texte& texte, std::int64_t entier, std::size_t colonnes)
{
    Texte nombre;
    vider(nombre);
    ajouterEntier(nombre, entier);
    ajouterColonne(texte, nombre.octets, nombre.n, colonnes);
}

void commencerImpression(Impression& impression)
{
    commencerSortie(impression.sortie, STDOUT_FILENO, impression.tampon, sizeof impression.tampon);
    impression.erreur = 0;
}

void imprimer(Impression& impression, const char* octets, std::size_t n)
{
    ajouterEnSortie(impression.sortie, octets, n);
    impression.erreur = impression.sortie.erreur;
}

void imprimer(Impression& impression, const char* chaine)
{
    imprimer(impression, chaine, std::strlen(chaine));
}

void imprimer(Impression& impression, const Texte& texte)
{
    imprimer(impression, texte.octets, texte.n);
}

void terminerImpression(Impression& impression)
{
    envoyerSortie(impression.sortie);
    impression.erreur = impression.sortie.erreur;
}

void oublierErreurDeSortie(Impression& impression)
{
    // Both copies must go: imprimer would otherwise bring the old error back from the output.
    impression.sortie.erreur = 0;
    impression.erreur = 0;
}

void signaler(Impression& impression, const Texte& texte)
{
    // Flushed first, so that what was printed earlier comes before the message when both outputs
    // share a terminal.
    terminerImpression(impression);
    ecrireToutSurDescripteur(STDERR_FILENO, texte.octets, texte.n);
}

void signaler(Impression& impression, const char* chaine)
{
    terminerImpression(impression);
    ecrireToutSurDescripteur(STDERR_FILENO, chaine, std::strlen(chaine));
}
