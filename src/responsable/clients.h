// The manager's maintenance of the clients: show one, list all, add one,
// suspend or reactivate a kitty, delete one.
#pragma once

#include <cstdint>

// Asks a client number and shows its row, or says that there is none.
void affichUnClient(const std::int32_t numClient[], const float cagnotte[],
                    const std::int32_t etat[], std::int32_t nbClients);

// Lists every client.
void affichClients(const std::int32_t numClient[], const float cagnotte[],
                   const std::int32_t etat[], std::int32_t nbClients);

// Asks the number of a new client into `nouveau`. Returns true when the table
// already holds it (the refusal has then been written on standard error).
bool affichAjoutClient(const std::int32_t numClient[], std::int32_t nbClients,
                       std::int32_t& nouveau);

// Runs affichAjoutClient and appends the client with an empty, active kitty.
// A count below 0 (a client file that did not load) is taken as 0.
void ajouterClient(std::int32_t numClient[], float cagnotte[], std::int32_t etat[],
                   std::int32_t& nbClients, std::int32_t capacite);

// Asks a client number, then whether to suspend or reactivate its kitty.
void affichModifClient(const std::int32_t numClient[], std::int32_t etat[],
                       std::int32_t nbClients);

// Asks a client number and, once confirmed, removes its row.
void suppressionClient(std::int32_t numClient[], float cagnotte[], std::int32_t etat[],
                       std::int32_t& nbClients);
