// The change of the manager password.
#pragma once

// After a confirmation, asks the new password twice and its shift, and saves
// it when both entries are equal.
void affichModifMDP();
