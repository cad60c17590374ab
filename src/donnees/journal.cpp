#include "donnees/journal.h"

#include "donnees/centimes.h"
#include "entree/chiffres.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char DEBUT_COMMANDE[] = "commande\t";
constexpr std::size_t LONGUEUR_DEBUT = sizeof DEBUT_COMMANDE - 1;

// Room for the longest order: its record and CAPACITE lines, each amount at
// most 43 bytes ("-" and 39 digits, ".", 2 decimals), and a first line end.
constexpr std::size_t TAILLE_COMMANDE = 16384;

// The number of the `commande` record that starts `debut` (n bytes of a
// line, maybe cut), 0 when it is not one, or its number cannot be read or
// is beyond NUMERO_COMMANDE_MAX.
std::int64_t numeroDeCommande(const char* debut, std::size_t n)
{
    if (n <= LONGUEUR_DEBUT || std::memcmp(debut, DEBUT_COMMANDE, LONGUEUR_DEBUT) != 0) {
        return 0;
    }
    std::int64_t numero = 0;
    std::size_t i = LONGUEUR_DEBUT;
    for (; i < n && debut[i] >= '0' && debut[i] <= '9' && numero <= NUMERO_COMMANDE_MAX; ++i) {
        numero = numero * 10 + (debut[i] - '0');
    }
    // A number too great for an order of this program was typed by hand.
    const bool finDuNombre = i == n || debut[i] < '0' || debut[i] > '9';
    return i > LONGUEUR_DEBUT && finDuNombre && numero <= NUMERO_COMMANDE_MAX ? numero : 0;
}

// The number of the `commande` record that starts at `position` of the
// file `fd` (0 when the line there is not one). `bloc` holds the file's
// bytes from `debut` to `fin`: a start within it is read there.
std::int64_t numeroA(int fd, off_t position, const char* bloc, off_t debut, off_t fin)
{
    constexpr std::size_t FENETRE = LONGUEUR_DEBUT + 12; // the record's start and its number
    if (position + static_cast<off_t>(FENETRE) <= fin) {
        return numeroDeCommande(bloc + (position - debut), FENETRE);
    }
    char fenetre[FENETRE];
    ssize_t lu;
    do {
        lu = pread(fd, fenetre, FENETRE, position);
    } while (lu < 0 && errno == EINTR);
    return lu > 0 ? numeroDeCommande(fenetre, static_cast<std::size_t>(lu)) : 0;
}

// Reads back from the end of the file `fd` of `taille` bytes the number of
// its last `commande` record (0 when there is none), and whether it ends
// with a line end. Returns false with *erreur when a read fails.
bool lireLaFin(int fd, off_t taille, std::int64_t& dernier, bool& finDeLigne, int* erreur)
{
    constexpr off_t BLOC = 4096;
    char bloc[BLOC];
    dernier = 0;
    finDeLigne = true;
    for (off_t fin = taille; fin > 0 && dernier == 0;) {
        const off_t debut = fin > BLOC ? fin - BLOC : 0;
        const std::size_t n = static_cast<std::size_t>(fin - debut);
        ssize_t lu;
        do {
            lu = pread(fd, bloc, n, debut);
        } while (lu < 0 && errno == EINTR);
        if (lu != static_cast<ssize_t>(n)) {
            *erreur = lu < 0 ? errno : EIO;
            return false;
        }
        if (fin == taille) {
            finDeLigne = bloc[n - 1] == '\n';
        }
        // The line starts of the block, from the last one back: each
        // position that follows a line end, and the file's start.
        for (off_t p = fin; p > debut && dernier == 0; --p) {
            if (p < taille && bloc[p - 1 - debut] == '\n') {
                dernier = numeroA(fd, p, bloc, debut, fin);
            }
        }
        if (debut == 0 && dernier == 0) {
            dernier = numeroA(fd, 0, bloc, debut, fin);
        }
        fin = debut;
    }
    return true;
}

// The text being made of an order.
struct TexteDeCommande {
    char octets[TAILLE_COMMANDE];
    std::size_t n;
    bool deborde;
};

void ajouter(TexteDeCommande& t, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ajouter(TexteDeCommande& t, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int n = std::vsnprintf(t.octets + t.n, sizeof t.octets - t.n, format, arguments);
    va_end(arguments);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof t.octets - t.n) {
        t.deborde = true;
        return;
    }
    t.n += static_cast<std::size_t>(n);
}

// total - deduction in whole cents from the two amounts as written; the
// difference of the values, written the same way, when either is not a
// finite amount that can be counted so.
void aPayer(char* texte, std::size_t capacite, float total, float deduction)
{
    std::int64_t cTotal = 0, cDeduction = 0;
    if (enCentimes(total, cTotal) && enCentimes(deduction, cDeduction)) {
        ecrireCentimes(texte, capacite, cTotal - cDeduction);
        return;
    }
    std::snprintf(texte, capacite, "%.2f",
                  static_cast<double>(total) - static_cast<double>(deduction));
}

