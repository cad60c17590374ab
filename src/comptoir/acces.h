// Where the counter finds the journal: donnee/commandes.txt in its working
// folder, as boutique finds its files.
#pragma once

#include "comptoir/impression.h"

#include <sys/stat.h>

constexpr char DOSSIER_DONNEES[] = "donnee";
constexpr char CHEMIN_JOURNAL[] = "donnee/commandes.txt";

// True when the working folder holds donnee/ and the journal is turned on
// (donnee/commandes.txt exists, as a file or a link). Otherwise says which
// on standard error:
//   "Pas de dossier de données : le comptoir cherche <absolute path of
//    donnee> ; lancez-le depuis le dossier de la boutique.\n"
//   "Le journal des commandes n'est pas activé : donnee/commandes.txt
//    n'existe pas.\nPour l'activer : touch donnee/commandes.txt\n"
// or "Lecture impossible : donnee/commandes.txt (<system text>).\n".
bool journalEnService(Impression& impression);

// Opens the journal for reading (a regular file only, never waiting on a
// FIFO or a device). Returns the descriptor with its length in *taille; or
// -1 with *erreur set. A link that leads to no file yet is a journal with
// nothing in it: the descriptor is then -1, *erreur 0 and *taille 0.
int ouvrirJournal(off_t* taille, int* erreur);

// "Lecture impossible : donnee/commandes.txt (<system text of erreur>).\n"
void signalerLecture(Impression& impression, int erreur);
