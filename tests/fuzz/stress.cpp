// Stress run of the whole program: random but plausible client and manager
// sessions over random data files, each run by the real binary in a fresh
// directory.
//
//   stress BINAIRE [--graine N] [--sessions N] [--duree SECONDES]
//                  [--limite-ms N] [--corpus DOSSIER] [--temoin BINAIRE]
//
// Every run must end by itself within the limit (1 second by default), exit
// with status 0, print no sanitizer report, and leave data files that load
// back completely, in the very format a save writes; when a file is rewritten
// after a load that had stopped early, its former content must be in the
// .bak beside it. A client session leaves the catalogue as it was and the
// clients' numbers in their order; the password file is left as it was or
// holds a password and a shift as a save writes them.
//
// --temoin runs every case a second time with another build of the program
// (the formatting floor): both runs must give the same standard output,
// standard error, exit status and donnee/, byte for byte.
//
// --corpus runs first the cases of a folder: one sub-folder per case, with
// the standard input in `entree` and the data files in `donnee/`. A failing
// session is kept in stress-echec-<n>/ (same layout) in the starting
// directory.
#include "fichiers_texte.h"
#include "lanceur.h"
#include "modele.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <ftw.h>
#include <map>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Alea = std::mt19937_64;

// ---- Files ----------------------------------------------------------------

// A data file before a run: its bytes, or missing, or a directory in its place.
struct Fichier {
    // A new Fichier counts as missing. octets is filled only for Contenu and stays empty for the
    // two other kinds, so comparing genre and octets together compares any two states.
    enum Genre { Contenu, Absent, Dossier } genre = Absent;
    std::string octets;
};

struct Donnees {
    Fichier articles, clients, mdp;
};

// A write that fails is trouble with the test's own setup, not with the program under test: it
// ends the whole run with status 2, while main returns 1 for failing sessions.
void ecrire(const std::string& chemin, const std::string& contenu)
{
    if (!ecrireFichierEntier(chemin, contenu)) {
        std::fprintf(stderr, "stress: ecriture de %s: %s\n", chemin.c_str(), std::strerror(errno));
        std::exit(2);
    }
}

Fichier etatDe(const std::string& chemin)
{
    Fichier f;
    struct stat st;
    // lstat judges a link itself, so a link to a folder is not taken for a Dossier. Any failure of
    // lstat, not just a missing name, gives Absent.
    if (lstat(chemin.c_str(), &st) != 0) {
        f.genre = Fichier::Absent;
    } else if (S_ISDIR(st.st_mode)) {
        f.genre = Fichier::Dossier;
    } else {
        f.genre = Fichier::Contenu;
        lireFichierEntier(chemin, f.octets);
    }
    return f;
}

// Writes nothing for Absent: the destination must not hold an older file of that name, which is
// why the callers empty the folder first.
void poser(const std::string& chemin, const Fichier& f)
{
    if (f.genre == Fichier::Contenu) {
        ecrire(chemin, f.octets);
    } else if (f.genre == Fichier::Dossier) {
        mkdir(chemin.c_str(), 0755);
        // With a file inside, the folder is not empty, so a plain remove() or rmdir() by the
        // program cannot make it vanish.
        ecrire(chemin + "/.garde", "");
    }
}

// Called by nftw for each entry. It returns 0 even when remove() fails, since any other value
// would stop the walk and leave the rest of the tree in place.
int retirerUn(const char* chemin, const struct stat*, int, struct FTW*)
{
    remove(chemin);
    return 0;
}

void retirerTout(const std::string& chemin)
{
    // FTW_DEPTH gives the content of a folder before the folder itself, as remove() takes only
    // empty ones. FTW_PHYS does not follow links, so nothing outside the tree is touched. At most
    // 16 descriptors are held open by the walk.
    nftw(chemin.c_str(), retirerUn, 16, FTW_DEPTH | FTW_PHYS);
}

void copierArbre(const std::string& de, const std::string& vers)
{
    mkdir(vers.c_str(), 0755);
    DIR* d = opendir(de.c_str());
    if (d == nullptr) {
        return;
    }
    while (dirent* e = readdir(d)) {
        std::string nom = e->d_name;
        if (nom == "." || nom == "..") {
            continue;
        }
        Fichier f = etatDe(de + "/" + nom);
        // Folders go through the recursion and not through poser, which would add a .garde of its
        // own; here one is copied only if the source has it.
        if (f.genre == Fichier::Dossier) {
            copierArbre(de + "/" + nom, vers + "/" + nom);
        } else {
            poser(vers + "/" + nom, f);
        }
    }
    closedir(d);
}

// ---- Random data files ------------------------------------------------------

std::string reelAuHasard(Alea& alea)
{
    // Forms at the edges of a 32-bit float: 1e39 is past its largest value, 1e-45 rounds to its
    // smallest one above zero, and 16777217 (2^24 + 1) is the first whole number it cannot hold.
    // The others vary the sign and leave out digits around the point.
    static const char* const formes[] = {"0",    "1.5",  "-2.25", "1.005", "2.345", "inf", "-inf",
                                         "nan",  "-nan", "1e38",  "3.4e38", "1e39", "-0.00",
                                         "1e-45", ".5",  "5.",    "+7",    "0.001", "16777217"};
    if (alea() % 8 == 0) {
        return formes[alea() % (sizeof formes / sizeof formes[0])];
    }
    // From 0.01 to 30.00: a draw of 0 gives 0.01, a draw of 2999 gives 29.99 + 0.01.
    return modele::format("%.2f", static_cast<double>(alea() % 3000) / 100.0 + 0.01);
}

