// Fuzz target of the data files donnee/articles.txt and donnee/client.txt.
//
// The input:
//   byte 0      bits 0-1: the catalogue file is there (0, 1), missing (2) or a
//               directory stands in its place (3); bits 2-3: the same for the
//               client file; bits 4-7: the capacity of the loads, 100 from 12
//               on, 9 times the value below;
//   bytes 1-2   the length of the catalogue file's content, modulo what is
//               left (little-endian);
//   the rest    the catalogue file's content, then the client file's.
// Each file is loaded into columns surrounded by guards, and the load is
// compared with the model (modele.h): count, rows, what it wrote on standard
// error, whether the former file must be kept. Then the table is saved and
// loaded back: the same count and keys, the reals equal to the cent, and a
// second save writes the very same bytes.
#include "donnees/fichiers.h"
#include "modele.h"
#include "fichiers_texte.h"
#include "pilote.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The largest capacity given to a load. The columns hold GARDE more rows, so a load that runs up
// to eight rows past it writes into memory that the checks look at.
constexpr std::int32_t CAPACITE_MAX = 100;
constexpr std::int32_t GARDE = 8;
constexpr std::uint32_t MOTIF = 0x7fc0dead; // a NaN nothing can load

// Fills a whole column, guard rows included. memcpy copies the bits as they are, so one pattern
// serves the integer and the real columns, both of 4 bytes.
template <typename T>
void marquer(T* colonne)
{
    for (std::int32_t i = 0; i < CAPACITE_MAX + GARDE; ++i) {
        std::memcpy(&colonne[i], &MOTIF, sizeof MOTIF);
    }
}

// Compares bytes rather than values: a NaN is unequal to itself, so == would report every
// untouched real as written.
template <typename T>
bool intact(const T& valeur)
{
    return std::memcmp(&valeur, &MOTIF, sizeof MOTIF) == 0;
}

// The columns of each table, one guard zone behind each.
struct Articles {
    std::int32_t ref[CAPACITE_MAX + GARDE];
    float poids[CAPACITE_MAX + GARDE];
    float volume[CAPACITE_MAX + GARDE];
    float prix[CAPACITE_MAX + GARDE];

    void marquer()
    {
        ::marquer(ref), ::marquer(poids), ::marquer(volume), ::marquer(prix);
    }
    // A row counts as untouched only when none of its columns was written, so a load that stores
    // half a record and then gives up on it is caught.
    bool ligneIntacte(std::int32_t i) const
    {
        return intact(ref[i]) && intact(poids[i]) && intact(volume[i]) && intact(prix[i]);
    }
    // Passes on the capacity under test, not the size of the arrays, so that an overrun lands in
    // rows ligneIntacte can check.
    std::int32_t charger(std::int32_t capacite, bool* conserver)
    {
        return chargementArticles(ref, poids, volume, prix, capacite, conserver);
    }
    bool sauver(std::int32_t n, bool conserver) const
    {
        return remplacerArticles(ref, poids, volume, prix, n, conserver);
    }
    modele::Article ligne(std::int32_t i) const { return {ref[i], poids[i], volume[i], prix[i]}; }
};

struct Clients {
    std::int32_t numClient[CAPACITE_MAX + GARDE];
    float cagnotte[CAPACITE_MAX + GARDE];
    std::int32_t etat[CAPACITE_MAX + GARDE];

    void marquer() { ::marquer(numClient), ::marquer(cagnotte), ::marquer(etat); }
    bool ligneIntacte(std::int32_t i) const
    {
        return intact(numClient[i]) && intact(cagnotte[i]) && intact(etat[i]);
    }
    std::int32_t charger(std::int32_t capacite, bool* conserver)
    {
        return charger_clients(numClient, cagnotte, etat, capacite, conserver);
    }
    bool sauver(std::int32_t n, bool conserver) const
    {
        return remplacerClients(numClient, cagnotte, etat, n, conserver);
    }
    modele::Client ligne(std::int32_t i) const { return {numClient[i], cagnotte[i], etat[i]}; }
};

bool memeLigne(const modele::Article& a, const modele::Article& b)
{
    return a.ref == b.ref && modele::memeReel(a.poids, b.poids) &&
           modele::memeReel(a.volume, b.volume) && modele::memeReel(a.prix, b.prix);
}

bool memeLigne(const modele::Client& a, const modele::Client& b)
{
    return a.numClient == b.numClient && modele::memeReel(a.cagnotte, b.cagnotte) &&
           a.etat == b.etat;
}

