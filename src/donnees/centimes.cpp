#include "donnees/centimes.h"

#include "entree/montant.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Below it every float is written with its cents exactly, and a sum or a
// difference of two of them fits easily in 64 bits.
constexpr float CENTIMES_MAX = 1e15f;

} // namespace

bool enCentimes(float valeur, std::int64_t& centimes)
{
    if (!std::isfinite(valeur) || std::fabs(valeur) >= CENTIMES_MAX) {
        return false;
    }
    char texte[TAILLE_MONTANT];
    const std::size_t n = ecrireMontant(texte, static_cast<double>(valeur));
    std::int64_t c = 0;
    for (std::size_t i = texte[0] == '-' ? 1 : 0; i < n; ++i) {
        if (texte[i] != '.') {
            c = c * 10 + (texte[i] - '0');
        }
    }
    centimes = texte[0] == '-' ? -c : c;
    return true;
}

void ecrireCentimes(char* texte, std::size_t capacite, std::int64_t centimes)
{
    if (capacite == 0) {
        return;
    }
    char montant[TAILLE_CENTIMES];
    std::size_t n = ecrireCentimesEnMontant(montant, centimes);
    if (n > capacite - 1) {
        n = capacite - 1;
    }
    std::memcpy(texte, montant, n);
    texte[n] = '\0';
}

float depuisCentimes(std::int64_t centimes)
{
    char texte[32];
    ecrireCentimes(texte, sizeof texte, centimes);
    return std::strtof(texte, nullptr);
}
