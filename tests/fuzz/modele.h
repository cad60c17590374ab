// A small model of the input grammar, written apart from the reader it
// checks: the fuzz targets and the stress run compare what the program reads
// with what this model says it must read.
//
// The rules: blanks are space, \t, \n, \v, \f, \r, and every conversion first
// skips them. An integer is an optional sign and decimal digits, within the
// 32-bit signed range. A real is an optional sign, digits with an optional
// point (at least one digit), then an optional exponent (e or E, optional
// sign, at least one digit); its value is the correctly rounded float or
// double of that text, and an infinite value is a failure. In the data files
// "inf", "-inf", "nan" and "-nan" are reals too. A word is a run of
// non-blank bytes. A read takes the longest prefix of its kind; a failed read
// consumes only the blanks it skipped. A conversion that meets the end before
// it has found its value gives "end of input".
//
// A number may be of any length: the reader holds what it reads ahead in a
// window of a fixed size, yet reads every number as if there were none, with
// one exception. A refused real (an infinite value) whose text, after its
// sign and the leading zeros of its integer part, does not fit in the window
// with the bytes that tell where it ends, has been read past the window: it is
// used up whole instead of being left in the input.
#pragma once

#include "entree/fenetres.h"

#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace modele {

inline bool estBlanc(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline bool estChiffre(int c)
{
    return c >= '0' && c <= '9';
}

enum class Issue { Valeur, Echec, Fin };

struct Texte {
    const unsigned char* octets = nullptr;
    std::size_t taille = 0;
    std::size_t pos = 0;      // the next unread byte
    std::size_t fenetre = 0;  // bytes the reader can hold ahead; 0: no limit

    Texte() = default;
    Texte(const void* o, std::size_t n, std::size_t f = 0)
        : octets(static_cast<const unsigned char*>(o)), taille(n), fenetre(f)
    {
    }

    bool auBout(std::size_t i) const { return i >= taille; }

    void sauterBlancs()
    {
        while (pos < taille && estBlanc(octets[pos])) {
            ++pos;
        }
    }

    // True when the byte at i can be seen from `debut` (it, or the end of
    // the text, lies within the window).
    bool visible(std::size_t debut, std::size_t i) const
    {
        return fenetre == 0 || i - debut < fenetre;
    }
};

// End of the digit run starting at i.
inline std::size_t finChiffres(const Texte& t, std::size_t i)
{
    while (!t.auBout(i) && estChiffre(t.octets[i])) {
        ++i;
    }
    return i;
}

inline Issue entier(Texte& t, std::int32_t& valeur)
{
    t.sauterBlancs();
    std::size_t s = t.pos;
    if (t.auBout(s)) {
        return Issue::Fin;
    }
    std::size_t i = s;
    bool negatif = false;
    if (t.octets[i] == '+' || t.octets[i] == '-') {
        negatif = t.octets[i] == '-';
        ++i;
    }
    std::size_t j = finChiffres(t, i);
    if (j == i) {
        return t.auBout(i) ? Issue::Fin : Issue::Echec;
    }
    std::size_t k = i;
    while (k + 1 < j && t.octets[k] == '0') {
        ++k;
    }
    if (j - k > 10) {
        return Issue::Echec;
    }
    std::int64_t grandeur = 0;
    for (std::size_t m = k; m < j; ++m) {
        grandeur = grandeur * 10 + (t.octets[m] - '0');
    }
    if (grandeur > (negatif ? 2147483648LL : 2147483647LL)) {
        return Issue::Echec;
    }
    valeur = static_cast<std::int32_t>(negatif ? -grandeur : grandeur);
    t.pos = j;
    return Issue::Valeur;
}

// The extent [s, fin) of the real number text at s (after the blanks).
// Returns Valeur with *fin set, Echec or Fin. `auDelaDeLaFenetre` tells that
// the text, from its first significant byte, and the bytes that tell where it
// ends do not all fit in the window.
inline Issue etendueReel(const Texte& t, std::size_t s, std::size_t& fin, bool& auDelaDeLaFenetre)
{
    std::size_t i = s;
    if (!t.auBout(i) && (t.octets[i] == '+' || t.octets[i] == '-')) {
        ++i;
    }
    std::size_t significatif = i;
    while (!t.auBout(significatif) && t.octets[significatif] == '0') {
        ++significatif;
    }
    std::size_t a = finChiffres(t, i);
    std::size_t chiffres = a - i;
    std::size_t j = a;
    if (!t.auBout(j) && t.octets[j] == '.') {
        std::size_t b = finChiffres(t, j + 1);
        chiffres += b - (j + 1);
        j = b;
    }
    if (chiffres == 0) {
        return t.auBout(j) ? Issue::Fin : Issue::Echec;
    }
    // The byte after the mantissa is seen.
    std::size_t dernierVu = j;
    if (!t.auBout(j) && (t.octets[j] == 'e' || t.octets[j] == 'E')) {
        std::size_t e = j + 1;
        if (!t.auBout(e) && (t.octets[e] == '+' || t.octets[e] == '-')) {
            ++e;
        }
        std::size_t f = finChiffres(t, e);
        // Whether the exponent is complete is decided by the byte at f
        // (a digit run) or at e (none).
        dernierVu = f;
        if (f > e) {
            j = f;
        }
    }
    auDelaDeLaFenetre = !t.visible(significatif, dernierVu);
    fin = j;
    return Issue::Valeur;
}

inline std::string texteDe(const Texte& t, std::size_t s, std::size_t fin)
{
    return std::string(reinterpret_cast<const char*>(t.octets) + s, fin - s);
}

// "inf", "-inf", "nan", "-nan" at s: their length, 0 when none.
inline std::size_t nonFini(const Texte& t, std::size_t s, float& valeur)
{
    static const char* const formes[4] = {"inf", "-inf", "nan", "-nan"};
    static const float valeurs[4] = {INFINITY, -INFINITY, NAN, -NAN};
    for (int f = 0; f < 4; ++f) {
        std::size_t n = std::strlen(formes[f]);
        if (s + n <= t.taille && std::memcmp(t.octets + s, formes[f], n) == 0) {
            valeur = valeurs[f];
            return n;
        }
    }
    return 0;
}

inline Issue reel(Texte& t, float& valeur, bool nonFinisAdmis = false)
{
    t.sauterBlancs();
    std::size_t s = t.pos;
    if (t.auBout(s)) {
        return Issue::Fin;
    }
    if (nonFinisAdmis) {
        std::size_t n = nonFini(t, s, valeur);
        if (n > 0) {
            t.pos = s + n;
            return Issue::Valeur;
        }
    }
    std::size_t fin = 0;
    bool auDela = false;
    Issue e = etendueReel(t, s, fin, auDela);
    if (e != Issue::Valeur) {
        return e;
    }
    float v = std::strtof(texteDe(t, s, fin).c_str(), nullptr);
    if (std::isinf(v)) {
        if (auDela) {
            t.pos = fin;
        }
        return Issue::Echec;
    }
    valeur = v;
    t.pos = fin;
    return Issue::Valeur;
}

inline Issue reelDouble(Texte& t, double& valeur)
{
    t.sauterBlancs();
    std::size_t s = t.pos;
    if (t.auBout(s)) {
        return Issue::Fin;
    }
    std::size_t fin = 0;
    bool auDela = false;
    Issue e = etendueReel(t, s, fin, auDela);
    if (e != Issue::Valeur) {
        return e;
    }
    double v = std::strtod(texteDe(t, s, fin).c_str(), nullptr);
    if (std::isinf(v) || std::isinf(static_cast<float>(v))) {
        if (auDela) {
            t.pos = fin;
        }
        return Issue::Echec;
    }
    valeur = v;
    t.pos = fin;
    return Issue::Valeur;
}

inline Issue mot(Texte& t, std::string& m)
{
    t.sauterBlancs();
    if (t.auBout(t.pos)) {
        return Issue::Fin;
    }
    std::size_t j = t.pos;
    while (!t.auBout(j) && !estBlanc(t.octets[j])) {
        ++j;
    }
    m = texteDe(t, t.pos, j);
    t.pos = j;
    return Issue::Valeur;
}

inline void viderLigne(Texte& t)
{
    while (!t.auBout(t.pos)) {
        if (t.octets[t.pos++] == '\n') {
            return;
        }
    }
}

inline bool resteQueDesBlancs(Texte& t)
{
    t.sauterBlancs();
    return t.auBout(t.pos);
}

// Two reals are the same value: same bits, or both NaN of the same sign.
inline bool memeReel(double a, double b)
{
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    }
    return a == b && std::signbit(a) == std::signbit(b);
}