// One time in 40 the text written is not `valeur` at all, so a key noted by the caller may not be
// the one in the file. casAuHasard reads the keys back for that reason.
std::string champEntier(Alea& alea, std::int32_t valeur)
{
    if (alea() % 40 == 0) {
        static const char* const formes[] = {"0", "-1", "2147483647", "-2147483648", "+5", "007"};
        return formes[alea() % (sizeof formes / sizeof formes[0])];
    }
    return std::to_string(valeur);
}

// Keys are drawn from a small range, so that the sessions find them.
std::int32_t cleAuHasard(Alea& alea)
{
    // From 1 to 30, so that a long file is bound to repeat keys.
    return static_cast<std::int32_t>(1 + alea() % 30);
}

// The line ends among these let one record run over several lines. The single space stands twice
// and so comes up two times in seven.
std::string blanc(Alea& alea)
{
    static const char* const blancs[] = {" ", " ", "\t", "\t ", "  ", "\n", "\r\n"};
    return blancs[alea() % (sizeof blancs / sizeof blancs[0])];
}

// Damages the text in 5 draws out of 14 and leaves it alone in the others, so that both complete
// loads and loads that stop early get tried.
void gater(Alea& alea, std::string& s)
{
    switch (alea() % 14) {
    case 0:
        s += "12 3.5"; // an incomplete record
        break;
    case 1:
        s += "-";
        break;
    case 2:
        s.insert(0, "Titre du fichier\n");
        break;
    case 3:
        // An empty text has no place to insert at, and its size would be a modulo by zero; the cut
        // below is guarded for the same reason.
        if (!s.empty()) {
            s.insert(alea() % s.size(), "x");
        }
        break;
    case 4:
        if (!s.empty()) {
            // The new size is below the old one, so at least one byte goes; the cut may fall
            // inside a number.
            s.resize(alea() % s.size());
        }
        break;
    default:
        break;
    }
}

// One draw in 20 gives no file and one in 20 a folder in its place; refs then stays as it was.
// Otherwise refs gets one key for each row, duplicates included, before champEntier or gater alter
// the text.
Fichier fichierArticles(Alea& alea, std::vector<std::int32_t>& refs)
{
    Fichier f;
    int g = static_cast<int>(alea() % 20);
    if (g == 0) {
        f.genre = Fichier::Absent;
        return f;
    }
    if (g == 1) {
        f.genre = Fichier::Dossier;
        return f;
    }
    f.genre = Fichier::Contenu;
    // One file in five has 97 to 102 rows, on both sides of the 100 rows that the loads here
    // accept. The others have 0 to 11, and 0 gives an empty file.
    std::size_t n = alea() % 5 == 0 ? 97 + alea() % 6 : alea() % 12;
    for (std::size_t i = 0; i < n; ++i) {
        std::int32_t ref = cleAuHasard(alea);
        refs.push_back(ref);
        // Drawn once for the row: one row in six takes a random blank between its fields, the
        // others the fixed ones.
        bool libre = alea() % 6 == 0;
        f.octets += libre ? blanc(alea) : "\t ";
        f.octets += champEntier(alea, ref);
        f.octets += libre ? blanc(alea) : "\t  ";
        f.octets += reelAuHasard(alea);
        f.octets += libre ? blanc(alea) : "\t ";
        f.octets += reelAuHasard(alea);
        f.octets += libre ? blanc(alea) : "\t ";
        f.octets += reelAuHasard(alea);
        f.octets += alea() % 10 == 0 ? "\r\n" : "\n";
    }
    gater(alea, f.octets);
    return f;
}

// Built like fichierArticles, with client numbers from 1000 to 1019, a range apart from the
// article keys, and with 97 to 102 rows in one file out of six.
Fichier fichierClients(Alea& alea, std::vector<std::int32_t>& nums)
{
    Fichier f;
    int g = static_cast<int>(alea() % 25);
    if (g == 0) {
        f.genre = Fichier::Absent;
        return f;
    }
    if (g == 1) {
        f.genre = Fichier::Dossier;
        return f;
    }
    f.genre = Fichier::Contenu;
    std::size_t n = alea() % 6 == 0 ? 97 + alea() % 6 : alea() % 10;
    for (std::size_t i = 0; i < n; ++i) {
        std::int32_t num = static_cast<std::int32_t>(1000 + alea() % 20);
        nums.push_back(num);
        bool libre = alea() % 6 == 0;
        f.octets += champEntier(alea, num);
        f.octets += libre ? blanc(alea) : " ";
        // Some kitties large enough to pay an overrun, some negative.
        f.octets += alea() % 3 == 0    ? modele::format("%.2f", 100.0 + static_cast<double>(alea() % 900))
                    : alea() % 10 == 0 ? "-" + reelAuHasard(alea)
                                       : reelAuHasard(alea);
        f.octets += libre ? blanc(alea) : " ";
        // The last field is 1 in a quarter of the rows, 7 in one of 40 (3/4 of 1/30) and 0 in the
        // others, before champEntier swaps in one of its own forms now and then.
        f.octets += champEntier(alea, alea() % 4 == 0 ? 1 : alea() % 30 == 0 ? 7 : 0);
        f.octets += alea() % 10 == 0 ? "\r\n" : "\n";
    }
    gater(alea, f.octets);
    return f;
}

// The password "secret", shifted by 3.
Fichier fichierMdp(Alea& alea)
{
    Fichier f;
    f.genre = Fichier::Contenu;
    switch (alea() % 20) {
    case 0:
        f.genre = Fichier::Absent;
        break;
    case 1:
        f.genre = Fichier::Dossier;
        break;
    case 2:
        f.octets = "secret 26\n";
        break;
    case 3:
        // Blanks ahead of the word, a line end in place of the space, and text after the shift: a
        // reader that goes field by field and one that goes line by line would differ here.
        f.octets = "  vhfuhw\n3 reste";
        break;
    case 4:
        // The word alone, with no shift after it.
        f.octets = "vhfuhw";
        break;
    default:
        f.octets = "vhfuhw 3";
    }
    return f;
}

