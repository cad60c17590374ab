// The saves of a session that other sessions may have preceded. A session
// keeps its tables as loaded and, for each current row, the loaded row it
// comes from; at its quit, each save takes the lock of the data folder, reads
// the file as it is now, merges the three versions (donnees/fusion.h),
// replaces the file with the result and releases the lock.
#pragma once

#include "donnees/tables.h"

#include <cstdint>

// The catalogue as this session loaded it, and where each current row comes
// from: origine[i] is the loaded row of current row i, -1 for a row this
// session added. Every entry past the current rows is -1, so that a row
// appended at the end is a new one without a word from the operation.
struct SuiviArticles {
    TableArticles charge;
    std::int32_t origine[CAPACITE];
};

// The same for the clients.
struct SuiviClients {
    TableClients charge;
    std::int32_t origine[CAPACITE];
};

// Starts the bookkeeping right after the load: a copy of the table, each row
// its own origin.
void commencerSuivi(SuiviArticles& suivi, const TableArticles& articles);
void commencerSuivi(SuiviClients& suivi, const TableClients& clients);

// Keeps the origins in step with the deletion of row `supprimee` (nothing
// when it is -1): the later rows move up one place, as the table's did.
void suivreSuppression(SuiviArticles& suivi, std::int32_t supprimee);
void suivreSuppression(SuiviClients& suivi, std::int32_t supprimee);

// Saves the catalogue at the quit of a session that holds `articles`, merged
// with what other sessions saved since the load, under the lock. Returns true
// when the file holds the merged table (the save's own report otherwise).
bool enregistrerArticles(const SuiviArticles& suivi, const TableArticles& articles);

// The same for the clients.
bool enregistrerClients(const SuiviClients& suivi, const TableClients& clients);
