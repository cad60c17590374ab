#include "donnees/lecture_journal.h"

#include "donnees/empreinte.h"
#include "donnees/ouverture.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <unistd.h>

namespace {

// The most fields a record has: a closing's, and its empreinte.
constexpr std::size_t CHAMPS_D_ENREGISTREMENT_MAX = 20;

struct Champ {
    const char* texte;
    std::size_t n;
};

// Cuts the line at its tabs into at most CHAMPS_D_ENREGISTREMENT_MAX fields. Returns how many
// fields there are, CHAMPS_D_ENREGISTREMENT_MAX + 1 when there are more.
std::size_t decouper(const char* texte, std::size_t n, Champ champs[])
{
    std::size_t nb = 0;
    std::size_t debut = 0;
    for (std::size_t i = 0; i <= n; ++i) {
        if (i == n || texte[i] == '\t') {
            if (nb == CHAMPS_D_ENREGISTREMENT_MAX) {
                return CHAMPS_D_ENREGISTREMENT_MAX + 1;
            }
            champs[nb++] = {texte + debut, i - debut};
            debut = i + 1;
        }
    }
    return nb;
}

bool egal(const Champ& champ, const char* mot)
{
    const std::size_t n = std::strlen(mot);
    return champ.n == n && std::memcmp(champ.texte, mot, n) == 0;
}

bool chiffre(char c)
{
    return c >= '0' && c <= '9';
}

// The value of the n digits at `texte` (n small enough not to overflow).
std::uint32_t valeurChiffres(const char* texte, std::size_t n)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        v = v * 10 + static_cast<std::uint32_t>(texte[i] - '0');
    }
    return v;
}

bool queDesChiffres(const char* texte, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (!chiffre(texte[i])) {
            return false;
        }
    }
    return true;
}

// An order number: a decimal integer from 1, no sign, no leading zero, at
// most 19 digits (below 2^64).
bool lireNumero(const Champ& champ, std::uint64_t& numero)
{
    if (champ.n == 0 || champ.n > 19 || champ.texte[0] == '0' || !queDesChiffres(champ.texte, champ.n)) {
        return false;
    }
    numero = 0;
    for (std::size_t i = 0; i < champ.n; ++i) {
        numero = numero * 10 + static_cast<std::uint64_t>(champ.texte[i] - '0');
    }
    return true;
}

// A 32-bit signed integer as "%d" writes it: "-" for a negative one, no
// leading zero, no "+", no "-0".
bool lireEntier(const Champ& champ, std::int32_t& valeur)
{
    const bool negatif = champ.n > 0 && champ.texte[0] == '-';
    const char* chiffres = champ.texte + (negatif ? 1 : 0);
    const std::size_t n = champ.n - (negatif ? 1 : 0);
    if (n == 0 || n > 10 || !queDesChiffres(chiffres, n) || (chiffres[0] == '0' && (n > 1 || negatif))) {
        return false;
    }
    std::int64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        v = v * 10 + (chiffres[i] - '0');
    }
    if (negatif) {
        v = -v;
    }
    if (v < INT32_MIN || v > INT32_MAX) {
        return false;
    }
    valeur = static_cast<std::int32_t>(v);
    return true;
}

// The number of `ligne` records of an order: from 1 to CAPACITE, no sign,
// no leading zero.
bool lireNbLignes(const Champ& champ, std::int32_t& nb)
{
    if (champ.n == 0 || champ.n > 3 || champ.texte[0] == '0' || !queDesChiffres(champ.texte, champ.n)) {
        return false;
    }
    nb = static_cast<std::int32_t>(valeurChiffres(champ.texte, champ.n));
    return nb <= CAPACITE;
}

bool lireHeure(const Champ& champ, char heure[])
{
    if (!estHeure(champ.texte, champ.n)) {
        return false;
    }
    std::memcpy(heure, champ.texte, LONGUEUR_HEURE);
    heure[LONGUEUR_HEURE] = '\0';
    return true;
}

bool bissextile(std::uint32_t annee)
{
    return (annee % 4 == 0 && annee % 100 != 0) || annee % 400 == 0;
}

// Whether the two digits at `texte` are a number from `min` to `max`.
bool entre(const char* texte, std::uint32_t min, std::uint32_t max)
{
    if (!chiffre(texte[0]) || !chiffre(texte[1])) {
        return false;
    }
    const std::uint32_t v = valeurChiffres(texte, 2);
    return v >= min && v <= max;
}

} // namespace