// ---- Random sessions ------------------------------------------------------

// The answers of a session, each followed by its separator.
struct Session {
    std::string texte;
    // The generator of the caller, which must outlive the session. Sharing it keeps every draw in
    // one sequence, so that the seed alone decides the whole text.
    Alea* alea;

    // Ten draws in 16 give a plain line end and three a space, which puts the next answer on the
    // same line. The other three give a CRLF, an empty line, or a line end with blanks before it.
    void separer()
    {
        Alea& a = *alea;
        switch (a() % 16) {
        case 0:
        case 1:
        case 2:
            texte += ' '; // several answers on a line
            break;
        case 3:
            texte += "\r\n";
            break;
        case 4:
            texte += "\n\n"; // an empty line
            break;
        case 5:
            texte += " \t \n";
            break;
        default:
            texte += '\n';
        }
    }

    void dire(const std::string& reponse)
    {
        texte += reponse;
        separer();
    }

    // An answer on a line of its own (the reads that drop the rest of their line).
    void direSeule(const std::string& reponse)
    {
        texte += reponse;
        texte += (*alea)() % 5 == 0 ? "\r\n" : "\n";
    }

    // Now and then a wrong answer before the right one.
    void direSouvent(const std::string& reponse)
    {
        // The wrong answer comes in one call out of ten and the right one still follows. Where the
        // program accepts the wrong one, say "0", the right one is taken for the next question and
        // the session drifts from its script; the checks after a run hold for such sessions too.
        Alea& a = *alea;
        if (a() % 10 == 0) {
            static const char* const fautes[] = {"x", "-1", "0", "999", "2,5", "", "abc def",
                                                 "1e", "-", "inf", "99999999999"};
            dire(fautes[a() % (sizeof fautes / sizeof fautes[0])]);
        }
        dire(reponse);
    }
};

// Four times in five a key from the list, otherwise one of the 40 numbers from `defaut` on. With
// 1000 that is 1000 to 1039, of which only 1000 to 1019 are drawn for the client files, so about
// half of these are unknown. An empty list always takes the second way, which also avoids a modulo
// by zero.
std::string choisir(Alea& alea, const std::vector<std::int32_t>& cles, int defaut)
{
    if (!cles.empty() && alea() % 5 != 0) {
        return std::to_string(cles[alea() % cles.size()]);
    }
    return std::to_string(defaut + static_cast<int>(alea() % 40));
}

// Usually 1 to 9. One draw in 12 is zero, a negative, a million or a limit of a 32-bit integer,
// for the sums and products made with it.
std::string quantite(Alea& alea)
{
    static const char* const formes[] = {"0", "-2", "2147483647", "-2147483648", "1000000"};
    if (alea() % 12 == 0) {
        return formes[alea() % (sizeof formes / sizeof formes[0])];
    }
    return std::to_string(1 + alea() % 9);
}

// Usually 0.01 to 50.00. The special forms reach up to the largest 32-bit float and down to 1e-40,
// below its normal range.
std::string reelPositif(Alea& alea)
{
    static const char* const formes[] = {"0.01", "1e30", "3.4028235e38", "1e-40", "7", "0.5"};
    if (alea() % 10 == 0) {
        return formes[alea() % (sizeof formes / sizeof formes[0])];
    }
    return modele::format("%.2f", static_cast<double>(1 + alea() % 5000) / 100.0);
}

// Writes all the answers ahead, without seeing what the program asks. The order of the calls is
// thus the order of the expected questions, and an answer added or dropped here shifts the ones
// after it.
std::string sessionClient(Alea& alea, const std::vector<std::int32_t>& refs,
                          const std::vector<std::int32_t>& nums)
{
    Session s{"", &alea};
    s.direSouvent("2");
    s.direSouvent(choisir(alea, nums, 1000));
    bool budget = alea() % 2 == 0;
    s.direSouvent(budget ? "1" : "0");
    if (budget) {
        // One budget in eight is 1e300, far past the range of a float; about half of the others
        // are whole numbers from 50 to 599.
        s.direSouvent(alea() % 8 == 0   ? "1e300"
                      : alea() % 2 == 0 ? std::to_string(50 + alea() % 550)
                                        : reelPositif(alea));
    }
    s.direSouvent(reelPositif(alea));
    s.direSouvent(reelPositif(alea));
    // The references the session has asked to add, whether or not the program took them. Choices 4
    // and 5 draw from it four times in five. Choice 4 leaves it as it is, so a later turn may name
    // a reference again after that.
    std::vector<std::string> panier;
    // A plain purchase of a few lines, a cart filled up, or a session of
    // every choice.
    int genre = static_cast<int>(alea() % 6);
    // Needs known references to draw from. With none, genres 0 and 1 keep their number of turns
    // but take random choices like the others.
    bool remplir = genre < 2 && !refs.empty();
    // Genre 0 has 1 to 4 turns and genre 1 has 110. Of the other genres, one session in four has
    // 110 turns and the rest 0 to 29.
    std::size_t tours = genre == 0 ? 1 + alea() % 4 : genre == 1 || alea() % 4 == 0 ? 110 : alea() % 30;
    for (std::size_t i = 0; i < tours; ++i) {
        int choix = remplir ? 3 : static_cast<int>(alea() % 11);
        switch (choix) {
        case 3: {
            if (remplir) { // no mistake here
                std::string ref = std::to_string(refs[alea() % refs.size()]);
                s.dire("3"), s.direSeule(ref), s.direSeule(std::to_string(1 + alea() % 3));
                panier.push_back(ref);
                break;
            }
            std::string ref = choisir(alea, refs, 1);
            s.direSouvent("3");
            s.direSouvent(ref);
            s.direSouvent(quantite(alea));
            panier.push_back(ref);
            break;
        }
        case 4:
            s.direSouvent("4");
            s.direSouvent(panier.empty() || alea() % 5 == 0 ? choisir(alea, refs, 1)
                                                           : panier[alea() % panier.size()]);
            break;
        case 5:
            s.direSouvent("5");
            s.direSouvent(panier.empty() || alea() % 5 == 0 ? choisir(alea, refs, 1)
                                                           : panier[alea() % panier.size()]);
            s.direSouvent(quantite(alea));
            break;
        case 7:
            s.dire(alea() % 2 ? "7" : "menu");
            break;
        case 8:
            s.dire("1 2 0"); // several choices on a line
            break;
        case 6:
            s.dire("6");
            panier.clear();
            break;
        default:
            // Reached with 0, 1, 2, 9 and 10, which give 0, 1, 2, 0 and 1. The loop thus never
            // sends 9 as its choice: it is kept for the end of the session, below.
            s.dire(std::to_string(choix % 3));
        }
    }
    s.dire("9");
    // The checkout may ask whether to deduct and how much.
    s.dire(alea() % 4 ? "1" : alea() % 2 ? "0" : "2");
    // "1e9" stands twice, so one draw in three takes it. The "1e9" sent after this one is there in
    // case the drawn amount is refused, as "x" or "-3" may be.
    static const char* const montants[] = {"0.5", "x", "-3", "1e9", "1e9", "50"};
    s.dire(montants[alea() % (sizeof montants / sizeof montants[0])]);
    s.dire("1e9");
    return s.texte;
}

