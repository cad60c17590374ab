// Output to a file descriptor: the one place where the program's bytes are
// handed to write(), whether they go to standard output, standard error or a
// file being replaced.
//
// ecrireToutSurDescripteur writes a whole range of bytes: in one write when
// the system takes it all, else completed through interruptions (EINTR) and
// short writes. A write that fails, or that writes nothing, stops it, and
// its error is returned.
//
// SortieDescripteur adds a buffer of the caller's (nothing is allocated): the
// bytes wait in it and go out when it is full or when the caller asks, and
// the error of the first write that failed is kept. What a failed write could
// not write is dropped, as stdio drops it; the next writes are tried as usual.
#pragma once

#include <cstddef>

// Writes the n bytes at `octets` on `fd`, all of them: one write, then as
// many as it takes for the rest after a short or interrupted one. Returns 0
// when all were written, otherwise the error of the write that failed (EIO
// for a write that wrote nothing).
int ecrireToutSurDescripteur(int fd, const char* octets, std::size_t n);

// A buffer of bytes waiting for a descriptor. The bytes at [debut, curseur)
// wait; [curseur, fin) is free, and a caller may write there directly, then
// move curseur past what it wrote. The buffer belongs to the caller and must
// outlive the SortieDescripteur; a SortieDescripteur is not copied.
struct SortieDescripteur {
    char* curseur; // the first free byte
    char* fin;     // the end of the buffer
    char* debut;   // the buffer
    int fd;        // where its bytes go
    int erreur;    // of the first write that failed, 0 while none has
};

// Starts `sortie` empty, with no error, over the `capacite` bytes at `tampon`
// and towards `fd`.
void commencerSortie(SortieDescripteur& sortie, int fd, char* tampon, std::size_t capacite);

// Appends the n bytes at `octets`: the buffer is filled to its last byte and
// written out whole each time more remains to add.
void ajouterEnSortie(SortieDescripteur& sortie, const char* octets, std::size_t n);

// Writes out the bytes that wait and empties the buffer. When a write fails,
// what it could not write is dropped and its error kept in sortie.erreur
// unless an earlier one is there.
void envoyerSortie(SortieDescripteur& sortie);

// Empties the buffer without writing what waits.
void oublierSortie(SortieDescripteur& sortie);