bool estDate(const char* texte, std::size_t n)
{
    if (n != LONGUEUR_DATE || !queDesChiffres(texte, 4) || texte[4] != '-' || texte[7] != '-' ||
        !entre(texte + 5, 1, 12) || !chiffre(texte[8]) || !chiffre(texte[9])) {
        return false;
    }
    static constexpr std::uint32_t jours[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const std::uint32_t annee = valeurChiffres(texte, 4);
    const std::uint32_t mois = valeurChiffres(texte + 5, 2);
    const std::uint32_t dernier = jours[mois - 1] + (mois == 2 && bissextile(annee) ? 1 : 0);
    return entre(texte + 8, 1, dernier);
}

bool estHeure(const char* texte, std::size_t n)
{
    // AAAA-MM-JJTHH:MM:SS+HH:MM
    // 0123456789012345678901234
    return n == LONGUEUR_HEURE && estDate(texte, LONGUEUR_DATE) && texte[10] == 'T' &&
           entre(texte + 11, 0, 23) && texte[13] == ':' && entre(texte + 14, 0, 59) &&
           texte[16] == ':' && entre(texte + 17, 0, 60) && (texte[19] == '+' || texte[19] == '-') &&
           entre(texte + 20, 0, 24) && texte[22] == ':' && entre(texte + 23, 0, 59);
}

bool lireMontant(const char* texte, std::size_t n, Montant& montant)
{
    if (n == 0 || n >= TAILLE_MONTANT) {
        return false;
    }
    std::memcpy(montant.texte, texte, n);
    montant.texte[n] = '\0';
    montant.longueur = n;
    montant.valeur = std::strtod(montant.texte, nullptr);
    montant.enCentimes = false;
    montant.centimes = 0;

    const bool negatif = texte[0] == '-';
    const char* corps = texte + (negatif ? 1 : 0);
    const std::size_t m = n - (negatif ? 1 : 0);
    if ((m == 3 && std::memcmp(corps, "inf", 3) == 0) || (m == 3 && std::memcmp(corps, "nan", 3) == 0)) {
        return true;
    }
    // digits, '.', two digits; no leading zero but the units' own
    if (m < 4 || corps[m - 3] != '.' || !queDesChiffres(corps, m - 3) ||
        !queDesChiffres(corps + m - 2, 2) || (corps[0] == '0' && m > 4)) {
        return false;
    }
    // Up to 16 digits before the point, the cents stay below 10^18.
    if (m - 3 <= 16) {
        std::int64_t c = 0;
        for (std::size_t i = 0; i < m; ++i) {
            if (corps[i] != '.') {
                c = c * 10 + (corps[i] - '0');
            }
        }
        montant.centimes = negatif ? -c : c;
        montant.enCentimes = true;
    }
    return true;
}

namespace {

// The records "<mot> <N> <heure>", "retrait <N> <heure> [<moyen>]" and
// "annulation <N> <heure> <correction>".
struct FormeDEvenement {
    const char* mot;
    std::size_t champs;
    LigneLue::Genre genre;
};

constexpr FormeDEvenement EVENEMENTS[] = {
    {"retrait", 3, LigneLue::Genre::Retrait},
    {"retrait", 4, LigneLue::Genre::Retrait},
    {"prete", 3, LigneLue::Genre::Prete},
    {"annulation", 4, LigneLue::Genre::Annulation},
    {"correction-echouee", 3, LigneLue::Genre::CorrectionEchouee},
    {"annulation-retrait", 3, LigneLue::Genre::AnnulationRetrait},
};

// The fields of a closing after its word.
constexpr std::size_t CHAMPS_DE_CLOTURE = 19;

// A count of a closing: a decimal integer, no sign, no leading zero.
bool lireCompte(const Champ& champ)
{
    return champ.n > 0 && champ.n <= 19 && queDesChiffres(champ.texte, champ.n) &&
           (champ.texte[0] != '0' || champ.n == 1);
}

// A closing's record: "cloture <periode> <numero> <heure> <de-ligne>
// <a-ligne> <commandes> <total> <deduction> <a-encaisser> <annulees>
// <montant-annule> <remises> <especes> <carte> <cheque> <autre>
// <non-precise> <total-perpetuel>".
bool lireCloture(const Champ champs[], LigneLue& ligne)
{
    // remises may be negative: "-" and a count from 1.
    const Champ& remises = champs[12];
    const bool negatives = remises.n > 1 && remises.texte[0] == '-' && remises.texte[1] != '0';
    const Champ compteDesRemises = negatives ? Champ{remises.texte + 1, remises.n - 1} : remises;
    if (!lirePeriode(champs[1].texte, champs[1].n, ligne.periode) || !lireNumero(champs[2], ligne.numero) ||
        !lireHeure(champs[3], ligne.heure) || !lireCompte(champs[4]) || !lireCompte(champs[5]) ||
        !lireCompte(champs[6]) || !lireCompte(champs[10]) || !lireCompte(compteDesRemises)) {
        return false;
    }
    Montant montant;
    for (std::size_t i : {7, 8, 9, 11, 13, 14, 15, 16, 17, 18}) {
        if (!lireMontant(champs[i].texte, champs[i].n, montant)) {
            return false;
        }
    }
    return true;
}

} // namespace

void analyserLigne(const char* texte, std::size_t n, LigneLue& ligne)
{
    ligne.genre = LigneLue::Genre::Abime;
    ligne.avecCagnotte = false;
    ligne.moyen = MoyenDePaiement::NonPrecise;
    // The empreinte that ends a chained line is not a field of its record.
    if (estChainee(texte, n)) {
        n -= LONGUEUR_EMPREINTE + 1;
    }
    Champ champs[CHAMPS_D_ENREGISTREMENT_MAX];
    const std::size_t nb = decouper(texte, n, champs);
    if ((nb == 8 || nb == 9) && egal(champs[0], "commande")) {
        if (lireNumero(champs[1], ligne.numero) && lireHeure(champs[2], ligne.heure) &&
            lireEntier(champs[3], ligne.client) && lireNbLignes(champs[4], ligne.nbLignes) &&
            lireMontant(champs[5].texte, champs[5].n, ligne.montants[0]) &&
            lireMontant(champs[6].texte, champs[6].n, ligne.montants[1]) &&
            lireMontant(champs[7].texte, champs[7].n, ligne.montants[2]) &&
            (nb == 8 || lireMontant(champs[8].texte, champs[8].n, ligne.montants[3]))) {
            ligne.avecCagnotte = nb == 9;
            ligne.genre = LigneLue::Genre::Commande;
        }
        return;
    }
    if (nb == 6 && egal(champs[0], "ligne")) {
        if (lireNumero(champs[1], ligne.numero) && lireEntier(champs[2], ligne.reference) &&
            lireEntier(champs[3], ligne.quantite) &&
            lireMontant(champs[4].texte, champs[4].n, ligne.montants[0]) &&
            lireMontant(champs[5].texte, champs[5].n, ligne.montants[1])) {
            ligne.genre = LigneLue::Genre::Ligne;
        }
        return;
    }
    if (nb == CHAMPS_DE_CLOTURE && egal(champs[0], "cloture")) {
        if (lireCloture(champs, ligne)) {
            ligne.genre = LigneLue::Genre::Cloture;
        }
        return;
    }
    for (const FormeDEvenement& forme : EVENEMENTS) {
        if (nb == forme.champs && egal(champs[0], forme.mot)) {
            const bool retrait = forme.genre == LigneLue::Genre::Retrait;
            if (lireNumero(champs[1], ligne.numero) && lireHeure(champs[2], ligne.heure) &&
                (nb == 3 || (retrait ? lireMoyen(champs[3].texte, champs[3].n, ligne.moyen)
                                     : lireMontant(champs[3].texte, champs[3].n, ligne.montants[0])))) {
                ligne.genre = forme.genre;
            }
            return;
        }
    }
}

void commencerLecture(LectureJournal& lecture, int fd, off_t limite)
{
    lecture.fd = fd;
    lecture.limite = limite;
    lecture.lus = 0;
    lecture.debut = 0;
    lecture.rempli = 0;
    lecture.lignes = 0;
    lecture.enAttente = false;
    lecture.finUtile = 0;
    lecture.lignesUtiles = 0;
}

void poursuivreLecture(LectureJournal& lecture, int fd, off_t limite)
{
    lecture.fd = fd;
    lecture.limite = limite;
    lecture.lus = lecture.finUtile;
    lecture.debut = 0;
    lecture.rempli = 0;
    lecture.lignes = lecture.lignesUtiles;
    lecture.enAttente = false;
}

namespace {

// Reads more of the file after what the buffer holds, moving what is left
// to its start first. Returns the number of bytes added: 0 at the limit, -1
// on a read error (*erreur set).
ssize_t remplir(LectureJournal& l, int* erreur)
{
    if (l.debut > 0) {
        std::memmove(l.tampon, l.tampon + l.debut, l.rempli - l.debut);
        l.rempli -= l.debut;
        l.debut = 0;
    }
    const off_t reste = l.limite - l.lus;
    std::size_t place = sizeof l.tampon - l.rempli;
    if (reste <= 0 || place == 0) {
        return 0;
    }
    if (static_cast<off_t>(place) > reste) {
        place = static_cast<std::size_t>(reste);
    }
    for (;;) {
        ssize_t n = pread(l.fd, l.tampon + l.rempli, place, l.lus);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            *erreur = errno;
            return -1;
        }
        l.rempli += static_cast<std::size_t>(n);
        l.lus += n;
        if (n == 0) {
            l.limite = l.lus; // the file is shorter now than it was
        }
        return n;
    }
}

// The offset in the file of tampon[i].
off_t decalage(const LectureJournal& l, std::size_t i)
{
    return l.lus - static_cast<off_t>(l.rempli - i);
}

// Takes the next line ended by a line end and takes it apart. False when
// there is none (what is left has no line end: a record being written) or
// on a read error.
bool lireLigne(LectureJournal& l, LigneLue& ligne, int* erreur)
{
    bool tropLongue = false;
    for (;;) {
        const char* debut = l.tampon + l.debut;
        const std::size_t disponible = l.rempli - l.debut;
        const char* fin = static_cast<const char*>(std::memchr(debut, '\n', disponible));
        if (fin != nullptr) {
            const std::size_t n = static_cast<std::size_t>(fin - debut);
            if (tropLongue || n > LONGUEUR_LIGNE_MAX) {
                ligne.genre = LigneLue::Genre::Abime;
            } else {
                analyserLigne(debut, n, ligne);
            }
            l.debut += n + 1;
            ligne.ligne = ++l.lignes;
            ligne.fin = decalage(l, l.debut);
            return true;
        }
        if (disponible > LONGUEUR_LIGNE_MAX) {
            // Too long to be a record: what is read of it is dropped, and the
            // rest up to its line end with it.
            tropLongue = true;
            l.debut = l.rempli;
        }
        ssize_t lu = remplir(l, erreur);
        if (lu <= 0) {
            return false;
        }
    }
}

// The next line: the one kept aside, or a new one.
bool prochaineLigne(LectureJournal& l, LigneLue& ligne, int* erreur)
{
    if (l.enAttente) {
        l.enAttente = false;
        ligne = l.attente;
        return true;
    }
    return lireLigne(l, ligne, erreur);
}

} // namespace

