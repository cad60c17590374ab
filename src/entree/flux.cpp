#include "entree/flux.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int FIN_DU_FLUX = -1;
constexpr int FENETRE_PLEINE = -2;

bool estBlanc(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool estChiffre(int c)
{
    return c >= '0' && c <= '9';
}

// Reads more bytes behind the unread ones. Returns false when nothing more
// can come (end of input, read error, or a full window).
bool remplir(Flux& flux)
{
    if (flux.epuise) {
        return false;
    }
    if (flux.debut > 0) {
        std::memmove(flux.tampon, flux.tampon + flux.debut, flux.fin - flux.debut);
        flux.fin -= flux.debut;
        flux.debut = 0;
    }
    std::size_t place = flux.capacite - 1 - flux.fin;
    if (place == 0) {
        return false;
    }
    if (flux.avantAttente != nullptr) {
        flux.avantAttente();
    }
    for (;;) {
        ssize_t n = read(flux.fd, flux.tampon + flux.fin, place);
        if (n > 0) {
            flux.fin += static_cast<std::size_t>(n);
            return true;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            flux.erreur = errno;
        }
        flux.epuise = true;
        return false;
    }
}

// The byte k places ahead of the next unread one, FIN_DU_FLUX after the last
// one, FENETRE_PLEINE when it lies beyond the window.
int octet(Flux& flux, std::size_t k)
{
    while (flux.debut + k >= flux.fin) {
        if (!remplir(flux)) {
            if (flux.epuise) {
                return FIN_DU_FLUX;
            }
            return FENETRE_PLEINE;
        }
    }
    return static_cast<unsigned char>(flux.tampon[flux.debut + k]);
}

void sauterBlancs(Flux& flux)
{
    while (estBlanc(octet(flux, 0))) {
        ++flux.debut;
    }
}

// Length of the real number that starts at the next unread byte, 0 when none.
// `finAvantValeur` tells that the stream ended before any digit was seen.
std::size_t longueurReel(Flux& flux, bool& finAvantValeur)
{
    std::size_t k = 0;
    finAvantValeur = false;
    int c = octet(flux, k);
    if (c == '+' || c == '-') {
        c = octet(flux, ++k);
    }
    std::size_t chiffres = 0;
    while (estChiffre(c)) {
        ++chiffres;
        c = octet(flux, ++k);
    }
    if (c == '.') {
        c = octet(flux, ++k);
        while (estChiffre(c)) {
            ++chiffres;
            c = octet(flux, ++k);
        }
    }
    if (c == FENETRE_PLEINE) {
        return 0; // longer than the window: not taken as a number
    }
    if (chiffres == 0) {
        finAvantValeur = (c == FIN_DU_FLUX);
        return 0;
    }
    if (c == 'e' || c == 'E') {
        std::size_t e = k + 1;
        int d = octet(flux, e);
        if (d == '+' || d == '-') {
            d = octet(flux, ++e);
        }
        bool exposant = estChiffre(d);
        while (estChiffre(d)) {
            d = octet(flux, ++e);
        }
        if (d == FENETRE_PLEINE) {
            return 0; // where the exponent ends cannot be told
        }
        if (exposant) {
            k = e;
        }
    }
    return k;
}

// Matches "inf", "-inf", "nan" or "-nan" (as printf writes them) at the next
// unread byte; returns its length, 0 when none.
std::size_t longueurNonFini(Flux& flux, float& valeur)
{
    std::size_t k = 0;
    bool negatif = false;
    if (octet(flux, 0) == '-') {
        negatif = true;
        k = 1;
    }
    char mot[3];
    for (std::size_t i = 0; i < 3; ++i) {
        int c = octet(flux, k + i);
        if (c < 0) {
            return 0;
        }
        mot[i] = static_cast<char>(c);
    }
    if (std::memcmp(mot, "inf", 3) == 0) {
        valeur = negatif ? -INFINITY : INFINITY;
    } else if (std::memcmp(mot, "nan", 3) == 0) {
        valeur = negatif ? -NAN : NAN;
    } else {
        return 0;
    }
    return k + 3;
}

// Converts the `longueur` bytes at the next unread one with `convertir`
// (strtof or strtod), which sees them as a terminated string.
template <typename T>
T convertirJeton(Flux& flux, std::size_t longueur, T (*convertir)(const char*, char**))
{
    char* jeton = flux.tampon + flux.debut;
    char suivant = jeton[longueur];
    jeton[longueur] = '\0';
    T valeur = convertir(jeton, nullptr);
    jeton[longueur] = suivant;
    return valeur;
}

// Reads a real number ("%f" or "%lf" by `convertir`), kept only when
// `representable` holds for its value.
template <typename T>
Lu lireNombreReel(Flux& flux, T& valeur, T (*convertir)(const char*, char**),
                  bool (*representable)(T))
{
    sauterBlancs(flux);
    if (octet(flux, 0) == FIN_DU_FLUX) {
        return Lu::Fin;
    }
    bool finAvantValeur = false;
    std::size_t n = longueurReel(flux, finAvantValeur);
    if (n == 0) {
        return finAvantValeur ? Lu::Fin : Lu::Echec;
    }
    T lu = convertirJeton<T>(flux, n, convertir);
    if (!representable(lu)) {
        return Lu::Echec;
    }
    valeur = lu;
    flux.debut += n;
    return Lu::Valeur;
}

} // namespace

