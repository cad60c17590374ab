// The merge a save makes when other sessions may have saved the same file
// since this session loaded it. Three versions of a table meet: the rows as
// this session loaded them, as it holds them at its quit, and as the file
// holds them now. Rows are paired by key: this session pairs its own rows by
// its own bookkeeping (`origine`); a loaded row and a row of the file pair
// when they hold the same key and are its k-th rows in both.
//
// The merge, field by field:
// - a field this session did not change takes the file's value: a row this
//   session did not touch follows what the others did to it;
// - a field only this session changed takes this session's value;
// - the kitty changed on both sides is the file's value plus this session's
//   own change (at quit minus as loaded), so that every credit counts; a
//   negative result is kept, and reported when this session's change is a
//   spending (a credit to a kitty already in the red is no double spending);
// - any other field changed on both sides, or a key added on both sides:
//   this session's value wins, reported;
// - a row deleted on one side and changed on the other stays deleted,
//   reported; deleted on one side and untouched on the other, it goes;
// - a loaded row the read of the file did not reach (a file missing,
//   unreadable, stopped early or too long) counts as unchanged by others;
// - this session's rows come first, in its order, then the rows others
//   added, in the file's order; the table stays within CAPACITE rows: a new
//   row of this session that no longer fits is not written, reported.
// A value counts as changed when its bits differ. With nobody in between
// (the file as loaded), the result is exactly this session's table.
//
// Every report is one line on standard error naming the file and the key.
#pragma once

#include "donnees/tables.h"

#include <bit>
#include <cstdint>

constexpr int CHAMPS_MAX = 3;

// A real field as the merge holds it, by its bits, and back.
inline std::uint32_t bitsDe(float reel)
{
    return std::bit_cast<std::uint32_t>(reel);
}

inline float reelDe(std::uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

// A row as the merge sees it: its key and the bits of its other fields.
struct Ligne {
    std::int32_t cle;
    std::uint32_t champ[CHAMPS_MAX];
};

// A table as the merge sees it; nb is 0 or more.
struct Lignes {
    Ligne ligne[CAPACITE];
    std::int32_t nb;
};

// What the merge knows of a table.
struct Genre {
    const char* fichier;  // the file, named in the reports
    const char* nomCle;   // what a key is, named in the reports: "article", "client"
    int nbChamps;         // fields after the key, at most CHAMPS_MAX
    int champCagnotte;    // the field that is money moving (a float), -1 when none
};

// Merges `charge` (as loaded), `actuel` (at quit; origine[i] is the row of
// `charge` that row i comes from, -1 for a row this session added) and
// `disque` (the file now; `disqueComplet` when its read reached the clean
// end) into `resultat`, as said above.
void fusionner(const Genre& genre, const Lignes& charge, const Lignes& actuel,
               const std::int32_t origine[], const Lignes& disque, bool disqueComplet,
               Lignes& resultat);
