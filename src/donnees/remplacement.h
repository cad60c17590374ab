// The one way the program writes a data file or the password file (the
// order journal, donnee/commandes.txt, is appended in place instead:
// donnees/journal.h): a new file beside the old one, every write checked,
// synced to the disk, then renamed over the old one.
// On any failure the new file is removed and the old one is left whole; a
// program killed half-way can leave the new file behind, never a torn or
// missing old one.
//
// A symbolic link in the place of the file is followed: the file it leads to
// (through any chain of links) is the one replaced, by a new file beside it,
// and the link stays. The new file takes the old one's owner, group and mode
// where the system allows it; a group it cannot keep gets no rights at all.
//
// The calling sequence:
//
//   Cible cible;
//   resoudre(cible, "donnee/client.txt");       // donnees/chemins.h, once
//   Remplacement r;
//   if (ouvrirRemplacement(r, cible, 0666)) {   // false: nothing made, r.erreur says why
//       ecrireTexte(r, "%d\n", 7);             // as often as needed; a failure is kept
//       fait = terminerRemplacement(r);         // true: the file holds exactly what was
//   }                                           // written; false: old file whole, new one
//                                               // removed, r.erreur says why
//
// To give up after a successful open, abandonnerRemplacement(r): the new
// file is removed and the old one never touched. Nothing is left open after
// terminerRemplacement or abandonnerRemplacement, nor after a failed open.
#pragma once

#include "donnees/chemins.h"
#include "entree/ecriture.h"
#include "entree/sortie_descripteur.h"

#include <cstddef>
#include <sys/types.h>
#include <type_traits>

// The most numbered copies beside a .bak: `<name>.bak.1` to this one.
constexpr int COPIES_MAX = 999;

// The new file of a replacement is `<target>-<pid>.nouveau`, of this
// process's own, made exclusively. A Remplacement is not copied once open.
struct Remplacement {
    const char* chemin;              // the file as the program names it
    char cible[LONGUEUR_MAX_CHEMIN]; // the file really replaced: chemin, its links followed
    char nouveau[LONGUEUR_MAX_CHEMIN]; // the new file, beside the target
    SortieDescripteur sortie;        // towards the new file (sortie.fd, -1 when not open),
                                     // through tampon
    int erreur;                      // errno of the first call that failed, 0 while none has
    char tampon[4096];
};

// How the new file's permissions are chosen.
enum class Droits {
    CommeLAncien, // the old file's, or `mode` less the umask when there is none
    Reserves,     // `mode` (the owner's rights), plus the read and write rights
                  // the old file gave its group, and never any for others
};

// Starts replacing the file `cible` leads to (a target whose links could not
// be followed fails with their error). An old file that exists but may not
// be written, or is not a regular file, is not replaced. Returns false, with
// r.erreur set, when the new file cannot be made.
bool ouvrirRemplacement(Remplacement& r, const Cible& cible, mode_t mode,
                        Droits droits = Droits::CommeLAncien);

// Appends text or bytes to the new file. A failure is kept in r.erreur and
// makes terminerRemplacement fail. The text is that of `format` and its
// arguments, in the formats of entree/ecriture.h, checked by the compiler:
//     ecrireTexte(r, "%d %.2f %d\n", cle, static_cast<double>(prix), etat);
// A text is never cut between two writes: one that does not fit in what is
// left of the buffer waits until the buffer is written out.
template <typename... Arguments>
void ecrireTexte(Remplacement& r, Format<std::type_identity_t<Arguments>...> format,
                 Arguments... arguments);
void ecrireOctets(Remplacement& r, const char* octets, std::size_t n);

// Gives up a replacement that was opened: closes and removes the new file.
void abandonnerRemplacement(Remplacement& r);

// Writes out, syncs and closes the new file and renames it over the old one.
// Returns true when the file now holds exactly what was written; otherwise
// removes the new file, leaves the old one as it was and returns false with
// r.erreur set.
bool terminerRemplacement(Remplacement& r);

// Keeps a copy of the file `source` (read as ouvrirEnLecture allows) under
// the first free one of the names `base`, `base`.1, ... `base`.COPIES_MAX,
// and never in the place of an existing file, even against another process
// doing the same: the copy is written whole and synced in a new file of this
// process's own, `base`-<pid>.nouveau, then linked to a free name. The copy
// takes the owner, group and mode of `source` as a replacement does, so it
// is never more readable than its source. Returns true with the name used in
// `nom`; false, with *erreur set and no copy left, when `source` cannot be
// read or no name is free.
bool conserverCopie(const char* source, const char* base, char nom[], std::size_t capacite,
                    int* erreur);

// Removes, beside the file `cible` leads to, the new files no save will
// finish: `<name>.nouveau` (left by an earlier version of the program) and
// the `<name>-<pid>.nouveau` and `<name>.bak-<pid>.nouveau` of processes
// that no longer exist. Called under the save lock only, so that no other
// save of the folder is making one.
void retirerNouveauxAbandonnes(const Cible& cible);

// ---- Used by ecrireTexte only --------------------------------------------

// Writes out what waits in r's buffer, for a text of `longueur` bytes that
// did not fit after it. Returns false, with r.erreur set, when the empty
// buffer cannot hold that text and a terminator either.
bool faireDeLaPlace(Remplacement& r, std::size_t longueur);

// Syncs the folder that holds `chemin`, so that a file created, renamed or
// linked there lasts through a power cut (nothing when it cannot be opened).
void synchroniserDossier(const char* chemin);

// ---- Inline part --------------------------------------------------------

template <typename... Arguments>
void ecrireTexte(Remplacement& r, Format<std::type_identity_t<Arguments>...> format,
                 Arguments... arguments)
{
    SortieDescripteur& sortie = r.sortie;
    std::size_t place = static_cast<std::size_t>(sortie.fin - sortie.curseur);
    std::size_t n = formater(sortie.curseur, place, format, arguments...);
    if (n >= place) {
        if (!faireDeLaPlace(r, n)) {
            return;
        }
        place = static_cast<std::size_t>(sortie.fin - sortie.curseur);
        n = formater(sortie.curseur, place, format, arguments...);
    }
    sortie.curseur += n;
}