// The two long words have 20 and 21 bytes, on each side of the length that verifierMdp accepts.
// Another has letters outside ASCII, which take more than one byte each in UTF-8.
std::string motDePasse(Alea& alea)
{
    static const char* const mots[] = {"secret", "patron", "abc", "Secret", "aaaaaaaaaaaaaaaaaaaa",
                                       "aaaaaaaaaaaaaaaaaaaaa", "12345", "é-à", "x"};
    return mots[alea() % (sizeof mots / sizeof mots[0])];
}

std::string sessionResponsable(Alea& alea, const std::vector<std::int32_t>& refs,
                               const std::vector<std::int32_t>& nums)
{
    Session s{"", &alea};
    s.direSouvent("1");
    // "secret" is the word behind the usual files of fichierMdp, so most sessions can get past
    // this question; one in eight draws a word that is often wrong.
    s.dire(alea() % 8 == 0 ? motDePasse(alea) : "secret");
    std::size_t tours = alea() % 5 == 0 ? 110 : alea() % 30;
    bool ajouts = alea() % 6 == 0; // fill the tables
    for (std::size_t i = 0; i < tours; ++i) {
        // When filling the tables, the turns are only 5 and 8, with keys 100 + i and 2000 + i.
        // These differ at each turn and lie outside the ranges drawn for the files, so that the
        // adds are not turned down as duplicates.
        int choix = ajouts ? (alea() % 2 ? 5 : 8) : static_cast<int>(alea() % 15);
        switch (choix) {
        case 2:
        case 6:
            s.direSouvent(std::to_string(choix));
            s.direSouvent(choisir(alea, refs, 1));
            break;
        case 3:
            s.direSouvent("3");
            s.direSouvent(choisir(alea, nums, 1000));
            break;
        case 5:
        case 7:
            s.direSouvent(std::to_string(choix));
            s.direSouvent(ajouts ? std::to_string(100 + i) : choisir(alea, refs, 1));
            s.direSouvent(reelPositif(alea));
            s.direSouvent(reelPositif(alea));
            s.direSouvent(reelPositif(alea));
            break;
        case 8:
            s.direSouvent("8");
            s.direSouvent(ajouts ? std::to_string(2000 + i) : choisir(alea, nums, 1000));
            break;
        case 9:
        case 10:
            s.direSouvent(std::to_string(choix));
            s.dire(choisir(alea, nums, 1000));
            s.direSouvent(alea() % 2 ? "0" : "1");
            break;
        case 11: {
            s.direSouvent("11");
            s.direSouvent(alea() % 4 ? "0" : "1");
            std::string mot = alea() % 4 ? "secret" : motDePasse(alea);
            s.dire(mot);
            // Repeats the word four times in five; otherwise it is drawn afresh and may differ
            // from the first.
            s.dire(alea() % 5 ? mot : motDePasse(alea));
            s.direSouvent(alea() % 4 ? "3" : std::to_string(alea() % 100));
            break;
        }
        case 13:
            s.dire("13");
            break;
        case 14:
            s.dire("choix");
            break;
        default:
            // Reached with 0, 1, 4 and 12, each sent as it is: of these only 0 is a multiple of 5.
            // A 12 can therefore come up in the middle of a session, with answers left over after
            // it.
            s.dire(std::to_string(choix % 5 == 0 ? 0 : choix));
        }
    }
    // Said three times, so that a question left open by an earlier answer can swallow one and the
    // next still be read as a choice.
    for (int i = 0; i < 3; ++i) {
        s.dire("12");
    }
    return s.texte;
}

// Cuts a session short now and then: the input ends mid-way.
void couper(Alea& alea, std::string& texte)
{
    // One session in four keeps a random part of its start, always shorter than the whole and
    // possibly nothing, so that the end of the input can come at any question or inside an answer.
    if (!texte.empty() && alea() % 4 == 0) {
        texte.resize(alea() % texte.size());
    }
}

// ---- One run ----------------------------------------------------------------

struct Cas {
    // All that a run is given. It is never changed by the run, so the same case can go to the
    // witness and then be kept on disk as it was.
    Donnees donnees;
    std::string entree;
};

