// The merge a save makes when other sessions may have saved the same file
// since this session loaded it. Three versions of a table meet: the rows as
// this session loaded them, as it holds them at its quit, and as the file
// holds them now.
//
// Pairing. This session pairs its own rows by its own bookkeeping
// (`origine`). A loaded row pairs with a row of the file of the same key:
// first with one whose fields are the same (so that where a key stands more
// than once, each row finds its own whatever was deleted around it), then,
// among those left, in order. A row this session added pairs with a row of
// the file of the same key that no loaded row took: another session added it
// too.
//
// The merge of a paired row:
// - what this session did not change takes the file's value: a row this
//   session did not touch follows what the others did to it;
// - what only this session changed takes this session's value;
// - changed on both sides: an article takes this session's whole row (the
//   modify dialogue types its three figures together), reported when the two
//   rows differ; a client goes field by field: the state takes this
//   session's value, reported when the two differ, and the kitty is the
//   file's value plus this session's change in whole cents (the kitty at quit
//   and as loaded, each as the file writes it, subtracted), so that every
//   credit counts and a change that rounds to 0 cents leaves the file's
//   value. A negative result is reported when this session's change is a
//   spending, with what it took and what the file's kitty became meanwhile;
// - a row added on both sides is merged as though this session had loaded the
//   other's row with a new row's values (a client: kitty 0.00, state 0); an
//   article has none, so this session's row wins, reported when they differ.
// Deleted rows:
// - a row deleted on one side and changed on the other stays deleted,
//   reported; deleted on one side and untouched on the other, it goes;
// - a loaded row the read of the file did not reach (a file missing,
//   unreadable, stopped early or too long) counts as unchanged by others.
// Order: this session's rows first, in its order, then the rows others
// added, in the file's order; the table stays within CAPACITE rows: a new
// row of this session that no longer fits is not written, reported.
//
// A value counts as changed when its bits differ. With nobody in between
// (the file as loaded), the result is exactly this session's table.
//
// Every report is one line noted in the save's report (donnees/rapport.h),
// naming the file and the key; a key that stands more than once and whose
// row could not be paired by its fields is named "(en double)", so that the
// manager can check the file.
#pragma once

#include "donnees/genre.h"
#include "donnees/lignes.h"
#include "donnees/rapport.h"

#include <cstdint>

// Merges `charge` (as loaded), `actuel` (at quit; origine[i] is the row of
// `charge` that row i comes from, -1 for a row this session added) and
// `disque` (the file now; `disqueComplet` when its read reached the clean
// end) into `resultat`, as said above for a table of `genre`, noting its
// reports in `rapport`.
// Returns how many rows of this session were left out for want of room.
std::int32_t fusionner(const Genre& genre, const Lignes& charge, const Lignes& actuel,
                       const std::int32_t origine[], const Lignes& disque, bool disqueComplet,
                       Lignes& resultat, Rapport& rapport);
