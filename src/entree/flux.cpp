#include "entree/flux.h"

#include "entree/chiffres.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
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

// The byte k places ahead of the first byte of the window, FIN_DU_FLUX after
// the last one, FENETRE_PLEINE when it lies beyond the window.
int octetFenetre(Flux& flux, std::size_t k)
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

// The number of unread bytes kept ahead of the window: a sign and zeros.
std::size_t longueurTete(const Flux& flux)
{
    return (flux.signeEnTete != 0 ? 1 : 0) + flux.zerosEnTete;
}

// The byte k places ahead of the next unread one, as octetFenetre tells it.
int octet(Flux& flux, std::size_t k)
{
    std::size_t tete = longueurTete(flux);
    if (k < tete) {
        return k == 0 && flux.signeEnTete != 0 ? static_cast<unsigned char>(flux.signeEnTete)
                                               : '0';
    }
    return octetFenetre(flux, k - tete);
}

// Consumes the next n unread bytes, all of them already seen with octet().
void avancer(Flux& flux, std::size_t n)
{
    if (n > 0 && flux.signeEnTete != 0) {
        flux.signeEnTete = 0;
        --n;
    }
    std::size_t zeros = n < flux.zerosEnTete ? n : flux.zerosEnTete;
    flux.zerosEnTete -= zeros;
    flux.debut += n - zeros;
}

void sauterBlancs(Flux& flux)
{
    while (estBlanc(octet(flux, 0))) {
        avancer(flux, 1);
    }
}

