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
#include "donnees/journal.h"
#include "donnees/lignes.h"
#include "donnees/tables.h"

#include <cstdint>

// The rows of a table as this session loaded them, and where each current
// row comes from: origine[i] is the loaded row of current row i, -1 for a
// row this session added. Every entry past the current rows is -1, so that a
// row appended at the end is a new one without a word from the operation.
// One for each table a session saves, of either kind.
struct Suivi {
    Lignes charge;
    std::int32_t origine[CAPACITE];
};

// Starts the bookkeeping right after the load: a copy of the table, each row
// its own origin.
void commencerSuivi(Suivi& suivi, const TableArticles& articles);
void commencerSuivi(Suivi& suivi, const TableClients& clients);

// Keeps the origins in step with the deletion of row `supprimee` (nothing
// when it is -1): the later rows move up one place, as the table's did.
void suivreSuppression(Suivi& suivi, std::int32_t supprimee);

// What a save did: whether the file holds the merged table, and how many
// rows of this session found no room in it.
struct BilanDeSauvegarde {
    bool fait;
    std::int32_t nonEcrites;
};

// True when the file holds everything this session changed.
bool toutEnregistre(const BilanDeSauvegarde& bilan);

// Saves the catalogue at the quit of a session that holds rows 0 to
// nbArticles - 1 of these columns, merged with what other sessions saved
// since the load that `suivi` keeps (the catalogue's), under the lock.
BilanDeSauvegarde sauvegardArticles(const std::int32_t ref[], const float poids[],
                                    const float volume[], const float prix[],
                                    std::int32_t nbArticles, const Suivi& suivi);

// The same for the clients. With `commande` (the order of a client's quit,
// when the journal is on), the order is then recorded in the journal
// (donnees/journal.h) in the same hold of the lock, or in a hold of its own
// just after when the journal lies in another folder; it is recorded even
// when the client file could not be saved, which is then said. Its number
// goes to *numero, 0 when it could not be written (which is said too).
BilanDeSauvegarde sauvegarde_clients(const std::int32_t numClient[], const float cagnotte[],
                                     const std::int32_t etat[], std::int32_t nbClients,
                                     const Suivi& suivi, const Commande* commande = nullptr,
                                     std::int32_t* numero = nullptr);

// What a correction of a client's kitty came to.
struct CorrectionDeCagnotte {
    enum class Issue {
        Faite,        // the client file holds the corrected kitty
        ClientAbsent, // no row of the client file has this number: nothing written
        Illisible,    // the client file does not read to its clean end: nothing written
        Echec,        // the client file could not be saved (erreur): it is as it was
    } issue;
    int erreur;
    float avant; // Faite: the kitty in the file before, and after
    float apres;
};

// True when donnee/client.txt reads to its clean end, within CAPACITE rows
// (a save from anything less would keep rows only in its .bak); *present,
// when given, then says whether a row has number `client`. Without the
// lock, silently.
bool clientsLisibles(std::int32_t client, bool* present = nullptr);

// Adds `centimes` cents to the kitty of client `client` in donnee/client.txt
// (its first row of that number), under the save lock of its folder, as a
// net change to the file's value in whole cents, as a session's save merges
// a kitty: what other sessions saved meanwhile is kept. The kitty's state
// plays no part. The rest of the file is written back as it stands.
CorrectionDeCagnotte corrigerCagnotte(std::int32_t client, std::int64_t centimes);