// ---- The data files -------------------------------------------------------

struct Article {
    std::int32_t ref;
    float poids, volume, prix;
};

struct Client {
    std::int32_t numClient;
    float cagnotte;
    std::int32_t etat;
};

// What a load of a whole file gives.
struct Chargement {
    bool complet = true;      // read to a clean end, nothing left over
    std::size_t illisible = 0; // 1-based number of the unreadable record, 0 when none
    bool plein = false;       // a complete record came after `capacite` ones
};

// The fields of a record are read one after the other; the record is absent
// when only blanks are left before the first, unreadable when a field is
// missing or is not a number.
inline Chargement chargerArticles(Texte t, std::size_t capacite, std::vector<Article>& lignes)
{
    Chargement c;
    for (;;) {
        if (resteQueDesBlancs(t)) {
            return c;
        }
        Article a{};
        bool lu = entier(t, a.ref) == Issue::Valeur && reel(t, a.poids, true) == Issue::Valeur &&
                  reel(t, a.volume, true) == Issue::Valeur &&
                  reel(t, a.prix, true) == Issue::Valeur;
        if (!lu) {
            c.complet = false;
            c.illisible = lignes.size() + 1;
            return c;
        }
        if (lignes.size() >= capacite) {
            c.complet = false;
            c.plein = true;
            return c;
        }
        lignes.push_back(a);
    }
}