Cas casAuHasard(Alea& alea)
{
    Cas c;
    std::vector<std::int32_t> refs, nums;
    c.donnees.articles = fichierArticles(alea, refs);
    c.donnees.clients = fichierClients(alea, nums);
    c.donnees.mdp = fichierMdp(alea);
    // The keys the program will find: those of the records it loads.
    refs.clear(), nums.clear();
    // The keys noted while drawing do not do: champEntier may have written another number, gater
    // may have broken or cut rows, and a load takes 100 rows at most. A missing file or a folder
    // is loaded with a limit of 0 and gives no keys.
    const Fichier& a = c.donnees.articles;
    const Fichier& l = c.donnees.clients;
    std::vector<modele::Article> articles;
    std::vector<modele::Client> clients;
    modele::chargerArticles(modele::Texte(a.octets.data(), a.octets.size(), modele::FENETRE_FICHIERS),
                            a.genre == Fichier::Contenu ? 100 : 0, articles);
    modele::chargerClients(modele::Texte(l.octets.data(), l.octets.size(), modele::FENETRE_FICHIERS),
                           l.genre == Fichier::Contenu ? 100 : 0, clients);
    for (const modele::Article& x : articles) {
        refs.push_back(x.ref);
    }
    for (const modele::Client& x : clients) {
        nums.push_back(x.numClient);
    }
    c.entree = alea() % 2 ? sessionClient(alea, refs, nums) : sessionResponsable(alea, refs, nums);
    couper(alea, c.entree);
    return c;
}

std::string binaire;
std::string binaireTemoin; // a second build that must give the same bytes, or empty
long limiteMs = 1000;
// The temporary folder that holds the runs; empty until main has created it, which toutRetirer
// relies on.
std::string racine;
std::string depart;
// Counts the kept cases over the corpus and the random sessions together, so that none overwrites
// another of the same run.
long numeroEchec = 0;

// The side of a session, read from its input as the interface choice reads
// it: true for the client side, and when no side is chosen at all.
bool sessionDuClient(const std::string& entree)
{
    modele::Texte t(entree.data(), entree.size());
    // On the input "3\n2\n", the 3 is a number but no side, so its line is dropped and the 2 makes
    // it a client session. Executer takes its rules from this answer, so it must read the choice
    // just as the program does.
    for (;;) {
        std::int32_t choix = 0;
        modele::Issue r = modele::entier(t, choix);
        if (r == modele::Issue::Fin) {
            return true;
        }
        if (r == modele::Issue::Valeur && (choix == 1 || choix == 2)) {
            return choix == 2;
        }
        modele::viderLigne(t);
    }
}

// True when donnee/ holds a new file of a save of `nom`: `nom`.nouveau or
// `nom`-<pid>.nouveau (a run that ended leaves none).
bool nouveauLaisse(const std::string& dossier, const char* nom)
{
    const std::string prefixe = std::string(nom) + "-";
    DIR* d = opendir((dossier + "/donnee").c_str());
    if (d == nullptr) {
        return false;
    }
    bool trouve = false;
    while (const dirent* e = readdir(d)) {
        const std::string entree = e->d_name;
        const bool finNouveau =
            entree.size() > 8 && entree.compare(entree.size() - 8, 8, ".nouveau") == 0;
        // With `nom` client.txt the prefix has 11 bytes. In "client.txt-4312.nouveau", of 23
        // bytes, the first non-digit from 11 on is at 15, which is 23 - 8: it matches. In
        // "client.txt-43a.nouveau" the first is at 13 and not at 14: it does not.
        trouve = trouve || entree == std::string(nom) + ".nouveau" ||
                 (finNouveau && entree.compare(0, prefixe.size(), prefixe) == 0 &&
                  entree.find_first_not_of("0123456789", prefixe.size()) == entree.size() - 8);
    }
    closedir(d);
    return trouve;
}

// Checks one data file after a run; returns what is wrong, empty when all is well.
std::string verifierFichier(const std::string& dossier, const char* nom, const Fichier& avant,
                            bool clientsOuArticles, bool ecritureAdmise,
                            const std::vector<std::int32_t>* clesAttendues)
{
    std::string chemin = dossier + "/donnee/" + nom;
    Fichier apres = etatDe(chemin);
    if (nouveauLaisse(dossier, nom)) {
        return std::string(nom) + " : nouveau fichier laisse";
    }
    // A folder in place of the file only has to be still there, as no save can replace it; its
    // content is not looked at.
    if (avant.genre == Fichier::Dossier) {
        return apres.genre == Fichier::Dossier ? "" : std::string(nom) + " : le dossier a disparu";
    }
    if (apres.genre == Fichier::Absent) {
        return avant.genre == Fichier::Absent ? "" : std::string(nom) + " a disparu";
    }
    if (apres.genre == Fichier::Dossier) {
        return std::string(nom) + " est devenu un dossier";
    }
    // Unchanged bytes pass whatever they hold, damaged rows included. The checks below are only
    // for a file that was rewritten, or that appeared where there was none.
    if (avant.genre == Fichier::Contenu && apres.octets == avant.octets) {
        return "";
    }
    if (!ecritureAdmise) {
        return std::string(nom) + " reecrit par une session qui ne l'ecrit pas";
    }
    // Rewritten: it loads back completely and is the save of its rows.
    modele::Texte t(apres.octets.data(), apres.octets.size(), modele::FENETRE_FICHIERS);
    std::vector<modele::Article> articles;
    std::vector<modele::Client> clients;
    modele::Chargement c = clientsOuArticles ? modele::chargerClients(t, 100, clients)
                                             : modele::chargerArticles(t, 100, articles);
    if (!c.complet) {
        return std::string(nom) + " ne se relit pas en entier";
    }
    // Writing the loaded rows again must give the same bytes, which catches a stray blank or a
    // number in another form that a load alone would accept.
    std::string refait = clientsOuArticles ? modele::texteClients(clients)
                                           : modele::texteArticles(articles);
    if (refait != apres.octets) {
        return std::string(nom) + " n'est pas au format d'une sauvegarde";
    }
    if (clesAttendues != nullptr) {
        std::vector<std::int32_t> cles;
        for (const modele::Client& l : clients) {
            cles.push_back(l.numClient);
        }
        // Compares order, count and duplicates as well as values: a client session may change what
        // a row holds, but not add, drop or move one.
        if (cles != *clesAttendues) {
            return std::string(nom) + " : les numeros de client ont change";
        }
    }
    if (avant.genre == Fichier::Contenu) {
        std::vector<modele::Article> a;
        std::vector<modele::Client> l;
        modele::Texte u(avant.octets.data(), avant.octets.size(), modele::FENETRE_FICHIERS);
        modele::Chargement premier =
            clientsOuArticles ? modele::chargerClients(u, 100, l) : modele::chargerArticles(u, 100, a);
        // A load that stopped early never saw the rows after that point, so a save made from it
        // loses them. Only a .bak with the exact former bytes still has them.
        if (!premier.complet) {
            Fichier bak = etatDe(chemin + ".bak");
            if (bak.genre != Fichier::Contenu || bak.octets != avant.octets) {
                return std::string(nom) + " reecrit apres une lecture arretee, sans .bak de l'ancien";
            }
        }
    }
    return "";
}