// The keys and the reals to the cent, as a save writes them.
std::string auCentime(const modele::Article& a)
{
    // Comparing texts lets rows match after the rounding of a save: 12.344 loaded first and 12.34
    // loaded back both give 12.34.
    return modele::format("%d %.2f %.2f %.2f", a.ref, static_cast<double>(a.poids),
                          static_cast<double>(a.volume), static_cast<double>(a.prix));
}

std::string auCentime(const modele::Client& c)
{
    return modele::format("%d %.2f %d", c.numClient, static_cast<double>(c.cagnotte), c.etat);
}

// Standard error, while a file operation runs.
Capture capture(&stderr, "erreur");

enum class Present { Fichier, Absent, Dossier };

void ecrire(const std::string& chemin, const std::string& contenu)
{
    VERIFIER(ecrireFichierEntier(chemin, contenu), "ecriture de %s: %s", chemin.c_str(),
             std::strerror(errno));
}

bool existe(const std::string& chemin)
{
    struct stat st;
    // lstat does not follow links, so a link left behind counts as existing even when it points
    // nowhere.
    return lstat(chemin.c_str(), &st) == 0;
}

int retirer(const char* chemin, const struct stat*, int, struct FTW*)
{
    remove(chemin);
    return 0;
}

std::string dossierDeTravail;

void nettoyerDonnees()
{
    // FTW_DEPTH hands over a directory after its contents, since remove only takes an empty one,
    // and FTW_PHYS keeps the walk from following links. On the first input there is no donnee yet:
    // nftw fails and its result is not looked at.
    nftw("donnee", retirer, 16, FTW_DEPTH | FTW_PHYS);
    VERIFIER(mkdir("donnee", 0755) == 0, "mkdir donnee: %s", std::strerror(errno));
}

void toutRetirer()
{
    if (!dossierDeTravail.empty() && chdir("/") == 0) {
        nftw(dossierDeTravail.c_str(), retirer, 16, FTW_DEPTH | FTW_PHYS);
    }
}

void preparer()
{
    // Only the first input creates the directory. The process then stays in it, and the relative
    // donnee paths of later inputs resolve there.
    if (!dossierDeTravail.empty()) {
        return;
    }
    // A memory file system when there is one: the saves sync every file.
    const char* base = std::getenv("TMPDIR");
    if (base == nullptr || *base == '\0') {
        base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    }
    std::string modeleNom = std::string(base) + "/boutique-fichiers-XXXXXX";
    std::vector<char> nom(modeleNom.begin(), modeleNom.end());
    nom.push_back('\0');
    VERIFIER(mkdtemp(nom.data()) != nullptr, "mkdtemp: %s", std::strerror(errno));
    dossierDeTravail = nom.data();
    VERIFIER(chdir(dossierDeTravail.c_str()) == 0, "chdir");
    // Registered after dossierDeTravail was constructed, so at exit the handler runs before that
    // string is destroyed.
    std::atexit(toutRetirer);
}

