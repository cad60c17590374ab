// The manager password file donnee/mdp.txt and its Caesar cipher.
//
// The file holds the enciphered password, one space and the shift, with no
// line end ("%s %d"); it is read as a word followed by an integer, whatever
// blanks surround them. The stored password is never deciphered: a typed
// password is enciphered with the stored shift and compared with it.
//
// The cipher only hides the password from a glance: the file must be
// protected like the password itself. A new file is readable and writable by
// its owner only; a file replaced keeps the read and write rights it gave its
// group (the users of a shop that share it), and gets none for others.
//
// Passwords are words of bytes: every byte but a blank counts, NUL included,
// so every text here comes with its length.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t LONGUEUR_MAX_MDP = 20;
constexpr const char* FICHIER_MDP = "donnee/mdp.txt";

// Enciphers the `longueur` bytes of `texte` in place: each ASCII letter moves
// `decalage` places on in its own alphabet (the remainder of a truncating
// division by 26, formed without overflow; a negative shift can give a byte
// that is not a letter); every other byte is kept.
void chiffrementCesar(char texte[], std::size_t longueur, std::int32_t decalage);

// The very same forward transformation as chiffrementCesar (not its inverse).
void dechiffrerCesar(char texte[], std::size_t longueur, std::int32_t decalage);

// Checks a typed password against the file. Returns 0 when it matches, -1
// when the file cannot be read or does not hold a word of at most
// LONGUEUR_MAX_MDP bytes followed by a 32-bit integer, -2 when it does not
// match. Once the file has been read, `saisi` is left enciphered.
std::int32_t decodageMDP(char saisi[], std::size_t longueur);

// Writes the password enciphered with `decalage` to the file, through a safe
// replace. Returns 0 when the file holds it, -1 otherwise (after writing
// "Erreur lors de l'ouverture du fichier.\n" on standard error; the old file
// stays as it was). Once the new file is open, `nouveau` is left enciphered.
std::int32_t enregistrerMotDePasse(char nouveau[], std::size_t longueur, std::int32_t decalage);

// Saves the new password when it equals its confirmation byte for byte.
// Returns 0 when saved; -1 when they differ (after writing
// "\tLes mot de passe ne sont pas identiques !\n" on standard error) or when
// the file could not be written.
std::int32_t verifModifMDP(char nouveau[], std::size_t longueurNouveau, char confirmation[],
                           std::size_t longueurConfirmation, std::int32_t decalage);