inline Chargement chargerClients(Texte t, std::size_t capacite, std::vector<Client>& lignes)
{
    Chargement c;
    for (;;) {
        if (resteQueDesBlancs(t)) {
            return c;
        }
        Client l{};
        bool lu = entier(t, l.numClient) == Issue::Valeur &&
                  reel(t, l.cagnotte, true) == Issue::Valeur &&
                  entier(t, l.etat) == Issue::Valeur;
        if (!lu) {
            c.complet = false;
            c.illisible = lignes.size() + 1;
            return c;
        }
        if (lignes.size() >= capacite) {
            c.complet = false;
            c.plein = true;
            return c;
        }
        lignes.push_back(l);
    }
}

inline std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));
inline std::string format(const char* f, ...)
{
    char tampon[512];
    va_list a;
    va_start(a, f);
    int n = std::vsnprintf(tampon, sizeof tampon, f, a);
    va_end(a);
    return std::string(tampon, n < 0 ? 0 : static_cast<std::size_t>(n));
}

inline std::string texteArticles(const std::vector<Article>& lignes)
{
    std::string s;
    for (const Article& a : lignes) {
        s += format("\t %d\t  %.2f\t %.2f\t %.2f\n", a.ref, static_cast<double>(a.poids),
                    static_cast<double>(a.volume), static_cast<double>(a.prix));
    }
    return s;
}

inline std::string texteClients(const std::vector<Client>& lignes)
{
    std::string s;
    for (const Client& c : lignes) {
        s += format("%d %.2f %d\n", c.numClient, static_cast<double>(c.cagnotte), c.etat);
    }
    return s;
}

// The bytes the reader of the data files, and the console, hold ahead.
constexpr std::size_t FENETRE_FICHIERS = FENETRE_DONNEES - 1;
constexpr std::size_t FENETRE_CONSOLE = ::FENETRE_CONSOLE - 1;

} // namespace modele
