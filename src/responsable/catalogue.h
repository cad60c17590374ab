// The manager's maintenance of the catalogue: show, add, delete and change an
// article. The dialogues only ask; the operations change the table.
#pragma once

#include <cstdint>

// Asks a reference and shows its article, or says that there is none.
void affichUnArticle(const std::int32_t ref[], const float poids[], const float volume[],
                     const float prix[], std::int32_t nbArticles);

// Asks the reference, weight, volume and price of a new article.
void affichAjoutArticle(std::int32_t& ref, float& poids, float& volume, float& prix);

// Runs affichAjoutArticle and appends the article. Returns 0 when added, -1
// when its reference is already in the table, -2 when the table is full.
// A count below 0 (a catalogue that did not load) is taken as 0.
std::int32_t ajouterArticle(std::int32_t ref[], float poids[], float volume[], float prix[],
                            std::int32_t& nbArticles, std::int32_t capacite);

// Asks the reference of the article to delete.
void affichSupprimerArticle(std::int32_t& ref);

// Sets `indice` to the first of the first nb rows holding refCherchee, or to
// -1 after writing "\t Article non trouvé.\n" on standard error.
void rechercheRefArticle(const std::int32_t ref[], std::int32_t refCherchee, std::int32_t& indice,
                         std::int32_t nb);

// Runs affichSupprimerArticle and removes the article's row.
void supprimerArticle(std::int32_t ref[], float poids[], float volume[], float prix[],
                      std::int32_t& nbArticles);

// Asks the reference of the article to change and its new weight, volume and
// price.
void affichModifierArticle(std::int32_t& ref, float& poids, float& volume, float& prix);

// Runs affichModifierArticle and replaces the article's weight, volume and
// price.
void modifierArticle(std::int32_t ref[], float poids[], float volume[], float prix[],
                     std::int32_t nbArticles);
