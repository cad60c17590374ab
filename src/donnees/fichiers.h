// The data files donnee/articles.txt and donnee/client.txt: loading them into
// the tables and writing the tables back.
//
// articles.txt holds one article a line, "\t %d\t  %.2f\t %.2f\t %.2f\n"
// (ref, poids, volume, prix); client.txt one client a line, "%d %.2f %d\n"
// (numClient, cagnotte, etat). Both are read as free-format numbers: the
// fields of a record are the next numbers of the file, whatever blanks
// separate them.
#pragma once

#include "donnees/chemins.h"
#include "donnees/genre.h"
#include "donnees/lignes.h"
#include "donnees/rapport.h"

#include <cstdint>

constexpr const char* FICHIER_ARTICLES = "donnee/articles.txt";
constexpr const char* FICHIER_CLIENTS = "donnee/client.txt";

// Loads at most `capacite` articles. Returns the number of rows loaded, or -1
// when the file cannot be opened or read (reported as "fopen: <error>"; a
// file that is not a regular file is not opened: see donnees/ouverture.h).
// A further complete record after `capacite` ones brings "Tableau plein"; an
// unreadable record stops the load with a warning. In those cases, and when
// the file exists but cannot be read, *conserverAncien is set (when it is
// not nullptr): a save of this table must first keep the former file as a
// .bak. The drivers pass nullptr: their saves decide that from the file as
// it is when they are made (donnees/enregistrement.h).
std::int32_t chargementArticles(std::int32_t ref[], float poids[], float volume[], float prix[],
                                std::int32_t capacite, bool* conserverAncien);

// The same for the clients.
std::int32_t charger_clients(std::int32_t numClient[], float cagnotte[], std::int32_t etat[],
                             std::int32_t capacite, bool* conserverAncien);

// The two kinds of table that live in a data file (donnees/genre.h). The
// catalogue: an article changed by two sessions takes the later one's whole
// row, and a new one has no values of its own; a failed save is reported as
// "\n Problème ouverture ficher\n". The clients: merged field by field, the
// kitty by adding the changes, a new one starting with a kitty of 0.00 and
// the state 0; a failed save is reported as "fopen: <error>".
extern const Genre GENRE_ARTICLES;
extern const Genre GENRE_CLIENTS;

// What a silent read of a data file found (the read a save makes of the file
// it is about to replace).
struct Relecture {
    bool complete;        // the read reached the clean end of the file
    bool conserverAncien; // as after a load: the save must first keep the former file
};

// Reads the file of `genre` into `lignes` as a load does, without a word on
// any stream: no "fopen", no "Tableau plein", no warning.
Relecture relire(const Genre& genre, Lignes& lignes);

// Writes `lignes` to the file of `genre`, replacing it whole: `cible` is
// that file with its links followed (donnees/chemins.h). With
// conserverAncien, the former file is first kept as <file>.bak, or as the
// first free <file>.bak.1, .bak.2, ... when that exists (a .bak is never
// overwritten). Returns true when the file holds the rows. What it has to say
// (the notice of the kept file; on failure the report of `genre`, the old
// file then left as it was) is noted in `rapport`; the failure's error also
// goes to *erreur when given.
bool sauvegarder(const Genre& genre, const Cible& cible, const Lignes& lignes, bool conserverAncien,
                 Rapport& rapport, int* erreurDeSauvegarde = nullptr);

// Writes rows 0 to nbArticles - 1 to the catalogue file as they are,
// replacing it whole, with no lock and no merge (the saves at a quit are
// donnees/enregistrement.h). With conserverAncien, the former file is first
// kept as articles.txt.bak, or as the first free articles.txt.bak.1, .bak.2,
// ... when that exists (a .bak is never overwritten). Returns true when the
// file holds the table; on failure reports "\n Problème ouverture ficher\n"
// and leaves the old file as it was. The reports go straight to standard
// error.
bool remplacerArticles(const std::int32_t ref[], const float poids[], const float volume[],
                       const float prix[], std::int32_t nbArticles, bool conserverAncien);

// The same for the clients; a failure is reported as "fopen: <error>".
bool remplacerClients(const std::int32_t numClient[], const float cagnotte[],
                      const std::int32_t etat[], std::int32_t nbClients, bool conserverAncien);
