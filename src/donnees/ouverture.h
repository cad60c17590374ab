// Opening a file the program reads (a data file, the password file, the
// former file copied to a .bak): never waiting, and only a regular file.
//
// A FIFO with no writer, a terminal or a device in the place of a file would
// otherwise hold the program in open() or feed it endless bytes.
#pragma once

#include <cerrno>
#include <cstddef>
#include <sys/stat.h>
#include <sys/types.h>

// The error a file that is neither a regular file nor a directory is refused
// with: "Operation not supported" (reading such a file as data is not
// something the program does). A directory keeps its own, "Is a directory".
constexpr int ERREUR_FICHIER_SPECIAL = EOPNOTSUPP;

// Opens `chemin` for reading without blocking, then keeps it only when it is
// a regular file. Returns the descriptor, switched back to blocking reads,
// with *etat describing the file; or -1 with *erreur set to the open's own
// error, EISDIR for a directory, ERREUR_FICHIER_SPECIAL for anything else.
int ouvrirEnLecture(const char* chemin, struct stat* etat, int* erreur);

// Keeps the file just opened without blocking on `fd` only when it is a
// regular file: fills *etat, switches `fd` back to blocking reads and
// writes, and returns 0; otherwise returns the error of fstat or fcntl,
// EISDIR for a directory, ERREUR_FICHIER_SPECIAL for anything else (`fd`
// is left open: the caller closes it).
int garderSiOrdinaire(int fd, struct stat* etat);

// Reads exactly n bytes of the file open on `fd` at `position` into
// `octets`, again when a signal interrupts it. Returns 0, or the error of
// the read (EIO for a file shorter than that).
int lireAPosition(int fd, char* octets, std::size_t n, off_t position);
