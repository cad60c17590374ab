// Where the counter finds the journal: donnee/commandes.txt in its working
// folder, as boutique finds its files (donnees/journal.h opens it).
#pragma once

#include "comptoir/impression.h"
#include "donnees/journal.h"

constexpr char DOSSIER_DONNEES[] = "donnee";

// True when the working folder holds donnee/ and the journal is turned on
// (donnee/commandes.txt exists, as a file or a link). Otherwise says which
// on standard error:
//   "Pas de dossier de données : le comptoir cherche <absolute path of
//    donnee> ; lancez-le depuis le dossier de la boutique.\n"
//   "Le journal des commandes n'est pas activé : donnee/commandes.txt
//    n'existe pas.\nPour l'activer : touch donnee/commandes.txt\n"
// or "Lecture impossible : donnee/commandes.txt (<system text>).\n".
bool journalEnService(Impression& impression);

// Opens the journal to read it (donnees/journal.h: no lock, nothing made),
// once journalEnService says it is on. False, when it is off or cannot be
// opened, having said why on standard error.
bool ouvrirPourLire(Impression& impression, Journal& journal);

// "Lecture impossible : donnee/commandes.txt (<text of erreur>).\n", the
// text as texteErreurJournal gives it (donnees/journal.h).
void signalerLecture(Impression& impression, int erreur);
