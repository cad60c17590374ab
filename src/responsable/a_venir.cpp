// Maintenance dialogues that are not written yet: they do nothing.
#include "responsable/catalogue.h"
#include "responsable/clients.h"

void affichUnArticle(const std::int32_t[], const float[], const float[], const float[], std::int32_t) {}
// Nothing is written through the references, so the caller's four variables keep their values.
void affichAjoutArticle(std::int32_t&, float&, float&, float&) {}
std::int32_t ajouterArticle(std::int32_t[], float[], float[], float[], std::int32_t&, std::int32_t)
{
    // A negative result, with the arrays and the count untouched: the caller sees a refused
    // addition.
    return -1;
}
void affichSupprimerArticle(std::int32_t&) {}
void rechercheRefArticle(const std::int32_t[], std::int32_t, std::int32_t& indice, std::int32_t)
{
    // No row is searched. The -1 keeps a caller that tests the sign from using an old value as a
    // subscript.
    indice = -1;
}
void supprimerArticle(std::int32_t[], float[], float[], float[], std::int32_t&) {}
void affichModifierArticle(std::int32_t&, float&, float&, float&) {}
void modifierArticle(std::int32_t[], float[], float[], float[], std::int32_t) {}
void affichUnClient(const std::int32_t[], const float[], const std::int32_t[], std::int32_t) {}
void affichClients(const std::int32_t[], const float[], const std::int32_t[], std::int32_t) {}
bool affichAjoutClient(const std::int32_t[], std::int32_t, std::int32_t&)
{
    // False is the answer for a number not held yet; `nouveau` keeps the caller's value.
    return false;
}
void ajouterClient(std::int32_t[], float[], std::int32_t[], std::int32_t&, std::int32_t) {}
void affichModifClient(const std::int32_t[], std::int32_t[], std::int32_t) {}
void suppressionClient(std::int32_t[], float[], std::int32_t[], std::int32_t&) {}
