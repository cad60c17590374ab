// The counter's command line:
//   boutique-commandes                  the orders still to hand over
//   boutique-commandes preparer         what to gather for them, by reference
//   boutique-commandes retirer N [MOYEN]  order N was handed over, paid so
//   boutique-commandes prete N          order N is prepared
//   boutique-commandes annuler N        order N is cancelled, its kitty set back
//   boutique-commandes annuler-retrait N  the hand-over of order N is undone
//   boutique-commandes jour [AAAA-MM-JJ] a day's figures (today by default)
//   boutique-commandes cloture [jour|mois|annee]  a period closed
//   boutique-commandes verifier         the journal's chain checked
//   boutique-commandes --help | --version
// An argument beginning with '-' is an option; the first option decides:
// --help or --version, or an unknown option.
#pragma once

#include "comptoir/impression.h"
#include "donnees/lecture_journal.h"

#include <cstdint>

enum class Action {
    Lister,
    Preparer,
    Retirer,
    Prete,
    Annuler,
    AnnulerRetrait,
    Jour,
    Cloture,
    Verifier,
    Aide,
    Version,
    Erreur
};

struct Demande {
    Action action;
    std::uint64_t numero;           // an order's command: from 1 to NUMERO_SUIVI_MAX
    MoyenDePaiement moyen;          // Retirer: how it was paid (NonPrecise when not said)
    Periode periode;                // Cloture: the period closed (Jour when not said)
    bool dateDonnee;                // Jour: a date was given
    char date[LONGUEUR_DATE + 1];   // Jour: that date
    Texte erreur;                   // Erreur: the line that says what is wrong
};

// Reads the arguments argv[1, argc). On a wrong command line, `erreur`
// holds one line "boutique-commandes : <what is wrong>\n".
void lireArguments(int argc, const char* const argv[], Demande& demande);

// The usage, as written on standard error after a wrong command line.
extern const char USAGE[];

// The text of --help, and of --version.
extern const char AIDE[];
extern const char VERSION[];
