#include "responsable/motdepasse.h"

void affichModifMDP()
{
}