std::string verifierMdp(const std::string& dossier, const Fichier& avant, bool ecritureAdmise)
{
    Fichier apres = etatDe(dossier + "/donnee/mdp.txt");
    if (nouveauLaisse(dossier, "mdp.txt")) {
        return "mdp.txt : nouveau fichier laisse";
    }
    // Covers a file that is still missing and a folder that is still a folder, as both have empty
    // octets.
    if (apres.genre == avant.genre && apres.octets == avant.octets) {
        return "";
    }
    if (!ecritureAdmise || apres.genre != Fichier::Contenu) {
        return "mdp.txt change";
    }
    // "%s %d": a word of 1 to 20 bytes, one space, a shift of 0 or more.
    const std::string& s = apres.octets;
    std::size_t espace = s.find(' ');
    // In "vhfuhw 3" the space is at 6 and the size is 8, so one byte is left for the shift. A
    // leading space gives 0 and is refused. The loops below then want no blank in the word and
    // only digits after the space, so "abc -3" fails on its sign.
    bool bon = espace != std::string::npos && espace >= 1 && espace <= 20 && espace + 1 < s.size();
    for (std::size_t i = 0; bon && i < espace; ++i) {
        bon = !modele::estBlanc(static_cast<unsigned char>(s[i]));
    }
    for (std::size_t i = espace + 1; bon && i < s.size(); ++i) {
        bon = modele::estChiffre(static_cast<unsigned char>(s[i]));
    }
    return bon ? "" : "mdp.txt mal ecrit : " + s;
}

bool contient(const std::string& s, const char* motif)
{
    return s.find(motif) != std::string::npos;
}

// Runs `programme` on the case, to its end, in the fresh folder racine/<nom>.
void lancerDans(const std::string& programme, const Cas& cas, const std::string& nom,
                lanceur::Processus& p)
{
    std::string dossier = racine + "/" + nom;
    // What an earlier case left, such as a .bak or a .nouveau, would otherwise be taken for the
    // work of this run.
    retirerTout(dossier);
    mkdir(dossier.c_str(), 0755);
    std::string donnee = dossier + "/donnee";
    mkdir(donnee.c_str(), 0755);
    poser(donnee + "/articles.txt", cas.donnees.articles);
    poser(donnee + "/client.txt", cas.donnees.clients);
    poser(donnee + "/mdp.txt", cas.donnees.mdp);
    // Kept beside the run's folder and not inside it, so the program finds only donnee/ there. It
    // is rewritten for each run, the witness's included.
    std::string entree = racine + "/entree";
    ecrire(entree, cas.entree);

    lanceur::Lancement lancement;
    lancement.commande = {programme};
    lancement.dossier = dossier;
    lancement.entree = entree;
    lancement.echeance = std::chrono::milliseconds(limiteMs);
    try {
        lanceur::demarrer(p, lancement);
    } catch (const std::exception& e) {
        // A program that cannot be started says nothing about the case, so the whole stress run
        // stops with status 2 instead of counting a failed session.
        std::fprintf(stderr, "stress: %s\n", e.what());
        std::exit(2);
    }
    lanceur::terminer(p);
}

// Every file of the tree under `dossier`, by its path below it.
void releverArbre(const std::string& dossier, const std::string& prefixe,
                  std::map<std::string, Fichier>& arbre)
{
    DIR* d = opendir(dossier.c_str());
    if (d == nullptr) {
        return;
    }
    while (dirent* e = readdir(d)) {
        std::string nom = e->d_name;
        if (nom == "." || nom == "..") {
            continue;
        }
        Fichier f = etatDe(dossier + "/" + nom);
        // Folders are entered too, before their content, so an empty folder differs from a missing
        // one. The file inside a folder put in place of mdp.txt gets the key "mdp.txt/.garde".
        arbre[prefixe + nom] = f;
        if (f.genre == Fichier::Dossier) {
            releverArbre(dossier + "/" + nom, prefixe + nom + "/", arbre);
        }
    }
    closedir(d);
}

