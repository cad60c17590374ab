// A table as the merge and the files' shared code see it, whatever its kind:
// rows of a key and up to three fields, each held by its bits (a float's
// bits, or an integer's).
#pragma once

#include "donnees/tables.h"

#include <bit>
#include <cstdint>

constexpr int CHAMPS_MAX = 3;

// A real field by its bits, and back.
constexpr std::uint32_t bitsDe(float reel)
{
    return std::bit_cast<std::uint32_t>(reel);
}

constexpr float reelDe(std::uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

struct Ligne {
    std::int32_t cle;
    std::uint32_t champ[CHAMPS_MAX];
};

// nb is 0 or more.
struct Lignes {
    Ligne ligne[CAPACITE];
    std::int32_t nb;
};

// An article's row: its reference, then weight, volume and price.
Ligne ligneArticle(std::int32_t ref, float poids, float volume, float prix);

// A client's row: its number, then the kitty and the state (an integer's
// bits).
Ligne ligneClient(std::int32_t numClient, float cagnotte, std::int32_t etat);

// Stores `ligne` in row i of an article's columns, or of a client's.
void ranger(const Ligne& ligne, std::int32_t i, std::int32_t ref[], float poids[], float volume[],
            float prix[]);
void ranger(const Ligne& ligne, std::int32_t i, std::int32_t numClient[], float cagnotte[],
            std::int32_t etat[]);

// The rows 0 to nb - 1 of an article's columns, or of a client's, as
// `lignes` (a count below 0 is none).
void versLignes(const std::int32_t ref[], const float poids[], const float volume[],
                const float prix[], std::int32_t nb, Lignes& lignes);
void versLignes(const std::int32_t numClient[], const float cagnotte[], const std::int32_t etat[],
                std::int32_t nb, Lignes& lignes);