// Takes the sign and the leading zeros of the number that starts at the next
// unread byte out of the window, so that the window holds what follows them.
// What is unread stays the same.
void garderTete(Flux& flux)
{
    if (longueurTete(flux) == 0) {
        int c = octetFenetre(flux, 0);
        if (c == '+' || c == '-') {
            flux.signeEnTete = static_cast<char>(c);
            ++flux.debut;
        }
    }
    while (octetFenetre(flux, 0) == '0') {
        ++flux.zerosEnTete;
        ++flux.debut;
    }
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

// The significant digits a real keeps; any digit after them only counts by
// being zero or not. Rounding to the nearest double (or float) changes only
// across a boundary: a midpoint between two neighbouring doubles, or the one
// between the largest double and infinity. Every such boundary is a binary
// fraction whose decimal expansion is exact and has at most 768 significant
// digits (the longest are the midpoints just above 2^-1022, (2^54 - 1) *
// 2^-1075); a float's have at most 113. Two texts with the same first 768
// significant digits (at the same powers of ten) that both have, or both have
// not, a non-zero digit further on lie strictly between the same two
// boundaries, or are the same number: they round to the same value. So the
// text made of the kept digits, a 1 after them when a non-zero digit was
// dropped, and the power of ten, converts as the whole text does. 800 leaves
// room to spare.
constexpr std::size_t CHIFFRES_GARDES = 800;

// The count of exponent digits stops growing here: the power of ten is then
// far beyond where every value is infinite or zero.
constexpr std::int64_t EXPOSANT_SATURE = 1000000000000000LL;

// Beyond this power of ten (of the last kept digit), every value is infinite
// or zero: at most 801 digits times 10^99999 overflows, times 10^-99999
// underflows.
constexpr std::int64_t PUISSANCE_BORNEE = 99999;

// What a real number's text says of its value, gathered digit by digit: its
// significant digits (at most CHIFFRES_GARDES), whether a non-zero digit came
// after them, and the power of ten of the last kept digit.
struct Resume {
    char chiffres[CHIFFRES_GARDES];
    std::size_t nbChiffres = 0;
    bool collant = false;       // a non-zero digit was dropped
    std::int64_t puissance = 0; // the power of ten of the last kept digit, exponent aside
    bool exposantNegatif = false;
    std::int64_t exposant = 0;  // the written exponent's magnitude, saturated
};

// Adds a digit of the mantissa, before the point or after it.
void ajouterChiffre(Resume& r, int c, bool apresLePoint)
{
    if (r.nbChiffres == 0 && c == '0') {
        if (apresLePoint) {
            --r.puissance; // a zero before the first significant digit
        }
        return;
    }
    if (r.nbChiffres < CHIFFRES_GARDES) {
        r.chiffres[r.nbChiffres++] = static_cast<char>(c);
        if (apresLePoint) {
            --r.puissance;
        }
        return;
    }
    if (c != '0') {
        r.collant = true;
    }
    if (!apresLePoint) {
        ++r.puissance; // a dropped digit before the point still counts as a place
    }
}

void ajouterChiffreExposant(Resume& r, int c)
{
    if (r.exposant < EXPOSANT_SATURE) {
        r.exposant = r.exposant * 10 + (c - '0');
    }
}

// The value of the text summed up in `r`, converted by `convertir` (strtof
// or strtod) from a short text of the same value.
template <typename T>
T valeurDe(const Resume& r, bool negatif, T (*convertir)(const char*, char**))
{
    char texte[1 + CHIFFRES_GARDES + 1 + 16];
    std::size_t n = 0;
    if (negatif) {
        texte[n++] = '-';
    }
    if (r.nbChiffres == 0) {
        texte[n++] = '0';
        texte[n] = '\0';
        return convertir(texte, nullptr);
    }
    std::memcpy(texte + n, r.chiffres, r.nbChiffres);
    n += r.nbChiffres;
    std::int64_t puissance = r.puissance;
    if (r.collant) {
        texte[n++] = '1';
        --puissance;
    }
    puissance += r.exposantNegatif ? -r.exposant : r.exposant;
    if (puissance > PUISSANCE_BORNEE) {
        puissance = PUISSANCE_BORNEE;
    } else if (puissance < -PUISSANCE_BORNEE) {
        puissance = -PUISSANCE_BORNEE;
    }
    texte[n++] = 'e';
    if (puissance < 0) {
        texte[n++] = '-';
    }
    n += ecrireChiffres(texte + n, static_cast<std::uint64_t>(puissance < 0 ? -puissance : puissance));
    texte[n] = '\0';
    return convertir(texte, nullptr);
}

// A number's bytes seen one after the other from the next unread one, left
// in the stream until the number is decided; when the window is full, the
// bytes that surely belong to the number are consumed to make room.
struct Lecture {
    Flux& flux;
    std::size_t vu;      // bytes seen from the next unread one
    std::size_t retenu;  // of them, the bytes that surely belong to the number
    bool entame;         // part of the number has been consumed
};

// The next byte to see (octet() of it).
int voir(Lecture& l)
{
    int c = octet(l.flux, l.vu);
    if (c == FENETRE_PLEINE && l.retenu > 0) {
        avancer(l.flux, l.retenu);
        l.vu -= l.retenu;
        l.retenu = 0;
        l.entame = true;
        c = octet(l.flux, l.vu);
    }
    return c;
}

// The byte just seen belongs to the number.
void retenir(Lecture& l)
{
    ++l.vu;
    l.retenu = l.vu;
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
    garderTete(flux);
    const bool negatif = flux.signeEnTete == '-';
    Resume r;
    bool chiffre = flux.zerosEnTete > 0;
    Lecture l{flux, longueurTete(flux), chiffre ? longueurTete(flux) : 0, false};
    int c = voir(l);
    while (estChiffre(c)) {
        ajouterChiffre(r, c, false);
        chiffre = true;
        retenir(l);
        c = voir(l);
    }
    if (c == '.') {
        if (chiffre) {
            retenir(l);
        } else {
            ++l.vu;
        }
        c = voir(l);
        while (estChiffre(c)) {
            ajouterChiffre(r, c, true);
            chiffre = true;
            retenir(l);
            c = voir(l);
        }
    }
    if (!chiffre) {
        return c == FIN_DU_FLUX ? Lu::Fin : Lu::Echec;
    }
    if (c == 'e' || c == 'E') {
        ++l.vu;
        int d = voir(l);
        bool exposantNegatif = false;
        if (d == '+' || d == '-') {
            exposantNegatif = d == '-';
            ++l.vu;
            d = voir(l);
        }
        r.exposantNegatif = exposantNegatif;
        while (estChiffre(d)) {
            ajouterChiffreExposant(r, d);
            retenir(l);
            d = voir(l);
        }
    }
    T lu = valeurDe<T>(r, negatif, convertir);
    if (!representable(lu)) {
        if (l.entame) {
            avancer(flux, l.retenu); // what was consumed cannot be given back
        }
        return Lu::Echec;
    }
    valeur = lu;
    avancer(flux, l.retenu);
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
    flux.signeEnTete = 0;
    flux.zerosEnTete = 0;
}

Lu lireEntier(Flux& flux, std::int32_t& valeur)
{
    sauterBlancs(flux);
    if (octet(flux, 0) == FIN_DU_FLUX) {
        return Lu::Fin;
    }
    garderTete(flux);
    const bool negatif = flux.signeEnTete == '-';
    bool chiffre = flux.zerosEnTete > 0;
    std::size_t k = longueurTete(flux);
    int c = octet(flux, k);
    // The magnitude is bounded by 2^31 (the most negative value).
    const std::int64_t limite = negatif ? 2147483648LL : 2147483647LL;
    std::int64_t grandeur = 0;
    while (estChiffre(c)) {
        chiffre = true;
        grandeur = grandeur * 10 + (c - '0');
        if (grandeur > limite) {
            return Lu::Echec;
        }
        c = octet(flux, ++k);
    }
    if (!chiffre) {
        return c == FIN_DU_FLUX ? Lu::Fin : Lu::Echec;
    }
    if (c == FENETRE_PLEINE) {
        // Only a window smaller than FENETRE_MINIMALE cannot hold ten
        // significant digits and the byte after them.
        return Lu::Echec;
    }
    valeur = static_cast<std::int32_t>(negatif ? -grandeur : grandeur);
    avancer(flux, k);
    return Lu::Valeur;
}

Lu lireReel(Flux& flux, float& valeur, bool nonFinisAdmis)
{
    sauterBlancs(flux);
    if (nonFinisAdmis) {
        std::size_t n = longueurNonFini(flux, valeur);
        if (n > 0) {
            avancer(flux, n);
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
        avancer(flux, 1);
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
        avancer(flux, 1);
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
    if (longueurTete(flux) > 0) {
        return false;
    }
    for (std::size_t i = flux.debut; i < flux.fin; ++i) {
        if (!estBlanc(static_cast<unsigned char>(flux.tampon[i]))) {
            return false;
        }
    }
    return true;
}

std::size_t octetsEnAvance(const Flux& flux)
{
    return longueurTete(flux) + (flux.fin - flux.debut);
}
