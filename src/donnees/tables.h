// The shop's two tables, as each driver owns them: parallel fixed columns and
// a row count. Rows 0 to count - 1 are valid; a count of 0 or less (-1 after a
// load whose file did not open) is an empty table for every operation.
#pragma once

#include <cstdint>

constexpr std::int32_t CAPACITE = 100;

// Share of a cart line's price credited to the kitty (the cart credits it;
// a cancellation of an order that did not record its kitty's change
// estimates it back with it).
constexpr double TAUX_CAGNOTTE = 0.1;

struct TableArticles {
    std::int32_t ref[CAPACITE];  // article reference, the key
    float poids[CAPACITE];       // kg per unit
    float volume[CAPACITE];      // litres per unit
    float prix[CAPACITE];        // euros per unit
    std::int32_t nbArticles;
};

struct TableClients {
    std::int32_t numClient[CAPACITE]; // client number, the key
    float cagnotte[CAPACITE];         // loyalty kitty in euros, may be negative
    std::int32_t etat[CAPACITE];      // 0 active, 1 suspended, other values kept as read
    std::int32_t nbClients;
};

// The index of the first of entries 0 to nb - 1 of `colonne` equal to `cle`,
// -1 when there is none (always -1 when nb is 0 or less).
std::int32_t trouver_index_article(std::int32_t cle, const std::int32_t colonne[], std::int32_t nb);
std::int32_t trouver_index_client(std::int32_t cle, const std::int32_t colonne[], std::int32_t nb);

// Lists the catalogue on standard output: the title, the column titles and a
// row per article.
void affichArticles(const std::int32_t ref[], const float poids[], const float volume[],
                    const float prix[], std::int32_t nbArticles);
