/*
 * Builds the local time as fixed-width text: a digit helper writes each field and returns where
 * the next begins, so the caller adds just the separators.
 */
#include "comptoir/horloge.h"

#include <ctime>

namespace {

// Writes `valeur` (from 0) on `nombre` digits, its last ones; returns the end.
char* chiffres(char* texte, long valeur, int nombre)
{
    // Filled from the right: 7 on 2 digits gives "07", and digits beyond `nombre` are dropped.
    for (int i = nombre - 1; i >= 0; --i) {
        texte[i] = static_cast<char>('0' + valeur % 10);
        valeur /= 10;
    }
    return texte + nombre;
}

} // namespace

bool heureLocale(char heure[LONGUEUR_HEURE + 1])
{
    const std::time_t maintenant = std::time(nullptr);
    std::tm local;
    if (maintenant == static_cast<std::time_t>(-1) || localtime_r(&maintenant, &local) == nullptr ||
        local.tm_year + 1900 < 0 || local.tm_year + 1900 > 9999) {
        return false;
    }
    long ecart = local.tm_gmtoff / 60;
    // The sign is kept before the offset is made positive, as `chiffres` counts from 0: -12600 s
    // is -210 min, written -03:30.
    const char signe = ecart < 0 ? '-' : '+';
    if (ecart < 0) {
        ecart = -ecart;
    }
    char* p = heure;
    p = chiffres(p, local.tm_year + 1900L, 4);
    *p++ = '-';
    p = chiffres(p, local.tm_mon + 1L, 2);
    *p++ = '-';
    p = chiffres(p, local.tm_mday, 2);
    *p++ = 'T';
    p = chiffres(p, local.tm_hour, 2);
    *p++ = ':';
    p = chiffres(p, local.tm_min, 2);
    *p++ = ':';
    p = chiffres(p, local.tm_sec, 2);
    *p++ = signe;
    p = chiffres(p, ecart / 60 % 100, 2);
    *p++ = ':';
    p = chiffres(p, ecart % 60, 2);
    *p = '\0';
    return true;
}