// Runs the case through the witness build and tells how its run differs
// from the program's (p, in racine/session); empty when in nothing.
std::string ecartAuTemoin(const Cas& cas, const lanceur::Processus& p)
{
    lanceur::Processus t;
    // Runs in its own folder: the program's files in racine/session must still be there for the
    // comparison and for the checks that executer makes afterwards.
    lancerDans(binaireTemoin, cas, "temoin", t);
    std::string ecarts;
    if (p.bloque != t.bloque || p.statut != t.statut) {
        ecarts += " statut";
    }
    if (p.sortie != t.sortie) {
        // Finds the first byte that differs. When one output is the start of the other, this is
        // the length of the shorter.
        std::size_t i = 0;
        while (i < p.sortie.size() && i < t.sortie.size() && p.sortie[i] == t.sortie[i]) {
            ++i;
        }
        ecarts += " sortie (octet " + std::to_string(i) + ")";
    }
    if (p.erreur != t.erreur) {
        ecarts += " erreur";
    }
    std::map<std::string, Fichier> duProgramme, duTemoin;
    releverArbre(racine + "/session/donnee", "", duProgramme);
    releverArbre(racine + "/temoin/donnee", "", duTemoin);
    for (const auto& [chemin, f] : duProgramme) {
        auto autre = duTemoin.find(chemin);
        if (autre == duTemoin.end() || autre->second.genre != f.genre || autre->second.octets != f.octets) {
            ecarts += " donnee/" + chemin;
        }
    }
    // The first loop has already compared the paths that both have, so only those that the witness
    // alone has are left to report.
    for (const auto& [chemin, f] : duTemoin) {
        if (duProgramme.count(chemin) == 0) {
            ecarts += " donnee/" + chemin;
        }
    }
    return ecarts;
}

// Runs one case; returns false (after keeping it) when a check fails.
bool executer(const Cas& cas, const std::string& nomCas)
{
    const std::string dossier = racine + "/session";
    const std::string donnee = dossier + "/donnee";
    lanceur::Processus p;
    lancerDans(binaire, cas, "session", p);
    int statut = p.statut;
    long ms = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(p.fin - p.debut).count());

    const std::string& texteErreur = p.erreur;
    // Failed checks are gathered and not returned at the first one, so the report of a kept case
    // names all of them.
    std::vector<std::string> defauts;
    if (!binaireTemoin.empty()) {
        std::string ecarts = ecartAuTemoin(cas, p);
        if (!ecarts.empty()) {
            defauts.push_back("differe du temoin " + binaireTemoin + " :" + ecarts);
        }
    }
    // Tested before the status, so that a run over the limit is reported as that and not by the
    // way it ended as well.
    if (p.bloque) {
        defauts.push_back("pas fini apres " + std::to_string(limiteMs) + " ms");
    } else if (!WIFEXITED(statut)) {
        defauts.push_back("tue par le signal " + std::to_string(WTERMSIG(statut)));
    } else if (WEXITSTATUS(statut) == 1) {
        // Status 1 says that a save at the quit failed or left rows out: the
        // program must have said which.
        if (!contient(texteErreur, "Problème ouverture ficher") &&
            !contient(texteErreur, "fopen: ") && !contient(texteErreur, " non enregistré.\n")) {
            defauts.push_back("statut de sortie 1 sans sauvegarde manquée");
        }
    } else if (WEXITSTATUS(statut) != 0) {
        defauts.push_back("statut de sortie " + std::to_string(WEXITSTATUS(statut)));
    }
    // Searched whatever the status is: an undefined-behaviour report can be printed while the
    // program goes on and still exits with 0.
    if (contient(texteErreur, "ERROR: AddressSanitizer") || contient(texteErreur, "runtime error:") ||
        contient(texteErreur, "Sanitizer")) {
        defauts.push_back("rapport de sanitizer");
    }
    // Sets what the run may rewrite: client.txt on both sides, articles.txt and mdp.txt only on
    // the manager's.
    bool client = sessionDuClient(cas.entree);
    std::vector<std::int32_t> cles;
    // Tells "no numbers expected" from "nothing to compare". A file whose load gives no rows must
    // still have none after a client session, while a missing file or a folder sets no
    // expectation.
    bool clesConnues = false;
    if (client && cas.donnees.clients.genre == Fichier::Contenu) {
        std::vector<modele::Client> lignes;
        modele::Texte t(cas.donnees.clients.octets.data(), cas.donnees.clients.octets.size(),
                        modele::FENETRE_FICHIERS);
        // The same limit of 100 rows as in the check after the run, so rows past it are not
        // expected back.
        modele::chargerClients(t, 100, lignes);
        for (const modele::Client& l : lignes) {
            cles.push_back(l.numClient);
        }
        clesConnues = true;
    }
    for (const std::string& d :
         {verifierFichier(dossier, "articles.txt", cas.donnees.articles, false, !client, nullptr),
          verifierFichier(dossier, "client.txt", cas.donnees.clients, true, true,
                          clesConnues ? &cles : nullptr),
          verifierMdp(dossier, cas.donnees.mdp, !client)}) {
        if (!d.empty()) {
            defauts.push_back(d);
        }
    }
    if (defauts.empty()) {
        return true;
    }

    std::string garde = depart + "/stress-echec-" + std::to_string(numeroEchec++);
    // A folder of the same number may remain from an earlier run. Since poser writes nothing for a
    // missing file, an old one left there would become part of this case.
    retirerTout(garde);
    mkdir(garde.c_str(), 0755);
    // From here, the case as it was before the run, in the layout that casDuCorpus reads, so the
    // folder can go into a corpus unchanged. What the run left goes to apres/, copied now because
    // the next run empties racine/session.
    ecrire(garde + "/entree", cas.entree);
    mkdir((garde + "/donnee").c_str(), 0755);
    poser(garde + "/donnee/articles.txt", cas.donnees.articles);
    poser(garde + "/donnee/client.txt", cas.donnees.clients);
    poser(garde + "/donnee/mdp.txt", cas.donnees.mdp);
    copierArbre(donnee, garde + "/apres");
    ecrire(garde + "/sortie-obtenue", p.sortie);
    ecrire(garde + "/erreur-obtenue", texteErreur);
    std::fprintf(stderr, "stress: %s (%ld ms) :\n", nomCas.c_str(), ms);
    for (const std::string& d : defauts) {
        std::fprintf(stderr, "  - %s\n", d.c_str());
    }
    std::fprintf(stderr, "  gardee dans %s\n", garde.c_str());
    if (!texteErreur.empty()) {
        // Shows 2000 bytes at most; erreur-obtenue has the whole text.
        std::fprintf(stderr, "  erreur : %.2000s\n", texteErreur.c_str());
    }
    return false;
}

