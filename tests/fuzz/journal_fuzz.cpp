// Fuzz target of the order journal's reader, donnee/commandes.txt: a file the
// staff may edit by hand.
//
// The input:
//   byte 0     how many whole `retrait` records go before the rest (0, 700,
//              1,400 or 2,100 of them: 26 to 78 KB), so that the rest
//              crosses the reader's 64 KiB buffer at every place;
//   the rest   the journal's bytes.
// The reader goes through the whole file (the padding and the rest), and
// every record it hands over is compared with a model of the documented
// grammar written here from docs/commandes.md: each record whole with its
// fields, or damaged, or an incomplete order, with its line number, in
// order; the bytes after the last line end, and an order cut by the end of
// the file, passed over. Under the sanitizers, a read past the buffer or an
// overflow is a finding of its own.
#include "donnees/lecture_journal.h"
#include "pilote.h"

#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// ---- The model -------------------------------------------------------------

constexpr std::size_t LIGNE_MAX = 2048;
constexpr std::size_t MONTANT_MAX = 319;

bool chiffres(const std::string& s, std::size_t debut, std::size_t n)
{
    // A range past the end is refused here, so callers may ask for digits without knowing that the
    // text is long enough. An empty range (n = 0) passes, so callers rule it out themselves.
    if (debut + n > s.size()) {
        return false;
    }
    for (std::size_t i = debut; i < debut + n; ++i) {
        if (s[i] < '0' || s[i] > '9') {
            return false;
        }
    }
    return true;
}

unsigned valeur(const std::string& s, std::size_t debut, std::size_t n)
{
    // Expects digits already checked by chiffres. Callers pass at most four of them, so v cannot
    // overflow.
    unsigned v = 0;
    for (std::size_t i = debut; i < debut + n; ++i) {
        v = v * 10 + static_cast<unsigned>(s[i] - '0');
    }
    return v;
}

