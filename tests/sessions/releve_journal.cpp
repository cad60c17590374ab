#include "releve_journal.h"

#include "soutien/chaine.h"

#include <climits>

namespace sessions {

namespace {

// Always gives at least one field, so `c[0]` is there even for an empty line. Empty fields are
// kept: "a\t\tb" gives three.
std::vector<std::string> champs(const std::string& ligne)
{
    std::vector<std::string> c;
    std::size_t debut = 0;
    for (;;) {
        const std::size_t tab = ligne.find('\t', debut);
        c.push_back(ligne.substr(debut, tab - debut));
        if (tab == std::string::npos) {
            return c;
        }
        debut = tab + 1;
    }
}

// The fields of a record's line, its empreinte left out when it has one.
std::vector<std::string> champsSansEmpreinte(const std::string& ligne)
{
    return champs(estChainee(ligne) ? ligne.substr(0, ligne.size() - 65) : ligne);
}

bool chiffre(char c)
{
    return c >= '0' && c <= '9';
}

// Digits from `debut` to the end, at least one, with no leading zero
// unless the zero stands alone.
bool naturel(const std::string& t, std::size_t debut)
{
    if (t.size() <= debut || (t[debut] == '0' && t.size() > debut + 1)) {
        return false;
    }
    for (std::size_t i = debut; i < t.size(); ++i) {
        if (!chiffre(t[i])) {
            return false;
        }
    }
    return true;
}

// An order's number or a line count: from 1, no sign, no leading zero, 32 bits.
bool numeroValide(const std::string& t)
{
    // The length is tested before the conversion, so std::stoll never gets a number too long for
    // it. 2147483647 passes, 2147483648 has ten digits too but fails the last test.
    return naturel(t, 0) && t != "0" && t.size() <= 10 && std::stoll(t) <= INT_MAX;
}

// A 32-bit signed integer as %d writes it.
bool entierValide(const std::string& t)
{
    const bool negatif = !t.empty() && t[0] == '-';
    // Eleven characters are just enough for -2147483648. "-0" is refused because %d never writes
    // it.
    if (!naturel(t, negatif ? 1 : 0) || t == "-0" || t.size() > 11) {
        return false;
    }
    const long long v = std::stoll(t);
    return v >= INT_MIN && v <= INT_MAX;
}

// An amount as %.2f writes it.
bool montantValide(const std::string& t)
{
    if (t == "inf" || t == "-inf" || t == "nan" || t == "-nan") {
        return true;
    }
    const std::size_t debut = !t.empty() && t[0] == '-' ? 1 : 0;
    const std::size_t point = t.find('.');
    // Exactly two digits must follow the point: in "12.50" it stands at 2, and 2 + 3 is the size,
    // 5. That test also keeps the two digit reads inside the string.
    if (point == std::string::npos || point + 3 != t.size() || !chiffre(t[point + 1]) ||
        !chiffre(t[point + 2])) {
        return false;
    }
    // "-0.00" passes, as %.2f writes it for a tiny negative amount; ".50" fails for want of a
    // digit before the point.
    return naturel(t.substr(0, point), debut);
}

// "2026-12-25T11:02:03+01:00": a local time to the second with its offset.
bool heureValide(const std::string& t)
{
    const std::string forme = "dddd-dd-ddTdd:dd:dd+dd:dd";
    if (t.size() != forme.size()) {
        return false;
    }
    for (std::size_t i = 0; i < forme.size(); ++i) {
        // In `forme`, 'd' stands for a digit and '+' for either sign; other characters must match
        // exactly.
        const bool bon = forme[i] == 'd'   ? chiffre(t[i])
                         : forme[i] == '+' ? t[i] == '+' || t[i] == '-'
                                           : t[i] == forme[i];
        if (!bon) {
            return false;
        }
    }
    // Only called once the shape is right, so std::stoi gets two digits. The day is not checked
    // against the month: 31 February passes. A second of 60 allows for a leap second.
    auto nombre = [&](std::size_t debut) { return std::stoi(t.substr(debut, 2)); };
    return nombre(5) >= 1 && nombre(5) <= 12 && nombre(8) >= 1 && nombre(8) <= 31 &&
           nombre(11) <= 23 && nombre(14) <= 59 && nombre(17) <= 60 && nombre(20) <= 23 &&
           nombre(23) <= 59;
}

bool commandeEntiere(const std::vector<std::string>& c)
{
    // 9 fields, the last what the checkout changed in the kitty; 8 for an
    // order written before the journal recorded it.
    return (c.size() == 8 || c.size() == 9) && c[0] == "commande" && numeroValide(c[1]) &&
           heureValide(c[2]) && entierValide(c[3]) && numeroValide(c[4]) && montantValide(c[5]) &&
           montantValide(c[6]) && montantValide(c[7]) && (c.size() == 8 || montantValide(c[8]));
}

// A whole `ligne` record of order `numero` (as written).
bool ligneEntiere(const std::vector<std::string>& c, const std::string& numero)
{
    // Comparing the number as text is enough: a valid order number has no leading zero, so it has
    // one spelling.
    return c.size() == 6 && c[0] == "ligne" && c[1] == numero && entierValide(c[2]) &&
           entierValide(c[3]) && montantValide(c[4]) && montantValide(c[5]);
}

// How a hand-over was paid, as `retirer` writes it.
bool moyenValide(const std::string& t)
{
    return t == "especes" || t == "carte" || t == "cheque" || t == "autre" || t == "non-precise";
}

// Three fields, or four with the way it was paid.
bool retraitEntier(const std::vector<std::string>& c)
{
    return (c.size() == 3 || (c.size() == 4 && moyenValide(c[3]))) && c[0] == "retrait" &&
           numeroValide(c[1]) && heureValide(c[2]);
}

// A whole record of an order's life: its kind, number and time, and for an
// `annulation` its correction, for a `retrait` the way it was paid.
bool evenementEntier(const std::vector<std::string>& c)
{
    if (c.size() < 3 || !numeroValide(c[1]) || !heureValide(c[2])) {
        return false;
    }
    if (c[0] == "annulation") {
        return c.size() == 4 && montantValide(c[3]) && c[3].find_first_of("in") == std::string::npos;
    }
    if (c[0] == "retrait") {
        return retraitEntier(c);
    }
    return c.size() == 3 && (c[0] == "prete" || c[0] == "correction-echouee" ||
                             c[0] == "annulation-retrait");
}

// A whole `cloture` record: its period, its number within it from 1, its
// time, the lines it covers, its counts (from 0) and sums.
bool clotureEntiere(const std::vector<std::string>& c)
{
    if (c.size() != 19 || c[0] != "cloture" ||
        !(c[1] == "jour" || c[1] == "mois" || c[1] == "annee") || !numeroValide(c[2]) ||
        !heureValide(c[3]) || !entierValide(c[12])) {
        return false;
    }
    for (std::size_t i : {4, 5, 6, 10}) {
        if (!naturel(c[i], 0)) {
            return false;
        }
    }
    for (std::size_t i : {7, 8, 9, 11, 13, 14, 15, 16, 17, 18}) {
        if (!montantValide(c[i])) {
            return false;
        }
    }
    return true;
}

// The chained lines of `texte`, ended by their line end, whose empreinte is
// not the one the rule gives: the previous chained line's empreinte (64 '0'
// for the first) and every byte since that line's end, up to this line's
// last tab.
std::vector<std::size_t> rupturesDeLaChaine(const std::string& texte)
{
    std::vector<std::size_t> ruptures;
    std::string precedente;
    std::size_t depuis = 0; // where the bytes after the previous chained line start
    std::size_t numero = 0;
    for (std::size_t debut = 0; debut < texte.size();) {
        const std::size_t fin = texte.find('\n', debut);
        if (fin == std::string::npos) {
            break;
        }
        ++numero;
        const std::string l = texte.substr(debut, fin - debut);
        if (estChainee(l)) {
            const std::string ecrite = l.substr(l.size() - 64);
            if (empreinte(precedente, texte.substr(depuis, fin - 64 - depuis)) != ecrite) {
                ruptures.push_back(numero);
            }
            precedente = ecrite;
            depuis = fin + 1;
        }
        debut = fin + 1;
    }
    return ruptures;
}

// The number of a `commande` record, whole or damaged, as the program reads
// it back to number the next order: the digits right after "commande\t";
// 0 when there are none.
long long numeroLisible(const std::string& ligne)
{
    const std::string debut = "commande\t";
    if (ligne.compare(0, debut.size(), debut) != 0) {
        return 0;
    }
    long long numero = 0;
    // Stopping once past INT_MAX keeps a long run of digits from overflowing; the caller drops
    // such a number.
    for (std::size_t i = debut.size(); i < ligne.size() && chiffre(ligne[i]) && numero <= INT_MAX;
         ++i) {
        numero = numero * 10 + (ligne[i] - '0');
    }
    return numero;
}

} // namespace

JournalLu lireJournal(const std::string& texte)
{
    JournalLu j;
    std::vector<std::string> lignes;
    for (std::size_t debut = 0; debut < texte.size();) {
        const std::size_t fin = texte.find('\n', debut);
        lignes.push_back(texte.substr(debut, fin == std::string::npos ? fin : fin - debut));
        debut = fin == std::string::npos ? texte.size() : fin + 1;
    }
    // A last line without its line end is no record, whatever it holds.
    const std::size_t entieres =
        !texte.empty() && texte.back() != '\n' ? lignes.size() - 1 : lignes.size();
    auto defaut = [&](std::size_t i, const std::string& quoi) {
        j.defauts.push_back("line " + std::to_string(i + 1) + ": " + quoi + ": " + lignes[i]);
    };
    // Notes line i, a whole record's, when it carries no empreinte.
    auto sansEmpreinte = [&](std::size_t i) {
        if (!estChainee(lignes[i])) {
            j.sansEmpreinte.push_back(i + 1);
        }
    };
    j.ruptures = rupturesDeLaChaine(texte);

    for (std::size_t i = 0; i < lignes.size();) {
        const long long lisible = numeroLisible(lignes[i]);
        if (lisible > 0 && lisible <= INT_MAX) {
            j.numeros.push_back(static_cast<int>(lisible));
        }
        if (i >= entieres) {
            defaut(i, "cut short, no line end");
            break;
        }
        const std::vector<std::string> c = champsSansEmpreinte(lignes[i]);
        if (commandeEntiere(c)) {
            CommandeLue commande;
            commande.numero = std::stoi(c[1]);
            commande.ligne = i + 1;
            commande.heure = c[2];
            commande.client = c[3];
            commande.total = c[5];
            commande.deduction = c[6];
            commande.aPayer = c[7];
            commande.cagnotte = c.size() == 9 ? c[8] : "";
            const std::size_t attendues = std::stoul(c[4]);
            std::size_t k = i + 1;
            for (; commande.lignes.size() < attendues && k < entieres; ++k) {
                const std::vector<std::string> l = champsSansEmpreinte(lignes[k]);
                if (!ligneEntiere(l, c[1])) {
                    break;
                }
                commande.lignes.push_back(LigneLue{l[2], l[3], l[4], l[5]});
            }
            if (commande.lignes.size() == attendues) {
                j.commandes.push_back(commande);
                for (std::size_t m = i; m < k; ++m) {
                    sansEmpreinte(m);
                }
            } else {
                defaut(i, "order " + c[1] + " has " + std::to_string(commande.lignes.size()) +
                              " of its " + c[4] + " lines");
            }
            i = k;
            continue;
        }
        if (evenementEntier(c)) {
            const bool estRetrait = c[0] == "retrait";
            const std::string quatrieme = c.size() == 4 ? c[3] : "";
            j.evenements.push_back(EvenementLu{c[0], std::stoi(c[1]), i + 1, c[2],
                                               estRetrait ? "" : quatrieme,
                                               estRetrait ? quatrieme : ""});
            if (estRetrait) {
                j.retraits.push_back(RetraitLu{std::stoi(c[1]), i + 1, c[2], quatrieme});
            }
            sansEmpreinte(i);
        } else if (clotureEntiere(c)) {
            j.clotures.push_back(ClotureLue{i + 1, c[1], std::stoi(c[2]), c[3], c[4], c[5], c[6],
                                            c[7], c[8], c[9], c[10], c[11], c[12], c[13], c[14],
                                            c[15], c[16], c[17], c[18]});
            sansEmpreinte(i);
        } else if (c[0] == "ligne" && c.size() > 1 && ligneEntiere(c, c[1])) {
            defaut(i, "a line outside its order");
        } else {
            defaut(i, "not a whole record");
        }
        ++i;
    }
    return j;
}

} // namespace sessions
