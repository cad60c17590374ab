// The manager's maintenance of the clients: show one, list all, add one,
// suspend or reactivate a kitty, delete one. Every search stops at the first
// row holding the number; every answer leaves the rest of its line for the
// next read.
#pragma once

#include <cstdint>

// Asks a number greater than 0, prints the header, then the first row holding
// the number, or "Client introuvable\n".
void affichUnClient(const std::int32_t numClient[], const float cagnotte[],
                    const std::int32_t etat[], std::int32_t nbClients);

// Prints the title, the header, every row in table order and the closing line.
void affichClients(const std::int32_t numClient[], const float cagnotte[],
                   const std::int32_t etat[], std::int32_t nbClients);

// Asks the number of a new client (greater than 0) into `nouveau`. Returns
// true, after the refusal on standard error, when the table already holds it.
bool affichAjoutClient(const std::int32_t numClient[], std::int32_t nbClients,
                       std::int32_t& nouveau);

// Runs affichAjoutClient, then appends the client as the last row with a
// kitty of 0 and an active state. A number already held or a full table is
// refused on standard error, the table unchanged. A count below 0 (a client
// file that did not load) is an empty table: the first client added becomes
// row 0.
void ajouterClient(std::int32_t numClient[], float cagnotte[], std::int32_t etat[],
                   std::int32_t& nbClients, std::int32_t capacite);

// Asks a client number once; for the first row holding it, asks whether to
// switch its kitty state and, on yes, sets a suspended kitty (any state but 0)
// to 0 and an active one to 1. A number that is not read or not found is said
// and ends the dialogue; the text that could not be read stays in the input.
void affichModifClient(const std::int32_t numClient[], std::int32_t etat[],
                       std::int32_t nbClients);

// Asks a client number once; for the first row holding it, asks a
// confirmation and, on yes, removes the row: every later row moves up one
// place, in the three columns, and the count goes down by one. A number that
// is not read or not found is said and ends the dialogue; the text that could
// not be read stays in the input. Returns the index of the removed row, -1
// when none was removed.
std::int32_t suppressionClient(std::int32_t numClient[], float cagnotte[], std::int32_t etat[],
                               std::int32_t& nbClients);