namespace {

// The kind of record a line of an order's life is.
GenreDEnregistrement genreDEvenement(LigneLue::Genre genre)
{
    switch (genre) {
    case LigneLue::Genre::Prete:
        return GenreDEnregistrement::Prete;
    case LigneLue::Genre::Annulation:
        return GenreDEnregistrement::Annulation;
    case LigneLue::Genre::CorrectionEchouee:
        return GenreDEnregistrement::CorrectionEchouee;
    case LigneLue::Genre::AnnulationRetrait:
        return GenreDEnregistrement::AnnulationRetrait;
    default:
        return GenreDEnregistrement::Retrait;
    }
}

} // namespace

GenreDEnregistrement lireEnregistrement(LectureJournal& l, EnregistrementLu& lu, int* erreur)
{
    *erreur = 0;
    LigneLue tete;
    if (!prochaineLigne(l, tete, erreur)) {
        return lu.genre = GenreDEnregistrement::Fin;
    }
    lu.ligne = tete.ligne;
    switch (tete.genre) {
    case LigneLue::Genre::Retrait:
    case LigneLue::Genre::Prete:
    case LigneLue::Genre::Annulation:
    case LigneLue::Genre::CorrectionEchouee:
    case LigneLue::Genre::AnnulationRetrait:
        lu.evenement.numero = tete.numero;
        std::memcpy(lu.evenement.heure, tete.heure, sizeof tete.heure);
        if (tete.genre == LigneLue::Genre::Annulation) {
            lu.evenement.correction = tete.montants[0];
        }
        lu.evenement.moyen = tete.moyen;
        l.finUtile = tete.fin;
        l.lignesUtiles = tete.ligne;
        return lu.genre = genreDEvenement(tete.genre);
    case LigneLue::Genre::Cloture:
        lu.cloture.periode = tete.periode;
        lu.cloture.numero = tete.numero;
        l.finUtile = tete.fin;
        l.lignesUtiles = tete.ligne;
        return lu.genre = GenreDEnregistrement::Cloture;
    case LigneLue::Genre::Ligne:
    case LigneLue::Genre::Abime:
        l.finUtile = tete.fin;
        l.lignesUtiles = tete.ligne;
        return lu.genre = GenreDEnregistrement::Abime;
    case LigneLue::Genre::Commande:
        break;
    }

    CommandeLue& c = lu.commande;
    c.numero = tete.numero;
    std::memcpy(c.heure, tete.heure, sizeof tete.heure);
    c.client = tete.client;
    c.nbLignes = tete.nbLignes;
    c.total = tete.montants[0];
    c.deduction = tete.montants[1];
    c.aPayer = tete.montants[2];
    c.avecCagnotte = tete.avecCagnotte;
    if (tete.avecCagnotte) {
        c.cagnotte = tete.montants[3];
    }
    off_t fin = tete.fin;
    std::uint64_t derniere = tete.ligne;
    LigneLue suivante;
    for (std::int32_t i = 0; i < c.nbLignes; ++i) {
        if (!prochaineLigne(l, suivante, erreur)) {
            // Cut by the end of the file: a checkout may be writing it.
            return lu.genre = GenreDEnregistrement::Fin;
        }
        if (suivante.genre != LigneLue::Genre::Ligne || suivante.numero != c.numero) {
            // Not a line of this order: the order is incomplete, and that
            // line is read next for what it is.
            l.attente = suivante;
            l.enAttente = true;
            l.finUtile = fin;
            l.lignesUtiles = derniere;
            lu.numero = c.numero;
            lu.annoncees = c.nbLignes;
            lu.trouvees = i;
            return lu.genre = GenreDEnregistrement::Incomplete;
        }
        LigneDeCommandeLue& ligne = c.lignes[i];
        ligne.reference = suivante.reference;
        ligne.quantite = suivante.quantite;
        ligne.prixUnitaire = suivante.montants[0];
        ligne.prixLigne = suivante.montants[1];
        fin = suivante.fin;
        derniere = suivante.ligne;
    }
    l.finUtile = fin;
    l.lignesUtiles = derniere;
    return lu.genre = GenreDEnregistrement::Commande;
}

