/*
 * Builds short texts in bounded storage and sends output through a buffer to standard output, or
 * straight to standard error. Texts are filled by appending and carry their length, with no
 * terminator. Printing copies bytes into the buffer, which goes out when more must fit or when the
 * end is asked for; a message for standard error forces it out first. The first failure on
 * standard output stays recorded while later output goes on.
 */
#include "comptoir/impression.h"

#include "entree/chiffres.h"
#include "entree/montant.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// Writes the n bytes on `fd`, through interruptions and short writes; stops
// at the first failure and returns its error (0 when all was written).
int ecrireTout(int fd, const char* octets, std::size_t n)
{
    while (n > 0) {
        ssize_t ecrit = write(fd, octets, n);
        if (ecrit < 0 && errno == EINTR) {
            continue;
        }
        // A write that accepts nothing counts as EIO; retrying it could loop without end.
        if (ecrit <= 0) {
            return ecrit < 0 ? errno : EIO;
        }
        octets += ecrit;
        n -= static_cast<std::size_t>(ecrit);
    }
    return 0;
}

} // namespace

void vider(Texte& texte)
{
    // The bytes stay as they are: the length alone says what is valid, so a new Texte needs this
    // call before its first append.
    texte.n = 0;
}

void ajouter(Texte& texte, const char* octets, std::size_t n)
{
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
    // The greatest 64-bit value, 18446744073709551615, has 20 digits.
    char chiffres[20];
    ajouter(texte, chiffres, ecrireChiffres(chiffres, nombre));
}

void ajouterEntier(Texte& texte, std::int64_t entier)
{
    if (entier < 0) {
        ajouter(texte, "-", 1);
        // Negated as unsigned, because the lowest int64_t has no positive counterpart: it gives
        // 9223372036854775808.
        ajouterNombre(texte, 0 - static_cast<std::uint64_t>(entier));
    } else {
        ajouterNombre(texte, static_cast<std::uint64_t>(entier));
    }
}

std::size_t colonnesDe(const char* octets, std::size_t n)
{
    std::size_t colonnes = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Continuation bytes have the form 10xxxxxx; "é" is two bytes, the second one skipped, so
        // one column.
        if ((static_cast<unsigned char>(octets[i]) & 0xC0) != 0x80) {
            ++colonnes;
        }
    }
    return colonnes;
}

void ajouterADroite(Texte& texte, const char* octets, std::size_t n, std::size_t colonnes)
{
    for (std::size_t c = colonnesDe(octets, n); c < colonnes; ++c) {
        ajouter(texte, " ", 1);
    }
    ajouter(texte, octets, n);
}

void commencerImpression(Impression& impression)
{
    impression.rempli = 0;
    impression.erreur = 0;
}

void imprimer(Impression& impression, const char* octets, std::size_t n)
{
    while (n > 0) {
        if (impression.rempli == sizeof impression.tampon) {
            // This empties the buffer even when the write fails, so the loop still advances. A
            // text longer than the buffer goes out in several pieces.
            terminerImpression(impression);
        }
        std::size_t morceau = sizeof impression.tampon - impression.rempli;
        if (morceau > n) {
            morceau = n;
        }
        std::memcpy(impression.tampon + impression.rempli, octets, morceau);
        impression.rempli += morceau;
        octets += morceau;
        n -= morceau;
    }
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
    const int erreur = ecrireTout(STDOUT_FILENO, impression.tampon, impression.rempli);
    // A later failure does not replace the first error.
    if (erreur != 0 && impression.erreur == 0) {
        impression.erreur = erreur;
    }
    impression.rempli = 0;
}

void signaler(Impression& impression, const Texte& texte)
{
    terminerImpression(impression);
    ecrireTout(STDERR_FILENO, texte.octets, texte.n);
}

void signaler(Impression& impression, const char* chaine)
{
    terminerImpression(impression);
    ecrireTout(STDERR_FILENO, chaine, std::strlen(chaine));
}
