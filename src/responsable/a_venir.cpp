// The manager side is not written yet: the login refuses everyone.
#include "responsable/gestion.h"

std::int32_t affichageConnexion()
{
    return -1;
}

void global_resp()
{
}