// Loads, saves, loads again and saves again one file, checking each step.
template <typename Table, typename Ligne, typename ChargerModele, typename Texter>
void verifierFichier(const char* chemin, Present present, const std::string& contenu,
                     std::int32_t capacite, ChargerModele chargerModele, Texter texter)
{
    const std::string bak = std::string(chemin) + ".bak";
    const std::string nouveau = std::string(chemin) + ".nouveau";
    // Nothing is created for Absent: nettoyerDonnees must have run before, or a file of an earlier
    // input would be loaded instead.
    if (present == Present::Fichier) {
        ecrire(chemin, contenu);
    } else if (present == Present::Dossier) {
        VERIFIER(mkdir(chemin, 0755) == 0, "mkdir %s", chemin);
    }

    // What the load must give.
    std::vector<Ligne> lignes;
    // Without a readable file the load must return -1. Only a directory must then be kept; an
    // absent file leaves nothing to lose.
    std::int32_t attenduN = -1;
    bool attenduConserver = present == Present::Dossier;
    std::string attenduErreur;
    if (present == Present::Fichier) {
        // The model reads the same bytes under the same capacity. When it did not get through all
        // of them, the former file must be kept, as a save would drop what was not read.
        modele::Chargement c =
            chargerModele(modele::Texte(contenu.data(), contenu.size(), modele::FENETRE_FICHIERS),
                          static_cast<std::size_t>(capacite), lignes);
        attenduN = static_cast<std::int32_t>(lignes.size());
        attenduConserver = !c.complet;
        if (c.illisible > 0) {
            attenduErreur = modele::format(
                "Attention : %s : enregistrement %zu illisible, lecture arrêtée.\n", chemin,
                c.illisible);
        } else if (c.plein) {
            attenduErreur = "Tableau plein";
        }
    } else {
        // The text has the form perror gives. A directory must end in EISDIR, although Linux lets
        // one be opened for reading and only refuses the read.
        attenduErreur = std::string("fopen: ") +
                        std::strerror(present == Present::Absent ? ENOENT : EISDIR) + "\n";
    }

    // One table per instantiation, kept between inputs, so it has to be marked again before each
    // load or rows of an earlier input would remain in it.
    static Table t;
    t.marquer();
    // Starts as the opposite of the expected answer, so a load that never sets it fails the check
    // below.
    bool conserver = !attenduConserver;
    capture.commencer();
    std::int32_t n = t.charger(capacite, &conserver);
    std::string erreur = capture.terminer();
    VERIFIER(n >= -1 && n <= capacite, "%s : %d lignes pour une capacite de %d", chemin, n,
             capacite);
    VERIFIER(n == attenduN, "%s : %d lignes au lieu de %d", chemin, n, attenduN);
    VERIFIER(conserver == attenduConserver, "%s : ancien fichier a garder : %d au lieu de %d",
             chemin, conserver, attenduConserver);
    VERIFIER(erreur == attenduErreur, "%s : erreur %s au lieu de %s", chemin,
             montrer(erreur).c_str(), montrer(attenduErreur).c_str());
    for (std::int32_t i = 0; i < n; ++i) {
        VERIFIER(memeLigne(t.ligne(i), lignes[static_cast<std::size_t>(i)]),
                 "%s : ligne %d lue %s au lieu de %s", chemin, i, auCentime(t.ligne(i)).c_str(),
                 auCentime(lignes[static_cast<std::size_t>(i)]).c_str());
    }
    // Runs to the end of the guard: after 9 rows read with a capacity of 9, rows 9 to 107 must
    // still hold the pattern. After a failed load it starts from row 0.
    for (std::int32_t i = n < 0 ? 0 : n; i < CAPACITE_MAX + GARDE; ++i) {
        VERIFIER(t.ligneIntacte(i), "%s : ligne %d ecrite au-dela des %d lues", chemin, i, n);
    }

    // The save.
    capture.commencer();
    // n goes in as the load returned it. After an absent file it is -1, and the save must still
    // succeed and write what the model gives for no rows.
    bool fait = t.sauver(n, conserver);
    erreur = capture.terminer();
    std::string ecrit;
    if (present == Present::Dossier) {
        // The former content cannot be kept: nothing is replaced.
        VERIFIER(!fait, "%s : sauvegarde faite sur un dossier", chemin);
        // The two saves word this failure differently, and only the beginning of the message is
        // compared. erreur.back() is reached once the prefix has matched, so never on an empty
        // text.
        std::string echec = std::strcmp(chemin, FICHIER_ARTICLES) == 0
                                ? "\n Problème ouverture ficher\n"
                                : "fopen: ";
        VERIFIER(erreur.compare(0, echec.size(), echec) == 0 && erreur.back() == '\n',
                 "%s : erreur de sauvegarde %s", chemin, montrer(erreur).c_str());
        struct stat st;
        VERIFIER(stat(chemin, &st) == 0 && S_ISDIR(st.st_mode), "%s : le dossier a disparu",
                 chemin);
        VERIFIER(!existe(bak) && !existe(nouveau), "%s : fichier laisse apres un echec", chemin);
        return;
    }
    VERIFIER(fait, "%s : sauvegarde manquee (%s)", chemin, montrer(erreur).c_str());
    std::string attenduSauve =
        conserver ? modele::format("Ancien contenu de %s conservé dans %s\n", chemin, bak.c_str())
                  : "";
    VERIFIER(erreur == attenduSauve, "%s : la sauvegarde dit %s au lieu de %s", chemin,
             montrer(erreur).c_str(), montrer(attenduSauve).c_str());
    VERIFIER(lireFichierEntier(chemin, ecrit), "%s : illisible apres la sauvegarde", chemin);
    std::string attenduTexte = texter(lignes);
    VERIFIER(ecrit == attenduTexte, "%s : sauvegarde %s au lieu de %s", chemin,
             montrer(ecrit).c_str(), montrer(attenduTexte).c_str());
    // The .bak must hold every byte of the former file, including those the load stopped before.
    // When the file was read whole, there must be no .bak.
    if (conserver) {
        std::string ancien;
        VERIFIER(lireFichierEntier(bak, ancien) && ancien == contenu, "%s : le .bak ne garde pas l'ancien fichier",
                 chemin);
    } else {
        VERIFIER(!existe(bak), "%s : .bak fait sans raison", chemin);
    }
    VERIFIER(!existe(nouveau), "%s : nouveau fichier laisse", chemin);

    // Loaded back: the same rows to the cent, nothing to keep.
    static Table u;
    u.marquer();
    bool conserverEncore = true;
    capture.commencer();
    // The full capacity this time: the file holds at most capacite rows, and even exactly 100 of
    // them must load without a message.
    std::int32_t m = u.charger(CAPACITE_MAX, &conserverEncore);
    erreur = capture.terminer();
    std::int32_t garde = n < 0 ? 0 : n;
    VERIFIER(m == garde && !conserverEncore && erreur.empty(),
             "%s : relu %d lignes (au lieu de %d), a garder %d, erreur %s", chemin, m, garde,
             conserverEncore, montrer(erreur).c_str());
    for (std::int32_t i = 0; i < m; ++i) {
        VERIFIER(auCentime(u.ligne(i)) == auCentime(t.ligne(i)), "%s : ligne %d relue %s au lieu de %s",
                 chemin, i, auCentime(u.ligne(i)).c_str(), auCentime(t.ligne(i)).c_str());
    }

    // Saved again: the same bytes.
    capture.commencer();
    // The reals were already rounded to two decimals by the first save, so writing them again must
    // not change a byte.
    fait = u.sauver(m, false);
    erreur = capture.terminer();
    std::string encore;
    VERIFIER(fait && erreur.empty() && lireFichierEntier(chemin, encore) && encore == ecrit,
             "%s : la deuxieme sauvegarde differe : %s au lieu de %s", chemin,
             montrer(encore).c_str(), montrer(ecrit).c_str());
}

