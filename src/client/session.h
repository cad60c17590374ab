// The client interface: loads the tables, identifies the client and the
// session's limits, then runs the client menu until the client quits.
#pragma once

#include <cstdint>

struct SessionClient {
    std::int32_t numClient;
    double budget;         // -1.0 when the client set none; counts only when > 0
    float volumeVehicule;  // litres
    float chargeMax;       // kg
};

// Runs the whole client interface, from the loads to the goodbye. Returns
// false when the client file could not be saved whole at the quit (the save
// has said why), true otherwise.
bool global_client();

// Asks the client number (one present in the table), whether a budget is
// wanted and then the budget, the vehicle's volume and its maximum load.
// The budget is written only when the client asks for one.
void configurer_session_client(const std::int32_t numClientColonne[], std::int32_t nbClients,
                               double& budget, float& volumeVehicule, float& chargeMax,
                               std::int32_t& numClient);

// Shows the menu and reads an accepted choice into `choix`.
void menu_client(std::int32_t& choix);

// Prints the greeting and the client menu.
void affiche_client();
