// The replay of a recording of the calls that change files (see
// enregistreur.c): the folder as a power cut may leave it after any event of
// a run, by the model docs/tests.md describes ("Power cuts: the model the
// replay follows").
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace panne {

// A folder's files and subfolders, by path relative to it
// ("donnee/client.txt"), with their bytes; and, for the replay, their inode
// numbers as they were when it was taken. Symbolic links are kept apart, with
// the text they hold; other special files (FIFOs, sockets, devices) are left
// out. Modes and owners are not kept.
struct Instantane {
    std::map<std::string, std::string> fichiers;
    std::map<std::string, std::uint64_t> inodes;  // same keys as fichiers
    std::set<std::string> dossiers;               // "donnee", ...
    std::map<std::string, std::string> liens;     // path -> the link's target, as written
};

// True when the two hold the same files with the same bytes, the same folders
// and the same links; their inode numbers are not compared.
bool memeContenu(const Instantane& a, const Instantane& b);

// What `racine` holds, its subfolders' contents included, links not
// followed (a link is given in `liens`, never read through). Throws
// std::runtime_error when a file or folder cannot be read.
Instantane photographier(const std::filesystem::path& racine);

// Makes `etat` in `dossier` (made when it is not there, meant to be empty):
// every folder, every file with its bytes, every link. Files get the mode
// the process's umask gives. Throws std::runtime_error on a failure.
void ecrireEtat(const Instantane& etat, const std::filesystem::path& dossier);

// One line of a recording. `sorte` is the event's first word ("open",
// "write", "ecran", "truncate", "fsync", "fsyncdir", "rename", "link",
// "unlink", "mkdir", "close"); the fields an event does not have keep their
// defaults.
struct Evenement {
    std::string sorte;
    int pid = 0;
    std::uint64_t ino = 0;       // open, write, truncate, fsync
    long long position = 0;      // write: where its first byte went
    std::string chemin;          // open, fsyncdir, unlink, mkdir; rename and link: the source
    std::string vers;            // rename and link: the new name
    std::string octets;          // write, ecran: the bytes (decoded from the hex)
    bool nouveau = false;        // open: the name did not exist before it
    bool tronque = false;        // open: O_TRUNC
    std::size_t ligne = 0;       // the line's number in the recording, from 1
    int fd = -1;                 // open, close
    long long longueur = 0;      // truncate: the new length
};

// Every event of the recording `fichier`, in its order. Throws
// std::runtime_error, naming the line, on a line that is not an event (an
// unknown word, a field missing or too many, a number or hex that does not
// read), or when the file cannot be read.
std::vector<Evenement> lireEnregistrement(const std::filesystem::path& fichier);

// One crash state: after event `point` (0 = before the first, n = after the
// last) of the recording, the folder as the model allows it to be found
// after a power cut; `ecran` is what standard output had received by then
// (the bytes of every `ecran` event up to the point), and `description` says
// which choices made it (for failure messages). contenu.inodes gives each
// file's inode number as the recording last gave it.
struct EtatDePanne {
    std::size_t point;
    Instantane contenu;
    std::string ecran;
    std::string description;
};

// Every crash state the model allows at every point of the recording of a
// run in `racine` (absolute, links resolved), which held `depart` before the
// run. Events outside racine are ignored (a rename out of it counts as the
// removal of its source). At most `maximum` states per point (a `maximum`
// below 2 counts as 2): beyond, a sample drawn with `graine` (always keeping
// the two extremes: everything kept, everything unsynced lost). States
// identical to one already given at the same point are given once. The
// states come point by point; at each point the first is everything as
// written and, when it differs, the second is everything unsynced lost.
// Throws std::runtime_error, naming the line, when the recording does not
// fit `depart` (a name used that the model does not have, a file brought in
// from outside racine whose bytes it cannot know).
std::vector<EtatDePanne> etatsDePanne(const Instantane& depart, const std::filesystem::path& racine,
                                      const std::vector<Evenement>& evenements,
                                      std::size_t maximum, std::uint64_t graine);

}  // namespace panne
