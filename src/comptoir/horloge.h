// The local time, as the journal writes it.
#pragma once

#include "donnees/lecture_journal.h"

// Writes the local time now, "AAAA-MM-JJTHH:MM:SS+HH:MM" (the offset from
// UTC of the local time, to the minute), and a terminator into `heure`.
// False when the system cannot tell the local time.
bool heureLocale(char heure[LONGUEUR_HEURE + 1]);
