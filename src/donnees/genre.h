// A kind of table that lives in a data file: everything the files' code and
// the merge know of it, in one place. There are two of them, the catalogue's
// and the clients' (GENRE_ARTICLES and GENRE_CLIENTS, donnees/fichiers.h).
#pragma once

#include "donnees/lignes.h"

#include <cstdint>

struct Flux;
struct Remplacement;
struct Rapport;

// Outcome of reading one record of a data file.
enum class IssueDeLecture {
    Complet,   // every field was read
    Absent,    // only blanks were left: the clean end of the file
    Illisible, // a field is missing or is not a number
};

struct Genre {
    // The file, as the program names it (in its reports too).
    const char* fichier;
    // Reads the next record of the file into a row.
    IssueDeLecture (*lire)(Flux& flux, Ligne& ligne);
    // Writes a row as the file holds it.
    void (*ecrire)(Remplacement& r, const Ligne& ligne);
    // Notes a failed save of the file, `erreur` being why (each file keeps
    // the report it always had).
    void (*signalerEchec)(Rapport& rapport, int erreur);
    // What a key is, named in the merge's reports: "article", "client".
    const char* nomCle;
    // Fields after the key, at most CHAMPS_MAX.
    int nbChamps;
    // The field that is money moving (a float), -1 when none.
    int champCagnotte;
    // A row changed on both sides takes this session's whole row.
    bool ligneEntiere;
    // A new row starts with the fields `depart`.
    bool avecDepart;
    std::uint32_t depart[CHAMPS_MAX];
};
