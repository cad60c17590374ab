/*
 * Bytes gather between debut and curseur. ajouterEnSortie copies into the free part and, when that
 * runs out, calls envoyerSortie, which hands the waiting range to ecrireToutSurDescripteur.
 * commencerSortie must come first, as the others rely on the pointers it sets.
 */
#include "entree/sortie_descripteur.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

int ecrireToutSurDescripteur(int fd, const char* octets, std::size_t n)
{
    while (n > 0) {
        const ssize_t ecrit = write(fd, octets, n);
        if (ecrit > 0) {
            octets += ecrit;
            n -= static_cast<std::size_t>(ecrit);
        } else if (ecrit == 0) {
            // A write that returns 0 sets no errno, and trying again could loop forever.
            return EIO;
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

void commencerSortie(SortieDescripteur& sortie, int fd, char* tampon, std::size_t capacite)
{
    sortie.curseur = tampon;
    sortie.fin = tampon + capacite;
    sortie.debut = tampon;
    sortie.fd = fd;
    sortie.erreur = 0;
}

void ajouterEnSortie(SortieDescripteur& sortie, const char* octets, std::size_t n)
{
    for (;;) {
        const std::size_t place = static_cast<std::size_t>(sortie.fin - sortie.curseur);
        // With 8 bytes of buffer and 6 waiting, adding 5 copies 2, sends 8, then leaves 3 waiting.
        if (n <= place) {
            std::memcpy(sortie.curseur, octets, n);
            sortie.curseur += n;
            return;
        }
        std::memcpy(sortie.curseur, octets, place);
        sortie.curseur += place;
        octets += place;
        n -= place;
        envoyerSortie(sortie);
    }
}

void envoyerSortie(SortieDescripteur& sortie)
{
    const int erreur = ecrireToutSurDescripteur(
        sortie.fd, sortie.debut, static_cast<std::size_t>(sortie.curseur - sortie.debut));
    if (erreur != 0 && sortie.erreur == 0) {
        sortie.erreur = erreur;
    }
    // Rewound even after a failure, so that ajouterEnSortie finds room again.
    sortie.curseur = sortie.debut;
}

void oublierSortie(SortieDescripteur& sortie)
{
    sortie.curseur = sortie.debut;
}
