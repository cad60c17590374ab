#include "donnees/journal.h"

#include "donnees/centimes.h"
#include "donnees/empreinte.h"
#include "donnees/fichiers.h"
#include "donnees/mdp.h"
#include "donnees/ouverture.h"
#include "donnees/remplacement.h"
#include "donnees/verrou.h"
#include "entree/chiffres.h"
#include "entree/ecriture.h"
#include "entree/sortie_descripteur.h"

#include <cerrno>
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
// line, maybe cut), 0 when it is not one, or its number is not followed by
// a tab (a record torn inside its number), cannot be read or is beyond
// NUMERO_COMMANDE_MAX.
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
    const bool entier = i > LONGUEUR_DEBUT && i < n && debut[i] == '\t';
    return entier && numero <= NUMERO_COMMANDE_MAX ? numero : 0;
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
// its last `commande` record (0 when there is none). Returns false with
// *erreur when a read fails.
bool lireLaFin(int fd, off_t taille, std::int64_t& dernier, int* erreur)
{
    constexpr off_t BLOC = 4096;
    char bloc[BLOC];
    dernier = 0;
    for (off_t fin = taille; fin > 0 && dernier == 0;) {
        const off_t debut = fin > BLOC ? fin - BLOC : 0;
        const std::size_t n = static_cast<std::size_t>(fin - debut);
        const int lecture = lireAPosition(fd, bloc, n, debut);
        if (lecture != 0) {
            *erreur = lecture;
            return false;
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

// The last chained line of the file `fd` of `taille` bytes, read back from
// its end: its empreinte into `empreinte` (64 characters), and in `apres`
// the offset just after its line end (`taille` when it is a last line not
// ended yet). EMPREINTE_INITIALE and 0 when no line is chained. Returns 0 or
// the error of a read.
int trouverLaDerniereEmpreinte(int fd, off_t taille, char* empreinte, off_t& apres)
{
    constexpr off_t BLOC = 4096;
    constexpr off_t FIN_DE_LIGNE = LONGUEUR_EMPREINTE + 1; // the tab and the empreinte
    char bloc[BLOC];
    char fin[FIN_DE_LIGNE];
    // True when the line that ends at offset q (its line end, or the file's
    // end) is chained; `bas` and `bloc` hold the bytes read around it.
    auto chainee = [&](off_t q, off_t bas, int& erreur) {
        if (q < FIN_DE_LIGNE) {
            return false;
        }
        const char* octets = bloc + (q - FIN_DE_LIGNE - bas);
        if (q - FIN_DE_LIGNE < bas) {
            erreur = lireAPosition(fd, fin, FIN_DE_LIGNE, q - FIN_DE_LIGNE);
            octets = fin;
        }
        if (erreur != 0 || !estChainee(octets, FIN_DE_LIGNE)) {
            return false;
        }
        std::memcpy(empreinte, octets + 1, LONGUEUR_EMPREINTE);
        return true;
    };
    int erreur = 0;
    for (off_t haut = taille; haut > 0; haut = haut > BLOC ? haut - BLOC : 0) {
        const off_t bas = haut > BLOC ? haut - BLOC : 0;
        erreur = lireAPosition(fd, bloc, static_cast<std::size_t>(haut - bas), bas);
        if (erreur != 0) {
            return erreur;
        }
        // A last line not ended yet.
        if (haut == taille && bloc[haut - 1 - bas] != '\n') {
            if (chainee(taille, bas, erreur)) {
                apres = taille;
                return 0;
            }
        }
        // The line ends of the block, from the last one back.
        for (off_t q = haut - 1; q >= bas && erreur == 0; --q) {
            if (bloc[q - bas] == '\n' && chainee(q, bas, erreur)) {
                apres = q + 1;
                return 0;
            }
        }
        if (erreur != 0) {
            return erreur;
        }
    }
    std::memcpy(empreinte, EMPREINTE_INITIALE, LONGUEUR_EMPREINTE);
    apres = 0;
    return 0;
}

// A record being made, whole, before it is appended; and the chain its
// lines go on (every byte of the file after the last chained line, then the
// record's own bytes up to octets[hache]).
struct TexteDuJournal {
    char octets[TAILLE_COMMANDE];
    std::size_t n;
    bool deborde;
    Chaine chaine;
    std::size_t hache;
};

// Appends the text of `format` and its arguments to `t`.
template <typename... Arguments>
void ajouter(TexteDuJournal& t, Format<std::type_identity_t<Arguments>...> format,
             Arguments... arguments)
{
    const std::size_t place = sizeof t.octets - t.n;
    const std::size_t n = formater(t.octets + t.n, place, format, arguments...);
    if (n >= place) {
        t.deborde = true;
        return;
    }
    t.n += n;
}

// Ends the line being made with a tab, its empreinte and a line end.
void terminerLaLigne(TexteDuJournal& t)
{
    ajouter(t, "\t");
    if (t.deborde || sizeof t.octets - t.n < LONGUEUR_EMPREINTE + 1) {
        t.deborde = true;
        return;
    }
    chainer(t.chaine, t.octets + t.hache, t.n - t.hache);
    terminerLigne(t.chaine, t.octets + t.n);
    t.n += LONGUEUR_EMPREINTE;
    ajouter(t, "\n");
    t.hache = t.n;
}

// Starts a record: follows the chain from the journal's last chained line
// over the bytes after it, and starts with a line end when the journal does
// not end with one (a record torn by a crash), so that the new record starts
// a line of its own. Returns 0 or the error of a read.
int commencerEnregistrement(const Journal& journal, TexteDuJournal& t)
{
    t.n = 0;
    t.deborde = false;
    t.hache = 0;
    char precedente[LONGUEUR_EMPREINTE];
    off_t apres = 0;
    int erreur = trouverLaDerniereEmpreinte(journal.fd, journal.taille, precedente, apres);
    if (erreur != 0) {
        return erreur;
    }
    commencerChaine(t.chaine, precedente);
    char bloc[4096];
    for (off_t p = apres; p < journal.taille;) {
        const std::size_t n = static_cast<std::size_t>(
            journal.taille - p < static_cast<off_t>(sizeof bloc) ? journal.taille - p : sizeof bloc);
        erreur = lireAPosition(journal.fd, bloc, n, p);
        if (erreur != 0) {
            return erreur;
        }
        chainer(t.chaine, bloc, n);
        p += static_cast<off_t>(n);
    }
    if (journal.taille == 0) {
        return 0;
    }
    char dernier;
    erreur = lireAPosition(journal.fd, &dernier, 1, journal.taille - 1);
    if (erreur != 0) {
        return erreur;
    }
    if (dernier != '\n') {
        ajouter(t, "\n");
        // The line end of a last line that is chained already is the
        // chain's boundary; that of a torn one is covered as it is.
        t.hache = apres == journal.taille ? t.n : 0;
    }
    return 0;
}

// Appends `nombre` in decimal.
void ajouterNombre(TexteDuJournal& t, std::uint64_t nombre)
{
    char chiffres[21]; // the 20 digits of the greatest 64-bit number, and a terminator
    chiffres[ecrireChiffres(chiffres, nombre)] = '\0';
    ajouter(t, "%s", chiffres);
}

// Appends a count that may be negative, "%d"-like: a '-' first.
void ajouterNombreSigne(TexteDuJournal& t, std::int64_t nombre)
{
    if (nombre < 0) {
        ajouter(t, "-");
    }
    ajouterNombre(t, nombre < 0 ? 0 - static_cast<std::uint64_t>(nombre) : static_cast<std::uint64_t>(nombre));
}

// Appends an amount of `centimes` cents, as "%.2f" writes it ("-12.05").
void ajouterCentimes(TexteDuJournal& t, std::int64_t centimes)
{
    char texte[TAILLE_CENTIMES + 1];
    texte[ecrireCentimesEnMontant(texte, centimes)] = '\0';
    ajouter(t, "%s", texte);
}

// total - deduction in whole cents from the two amounts as written; the
// difference of the values, written the same way, when either is not a
// finite amount that can be counted so.
void ajouterAPayer(TexteDuJournal& t, float total, float deduction)
{
    std::int64_t cTotal = 0, cDeduction = 0;
    if (enCentimes(total, cTotal) && enCentimes(deduction, cDeduction)) {
        ajouterCentimes(t, cTotal - cDeduction);
        return;
    }
    ajouter(t, "%.2f", static_cast<double>(total) - static_cast<double>(deduction));
}

// Appends the record `t` to the journal open for writing, its lock held, as
// one write, and syncs it. On any failure the file is cut back to the
// length it had, so that nothing of the record is left; when the file
// refuses it, journal.fragmentLaisse says what was written stays. Returns 0
// or the error.
int ajouterAuJournal(Journal& journal, const TexteDuJournal& t)
{
    if (t.deborde) {
        return EOVERFLOW; // never met: the text holds the longest record
    }
    // O_APPEND: every write goes to the end, where the lock keeps it.
    int erreur = ecrireToutSurDescripteur(journal.fd, t.octets, t.n);
    if (erreur == 0 && fsync(journal.fd) != 0) {
        erreur = errno;
    }
    if (erreur != 0) {
        if (ftruncate(journal.fd, journal.taille) == 0) {
            fsync(journal.fd);
            return erreur;
        }
        // An append-only file keeps what was written: the record is torn
        // there, and the next one covers it.
        struct stat etat;
        if (fstat(journal.fd, &etat) == 0 && etat.st_size != journal.taille) {
            journal.fragmentLaisse = true;
            journal.taille = etat.st_size;
        }
        return erreur;
    }
    journal.taille += static_cast<off_t>(t.n);
    if (journal.cree) {
        // The file this open made has its name in its folder only once that
        // folder is synced: before, a power cut could lose it, record and all.
        char cible[LONGUEUR_MAX_CHEMIN];
        if (suivreLiens(FICHIER_COMMANDES, cible, sizeof cible) == 0) {
            synchroniserDossier(cible);
        }
        journal.cree = false;
    }
    return 0;
}

// True when the file `etat` describes is one of the shop's data files.
bool estUnFichierDeDonnees(const struct stat& etat)
{
    for (const char* donnees : {FICHIER_ARTICLES, FICHIER_CLIENTS, FICHIER_MDP}) {
        struct stat autre;
        if (stat(donnees, &autre) == 0 && autre.st_dev == etat.st_dev && autre.st_ino == etat.st_ino) {
            return true;
        }
    }
    return false;
}

// True when the journal's name is a link that leads to no file yet, in a
// folder that exists: a journal that no checkout has written to.
bool lienVersUnJournalAVenir()
{
    char cible[LONGUEUR_MAX_CHEMIN];
    char dossier[LONGUEUR_MAX_CHEMIN];
    struct stat etat;
    return lstat(FICHIER_COMMANDES, &etat) == 0 && S_ISLNK(etat.st_mode) &&
           suivreLiens(FICHIER_COMMANDES, cible, sizeof cible) == 0 &&
           dossierDe(cible, dossier, sizeof dossier) && stat(dossier, &etat) == 0 &&
           S_ISDIR(etat.st_mode);
}

// Opens the journal's name: to read only, or to read and append (its
// target made when a link leads to none yet, *cree then set). Returns the
// descriptor, or -1 with *erreur set.
int ouvrirLeNom(AccesJournal acces, struct stat* etat, int* erreur, bool* cree)
{
    if (acces == AccesJournal::Lecture) {
        return ouvrirEnLecture(FICHIER_COMMANDES, etat, erreur);
    }
    // A name that leads to no file yet: this open makes it (another writer
    // making it at the same instant only costs a folder's sync more).
    struct stat avant;
    *cree = stat(FICHIER_COMMANDES, &avant) != 0 && errno == ENOENT;
    int fd = open(FICHIER_COMMANDES, O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        *erreur = errno;
        return -1;
    }
    *erreur = garderSiOrdinaire(fd, etat);
    if (*erreur != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool journalActif(int* erreur)
{
    struct stat etat;
    if (lstat(FICHIER_COMMANDES, &etat) == 0) {
        return true;
    }
    if (erreur != nullptr) {
        *erreur = errno;
    }
    return false;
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

const char* texteErreurJournal(int erreur)
{
    switch (erreur) {
    case ERREUR_HEURE_INCONNUE:
        return "l'heure locale est inconnue";
    case ERREUR_JOURNAL_DE_DONNEES:
        return "le journal est aussi un fichier de données de la boutique";
    default:
        return std::strerror(erreur);
    }
}

int ouvrirJournal(Journal& journal, AccesJournal acces)
{
    journal.fd = -1;
    journal.taille = 0;
    journal.fragmentLaisse = false;
    journal.cree = false;
    struct stat etat;
    int erreur = 0;
    int fd = ouvrirLeNom(acces, &etat, &erreur, &journal.cree);
    if (fd < 0) {
        // A link to a journal not written yet: nothing in it, nothing made.
        return erreur == ENOENT && acces == AccesJournal::Lecture && lienVersUnJournalAVenir() ? 0
                                                                                               : erreur;
    }
    if (estUnFichierDeDonnees(etat)) {
        erreur = ERREUR_JOURNAL_DE_DONNEES;
    } else if (acces == AccesJournal::Ecriture) {
        // Its length is read once the lock is held: no writer is then at work.
        erreur = verrouillerFichier(fd);
        if (erreur == 0 && fstat(fd, &etat) != 0) {
            erreur = errno;
        }
    }
    if (erreur != 0) {
        close(fd);
        return erreur;
    }
    journal.fd = fd;
    journal.taille = etat.st_size;
    return 0;
}

void fermerJournal(Journal& journal)
{
    if (journal.fd >= 0) {
        // Every record was synced before: closing loses nothing.
        close(journal.fd);
        journal.fd = -1;
    }
}

namespace {

// Appends `commande` to the journal open for writing, as inscrireCommande
// says.
std::int32_t ecrireCommande(Journal& journal, const Commande& commande, int* erreur)
{
    std::int64_t dernier = 0;
    if (!lireLaFin(journal.fd, journal.taille, dernier, erreur)) {
        return 0;
    }
    if (dernier >= NUMERO_COMMANDE_MAX) {
        *erreur = EOVERFLOW;
        return 0;
    }
    char heure[LONGUEUR_HEURE + 1];
    if (!heureDuJournal(heure)) {
        *erreur = ERREUR_HEURE_INCONNUE;
        return 0;
    }
    const std::int32_t numero = static_cast<std::int32_t>(dernier + 1);

    TexteDuJournal t;
    *erreur = commencerEnregistrement(journal, t);
    if (*erreur != 0) {
        return 0;
    }
    ajouter(t, "commande\t%d\t%s\t%d\t%d\t%.2f\t%.2f\t", numero, heure, commande.client,
            commande.nbLignes, commande.total, commande.deduction);
    ajouterAPayer(t, commande.total, commande.deduction);
    ajouter(t, "\t");
    ajouterCentimes(t, commande.variationCagnotte);
    terminerLaLigne(t);
    for (std::int32_t i = 0; i < commande.nbLignes; ++i) {
        const LigneCommande& l = commande.ligne[i];
        ajouter(t, "ligne\t%d\t%d\t%d\t%.2f\t%.2f", numero, l.ref, l.quantite, l.prixUnitaire,
                l.prixLigne);
        terminerLaLigne(t);
    }
    *erreur = ajouterAuJournal(journal, t);
    return *erreur == 0 ? numero : 0;
}

} // namespace

std::int32_t inscrireCommande(const Cible& cible, const Commande& commande, int* erreur,
                              bool* fragmentLaisse)
{
    *fragmentLaisse = false;
    if (cible.erreur != 0) {
        *erreur = cible.erreur;
        return 0;
    }
    Journal journal;
    *erreur = ouvrirJournal(journal, AccesJournal::Ecriture);
    if (*erreur != 0) {
        return 0;
    }
    const std::int32_t numero = ecrireCommande(journal, commande, erreur);
    *fragmentLaisse = journal.fragmentLaisse;
    fermerJournal(journal);
    return numero;
}

const char* motDuMoyen(MoyenDePaiement moyen)
{
    switch (moyen) {
    case MoyenDePaiement::Especes:
        return "especes";
    case MoyenDePaiement::Carte:
        return "carte";
    case MoyenDePaiement::Cheque:
        return "cheque";
    case MoyenDePaiement::Autre:
        return "autre";
    case MoyenDePaiement::NonPrecise:
        break;
    }
    return "non-precise";
}

bool lireMoyen(const char* texte, std::size_t n, MoyenDePaiement& moyen)
{
    for (int i = 0; i < NOMBRE_DE_MOYENS; ++i) {
        const MoyenDePaiement m = static_cast<MoyenDePaiement>(i);
        const char* mot = motDuMoyen(m);
        if (std::strlen(mot) == n && std::memcmp(mot, texte, n) == 0) {
            moyen = m;
            return true;
        }
    }
    return false;
}

const char* motDeLaPeriode(Periode periode)
{
    switch (periode) {
    case Periode::Jour:
        return "jour";
    case Periode::Mois:
        return "mois";
    case Periode::Annee:
        break;
    }
    return "annee";
}

bool lirePeriode(const char* texte, std::size_t n, Periode& periode)
{
    for (Periode p : {Periode::Jour, Periode::Mois, Periode::Annee}) {
        const char* mot = motDeLaPeriode(p);
        if (std::strlen(mot) == n && std::memcmp(mot, texte, n) == 0) {
            periode = p;
            return true;
        }
    }
    return false;
}

namespace {

// The first field of the record of `inscription`.
const char* motDe(Inscription inscription)
{
    switch (inscription) {
    case Inscription::Retrait:
        return "retrait";
    case Inscription::Prete:
        return "prete";
    case Inscription::Annulation:
        return "annulation";
    case Inscription::CorrectionEchouee:
        return "correction-echouee";
    case Inscription::AnnulationRetrait:
        return "annulation-retrait";
    }
    return "retrait";
}

} // namespace

int inscrireEvenement(Journal& journal, Inscription inscription, std::uint64_t numero,
                      std::int64_t correction, MoyenDePaiement moyen)
{
    char heure[LONGUEUR_HEURE + 1];
    if (!heureDuJournal(heure)) {
        return ERREUR_HEURE_INCONNUE;
    }
    TexteDuJournal t;
    int erreur = commencerEnregistrement(journal, t);
    if (erreur != 0) {
        return erreur;
    }
    ajouter(t, "%s\t", motDe(inscription));
    ajouterNombre(t, numero);
    ajouter(t, "\t%s", heure);
    if (inscription == Inscription::Annulation) {
        ajouter(t, "\t");
        ajouterCentimes(t, correction);
    } else if (inscription == Inscription::Retrait) {
        ajouter(t, "\t%s", motDuMoyen(moyen));
    }
    terminerLaLigne(t);
    return ajouterAuJournal(journal, t);
}

int inscrireCloture(Journal& journal, const Cloture& c, char heure[LONGUEUR_HEURE + 1],
                    char empreinte[LONGUEUR_EMPREINTE + 1])
{
    if (!heureDuJournal(heure)) {
        return ERREUR_HEURE_INCONNUE;
    }
    TexteDuJournal t;
    int erreur = commencerEnregistrement(journal, t);
    if (erreur != 0) {
        return erreur;
    }
    ajouter(t, "cloture\t%s\t", motDeLaPeriode(c.periode));
    ajouterNombre(t, c.numero);
    ajouter(t, "\t%s\t", heure);
    ajouterNombre(t, c.deLigne);
    ajouter(t, "\t");
    ajouterNombre(t, c.aLigne);
    ajouter(t, "\t");
    ajouterNombre(t, c.commandes);
    ajouter(t, "\t%s\t%s\t%s\t", c.montants[CLOTURE_TOTAL], c.montants[CLOTURE_DEDUCTION],
            c.montants[CLOTURE_A_ENCAISSER]);
    ajouterNombre(t, c.annulees);
    ajouter(t, "\t%s\t", c.montants[CLOTURE_MONTANT_ANNULE]);
    ajouterNombreSigne(t, c.remises);
    for (int m = CLOTURE_ESPECES; m < NOMBRE_DE_MONTANTS_DE_CLOTURE; ++m) {
        ajouter(t, "\t%s", c.montants[m]);
    }
    // The empreinte is the line's last LONGUEUR_EMPREINTE bytes before its
    // line end.
    terminerLaLigne(t);
    erreur = ajouterAuJournal(journal, t);
    if (erreur == 0) {
        std::memcpy(empreinte, t.octets + t.n - 1 - LONGUEUR_EMPREINTE, LONGUEUR_EMPREINTE);
        empreinte[LONGUEUR_EMPREINTE] = '\0';
    }
    return erreur;
}

int derniereEmpreinte(const Journal& journal, char empreinte[LONGUEUR_EMPREINTE + 1])
{
    off_t apres = 0;
    const int erreur = trouverLaDerniereEmpreinte(journal.fd, journal.taille, empreinte, apres);
    empreinte[LONGUEUR_EMPREINTE] = '\0';
    return erreur;
}
