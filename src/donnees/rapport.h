// What a save has to say, kept aside while it holds the save lock and said
// once the lock is released: a session never waits on a terminal, a pipe or
// a stream while other sessions wait on it.
//
// The lines go to standard error, in the order they were noted. The buffer
// holds every line one save can write (a line per row merged, the notice of
// a kept former file, the save's own report); should it ever be full, the
// lines that do not fit are counted and a last line says how many.
#pragma once

#include "donnees/tables.h"
#include "entree/ecriture.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The longest line noted whole; a longer one is cut there.
constexpr std::size_t LIGNE_RAPPORT_MAX = 2560;

// Room for three lines a row (a row of each of the three versions of a
// table), and a few for the file itself.
constexpr std::size_t TAILLE_RAPPORT = (3 * CAPACITE + 8) * 512;

struct Rapport {
    const char* fichier;         // the file saved, named in the truncation line
    char texte[TAILLE_RAPPORT];  // the lines noted, one after the other
    std::size_t rempli;          // bytes of texte in use
    std::int32_t omises;         // lines that did not fit
};

// Starts an empty report for a save of `fichier`.
void commencerRapport(Rapport& rapport, const char* fichier);

// Notes one line, the text of `format` and its arguments (the format ends
// with its own "\n"), in the formats of entree/ecriture.h, checked by the
// compiler:
//     noter(rapport, "Tableau plein : %s, %s %d non enregistré.\n", fichier, nom, cle);
// A line longer than LIGNE_RAPPORT_MAX - 1 bytes is cut there.
template <typename... Arguments>
void noter(Rapport& rapport, Format<std::type_identity_t<Arguments>...> format,
           Arguments... arguments);

// Notes the system error report "<etiquette>: <system text of erreur>\n".
void noterSysteme(Rapport& rapport, const char* etiquette, int erreur);

// Writes the lines noted on standard error (after standard output), then the
// truncation line when some were left out, and empties the report.
void publierRapport(Rapport& rapport);

// ---- Used by noter only ---------------------------------------------------

// Notes the `longueur` bytes at `ligne` (at most LIGNE_RAPPORT_MAX - 1): at
// the end of the report when they fit there with a terminator, otherwise
// counted as left out.
void noterLigne(Rapport& rapport, const char* ligne, std::size_t longueur);

// ---- Inline part --------------------------------------------------------

template <typename... Arguments>
void noter(Rapport& rapport, Format<std::type_identity_t<Arguments>...> format,
           Arguments... arguments)
{
    char ligne[LIGNE_RAPPORT_MAX];
    const std::size_t n = formater(ligne, sizeof ligne, format, arguments...);
    noterLigne(rapport, ligne, n < sizeof ligne ? n : sizeof ligne - 1);
}
