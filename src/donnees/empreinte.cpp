/*
 * Keeps a running SHA-256 seeded with the preceding empreinte, so each empreinte depends on the
 * earlier ones; a chain must be started before bytes are added.
 */
#include "donnees/empreinte.h"

#include <cstdint>

const char EMPREINTE_INITIALE[LONGUEUR_EMPREINTE + 1] =
    "0000000000000000000000000000000000000000000000000000000000000000";

void commencerChaine(Chaine& chaine, const char* precedente)
{
    sha256_init(&chaine.condensat);
    chainer(chaine, precedente, LONGUEUR_EMPREINTE);
}

void chainer(Chaine& chaine, const char* octets, std::size_t n)
{
    sha256_update(&chaine.condensat, n, reinterpret_cast<const std::uint8_t*>(octets));
}

void terminerLigne(Chaine& chaine, char* empreinte)
{
    static constexpr char CHIFFRES[] = "0123456789abcdef";
    std::uint8_t condense[SHA256_DIGEST_SIZE];
    sha256_digest(&chaine.condensat, sizeof condense, condense);
    for (std::size_t i = 0; i < sizeof condense; ++i) {
        // High half first: byte 0x3a gives '3' then 'a'.
        empreinte[2 * i] = CHIFFRES[condense[i] >> 4];
        empreinte[2 * i + 1] = CHIFFRES[condense[i] & 15];
    }
    // Hashes the digits just written, not the raw digest, so it must follow the loop.
    commencerChaine(chaine, empreinte);
}

bool estEmpreinte(const char* texte, std::size_t n)
{
    if (n != LONGUEUR_EMPREINTE) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const char c = texte[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

bool estChainee(const char* ligne, std::size_t n)
{
    // The length test comes first so that the unsigned index cannot wrap: at n = 65 the tab is at
    // 0.
    return n > LONGUEUR_EMPREINTE && ligne[n - LONGUEUR_EMPREINTE - 1] == '\t' &&
           estEmpreinte(ligne + n - LONGUEUR_EMPREINTE, LONGUEUR_EMPREINTE);
}