Present presence(int bits)
{
    // Values 0 and 1 both mean a file, so half of the four settings reach the parsing.
    return bits < 2 ? Present::Fichier : bits == 2 ? Present::Absent : Present::Dossier;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille)
{
    preparer();
    if (taille < 3) {
        return 0;
    }
    int reglage = donnees[0];
    // For example, 0 gives 0, 1 gives 9, 11 gives 99, and 12 to 15 give 100.
    std::int32_t capacite = (reglage >> 4) >= 12 ? CAPACITE_MAX : 9 * (reglage >> 4);
    std::size_t reste = taille - 3;
    // The + 1 lets the catalogue take the whole rest and avoids a modulo by zero when nothing is
    // left. With 10 bytes left, a stored 12 gives 12 % 11 = 1.
    std::size_t longueur = (donnees[1] | static_cast<std::size_t>(donnees[2]) << 8) % (reste + 1);
    const char* texte = reinterpret_cast<const char*>(donnees + 3);
    std::string articles(texte, longueur);
    std::string clients(texte + longueur, reste - longueur);

    // Done once per input, so the catalogue's saved file and its .bak, if any, are still there
    // while the client file is checked.
    nettoyerDonnees();
    verifierFichier<Articles, modele::Article>(FICHIER_ARTICLES, presence(reglage & 3), articles,
                                               capacite, modele::chargerArticles,
                                               modele::texteArticles);
    verifierFichier<Clients, modele::Client>(FICHIER_CLIENTS, presence((reglage >> 2) & 3), clients,
                                             capacite, modele::chargerClients,
                                             modele::texteClients);
    return 0;
}

// ---- Generated inputs for the plain driver --------------------------------

