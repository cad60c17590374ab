#include "responsable/gestion.h"

// Written with the password file.
std::int32_t affichageConnexion()
{
    return -1;
}