// Opens the journal for appending: never waiting, and only a regular file (a
// target that does not exist yet is made).
int ouvrirJournal(const char* chemin, int* erreur)
{
    int fd = open(chemin, O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        *erreur = errno;
        return -1;
    }
    struct stat etat;
    if (fstat(fd, &etat) != 0 || !S_ISREG(etat.st_mode)) {
        *erreur = S_ISDIR(etat.st_mode) ? EISDIR : EOPNOTSUPP;
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

bool journalActif()
{
    struct stat etat;
    return lstat(FICHIER_COMMANDES, &etat) == 0;
}

bool heureDuJournal(char heure[LONGUEUR_HEURE + 1])
{
    const std::time_t maintenant = std::time(nullptr);
    std::tm local;
    if (maintenant == static_cast<std::time_t>(-1) || localtime_r(&maintenant, &local) == nullptr ||
        local.tm_year + 1900 < 0 || local.tm_year + 1900 > 9999) {
        return false;
    }
    const long ecart = local.tm_gmtoff / 60; // the offset, to the minute
    const long minutes = ecart < 0 ? -ecart : ecart;
    const int annee = local.tm_year + 1900;
    // Each field on two digits, then the character that follows it.
    const struct {
        long valeur;
        char apres;
    } champs[] = {{annee / 100, '\0'},     {annee % 100, '-'},  {local.tm_mon + 1, '-'},
                  {local.tm_mday, 'T'},     {local.tm_hour, ':'}, {local.tm_min, ':'},
                  {local.tm_sec, ecart < 0 ? '-' : '+'}, {minutes / 60 % 100, ':'},
                  {minutes % 60, '\0'}};
    char* p = heure;
    for (const auto& champ : champs) {
        ecrireDeuxChiffres(p, static_cast<unsigned>(champ.valeur % 100));
        p += 2;
        if (champ.apres != '\0') {
            *p++ = champ.apres;
        }
    }
    *p = '\0';
    return true;
}

int ajouterAuJournal(int fd, off_t longueur, const char* octets, std::size_t n)
{
    int erreur = 0;
    for (off_t position = longueur; n > 0 && erreur == 0;) {
        ssize_t ecrit = pwrite(fd, octets, n, position);
        if (ecrit > 0) {
            octets += ecrit;
            n -= static_cast<std::size_t>(ecrit);
            position += ecrit;
        } else if (ecrit == 0 || errno != EINTR) {
            erreur = ecrit == 0 ? EIO : errno;
        }
    }
    if (erreur == 0 && fsync(fd) != 0) {
        erreur = errno;
    }
    if (erreur != 0 && ftruncate(fd, longueur) == 0) {
        fsync(fd);
    }
    return erreur;
}

namespace {

// Appends `commande` to the journal open on `fd`, as inscrireCommande says.
std::int32_t ecrireCommande(int fd, const Commande& commande, int* erreur)
{
    struct stat etat;
    std::int64_t dernier = 0;
    bool finDeLigne = true;
    if (fstat(fd, &etat) != 0) {
        *erreur = errno;
        return 0;
    }
    if (!lireLaFin(fd, etat.st_size, dernier, finDeLigne, erreur)) {
        return 0;
    }
    char heure[LONGUEUR_HEURE + 1];
    if (dernier >= NUMERO_COMMANDE_MAX || !heureDuJournal(heure)) {
        *erreur = EOVERFLOW;
        return 0;
    }
    const std::int32_t numero = static_cast<std::int32_t>(dernier + 1);

    TexteDeCommande t;
    t.n = 0;
    t.deborde = false;
    if (!finDeLigne) {
        ajouter(t, "\n");
    }
    char apayer[64];
    aPayer(apayer, sizeof apayer, commande.total, commande.deduction);
    ajouter(t, "commande\t%d\t%s\t%d\t%d\t%.2f\t%.2f\t%s\n", numero, heure, commande.client,
            commande.nbLignes, static_cast<double>(commande.total),
            static_cast<double>(commande.deduction), apayer);
    for (std::int32_t i = 0; i < commande.nbLignes; ++i) {
        const LigneCommande& l = commande.ligne[i];
        ajouter(t, "ligne\t%d\t%d\t%d\t%.2f\t%.2f\n", numero, l.ref, l.quantite,
                static_cast<double>(l.prixUnitaire), static_cast<double>(l.prixLigne));
    }
    if (t.deborde) {
        *erreur = EOVERFLOW; // never met: the buffer holds the longest order
        return 0;
    }
    *erreur = ajouterAuJournal(fd, etat.st_size, t.octets, t.n);
    return *erreur == 0 ? numero : 0;
}

} // namespace

std::int32_t inscrireCommande(const Cible& cible, const Commande& commande, int* erreur)
{
    if (cible.erreur != 0) {
        *erreur = cible.erreur;
        return 0;
    }
    int fd = ouvrirJournal(cible.fichier, erreur);
    if (fd < 0) {
        return 0;
    }
    std::int32_t numero = ecrireCommande(fd, commande, erreur);
    if (close(fd) != 0 && numero != 0) {
        *erreur = errno;
        numero = 0;
    }
    return numero;
}