namespace {

std::string reelAuHasard(std::mt19937_64& alea)
{
    static const char* const formes[] = {"0",     "1.5",   "-2.25", "1.005", "2.345", "inf",
                                         "-inf",  "nan",   "-nan",  "1e38",  "3.4e38", "1e39",
                                         "-0.00", "1e-45", ".5",    "5.",    "+7",    "1e5",
                                         "0.001", "16777217", "123456.789"};
    // A quarter of the reals come from the list of odd forms, a quarter lie between -200.00 and
    // 799.99, and half between 0.00 and 49.99.
    switch (alea() % 4) {
    case 0:
        return formes[alea() % (sizeof formes / sizeof formes[0])];
    case 1:
        return modele::format("%.2f", static_cast<double>(alea() % 100000) / 100.0 - 200.0);
    default:
        return modele::format("%.2f", static_cast<double>(alea() % 5000) / 100.0);
    }
}

std::string entierAuHasard(std::mt19937_64& alea)
{
    static const char* const formes[] = {"0", "-1", "2147483647", "-2147483648", "2147483648",
                                         "+5", "007", "1"};
    if (alea() % 6 == 0) {
        return formes[alea() % (sizeof formes / sizeof formes[0])];
    }
    return std::to_string(static_cast<int>(alea() % 400) - 20);
}

std::string blanc(std::mt19937_64& alea)
{
    static const char* const blancs[] = {" ", " ", "\t", "\t ", "  ", "\n", "\r\n", "\v", "\f"};
    return blancs[alea() % (sizeof blancs / sizeof blancs[0])];
}

// A file of records with `champs` fields (e: integer, r: real), now and then
// spoiled.
std::string fichierAuHasard(std::mt19937_64& alea, const char* champs)
{
    std::string s;
    // A quarter of the files have 95 to 104 records, around the capacity of 100, so that some just
    // fit and others overflow; the rest have 0 to 11.
    std::size_t n = alea() % 4 == 0 ? 95 + alea() % 10 : alea() % 12;
    if (alea() % 12 == 0) {
        s += "Ref Poids Volume Prix\n";
    }
    for (std::size_t i = 0; i < n; ++i) {
        for (const char* c = champs; *c != '\0'; ++c) {
            // Even records get a random blank before every field, odd ones mostly a single space.
            // A line end drawn as the blank splits a record over several lines.
            s += i % 2 == 0 || alea() % 8 == 0 ? blanc(alea) : " ";
            s += *c == 'e' ? entierAuHasard(alea) : reelAuHasard(alea);
        }
        s += alea() % 10 == 0 ? "\r\n" : "\n";
    }
    switch (alea() % 10) {
    case 0:
        s += "12 3.5"; // an incomplete record
        break;
    case 1:
        s += "-"; // a sign and nothing more
        break;
    case 2:
        s += "x";
        break;
    case 3:
        // The + 1 makes the end a valid place too, and keeps the modulo off zero for an empty
        // file.
        s.insert(alea() % (s.size() + 1), 1, ',');
        break;
    case 4:
        if (!s.empty()) {
            s.resize(alea() % s.size());
        }
        break;
    case 5:
        // FENETRE_FICHIERS - 1 to FENETRE_FICHIERS + 2 zeros and then a 1: a number from exactly
        // the window's length to three characters more. It comes up once in 200 files.
        if (alea() % 20 == 0) { // a number longer than the reader's window
            s += std::string(modele::FENETRE_FICHIERS - 1 + alea() % 4, '0') + "1 2 3 4\n";
        }
        break;
    default:
        break;
    }
    return s;
}

} // namespace

std::string entreeGeneree(std::mt19937_64& alea)
{
    int articles = alea() % 10 == 0 ? 2 + static_cast<int>(alea() % 2) : 0;
    int clients = alea() % 10 == 0 ? 2 + static_cast<int>(alea() % 2) : 0;
    // Two thirds of the inputs use 12, a capacity of 100; the others draw 0 to 11, so 0 to 99 in
    // steps of 9.
    int capacite = alea() % 3 == 0 ? static_cast<int>(alea() % 12) : 12;
    std::string a = fichierAuHasard(alea, "errr");
    std::string c = fichierAuHasard(alea, "ere");
    std::string s;
    s += static_cast<char>(articles | clients << 2 | capacite << 4);
    // The length bytes, so that the modulo gives a.size().
    std::size_t l = a.size();
    // The rest will hold a.size() + c.size() bytes, so the target takes l modulo a larger number
    // and gets l back.
    s += static_cast<char>(l & 0xff);
    s += static_cast<char>((l >> 8) & 0xff);
    if (l > 0xffff) {
        // Too long to be told in two bytes: keep the files apart some other way.
        s[1] = s[2] = '\xff';
        // 0xffff is smaller than the divisor, so this cuts the catalogue to 65,535 bytes, the very
        // length the target computes from two 0xff bytes and the shortened rest.
        a.resize(0xffff % (0xffff + c.size() + 1));
    }
    return s + a + c;
}
