// The manager's maintenance of the catalogue: show, add, delete and change an
// article. The dialogues only ask; the operations change the table. Every
// value typed here is greater than 0 and every answer leaves the rest of its
// line for the next read, so that several answers may stand on one line.
#pragma once

#include <cstdint>

// Asks a reference and shows the first row holding it, after the header;
// "\t Article introuvable\n" when no row holds it.
void affichUnArticle(const std::int32_t ref[], const float poids[], const float volume[],
                     const float prix[], std::int32_t nbArticles);

// Asks, in this order, the reference, the weight, the volume and the price of
// a new article; each is greater than 0.
void affichAjoutArticle(std::int32_t& ref, float& poids, float& volume, float& prix);

// Runs affichAjoutArticle, then appends the four values as the last row and
// returns 0. A full table (-2) or a reference already held (-1) is refused on
// standard error, the table unchanged. A count below 0 (a catalogue that did
// not load) is an empty table: the first article added becomes row 0.
std::int32_t ajouterArticle(std::int32_t ref[], float poids[], float volume[], float prix[],
                            std::int32_t& nbArticles, std::int32_t capacite);

// Asks the reference of the article to delete; it is greater than 0.
void affichSupprimerArticle(std::int32_t& ref);

// Sets `indice` to the first of the first nb rows holding refCherchee, or to
// -1 after writing "\t Article non trouvé.\n" on standard error.
void rechercheRefArticle(const std::int32_t ref[], std::int32_t refCherchee, std::int32_t& indice,
                         std::int32_t nb);

// Runs affichSupprimerArticle and removes the first row holding the
// reference: every later row moves up one place, in the four columns, and the
// count goes down by one. A reference that no row holds is reported and
// changes nothing. Returns the index of the removed row, -1 when none was
// removed.
std::int32_t supprimerArticle(std::int32_t ref[], float poids[], float volume[], float prix[],
                              std::int32_t& nbArticles);

// Asks, in this order, the reference of the article to change and its new
// weight, volume and price; each is greater than 0.
void affichModifierArticle(std::int32_t& ref, float& poids, float& volume, float& prix);

// Runs affichModifierArticle, then gives the first row holding the reference
// its new weight, volume and price; its reference stays. A reference that no
// row holds is reported after the four answers and changes nothing.
void modifierArticle(std::int32_t ref[], float poids[], float volume[], float prix[],
                     std::int32_t nbArticles);