// An order number: 1 to 19 digits, the first not 0.
bool numero(const std::string& s, std::uint64_t& n)
{
    // Nineteen digits reach at most 9,999,999,999,999,999,999, which fits 64 unsigned bits, so the
    // sum below cannot wrap. A refused text leaves n as it was.
    if (s.empty() || s.size() > 19 || s[0] == '0' || !chiffres(s, 0, s.size())) {
        return false;
    }
    n = 0;
    for (char c : s) {
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

// A 32-bit integer as %d writes it.
bool entier(const std::string& s, std::int32_t& v)
{
    const bool moins = !s.empty() && s[0] == '-';
    const std::string corps = s.substr(moins ? 1 : 0);
    // Ten digits at most, so stoll cannot overflow and the range test below decides: -2147483648
    // passes, 2147483648 does not. A lone sign, "-0" and "007" are refused here.
    if (corps.empty() || corps.size() > 10 || !chiffres(corps, 0, corps.size()) ||
        (corps[0] == '0' && (corps.size() > 1 || moins))) {
        return false;
    }
    long long x = std::stoll(corps);
    x = moins ? -x : x;
    if (x < INT32_MIN || x > INT32_MAX) {
        return false;
    }
    v = static_cast<std::int32_t>(x);
    return true;
}

// Judges the form only: an amount stays a text and is never turned into a number, since
// comparerMontant compares characters.
bool montant(const std::string& s)
{
    if (s.empty() || s.size() > MONTANT_MAX) {
        return false;
    }
    const std::string corps = s.substr(s[0] == '-' ? 1 : 0);
    if (corps == "inf" || corps == "nan") {
        return true;
    }
    const std::size_t m = corps.size();
    // For "-12.05", corps is "12.05" and m is 5: the point is at index 2, with "12" before it and
    // "05" after. A leading 0 passes only when it stands alone before the point, so "0.50" is
    // accepted and "01.00" is not. m >= 4 comes first, as m - 3 could wrap on a shorter text.
    return m >= 4 && corps[m - 3] == '.' && chiffres(corps, 0, m - 3) && chiffres(corps, m - 2, 2) &&
           (corps[0] != '0' || m == 4);
}

bool date(const std::string& s, std::size_t d)
{
    if (!chiffres(s, d, 4) || s[d + 4] != '-' || !chiffres(s, d + 5, 2) || s[d + 7] != '-' ||
        !chiffres(s, d + 8, 2)) {
        return false;
    }
    const unsigned annee = valeur(s, d, 4), mois = valeur(s, d + 5, 2), jour = valeur(s, d + 8, 2);
    if (mois < 1 || mois > 12) {
        return false;
    }
    static const unsigned jours[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A year divisible by 100 is a leap year only if 400 divides it too: 2000 has a 29 February,
    // 1900 and 2023 do not.
    const bool bissextile = (annee % 4 == 0 && annee % 100 != 0) || annee % 400 == 0;
    return jour >= 1 && jour <= jours[mois - 1] + (mois == 2 && bissextile ? 1 : 0);
}

bool deuxChiffresJusqua(const std::string& s, std::size_t d, unsigned max)
{
    return chiffres(s, d, 2) && valeur(s, d, 2) <= max;
}

// "AAAA-MM-JJTHH:MM:SS+HH:MM", or "-HH:MM".
bool heure(const std::string& s)
{
    // The length is tested first, so every index after it is valid. Seconds go up to 60, which
    // admits a leap second; the hour stops at 23, the offset's hours at 24.
    return s.size() == 25 && date(s, 0) && s[10] == 'T' && deuxChiffresJusqua(s, 11, 23) &&
           s[13] == ':' && deuxChiffresJusqua(s, 14, 59) && s[16] == ':' &&
           deuxChiffresJusqua(s, 17, 60) && (s[19] == '+' || s[19] == '-') &&
           deuxChiffresJusqua(s, 20, 24) && s[22] == ':' && deuxChiffresJusqua(s, 23, 59);
}

std::vector<std::string> champs(const std::string& ligne)
{
    // Starting with one empty field, a line with n tabs gives n + 1 fields. Empty fields count,
    // and an empty line gives a single empty one.
    std::vector<std::string> c(1);
    for (char o : ligne) {
        if (o == '\t') {
            c.emplace_back();
        } else {
            c.back() += o;
        }
    }
    return c;
}

// A count of a closing: digits, no leading zero but for 0 itself.
bool compte(const std::string& s)
{
    return !s.empty() && s.size() <= 19 && chiffres(s, 0, s.size()) && (s[0] != '0' || s.size() == 1);
}

// True when the line ends with a tab and 64 digits of 0-9a-f: its empreinte.
bool chainee(const std::string& s)
{
    // 65 is the tab and its 64 digits. A shorter line is refused before the subtraction, which
    // would wrap. Capital A to F do not count as digits here.
    if (s.size() < 65 || s[s.size() - 65] != '\t') {
        return false;
    }
    for (std::size_t i = s.size() - 64; i < s.size(); ++i) {
        if (!((s[i] >= '0' && s[i] <= '9') || (s[i] >= 'a' && s[i] <= 'f'))) {
            return false;
        }
    }
    return true;
}

// One line as the grammar sees it.
struct Ligne {
    // Damaged until lire recognises the whole line, so a line that matches no form needs no code
    // of its own.
    enum { Commande, LigneDeCommande, Evenement, Cloture, Abimee } genre = Abimee;
    GenreDEnregistrement evenement = GenreDEnregistrement::Retrait;
    std::uint64_t numero = 0;
    std::int32_t client = 0, lignes = 0, reference = 0, quantite = 0;
    std::vector<std::string> c;
};

// Chooses the form by the number of fields and the first word, then checks each field. The size is
// tested before any index is used. A line that ends up damaged may already have numero or client
// filled in, so only genre tells whether they count.
Ligne lire(const std::string& texte)
{
    Ligne l;
    // The limit counts the empreinte but not the line end, which modele has cut off.
    if (texte.size() > LIGNE_MAX) {
        return l;
    }
    // A chained line's empreinte is not a field of its record.
    l.c = champs(chainee(texte) ? texte.substr(0, texte.size() - 65) : texte);
    const auto& c = l.c;
    // Eight fields, or nine when the order gives a cagnotte. The count of lines must be 1 to 100
    // with no leading zero, and its size is bounded before valeur reads it.
    if ((c.size() == 8 || c.size() == 9) && c[0] == "commande" && numero(c[1], l.numero) &&
        heure(c[2]) && entier(c[3], l.client) && !c[4].empty() && c[4].size() <= 3 &&
        c[4][0] != '0' && chiffres(c[4], 0, c[4].size()) && valeur(c[4], 0, c[4].size()) <= 100 &&
        montant(c[5]) && montant(c[6]) && montant(c[7]) && (c.size() == 8 || montant(c[8]))) {
        l.lignes = static_cast<std::int32_t>(valeur(c[4], 0, c[4].size()));
        l.genre = Ligne::Commande;
    } else if (c.size() == 6 && c[0] == "ligne" && numero(c[1], l.numero) &&
               entier(c[2], l.reference) && entier(c[3], l.quantite) && montant(c[4]) &&
               montant(c[5])) {
        l.genre = Ligne::LigneDeCommande;
    } else if (c.size() == 19 && c[0] == "cloture") {
        // Field 12 is the one count that may be negative: "-3" passes, "-0" does not. The fields
        // not tested here are the amounts of the loop below.
        bool juste = (c[1] == "jour" || c[1] == "mois" || c[1] == "annee") && numero(c[2], l.numero) &&
                     heure(c[3]) && compte(c[4]) && compte(c[5]) && compte(c[6]) && compte(c[10]) &&
                     (compte(c[12]) || (c[12].size() > 1 && c[12][0] == '-' && c[12][1] != '0' &&
                                        compte(c[12].substr(1))));
        for (std::size_t i : {7, 8, 9, 11, 13, 14, 15, 16, 17, 18}) {
            juste = juste && montant(c[i]);
        }
        if (juste) {
            l.genre = Ligne::Cloture;
        }
    } else {
        // The records of what became of an order: "<mot> N heure", and the
        // cancellation's correction.
        static const struct {
            const char* mot;
            std::size_t champs;
            GenreDEnregistrement genre;
        } formes[] = {{"retrait", 3, GenreDEnregistrement::Retrait},
                      {"retrait", 4, GenreDEnregistrement::Retrait},
                      {"prete", 3, GenreDEnregistrement::Prete},
                      {"annulation", 4, GenreDEnregistrement::Annulation},
                      {"correction-echouee", 3, GenreDEnregistrement::CorrectionEchouee},
                      {"annulation-retrait", 3, GenreDEnregistrement::AnnulationRetrait}};
        for (const auto& f : formes) {
            const bool moyen = c.size() == 4 && (c[3] == "especes" || c[3] == "carte" || c[3] == "cheque" ||
                                                 c[3] == "autre" || c[3] == "non-precise");
            // Matters only for the forms of four fields: the fourth is a means of payment for a
            // retrait, an amount for an annulation.
            const bool quatrieme = f.genre == GenreDEnregistrement::Retrait ? moyen : c.size() == 4 && montant(c[3]);
            // No two entries share both word and number of fields, so at most one matches and the
            // loop needs no break.
            if (c.size() == f.champs && c[0] == f.mot && numero(c[1], l.numero) && heure(c[2]) &&
                (f.champs == 3 || quatrieme)) {
                l.genre = Ligne::Evenement;
                l.evenement = f.genre;
            }
        }
    }
    return l;
}

// A record as the reader must hand it over.
struct Attendu {
    GenreDEnregistrement genre;
    std::uint64_t ligne;
    Ligne tete;
    std::vector<Ligne> lignes; // an order's lines
    std::int32_t trouvees = 0; // an incomplete order's lines found
};

// The records of `fichier`, in order, up to the end of the whole records.
std::vector<Attendu> modele(const std::string& fichier)
{
    std::vector<Ligne> lignes;
    std::size_t debut = 0;
    // The loop ends when no line end is left, so bytes after the last one never become a line. An
    // empty line does become one, and then a damaged record.
    for (std::size_t fin; (fin = fichier.find('\n', debut)) != std::string::npos; debut = fin + 1) {
        lignes.push_back(lire(fichier.substr(debut, fin - debut)));
    }
    std::vector<Attendu> records;
    for (std::size_t i = 0; i < lignes.size();) {
        const Ligne& tete = lignes[i];
        // Starts as damaged, and stays so for a `ligne` line that no order before it has taken in.
        Attendu a{GenreDEnregistrement::Abime, i + 1, tete, {}, 0};
        if (tete.genre == Ligne::Evenement) {
            a.genre = tete.evenement;
        } else if (tete.genre == Ligne::Cloture) {
            a.genre = GenreDEnregistrement::Cloture;
        }
        if (tete.genre != Ligne::Commande) {
            records.push_back(a);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        for (; j < lignes.size() && static_cast<std::int32_t>(j - i - 1) < tete.lignes; ++j) {
            if (lignes[j].genre != Ligne::LigneDeCommande || lignes[j].numero != tete.numero) {
                break;
            }
            a.lignes.push_back(lignes[j]);
        }
        // The count is tested before the end of the file, so an order whose last line is also the
        // file's last is whole, not cut.
        if (static_cast<std::int32_t>(a.lignes.size()) == tete.lignes) {
            a.genre = GenreDEnregistrement::Commande;
        } else if (j == lignes.size()) {
            return records; // cut by the end of the file: a checkout may be writing it
        } else {
            // For example, an order that announces 3 lines and has 2 before a `retrait` is
            // incomplete, with trouvees at 2.
            a.genre = GenreDEnregistrement::Incomplete;
            a.trouvees = static_cast<std::int32_t>(a.lignes.size());
        }
        records.push_back(a);
        // Goes on from the line that stopped the order, so that line is judged as a record of its
        // own. j is at least i + 1, so the loop always advances.
        i = j;
    }
    return records;
}

// ---- The target -------------------------------------------------------------

const char* nomDe(GenreDEnregistrement g)
{
    switch (g) {
    case GenreDEnregistrement::Commande:
        return "commande";
    case GenreDEnregistrement::Cloture:
        return "cloture";
    case GenreDEnregistrement::Retrait:
        return "retrait";
    case GenreDEnregistrement::Prete:
        return "prete";
    case GenreDEnregistrement::Annulation:
        return "annulation";
    case GenreDEnregistrement::CorrectionEchouee:
        return "correction-echouee";
    case GenreDEnregistrement::AnnulationRetrait:
        return "annulation-retrait";
    case GenreDEnregistrement::Abime:
        return "abime";
    case GenreDEnregistrement::Incomplete:
        return "incomplete";
    case GenreDEnregistrement::Fin:
        return "fin";
    }
    return "?";
}

void comparerMontant(const Montant& lu, const std::string& attendu, std::uint64_t ligne)
{
    // Characters are compared, not values: "-0.00" and "0.00" stay apart, and "nan" can match
    // itself, which a NaN value would not.
    VERIFIER(std::string(lu.texte, lu.longueur) == attendu, "ligne %llu : montant %s lu %s",
             static_cast<unsigned long long>(ligne), montrer(attendu).c_str(),
             montrer(std::string(lu.texte, lu.longueur)).c_str());
}

void comparer(const EnregistrementLu& lu, const Attendu& a)
{
    // Kind and line come first, because the kind decides which part of lu the switch below looks
    // at.
    VERIFIER(lu.genre == a.genre && lu.ligne == a.ligne, "attendu %s ligne %llu, lu %s ligne %llu",
             nomDe(a.genre), static_cast<unsigned long long>(a.ligne), nomDe(lu.genre),
             static_cast<unsigned long long>(lu.ligne));
    const unsigned long long ligne = a.ligne;
    switch (a.genre) {
    case GenreDEnregistrement::Cloture:
        // Of a closing, only the number and the period are compared. Its other fields count
        // through the kind, which the model grants only when all of them are well formed.
        VERIFIER(lu.cloture.numero == a.tete.numero && a.tete.c[1] == motDeLaPeriode(lu.cloture.periode),
                 "ligne %llu : clôture mal lue", ligne);
        break;
    case GenreDEnregistrement::Retrait:
        // A retrait of three fields names no means of payment and must read as "non-precise", the
        // same as one that writes that word.
        VERIFIER(lu.evenement.numero == a.tete.numero && a.tete.c[2] == lu.evenement.heure &&
                     (a.tete.c.size() == 3 ? "non-precise" : a.tete.c[3]) == motDuMoyen(lu.evenement.moyen),
                 "ligne %llu : retrait mal lu", ligne);
        break;
    case GenreDEnregistrement::Prete:
    case GenreDEnregistrement::CorrectionEchouee:
    case GenreDEnregistrement::AnnulationRetrait:
        VERIFIER(lu.evenement.numero == a.tete.numero && a.tete.c[2] == lu.evenement.heure,
                 "ligne %llu : %s mal lu", ligne, nomDe(a.genre));
        break;
    case GenreDEnregistrement::Annulation:
        VERIFIER(lu.evenement.numero == a.tete.numero && a.tete.c[2] == lu.evenement.heure,
                 "ligne %llu : annulation mal lue", ligne);
        comparerMontant(lu.evenement.correction, a.tete.c[3], ligne);
        break;
    case GenreDEnregistrement::Incomplete:
        VERIFIER(lu.numero == a.tete.numero && lu.annoncees == a.tete.lignes && lu.trouvees == a.trouvees,
                 "ligne %llu : commande incomplète mal comptée", ligne);
        break;
    case GenreDEnregistrement::Commande: {
        const CommandeLue& c = lu.commande;
        // Checking nbLignes here bounds the loop below: for a whole order, a.lignes holds exactly
        // tete.lignes entries, so the index stays in range.
        VERIFIER(c.numero == a.tete.numero && a.tete.c[2] == c.heure && c.client == a.tete.client &&
                     c.nbLignes == a.tete.lignes,
                 "ligne %llu : commande mal lue", ligne);
        comparerMontant(c.total, a.tete.c[5], ligne);
        comparerMontant(c.deduction, a.tete.c[6], ligne);
        comparerMontant(c.aPayer, a.tete.c[7], ligne);
        VERIFIER(c.avecCagnotte == (a.tete.c.size() == 9), "ligne %llu : cagnotte de la commande", ligne);
        if (c.avecCagnotte) {
            comparerMontant(c.cagnotte, a.tete.c[8], ligne);
        }
        for (std::int32_t i = 0; i < c.nbLignes; ++i) {
            const Ligne& l = a.lignes[static_cast<std::size_t>(i)];
            VERIFIER(c.lignes[i].reference == l.reference && c.lignes[i].quantite == l.quantite,
                     "ligne %llu : ligne %d de la commande mal lue", ligne, i + 1);
            comparerMontant(c.lignes[i].prixUnitaire, l.c[4], ligne);
            comparerMontant(c.lignes[i].prixLigne, l.c[5], ligne);
        }
        break;
    }
    case GenreDEnregistrement::Abime:
    // A damaged record has only its kind and line to compare. Fin does not get here, as the target
    // leaves its loop on it first.
    case GenreDEnregistrement::Fin:
        break;
    }
}

// One whole record of 36 bytes. 1,400 of them take 50,400 bytes, so about 15 KB more reach the end
// of a 64 KiB buffer; 2,100 take 75,600 bytes and pass it.
const std::string RETRAIT_DE_REMPLISSAGE = "retrait\t7\t2026-12-25T11:31:09+01:00\n";

// The reader's state: larger than a stack should hold.
LectureJournal lecture;
EnregistrementLu lu;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille)
{
    if (taille == 0) {
        return 0;
    }
    std::string fichier;
    for (int i = 0; i < (donnees[0] & 3) * 700; ++i) {
        fichier += RETRAIT_DE_REMPLISSAGE;
    }
    fichier.append(reinterpret_cast<const char*>(donnees + 1), taille - 1);
    const std::vector<Attendu> attendus = modele(fichier);

    const int fd = memfd_create("commandes", MFD_CLOEXEC);
    VERIFIER(fd >= 0, "memfd_create");
    VERIFIER(write(fd, fichier.data(), fichier.size()) == static_cast<ssize_t>(fichier.size()), "write");
    commencerLecture(lecture, fd, static_cast<off_t>(fichier.size()));
    std::size_t n = 0;
    for (;;) {
        // Cleared for each call and tested before the kind, so that a failed read cannot pass for
        // the end of the journal.
        int erreur = 0;
        const GenreDEnregistrement g = lireEnregistrement(lecture, lu, &erreur);
        VERIFIER(erreur == 0, "erreur de lecture %d", erreur);
        if (g == GenreDEnregistrement::Fin) {
            break;
        }
        // Keeps attendus[n] in range when the reader hands over more records than the model found;
        // the check after the loop catches the opposite case.
        VERIFIER(n < attendus.size(), "un enregistrement de trop, ligne %llu (%s)",
                 static_cast<unsigned long long>(lu.ligne), nomDe(g));
        comparer(lu, attendus[n]);
        ++n;
    }
    VERIFIER(n == attendus.size(), "%zu enregistrements lus sur %zu", n, attendus.size());
    close(fd);
    return 0;
}

namespace {

// A plausible record line, often whole, sometimes hurt.
std::string heureAuHasard(std::mt19937_64& alea)
{
    // The first two are valid, the second with a leap day and a second 60. The others each break
    // one rule: no 29 February in 2023, month 13, hour 24, a space in place of the T.
    static const char* heures[] = {"2026-12-25T11:02:03+01:00", "2024-02-29T23:59:60-05:30",
                                   "2023-02-29T10:00:00+01:00", "2026-13-01T10:00:00+01:00",
                                   "2026-12-25T24:00:00+01:00", "2026-12-25 11:02:03+01:00"};
    return heures[alea() % 6];
}

std::string montantAuHasard(std::mt19937_64& alea)
{
    static const char* montants[] = {"12.50", "0.00", "-0.00", "3.00", "inf", "-nan", "01.00",
                                     "1.5",   "1,50", "-12.05", "99999999999999999.99"};
    // One in twenty is 1 to 330 nines and ".00", which falls on both sides of MONTANT_MAX: 316
    // nines make 319 characters and pass, 317 do not.
    if (alea() % 20 == 0) {
        return std::string(1 + alea() % 330, '9') + ".00";
    }
    return montants[alea() % 11];
}

std::string nombreAuHasard(std::mt19937_64& alea)
{
    static const char* nombres[] = {"1", "2", "3", "12", "0", "-4", "007", "2147483648", "4194304",
                                    "18446744073709551616"};
    // Three draws in four keep to the first four, small numbers valid as order numbers and as
    // integers, so that records often share a number. The full list adds forms that are refused,
    // such as a number of 20 digits.
    return nombres[alea() % (alea() % 4 == 0 ? 10 : 4)];
}

std::string commande(std::mt19937_64& alea, const std::string& numero, int lignes)
{
    std::string s = "commande\t" + numero + "\t" + heureAuHasard(alea) + "\t" + nombreAuHasard(alea) +
                    "\t" + std::to_string(lignes) + "\t" + montantAuHasard(alea) + "\t" +
                    montantAuHasard(alea) + "\t" + montantAuHasard(alea) +
                    (alea() % 3 != 0 ? "\t" + montantAuHasard(alea) : std::string()) + "\n";
    for (int i = 0; i < lignes; ++i) {
        // One line in ten draws a number of its own. When it differs from that of a well-formed
        // order, the order must come out as incomplete.
        s += "ligne\t" + (alea() % 10 == 0 ? nombreAuHasard(alea) : numero) + "\t" +
             nombreAuHasard(alea) + "\t" + nombreAuHasard(alea) + "\t" + montantAuHasard(alea) + "\t" +
             montantAuHasard(alea) + "\n";
    }
    return s;
}

// Hurts a text at one place: a byte changed, removed or doubled.
void blesser(std::mt19937_64& alea, std::string& s)
{
    if (s.empty()) {
        return;
    }
    const std::size_t i = alea() % s.size();
    switch (alea() % 3) {
    case 0:
        // A tab or a line end put here moves the limits of the fields or of the records, not just
        // one value.
        s[i] = "\t\n0-.x"[alea() % 6];
        break;
    case 1:
        s.erase(i, 1);
        break;
    default:
        s.insert(i, 1, s[i]);
        break;
    }
}

} // namespace

std::string entreeGeneree(std::mt19937_64& alea)
{
    // The target's first byte: 0 to 3 choose the amount of padding directly.
    std::string s(1, static_cast<char>(alea() % 4));
    const int records = 1 + static_cast<int>(alea() % 12);
    for (int r = 0; r < records; ++r) {
        std::string record;
        switch (alea() % 4) {
        case 0:
        case 1:
            record = commande(alea, nombreAuHasard(alea), 1 + static_cast<int>(alea() % 3));
            break;
        case 2: {
            static const char* mots[] = {"retrait", "prete", "annulation", "correction-echouee",
                                         "annulation-retrait"};
            const std::string mot = mots[alea() % 5];
            record = mot + "\t" + nombreAuHasard(alea) + "\t" + heureAuHasard(alea) +
                     (mot == "annulation" ? "\t" + montantAuHasard(alea) : std::string()) + "\n";
            break;
        }
        default:
            // From 2,000 to 2,099 characters, on both sides of LIGNE_MAX. Either way it is a
            // single field that no form knows, hence one damaged record, and so is the empty line.
            record = alea() % 2 == 0 ? std::string(2000 + alea() % 100, 'x') + "\n" : "\n";
            break;
        }
        if (alea() % 4 == 0) {
            blesser(alea, record);
        }
        s += record;
    }
    if (alea() % 3 == 0) {
        // The 1 + keeps at least the first byte, so the target still gets an input; drawing the
        // whole length leaves the text uncut.
        s.resize(1 + alea() % s.size()); // cut by the end, as a checkout being written
    }
    return s;
}
