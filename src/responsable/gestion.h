// The manager interface: the password login, then the manager menu.
#pragma once

#include <cstdint>

// Asks the manager password once and checks it. Returns 0 when access is
// granted, -1 when the password file cannot be read, -2 for a wrong password.
std::int32_t affichageConnexion();

// Runs the manager's work, from the loads to the goodbye. Returns false when
// a data file could not be saved whole at the quit (the save has said why),
// true otherwise.
bool global_resp();

// Prints the manager menu.
void affiche_resp();

// Shows the menu and reads a choice from 0 to 12 into `choix`; a refused
// answer shows the whole menu again before its error text.
void menu_resp(std::int32_t& choix);