// Only `entree` must exist. A missing data file is a case in itself, read as Absent, and a folder
// in its place is kept as one.
Cas casDuCorpus(const std::string& dossier)
{
    Cas c;
    if (!lireFichierEntier(dossier + "/entree", c.entree)) {
        std::fprintf(stderr, "stress: %s/entree illisible\n", dossier.c_str());
        std::exit(2);
    }
    c.donnees.articles = etatDe(dossier + "/donnee/articles.txt");
    c.donnees.clients = etatDe(dossier + "/donnee/client.txt");
    c.donnees.mdp = etatDe(dossier + "/donnee/mdp.txt");
    return c;
}

// Runs through atexit, so the exits with status 2 from ecrire or lancerDans also clear the
// temporary folder; death by a signal does not.
void toutRetirer()
{
    if (!racine.empty()) {
        retirerTout(racine);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s BINAIRE [--graine N] [--sessions N] [--duree S] "
                             "[--limite-ms N] [--corpus DOSSIER] [--temoin BINAIRE]\n",
                     argv[0]);
        return 2;
    }
    binaire = argv[1];
    unsigned long long graine = 1;
    long sessions = 300;
    long duree = 0;
    std::vector<std::string> corpus;
    // Every option takes a value, so the arguments are read two by two; --corpus may be given
    // several times and its folders run in that order.
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--graine") {
            graine = std::strtoull(argv[i + 1], nullptr, 10);
        } else if (a == "--sessions") {
            sessions = std::strtol(argv[i + 1], nullptr, 10);
        } else if (a == "--duree") {
            duree = std::strtol(argv[i + 1], nullptr, 10);
        } else if (a == "--limite-ms") {
            limiteMs = std::strtol(argv[i + 1], nullptr, 10);
        } else if (a == "--temoin") {
            binaireTemoin = argv[i + 1];
        } else if (a == "--corpus") {
            corpus.push_back(argv[i + 1]);
        } else {
            std::fprintf(stderr, "stress: option inconnue %s\n", argv[i]);
            return 2;
        }
    }
    for (std::string* programme : {&binaire, &binaireTemoin}) {
        // The program is started from another folder, where a relative path would no longer lead
        // to it. A name without a slash is left as it is, and so is the empty witness.
        if (programme->find('/') != std::string::npos && (*programme)[0] != '/') {
            char ici[4096];
            if (getcwd(ici, sizeof ici) != nullptr) {
                *programme = std::string(ici) + "/" + *programme;
            }
        }
    }
    char ici[4096];
    depart = getcwd(ici, sizeof ici) != nullptr ? ici : ".";
    const char* base = std::getenv("TMPDIR");
    if (base == nullptr || *base == '\0') {
        // /dev/shm is held in memory on Linux, which suits the many small files of the runs; /tmp
        // serves where it cannot be written.
        base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    }
    std::string nom = std::string(base) + "/boutique-stress-XXXXXX";
    std::vector<char> n(nom.begin(), nom.end());
    // mkdtemp writes the final name over the X's in place, so it needs a writable buffer that ends
    // with a zero byte.
    n.push_back('\0');
    if (mkdtemp(n.data()) == nullptr) {
        std::perror("mkdtemp");
        return 2;
    }
    racine = n.data();
    std::atexit(toutRetirer);

    long echecs = 0, faites = 0;
    for (const std::string& c : corpus) {
        DIR* d = opendir(c.c_str());
        if (d == nullptr) {
            std::fprintf(stderr, "stress: %s introuvable\n", c.c_str());
            return 2;
        }
        std::vector<std::string> noms;
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] != '.') {
                noms.push_back(e->d_name);
            }
        }
        closedir(d);
        // readdir gives no set order; sorting makes the cases run, and the kept folders be
        // numbered, the same way each time.
        std::sort(noms.begin(), noms.end());
        for (const std::string& cas : noms) {
            // A failed case adds 1. The whole corpus runs whatever fails, but its failures count
            // towards the five below: with five or more already, the random part stops after one
            // session.
            echecs += !executer(casDuCorpus(c + "/" + cas), c + "/" + cas);
            ++faites;
        }
    }
    // One generator serves all the sessions, so session 12 depends on the draws of the twelve
    // before it: to get it again, start from the same seed. The corpus draws nothing and does not
    // shift them.
    Alea alea(graine);
    auto debut = std::chrono::steady_clock::now();
    for (long i = 0;; ++i) {
        // A duration takes the place of the number of sessions. It is looked at only between two
        // sessions, so the last one may run past it.
        if (duree > 0) {
            if (std::chrono::steady_clock::now() - debut > std::chrono::seconds(duree)) {
                break;
            }
        } else if (i >= sessions) {
            break;
        }
        Cas cas = casAuHasard(alea);
        echecs += !executer(cas, "session " + std::to_string(i) + " de la graine " +
                                     std::to_string(graine));
        ++faites;
        if (echecs >= 5) {
            break;
        }
    }
    std::fprintf(stderr, "stress: %ld sessions, %ld en defaut\n", faites, echecs);
    // 1 means that at least one session failed its checks; 2, returned or passed to exit
    // elsewhere, that the stress run itself could not be carried out.
    return echecs == 0 ? 0 : 1;
}