namespace {

// The start of a closing's record of `periode`: "cloture\t<periode>\t".
bool debutDeCloture(const char* texte, std::size_t n, Periode periode)
{
    constexpr char MOT[] = "cloture\t";
    const char* mot = motDeLaPeriode(periode);
    const std::size_t m = std::strlen(mot);
    return n > sizeof MOT + m && std::memcmp(texte, MOT, sizeof MOT - 1) == 0 &&
           std::memcmp(texte + sizeof MOT - 1, mot, m) == 0 && texte[sizeof MOT - 1 + m] == '\t';
}

} // namespace

bool derniereCloture(int fd, off_t taille, Periode periode, std::uint64_t& numero, off_t& fin,
                     int* erreur)
{
    *erreur = 0;
    // The file is read back a block at a time; each whole line that starts
    // as a closing of `periode` is read again whole and taken apart.
    constexpr off_t BLOC = 1 << 16;
    static_assert(BLOC > static_cast<off_t>(LONGUEUR_LIGNE_MAX));
    char bloc[BLOC];
    char ligne[LONGUEUR_LIGNE_MAX + 1];
    off_t finDeLigne = -1; // the line end after the line being looked at, once met
    for (off_t haut = taille; haut > 0;) {
        const off_t bas = haut > BLOC ? haut - BLOC : 0;
        *erreur = lireAPosition(fd, bloc, static_cast<std::size_t>(haut - bas), bas);
        if (*erreur != 0) {
            return false;
        }
        for (off_t p = haut - 1; p >= bas - 1; --p) {
            // A line starts at p + 1 when p is a line end or the file's start.
            const bool debut = p < bas ? bas == 0 : bloc[p - bas] == '\n';
            if (!debut) {
                continue;
            }
            if (finDeLigne > p + 1 && finDeLigne - (p + 1) <= static_cast<off_t>(LONGUEUR_LIGNE_MAX)) {
                const std::size_t n = static_cast<std::size_t>(finDeLigne - (p + 1));
                const char* texte = bloc + (p + 1 - bas);
                if (finDeLigne > haut) {
                    // The line goes on above the block: read whole.
                    *erreur = lireAPosition(fd, ligne, n, p + 1);
                    if (*erreur != 0) {
                        return false;
                    }
                    texte = ligne;
                }
                LigneLue l;
                if (debutDeCloture(texte, n, periode)) {
                    analyserLigne(texte, n, l);
                    if (l.genre == LigneLue::Genre::Cloture && l.periode == periode) {
                        numero = l.numero;
                        fin = finDeLigne + 1;
                        return true;
                    }
                }
            }
            if (p >= bas) {
                finDeLigne = p;
            }
        }
        haut = bas;
    }
    return false;
}