void ouvrirFlux(Flux& flux, int fd, char* tampon, std::size_t capacite, void (*avantAttente)())
{
    flux.fd = fd;
    flux.tampon = tampon;
    flux.capacite = capacite;
    flux.debut = 0;
    flux.fin = 0;
    flux.epuise = false;
    flux.erreur = 0;
    flux.avantAttente = avantAttente;
}

Lu lireEntier(Flux& flux, std::int32_t& valeur)
{
    sauterBlancs(flux);
    std::size_t k = 0;
    int c = octet(flux, 0);
    if (c == FIN_DU_FLUX) {
        return Lu::Fin;
    }
    bool negatif = false;
    if (c == '+' || c == '-') {
        negatif = (c == '-');
        c = octet(flux, ++k);
    }
    if (!estChiffre(c)) {
        return c == FIN_DU_FLUX ? Lu::Fin : Lu::Echec;
    }
    // The magnitude is bounded by 2^31 (the most negative value).
    const std::int64_t limite = negatif ? 2147483648LL : 2147483647LL;
    std::int64_t grandeur = 0;
    while (estChiffre(c)) {
        grandeur = grandeur * 10 + (c - '0');
        if (grandeur > limite) {
            return Lu::Echec;
        }
        c = octet(flux, ++k);
    }
    if (c == FENETRE_PLEINE) {
        return Lu::Echec; // longer than the window: not taken as a number
    }
    valeur = static_cast<std::int32_t>(negatif ? -grandeur : grandeur);
    flux.debut += k;
    return Lu::Valeur;
}

Lu lireReel(Flux& flux, float& valeur, bool nonFinisAdmis)
{
    sauterBlancs(flux);
    if (nonFinisAdmis) {
        std::size_t n = longueurNonFini(flux, valeur);
        if (n > 0) {
            flux.debut += n;
            return Lu::Valeur;
        }
    }
    return lireNombreReel<float>(flux, valeur, std::strtof,
                                 [](float lu) { return !std::isinf(lu); });
}

Lu lireDouble(Flux& flux, double& valeur)
{
    // The budget is narrowed to a float: a double beyond the floats is as
    // unusable as an infinite one.
    return lireNombreReel<double>(flux, valeur, std::strtod, [](double lu) {
        return !std::isinf(lu) && !std::isinf(static_cast<float>(lu));
    });
}

Lu lireMot(Flux& flux, char* mot, std::size_t capacite, std::size_t& longueur)
{
    sauterBlancs(flux);
    int c = octet(flux, 0);
    if (c == FIN_DU_FLUX) {
        return Lu::Fin;
    }
    longueur = 0;
    while (c >= 0 && !estBlanc(c)) {
        if (longueur + 1 < capacite) {
            mot[longueur] = static_cast<char>(c);
        }
        ++longueur;
        ++flux.debut;
        c = octet(flux, 0);
    }
    if (capacite > 0) {
        mot[longueur + 1 < capacite ? longueur : capacite - 1] = '\0';
    }
    return Lu::Valeur;
}

void viderLigne(Flux& flux)
{
    for (;;) {
        int c = octet(flux, 0);
        if (c < 0) {
            return;
        }
        ++flux.debut;
        if (c == '\n') {
            return;
        }
    }
}

bool resteQueDesBlancs(Flux& flux)
{
    sauterBlancs(flux);
    return octet(flux, 0) == FIN_DU_FLUX;
}

bool resteQueDesBlancsEnAttente(const Flux& flux)
{
    for (std::size_t i = flux.debut; i < flux.fin; ++i) {
        if (!estBlanc(static_cast<unsigned char>(flux.tampon[i]))) {
            return false;
        }
    }
    return true;
}
