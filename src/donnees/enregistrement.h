// The saves of a session that other sessions may have preceded. A session
// keeps its tables as loaded and, for each current row, the loaded row it
// comes from; at its quit, each save writes out what waits on standard
// output, takes the lock of the data folder (donnees/verrou.h), removes the
// new files that dead saves left there, reads the file as it is now, merges
// the three versions (donnees/fusion.h), replaces the file with the result
// and releases the lock. What the save has to say is kept aside meanwhile
// and written on standard error once the lock is released
// (donnees/rapport.h): nothing waits on a stream while others wait on it.
//
// A file found empty (nothing but blanks) where this session loaded rows
// counts as unreadable, which is said: an emptied file is far likelier than
// a manager deleting every row, so this session's rows are written back.
#pragma once

#include "donnees/fichiers.h"
#include "donnees/fusion.h"
#include "donnees/journal.h"
#include "donnees/tables.h"

#include <cstdint>

// What the merge knows of each table: an article changed by two sessions
// takes the later one's whole row and has no values of its own when new; a
// client is merged field by field, its kitty by adding the changes, and a new
// one starts with a kitty of 0.00 and the state 0.
inline constexpr Genre GENRE_ARTICLES{FICHIER_ARTICLES, "article", 3, -1, true, false, {0, 0, 0}};
inline constexpr Genre GENRE_CLIENTS{FICHIER_CLIENTS, "client", 2, 0, false, true,
                                     {bitsDe(0.0f), 0, 0}};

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

// What a save did: whether the file holds the merged table, and how many
// rows of this session found no room in it.
struct BilanDeSauvegarde {
    bool fait;
    std::int32_t nonEcrites;
};

// True when the file holds everything this session changed.
bool toutEnregistre(const BilanDeSauvegarde& bilan);

// Saves the catalogue at the quit of a session that holds `articles`, merged
// with what other sessions saved since the load, under the lock.
BilanDeSauvegarde enregistrerArticles(const SuiviArticles& suivi, const TableArticles& articles);

// The same for the clients. With `commande` (the order of a client's quit,
// when the journal is on), the order is then recorded in the journal
// (donnees/journal.h) in the same hold of the lock, or in a hold of its own
// just after when the journal lies in another folder; it is recorded even
// when the client file could not be saved, which is then said. Its number
// goes to *numero, 0 when it could not be written (which is said too).
BilanDeSauvegarde enregistrerClients(const SuiviClients& suivi, const TableClients& clients,
                         const Commande* commande = nullptr, std::int32_t* numero = nullptr);
