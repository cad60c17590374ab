// The replay of a recording: small recordings written by hand, and the crash
// states the model allows at chosen points (docs/tests.md, "Power cuts: the
// model the replay follows"); the sample's bound and its seed; the screen;
// the recording's lines read field by field; a folder taken and made again.
#include "rejeu.h"
#include "soutien/fichiers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using panne::EtatDePanne;
using panne::Evenement;
using panne::Instantane;

namespace {

// The folder the recordings below were made in; it need not exist.
const std::string RACINE = "/boutique-panne";

// `octets` in lowercase hex, as the recorder writes them.
std::string hex(const std::string& octets)
{
    // Taking each byte as unsigned char matters. A byte of 0x80 or more, such as the two that make
    // up "é" in UTF-8, would otherwise be negative where char is signed, and the shift would index
    // before the table. "a\n" gives "610a": the high four bits come first, then the low four.
    static const char CHIFFRES[] = "0123456789abcdef";
    std::string texte;
    for (unsigned char c : octets) {
        texte += CHIFFRES[c >> 4];
        texte += CHIFFRES[c & 15];
    }
    return texte;
}

// The absolute path of `relatif` in RACINE.
std::string dans(const std::string& relatif)
{
    return RACINE + "/" + relatif;
}

// One line of a recording each, by process 100, paths relative to RACINE.
std::string ouvre(int ino, int nouveau, int tronque, const std::string& chemin)
{
    // The descriptor is 3 in every line built here, and ferme() closes that same 3. The two flags
    // come out as the 0 or 1 they were passed; ouvre(10, 0, 0, "donnee/f") gives "open 100 3 10 0
    // 0 /boutique-panne/donnee/f".
    return "open 100 3 " + std::to_string(ino) + " " + std::to_string(nouveau) + " " +
           std::to_string(tronque) + " " + dans(chemin);
}
std::string ecrit(int ino, int position, const std::string& octets)
{
    // With empty bytes the line ends in a space after the position, a form the reader has to
    // accept; ChaqueLigneSeLitChampParChamp tests it with and without that space.
    return "write 100 " + std::to_string(ino) + " " + std::to_string(position) + " " + hex(octets);
}
std::string coupe(int ino, int longueur)
{
    return "truncate 100 " + std::to_string(ino) + " " + std::to_string(longueur);
}
std::string synchronise(int ino) { return "fsync 100 " + std::to_string(ino); }
std::string synchroniseDossier(const std::string& chemin) { return "fsyncdir 100 " + dans(chemin); }
std::string renomme(const std::string& de, const std::string& vers)
{
    return "rename 100 " + dans(de) + " " + dans(vers);
}
std::string lie(const std::string& de, const std::string& vers)
{
    return "link 100 " + dans(de) + " " + dans(vers);
}
std::string supprime(const std::string& chemin) { return "unlink 100 " + dans(chemin); }
std::string creeDossier(const std::string& chemin) { return "mkdir 100 " + dans(chemin); }
std::string affiche(const std::string& octets) { return "ecran 100 " + hex(octets); }
std::string ferme() { return "close 100 3"; }

// What a state holds, in one map: each file with its bytes, each folder as
// "<name>/" with "", each link as "<name>@" with its target.
using Vue = std::map<std::string, std::string>;

Vue vue(const Instantane& etat)
{
    // Inode numbers are left out, so two states that differ only in them give equal views. A
    // file's key has no trailing slash, which keeps a folder's key apart from every file's.
    Vue v = etat.fichiers;
    for (const std::string& d : etat.dossiers) {
        v[d + "/"] = "";
    }
    for (const auto& [chemin, cible] : etat.liens) {
        v[chemin + "@"] = cible;
    }
    return v;
}

// A start with the folder donnee/ and `fichiers` in it (relative to
// donnee/), the inode numbers given.
Instantane dansDonnee(const std::map<std::string, std::pair<std::string, std::uint64_t>>& fichiers)
{
    // Giving two names the same number in `contenu.second` makes them two hard links of one file;
    // the case where a and b both have inode 1 relies on this.
    Instantane depart;
    depart.dossiers.insert("donnee");
    for (const auto& [nom, contenu] : fichiers) {
        depart.fichiers["donnee/" + nom] = contenu.first;
        depart.inodes["donnee/" + nom] = contenu.second;
    }
    return depart;
}

// donnee/ with `fichiers` (relative to donnee/), for the expected states.
Vue donnee(const std::map<std::string, std::string>& fichiers)
{
    // donnee({}) is therefore the folder with nothing in it, and not an empty view: the folder was
    // there before the run, so it has to show in every expected state.
    Vue v{{"donnee/", ""}};
    for (const auto& [nom, contenu] : fichiers) {
        v["donnee/" + nom] = contenu;
    }
    return v;
}

// donnee/ holding only `nom` with each prefix of `contenu`, the empty one
// and the whole included.
std::vector<Vue> chaquePrefixe(const std::string& nom, const std::string& contenu)
{
    std::vector<Vue> vues;
    // The bound is inclusive so that the whole content is among the views: "abcd" gives five, of
    // 0, 1, 2, 3 and 4 bytes.
    for (std::size_t n = 0; n <= contenu.size(); ++n) {
        vues.push_back(donnee({{nom, contenu.substr(0, n)}}));
    }
    return vues;
}

// Each test gets a temporary folder of its own, removed with all it holds when the test ends, so
// nothing passes from one test to the next through the disk.
class Rejeu : public testing::Test {
protected:
    void SetUp() override { dossier_ = nouveauDossierTemporaire("boutique-rejeu-"); }
    void TearDown() override { fs::remove_all(dossier_); }

    // The events of a recording made of `lignes`, read back by
    // lireEnregistrement.
    std::vector<Evenement> enregistrement(const std::vector<std::string>& lignes)
    {
        // The string at index i becomes line i + 1 of the recording, and the state after it is
        // point i + 1. The expected points in the tests are counted this way.
        std::string texte;
        for (const std::string& l : lignes) {
            texte += l + "\n";
        }
        // Each call writes over the same file. That does no harm because the events are returned
        // as values before the next call.
        ecrireFichier(dossier_ / "enregistrement", texte);
        return panne::lireEnregistrement(dossier_ / "enregistrement");
    }

    fs::path dossier_;
};

// The states at `point`, as views.
std::vector<Vue> vuesAuPoint(const std::vector<EtatDePanne>& etats, std::size_t point)
{
    // Order and repeats are kept on purpose: the tests rely on the first view being everything as
    // written, and find a state given twice by comparing this vector's size with that of a set
    // made from it.
    std::vector<Vue> vues;
    for (const EtatDePanne& e : etats) {
        if (e.point == point) {
            vues.push_back(vue(e.contenu));
        }
    }
    return vues;
}

// What a case expects at a point: exactly these states, or (when
// `parmiDautres`) at least these.
struct Attendu {
    std::size_t point;
    std::vector<Vue> etats;
    bool parmiDautres = false;
};

// One recording and the points to look at in it. Points without an entry in `attendus` are not
// checked, so a case lists just those where its rule shows.
struct Cas {
    const char* nom;
    Instantane depart;
    std::vector<std::string> lignes;
    std::vector<Attendu> attendus;
};

// Each case goes the whole way: its lines are written to disk, read back as events and replayed
// against `depart`; the states found at a point are then compared with the expected ones as sets
// of views, so their order plays no part here.
TEST_F(Rejeu, LesEtatsQueLeModelePermetAChaquePoint)
{
    const std::vector<Cas> cas = {
        {"une écriture jamais synchronisée: chaque préfixe, coupée à chaque octet",
         dansDonnee({{"f", {"", 10}}}),
         {ouvre(10, 0, 0, "donnee/f"), ecrit(10, 0, "abcd")},
         {{1, {donnee({{"f", ""}})}}, {2, chaquePrefixe("f", "abcd")}}},

        {"une écriture synchronisée: seulement le contenu entier",
         dansDonnee({{"f", {"", 10}}}),
         {ouvre(10, 0, 0, "donnee/f"), ecrit(10, 0, "abcd"), synchronise(10), ferme()},
         {{3, {donnee({{"f", "abcd"}})}}, {4, {donnee({{"f", "abcd"}})}}}},

        {"un journal en ajout seul: chaque enregistrement synchronisé tient, le suivant peut être coupé",
         dansDonnee({{"commandes.txt", {"c1\n", 7}}}),
         {ouvre(7, 0, 0, "donnee/commandes.txt"), ecrit(7, 3, "c2\n"), synchronise(7),
          ecrit(7, 6, "c3\n"), synchronise(7), ferme()},
         {{2, {donnee({{"commandes.txt", "c1\n"}}), donnee({{"commandes.txt", "c1\nc"}}),
               donnee({{"commandes.txt", "c1\nc2"}}), donnee({{"commandes.txt", "c1\nc2\n"}})}},
          {3, {donnee({{"commandes.txt", "c1\nc2\n"}})}},
          {4, {donnee({{"commandes.txt", "c1\nc2\n"}}), donnee({{"commandes.txt", "c1\nc2\nc"}}),
               donnee({{"commandes.txt", "c1\nc2\nc3"}}), donnee({{"commandes.txt", "c1\nc2\nc3\n"}})}},
          {6, {donnee({{"commandes.txt", "c1\nc2\nc3\n"}})}}}},

        {"un journal créé et synchronisé sans son dossier: il peut manquer",
         dansDonnee({}),
         {ouvre(7, 1, 0, "donnee/commandes.txt"), ecrit(7, 0, "c1\n"), synchronise(7)},
         {{3, {donnee({}), donnee({{"commandes.txt", "c1\n"}})}}}},

        {"un nouveau fichier synchronisé puis renommé sans synchroniser le dossier: l'ancien ou le "
         "nouveau sous le nom, le nom provisoire peut rester",
         dansDonnee({{"client.txt", {"ancien", 1}}}),
         {ouvre(2, 1, 0, "donnee/client.txt-9.nouveau"), ecrit(2, 0, "neuf"), synchronise(2),
          renomme("donnee/client.txt-9.nouveau", "donnee/client.txt")},
         {{2, {donnee({{"client.txt", "ancien"}}), donnee({{"client.txt", "ancien"}, {"client.txt-9.nouveau", ""}}),
               donnee({{"client.txt", "ancien"}, {"client.txt-9.nouveau", "n"}}),
               donnee({{"client.txt", "ancien"}, {"client.txt-9.nouveau", "ne"}}),
               donnee({{"client.txt", "ancien"}, {"client.txt-9.nouveau", "neu"}}),
               donnee({{"client.txt", "ancien"}, {"client.txt-9.nouveau", "neuf"}})}},
          {4, {donnee({{"client.txt", "ancien"}}),
               donnee({{"client.txt", "ancien"}, {"client.txt-9.nouveau", "neuf"}}),
               donnee({{"client.txt", "neuf"}})}}}},

        {"le même renommage, le dossier synchronisé: seulement le nouveau",
         dansDonnee({{"client.txt", {"ancien", 1}}}),
         {ouvre(2, 1, 0, "donnee/client.txt-9.nouveau"), ecrit(2, 0, "neuf"), synchronise(2),
          renomme("donnee/client.txt-9.nouveau", "donnee/client.txt"), synchroniseDossier("donnee")},
         {{5, {donnee({{"client.txt", "neuf"}})}}}},

        {"un renommage sans synchroniser les données: le nom peut tenir un fichier vide ou coupé",
         dansDonnee({{"client.txt", {"ancien", 1}}}),
         {ouvre(2, 1, 0, "donnee/client.txt-9.nouveau"), ecrit(2, 0, "neuf"),
          renomme("donnee/client.txt-9.nouveau", "donnee/client.txt"), synchroniseDossier("donnee")},
         {{4, chaquePrefixe("client.txt", "neuf")}}},

        {"une suppression non synchronisée: le fichier peut revenir",
         dansDonnee({{"vieux", {"v", 5}}}),
         {supprime("donnee/vieux"), synchroniseDossier("donnee")},
         {{1, {donnee({{"vieux", "v"}}), donnee({})}}, {2, {donnee({})}}}},

        {"une troncature non synchronisée: l'ancienne longueur peut revenir",
         dansDonnee({{"f", {"abcdef", 3}}}),
         {ouvre(3, 0, 0, "donnee/f"), coupe(3, 2), synchronise(3)},
         {{2, {donnee({{"f", "abcdef"}}), donnee({{"f", "ab"}})}}, {3, {donnee({{"f", "ab"}})}}}},

        {"une troncature qui allonge: des zéros au bout, ou l'ancienne longueur",
         dansDonnee({{"f", {"ab", 3}}}),
         {ouvre(3, 0, 0, "donnee/f"), coupe(3, 4)},
         {{2, {donnee({{"f", "ab"}}), donnee({{"f", std::string("ab\0\0", 4)}})}}}},

        {"une ouverture avec O_TRUNC puis une écriture: l'ancien contenu, vide, ou la suite coupée",
         dansDonnee({{"f", {"abcdef", 3}}}),
         {ouvre(3, 0, 1, "donnee/f"), ecrit(3, 0, "xy"), synchronise(3)},
         {{1, {donnee({{"f", "abcdef"}}), donnee({{"f", ""}})}},
          {2, {donnee({{"f", "abcdef"}}), donnee({{"f", ""}}), donnee({{"f", "x"}}), donnee({{"f", "xy"}})}},
          {3, {donnee({{"f", "xy"}})}}}},

        {"une écriture au-delà de la fin: le trou se lit en zéros",
         dansDonnee({{"f", {"a", 3}}}),
         {ouvre(3, 0, 0, "donnee/f"), ecrit(3, 3, "b")},
         {{2, {donnee({{"f", "a"}}), donnee({{"f", std::string("a\0\0b", 4)}})}}}},

        {"une écriture au milieu: les octets suivants restent",
         dansDonnee({{"f", {"abcdef", 3}}}),
         {ouvre(3, 0, 0, "donnee/f"), ecrit(3, 1, "XY")},
         {{2, {donnee({{"f", "abcdef"}}), donnee({{"f", "aXcdef"}}), donnee({{"f", "aXYdef"}})}}}},

        {"un lien non synchronisé peut manquer; sinon les deux noms ont les mêmes octets",
         dansDonnee({{"a", {"x", 1}}}),
         {lie("donnee/a", "donnee/b"), ouvre(1, 0, 0, "donnee/b"), ecrit(1, 0, "Z")},
         {{3, {donnee({{"a", "x"}}), donnee({{"a", "Z"}}), donnee({{"a", "x"}, {"b", "x"}}),
               donnee({{"a", "Z"}, {"b", "Z"}})}}}},

        {"une copie faite sous un nom provisoire puis liée sous son nom, le provisoire retiré: chaque "
         "étape peut être la dernière",
         dansDonnee({{"articles.txt", {"a", 1}}}),
         {ouvre(2, 1, 0, "donnee/articles.txt-9.nouveau"), ecrit(2, 0, "a"), synchronise(2),
          lie("donnee/articles.txt-9.nouveau", "donnee/articles.txt.bak"),
          supprime("donnee/articles.txt-9.nouveau")},
         {{5, {donnee({{"articles.txt", "a"}}), donnee({{"articles.txt", "a"}, {"articles.txt-9.nouveau", "a"}}),
               donnee({{"articles.txt", "a"}, {"articles.txt-9.nouveau", "a"}, {"articles.txt.bak", "a"}}),
               donnee({{"articles.txt", "a"}, {"articles.txt.bak", "a"}})}}}},

        {"deux noms d'un inode au départ: une écriture par l'un se lit par l'autre",
         dansDonnee({{"a", {"x", 1}}, {"b", {"x", 1}}}),
         {ouvre(1, 0, 0, "donnee/b"), ecrit(1, 0, "Z")},
         {{2, {donnee({{"a", "x"}, {"b", "x"}}), donnee({{"a", "Z"}, {"b", "Z"}})}}}},

        {"un numéro d'inode repris par un nouveau fichier: le fichier supprimé qui revient garde ses octets",
         dansDonnee({{"vieux", {"v", 5}}}),
         {supprime("donnee/vieux"), ouvre(5, 1, 0, "donnee/neuf"), ecrit(5, 0, "n")},
         {{3, {donnee({{"vieux", "v"}}), donnee({}), donnee({{"neuf", ""}}), donnee({{"neuf", "n"}})}}}},

        {"un dossier créé et synchronisé sans son parent: il peut manquer avec tout ce qu'il tient",
         dansDonnee({}),
         {creeDossier("donnee/jour"), ouvre(8, 1, 0, "donnee/jour/f"), ecrit(8, 0, "z"), synchronise(8),
          synchroniseDossier("donnee/jour")},
         {{5, {donnee({}), Vue{{"donnee/", ""}, {"donnee/jour/", ""}, {"donnee/jour/f", "z"}}}}}},

        {"un renommage entre deux dossiers: dans l'un ou dans l'autre, jamais dans les deux ni dans aucun",
         Instantane{{{"a/x", "1"}}, {{"a/x", 4}}, {"a", "b"}, {}},
         {renomme("a/x", "b/x"), synchroniseDossier("a")},
         {{1, {Vue{{"a/", ""}, {"b/", ""}, {"a/x", "1"}}, Vue{{"a/", ""}, {"b/", ""}, {"b/x", "1"}}}},
          {2, {Vue{{"a/", ""}, {"b/", ""}, {"b/x", "1"}}}}}},

        {"ce qui est hors de la racine ne compte pas, un renommage vers l'extérieur est une suppression",
         dansDonnee({{"f", {"f", 3}}}),
         {"open 100 4 20 1 0 /ailleurs/x", "write 100 20 0 " + hex("q"),
          "open 100 5 21 1 0 " + RACINE + "x/y", "write 100 21 0 " + hex("r"),
          "rename 100 " + dans("donnee/f") + " /ailleurs/f"},
         {{4, {donnee({{"f", "f"}})}}, {5, {donnee({{"f", "f"}}), donnee({})}}}},

        {"le point 0 est le départ tel quel, fichiers, dossiers et liens",
         Instantane{{{"donnee/a", "x"}}, {{"donnee/a", 1}}, {"donnee", "vide"}, {{"donnee/l", "a"}}},
         {supprime("donnee/a")},
         {{0, {Vue{{"donnee/", ""}, {"vide/", ""}, {"donnee/a", "x"}, {"donnee/l@", "a"}}}}}},

        {"une ouverture par un lien vers un fichier de la racine écrit ce fichier",
         Instantane{{{"donnee/cible", "x"}}, {{"donnee/cible", 6}}, {"donnee"}, {{"donnee/l", "cible"}}},
         {ouvre(6, 0, 0, "donnee/l"), ecrit(6, 0, "Y"), synchronise(6)},
         {{3, {Vue{{"donnee/", ""}, {"donnee/cible", "Y"}, {"donnee/l@", "cible"}}}}}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // The maximum of 1000 is far above what these cases list, so no sample should be drawn: an
        // exact comparison needs every allowed state. The seed is then of no consequence.
        std::vector<EtatDePanne> etats = panne::etatsDePanne(c.depart, RACINE, enregistrement(c.lignes), 1000, 1);
        for (const Attendu& a : c.attendus) {
            SCOPED_TRACE("point " + std::to_string(a.point));
            std::vector<Vue> vues = vuesAuPoint(etats, a.point);
            std::set<Vue> donnes(vues.begin(), vues.end());
            // The set drops repeats, so a smaller set than the vector means that the same state
            // came twice at this point.
            EXPECT_EQ(donnes.size(), vues.size()) << "a state given twice at one point";
            std::set<Vue> attendus(a.etats.begin(), a.etats.end());
            // Equality of the sets checks both directions: a state the model should allow but was
            // not given fails, and so does one that was given but not expected.
            EXPECT_EQ(donnes, attendus);
        }
    }
}

// Random changes made for real in a folder, each recorded as the recorder
// would: after each, the photograph of the folder; at the end, every file
// and folder synced.
class Reel {
public:
    // `racine` has to exist already, and the same path must be passed to etatsDePanne: the
    // recorded lines carry absolute paths built from it, and events outside the replay's root are
    // ignored.
    explicit Reel(fs::path racine) : racine_(std::move(racine)) {}

    // Makes one change drawn from `tirage`, when it applies, and records it.
    void changer(std::mt19937_64& tirage)
    {
        // The list is taken afresh for each change, since the one before may have removed or
        // renamed a file.
        std::vector<std::string> fichiers = lister(false);
        std::string nom = NOMS[tirage() % std::size(NOMS)];
        // Three prefixes and three names give only nine paths, so the draws often fall on a name
        // already taken. That exercises renames over a file, opens of a file that is already there
        // and links that are refused.
        std::string chemin = DOSSIERS[tirage() % std::size(DOSSIERS)] + nom;
        std::string existant = fichiers.empty() ? "" : fichiers[tirage() % fichiers.size()];
        // Writes have two of the eight numbers, so they are drawn twice as often as each other
        // kind. A change that does not apply, or that the system refuses, records nothing, so the
        // recording can have fewer changes than there were calls.
        switch (tirage() % 8) {
        case 0:
            // "jour/" is missing until case 7 has made it; without this check, ouvrir would report
            // a test failure for a mere unlucky draw. When the file is already there, O_CREAT
            // without O_TRUNC leaves its bytes alone and the line is recorded with a 0 for new.
            if (fs::is_directory(fs::path(abs(chemin)).parent_path())) {
                fermer(ouvrir(chemin, O_WRONLY | O_CREAT, true));
            }
            break;
        case 1:
        case 2:
            if (!existant.empty()) {
                int fd = ouvrir(existant, O_WRONLY, false);
                std::string octets(1 + tirage() % 5, static_cast<char>('a' + tirage() % 26));
                // The position runs from 0 to the size plus 2, so a write may start inside the
                // file, at its end or past it. For a file of 6 bytes, position 8 leaves bytes 6
                // and 7 as a hole that reads as zeros, which the replay has to reproduce.
                off_t position = static_cast<off_t>(tirage() % (taille(fd) + 3));
                EXPECT_EQ(pwrite(fd, octets.data(), octets.size(), position), static_cast<ssize_t>(octets.size()));
                // The bytes written are recorded after the write, while the descriptor is still
                // open, so the inode number is that of the file just changed.
                noter("write 1 " + std::to_string(ino(fd)) + " " + std::to_string(position) + " " + hex(octets));
                fermer(fd);
            }
            break;
        case 3:
            if (!existant.empty()) {
                // About half the time the open itself empties the file, which is recorded by the
                // open line's own flag. The ftruncate that follows sets a length from 0 to 5, so
                // it can cut the file or lengthen it with zeros.
                int fd = ouvrir(existant, O_WRONLY | (tirage() % 2 ? O_TRUNC : 0), false);
                long long longueur = static_cast<long long>(tirage() % 6);
                EXPECT_EQ(ftruncate(fd, longueur), 0);
                noter("truncate 1 " + std::to_string(ino(fd)) + " " + std::to_string(longueur));
                fermer(fd);
            }
            break;
        case 4:
            // The two paths can differ and still be hard links to one inode, as donnee/a and b are
            // at the start. POSIX rename then does nothing and returns 0, leaving both names in
            // place; the line is recorded all the same, so the replay must keep both names too. A
            // target in "jour/" before that folder exists makes the call fail, and nothing is
            // recorded.
            if (!existant.empty() && existant != chemin && rename(abs(existant).c_str(), abs(chemin).c_str()) == 0) {
                noter("rename 1 " + abs(existant) + " " + abs(chemin));
            }
            break;
        case 5:
            // link never replaces a file: it fails when `chemin` is taken or its folder is
            // missing, and then no line is written. After a success both names share an inode, so
            // a later write through one shows under the other.
            if (!existant.empty() && link(abs(existant).c_str(), abs(chemin).c_str()) == 0) {
                noter("link 1 " + abs(existant) + " " + abs(chemin));
            }
            break;
        case 6:
            // Only this name goes; the bytes stay reachable through any other link. Once the last
            // one is gone, the file system may give the inode number to a file created later, and
            // the replay must not mix the two up.
            if (!existant.empty() && unlink(abs(existant).c_str()) == 0) {
                noter("unlink 1 " + abs(existant));
            }
            break;
        case 7:
            // This can succeed only once, because no change removes a folder; later draws fail on
            // the existing "jour" and record nothing.
            if (mkdir(abs("jour").c_str(), 0700) == 0) {
                noter("mkdir 1 " + abs("jour"));
            }
            break;
        }
    }

    // Syncs every file, then every folder, and records it.
    void toutSynchroniser()
    {
        // An fsync of a file settles its bytes, not its name, hence the second loop over the
        // folders. A file with several names is synced once for each of them, which is harmless.
        for (const std::string& f : lister(false)) {
            int fd = ouvrir(f, O_WRONLY, false);
            EXPECT_EQ(fsync(fd), 0);
            noter("fsync 1 " + std::to_string(ino(fd)));
            fermer(fd);
        }
        for (const std::string& d : lister(true)) {
            // A folder cannot be opened for writing, so it is opened read-only. Its open and close
            // are not recorded: the only event for it is the fsyncdir line.
            int fd = open(abs(d).c_str(), O_RDONLY | O_DIRECTORY);
            EXPECT_EQ(fsync(fd), 0);
            close(fd);
            noter("fsyncdir 1 " + abs(d));
        }
    }

    // Line n is at index n - 1 here, while its photograph is under the key n, the same number as
    // the replay's point. There is no photograph for point 0; the test takes that one itself
    // before the first change.
    std::vector<std::string> lignes;
    std::map<std::size_t, Instantane> photos;  // after the line numbered by the key

private:
    std::string abs(const std::string& relatif) const
    {
        // Joining an empty path would add a slash at the end, so the root is returned as it is and
        // its fsyncdir line names it without one.
        return relatif.empty() ? racine_.string() : (racine_ / relatif).string();
    }
    static std::uint64_t ino(int fd)
    {
        // The number is read from the descriptor and not from a path, so it is that of the file
        // actually opened.
        struct stat info {};
        fstat(fd, &info);
        return static_cast<std::uint64_t>(info.st_ino);
    }
    static std::size_t taille(int fd)
    {
        struct stat info {};
        fstat(fd, &info);
        return static_cast<std::size_t>(info.st_size);
    }
    int ouvrir(const std::string& chemin, int drapeaux, bool peutCreer)
    {
        // This has to be asked before the open: afterwards the file exists either way, and the
        // recording could no longer tell a creation from the opening of an old file.
        bool existait = access(abs(chemin).c_str(), F_OK) == 0;
        int fd = open(abs(chemin).c_str(), drapeaux, 0600);
        if (fd < 0) {
            ADD_FAILURE() << "cannot open " << chemin;
            return fd;
        }
        // The line is noted while the file is open and before anything is written, so its
        // photograph shows just what the open did: a new empty file, an emptied one, or no change.
        noter("open 1 " + std::to_string(fd) + " " + std::to_string(ino(fd)) + " " +
              (peutCreer && !existait ? "1" : "0") + " " + ((drapeaux & O_TRUNC) != 0 ? "1" : "0") + " " +
              abs(chemin));
        return fd;
    }
    void fermer(int fd)
    {
        // The close comes first and the note after it, as for the other events: the photograph is
        // of the folder once the event has happened.
        close(fd);
        noter("close 1 " + std::to_string(fd));
    }
    void noter(const std::string& ligne)
    {
        // The line is pushed before the photograph is taken, so the size is already this line's
        // number, from 1. Call this once after each change and before the next one; two changes
        // made before one note would both show in a photograph whose line tells of only one.
        lignes.push_back(ligne);
        photos[lignes.size()] = panne::photographier(racine_);
    }
    // The files (or the folders, racine's "" included) of racine, by path.
    std::vector<std::string> lister(bool dossiers) const
    {
        Instantane photo = panne::photographier(racine_);
        std::vector<std::string> chemins;
        if (dossiers) {
            // A photograph does not list its own root among the folders, yet names can be created,
            // renamed or removed there too. Without this "" the root would never be synced and the
            // last point would still have unsynced names.
            chemins.push_back("");
            chemins.insert(chemins.end(), photo.dossiers.begin(), photo.dossiers.end());
        } else {
            for (const auto& [chemin, octets] : photo.fichiers) {
                chemins.push_back(chemin);
            }
        }
        return chemins;
    }

    static constexpr const char* NOMS[] = {"a", "b", "c"};
    // Each prefix carries its own slash, so a prefix and a name join into a path as they are; the
    // empty one stands for the root. "jour/" is not there at the start.
    static inline const std::string DOSSIERS[] = {"", "donnee/", "jour/"};
    fs::path racine_;
};

// The model's "everything as written" state is checked against a real file system: after each
// recorded line, the replay must give the bytes, names and inode numbers found in the folder at
// that moment.
TEST_F(Rejeu, ToutCeQuiEstEcritEstCeQueLeVraiSystemeDeFichiersTient)
{
    fs::path racine = dossier_ / "racine";
    fs::create_directories(racine / "donnee");
    ecrireFichier(racine / "donnee" / "a", "depart");
    // The run starts with two names for one file in two folders, so that writes and renames on
    // shared inodes can come up from the first changes on. The photograph below has to be taken
    // after this and before any change.
    fs::create_hard_link(racine / "donnee" / "a", racine / "b");
    Instantane depart = panne::photographier(racine);
    Reel reel(racine);
    std::mt19937_64 tirage(3);
    for (int i = 0; i < 150; ++i) {
        reel.changer(tirage);
    }
    reel.toutSynchroniser();
    // A maximum of 2 leaves just the two extremes at each point, which is all this test looks at
    // and keeps the replay of a long recording small.
    std::vector<EtatDePanne> etats = panne::etatsDePanne(depart, racine, enregistrement(reel.lignes), 2, 1);

    std::map<std::size_t, const EtatDePanne*> premiers;
    std::map<std::size_t, std::size_t> parPoint;
    for (const EtatDePanne& e : etats) {
        // emplace leaves a key that is already there untouched, so each point keeps its first
        // state, the one with everything as written. The pointers go into `etats`, which must not
        // change while they are in use.
        premiers.emplace(e.point, &e);
        ++parPoint[e.point];
    }
    // There is one point more than there are lines, point 0 being the start. This is an ASSERT
    // because the loop below follows premiers[point], which would be a null pointer for a point
    // that is missing.
    ASSERT_EQ(premiers.size(), reel.lignes.size() + 1);
    for (const auto& [point, photo] : reel.photos) {
        SCOPED_TRACE("after line " + std::to_string(point) + ": " + reel.lignes[point - 1]);
        EXPECT_EQ(vue(premiers[point]->contenu), vue(photo));
        // The views leave the inode numbers out, so they are compared on their own; this is what
        // shows whether hard links and renames were followed to the right file.
        EXPECT_EQ(premiers[point]->contenu.inodes, photo.inodes);
    }
    // Once everything is synced, losing what is unsynced loses nothing: the two extremes are the
    // same state, and it is given once.
    EXPECT_EQ(parPoint[reel.lignes.size()], 1u) << "something still unsynced once everything was synced";
}

TEST_F(Rejeu, ChaquePointEstDonneDansLOrdreEtLesExtremesViennentDAbord)
{
    Instantane depart = dansDonnee({{"f", {"", 10}}});
    std::vector<Evenement> evenements =
        enregistrement({ouvre(10, 0, 0, "donnee/f"), ecrit(10, 0, "abc"), ecrit(10, 3, "de"), synchronise(10)});
    std::vector<EtatDePanne> etats = panne::etatsDePanne(depart, RACINE, evenements, 1000, 1);
    std::size_t point = 0;
    std::vector<std::size_t> premiers;  // the index of each point's first state
    for (std::size_t i = 0; i < etats.size(); ++i) {
        ASSERT_GE(etats[i].point, point) << "point " << etats[i].point << " after point " << point;
        // `point` starts at 0, so the very first state would not look like a new point; the test
        // on i covers it. At each new point, the number of points met so far must equal its
        // number, so a gap such as going from 1 to 3 fails.
        if (i == 0 || etats[i].point != point) {
            EXPECT_EQ(etats[i].point, premiers.size()) << "a point without a state";
            premiers.push_back(i);
        }
        point = etats[i].point;
    }
    ASSERT_EQ(premiers.size(), evenements.size() + 1);
    EXPECT_TRUE(panne::memeContenu(etats[0].contenu, depart));

    // After the second write: everything as written, then everything lost.
    const EtatDePanne& tout = etats[premiers[3]];
    // Point 3 comes after the second write and before the fsync, so both writes may still be lost
    // and the second state differs from the first. The file itself stays, empty, because its name
    // was there before the run.
    const EtatDePanne& rien = etats[premiers[3] + 1];
    EXPECT_EQ(tout.contenu.fichiers.at("donnee/f"), "abcde");
    EXPECT_EQ(tout.description, "everything as written");
    EXPECT_EQ(rien.contenu.fichiers.at("donnee/f"), "");
    EXPECT_EQ(rien.description, "everything unsynced lost");
    EXPECT_EQ(tout.contenu.inodes.at("donnee/f"), 10u);
    // What lies between the two extremes and the start of point 4 are the partial states; each
    // must name the file it made a choice for, so that a failure message can be understood.
    for (std::size_t i = premiers[3] + 2; i < premiers[4]; ++i) {
        EXPECT_NE(etats[i].description.find("donnee/f: "), std::string::npos) << etats[i].description;
    }
}

TEST_F(Rejeu, UneLongueEcritureSeCoupeAuxFinsDeLigneAuMilieuEtAuxBords)
{
    std::string lignes;
    for (int i = 1; i <= 12; ++i) {
        lignes += "ligne n° " + std::to_string(i) + "\n";
    }
    ASSERT_GT(lignes.size(), 64u);
    std::vector<EtatDePanne> etats = panne::etatsDePanne(
        dansDonnee({{"f", {"", 10}}}), RACINE, enregistrement({ouvre(10, 0, 0, "donnee/f"), ecrit(10, 0, lignes)}),
        1000, 1);
    std::set<std::size_t> longueurs;
    for (const EtatDePanne& e : etats) {
        if (e.point == 2) {
            const std::string& f = e.contenu.fichiers.at("donnee/f");
            // A single write at 0 into an empty file can only leave a prefix of itself, whatever
            // length was kept.
            EXPECT_EQ(f, lignes.substr(0, f.size())) << "not a prefix of the write";
            longueurs.insert(f.size());
        }
    }
    // For these 147 bytes the set starts as 0, 1, 73, 146 and 147. The loop adds each line end,
    // before and after its newline: 11 and 12 for the first line. The last line's two, 146 and
    // 147, are already in, so 27 lengths are expected.
    std::set<std::size_t> attendues = {0, 1, lignes.size() / 2, lignes.size() - 1, lignes.size()};
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        if (lignes[i] == '\n') {
            attendues.insert(i);
            attendues.insert(i + 1);
        }
    }
    for (std::size_t n : attendues) {
        EXPECT_EQ(longueurs.count(n), 1u) << "no state with the write torn after " << n << " bytes";
    }
    // Beside those, the three drawn with the seed at most.
    EXPECT_LE(longueurs.size(), attendues.size() + 3);
}

// A start of `n` files each written 6 bytes and never synced.
struct Eparpille {
    Instantane depart;
    std::vector<std::string> lignes;
};

Eparpille eparpille(int n)
{
    Eparpille e;
    e.depart.dossiers.insert("donnee");
    for (int i = 0; i < n; ++i) {
        std::string nom = "donnee/f" + std::to_string(i);
        e.depart.fichiers[nom] = "";
        e.depart.inodes[nom] = static_cast<std::uint64_t>(100 + i);
        e.lignes.push_back(ouvre(100 + i, 0, 0, nom));
        e.lignes.push_back(ecrit(100 + i, 0, "abcdef"));
    }
    return e;
}

TEST_F(Rejeu, AuDelaDuMaximumUnEchantillonQuiGardeLesExtremesEtSuitLaGraine)
{
    // Eight files of seven choices each (5 764 801 ways), and one file of
    // 31 (counted whole, then drawn among): both ways of sampling.
    const struct {
        const char* nom;
        int fichiers;
        std::size_t maximum;
    } cas[] = {{"bien plus de façons que le maximum: tirées", 8, 25},
               {"un peu plus de façons que le maximum: comptées puis tirées", 1, 5}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // The single file is built by hand because its write is 30 bytes long, giving 31 possible
        // lengths against the 7 of a file from eparpille.
        Eparpille e = c.fichiers == 1 ? Eparpille{dansDonnee({{"f0", {"", 100}}}),
                                                   {ouvre(100, 0, 0, "donnee/f0"),
                                                    ecrit(100, 0, std::string(30, 'a'))}}
                                      : eparpille(c.fichiers);
        std::vector<Evenement> evenements = enregistrement(e.lignes);
        std::vector<EtatDePanne> premier = panne::etatsDePanne(e.depart, RACINE, evenements, c.maximum, 7);
        std::vector<EtatDePanne> second = panne::etatsDePanne(e.depart, RACINE, evenements, c.maximum, 7);
        std::vector<EtatDePanne> autre = panne::etatsDePanne(e.depart, RACINE, evenements, c.maximum, 8);

        std::map<std::size_t, std::size_t> parPoint;
        for (const EtatDePanne& s : premier) {
            ++parPoint[s.point];
            for (const auto& [nom, octets] : s.contenu.fichiers) {
                // The expected bytes depend on the case alone. A state from a point before a
                // file's write also passes, since the empty string is a prefix of anything.
                std::string contenuEcrit = nom == "donnee/f0" && c.fichiers == 1 ? std::string(30, 'a') : "abcdef";
                EXPECT_EQ(octets, contenuEcrit.substr(0, octets.size())) << nom << ": " << s.description;
            }
        }
        // The bound holds at each point and not only at the last, where the number of ways is
        // largest.
        for (const auto& [point, nombre] : parPoint) {
            EXPECT_LE(nombre, c.maximum) << "at point " << point;
        }
        std::size_t dernier = evenements.size();
        std::vector<Vue> vues = vuesAuPoint(premier, dernier);
        // Being under the maximum is not enough here: with so many states possible, the sample
        // must be filled up to it, even if some draws repeat a state. The ASSERT also protects the
        // reads of vues[0] and vues[1] below.
        ASSERT_EQ(vues.size(), c.maximum) << "fewer states than the maximum, with many more possible";
        EXPECT_EQ(std::set<Vue>(vues.begin(), vues.end()).size(), vues.size()) << "a state given twice";

        // Everything as written, then everything lost, come first.
        Vue tout{{"donnee/", ""}};
        // The files stay in this view with no bytes: they were there before the run, so only what
        // was written into them can be lost.
        Vue rien{{"donnee/", ""}};
        for (int i = 0; i < c.fichiers; ++i) {
            tout["donnee/f" + std::to_string(i)] = c.fichiers == 1 ? std::string(30, 'a') : "abcdef";
            rien["donnee/f" + std::to_string(i)] = "";
        }
        EXPECT_EQ(vues[0], tout);
        EXPECT_EQ(vues[1], rien);

        // The same seed gives the same states, with the same words; another
        // seed another sample.
        ASSERT_EQ(premier.size(), second.size());
        for (std::size_t i = 0; i < premier.size(); ++i) {
            EXPECT_EQ(premier[i].point, second[i].point);
            EXPECT_TRUE(panne::memeContenu(premier[i].contenu, second[i].contenu)) << premier[i].description;
            EXPECT_EQ(premier[i].description, second[i].description);
        }
        std::vector<Vue> autres = vuesAuPoint(autre, dernier);
        // Sets are compared so that the same states in another order would not count as a
        // different sample. The extremes are in both; for the single file, the other three come
        // from the 29 lengths between them, which makes 3654 possible choices.
        EXPECT_NE(std::set<Vue>(autres.begin(), autres.end()), std::set<Vue>(vues.begin(), vues.end()));
    }
}

TEST_F(Rejeu, LEcranAccumuleCeQueLaSortieARecuJusquAuPoint)
{
    std::vector<EtatDePanne> etats = panne::etatsDePanne(
        dansDonnee({{"f", {"", 10}}}), RACINE,
        enregistrement({affiche("Bonjour\n"), ouvre(10, 0, 0, "donnee/f"), ecrit(10, 0, "ab"),
                        affiche("Commande n° 1 enregistrée\n"), affiche(""), synchronise(10)}),
        1000, 1);
    // The index is the point: six events give seven entries. The open, the write, the empty
    // display and the fsync leave the screen as it was, hence the repeated texts.
    const std::vector<std::string> attendus = {"",
                                               "Bonjour\n",
                                               "Bonjour\n",
                                               "Bonjour\n",
                                               "Bonjour\nCommande n° 1 enregistrée\n",
                                               "Bonjour\nCommande n° 1 enregistrée\n",
                                               "Bonjour\nCommande n° 1 enregistrée\n"};
    // Every state is checked, not just the first of each point: what has reached the screen cannot
    // be taken back by a power cut, so it is the same whichever writes were lost.
    for (const EtatDePanne& e : etats) {
        ASSERT_LT(e.point, attendus.size());
        EXPECT_EQ(e.ecran, attendus[e.point]) << "at point " << e.point << ": " << e.description;
    }
}

TEST_F(Rejeu, ChaqueLigneSeLitChampParChamp)
{
    // Paths here are under /r and not RACINE, since the reader takes them as they come and knows
    // of no root. The three writes that share a position cover bytes with a newline, "610a62",
    // then no bytes with and without the space before them.
    std::vector<Evenement> e = enregistrement({
        "open 12 3 456 1 0 /r/donnee/a",
        "write 12 456 7 " + hex("a\nb"),
        "write 12 456 7 ",
        "write 12 456 7",
        "ecran 12 " + hex("é"),
        "truncate 12 456 5",
        "fsync 12 456",
        "fsyncdir 12 /r/donnee",
        "rename 12 /r/donnee/a /r/donnee/b",
        "link 12 /r/donnee/b /r/donnee/c",
        "unlink 13 /r/donnee/c",
        "mkdir 13 /r/jour",
        "close 12 3",
        "open 12 4 457 0 1 /r/donnee/b",
    });
    // The checks below index up to e[13], so a wrong count has to stop the test here.
    ASSERT_EQ(e.size(), 14u);
    EXPECT_EQ(e[0].sorte, "open");
    EXPECT_EQ(e[0].pid, 12);
    EXPECT_EQ(e[0].fd, 3);
    EXPECT_EQ(e[0].ino, 456u);
    EXPECT_TRUE(e[0].nouveau);
    EXPECT_FALSE(e[0].tronque);
    EXPECT_EQ(e[0].chemin, "/r/donnee/a");
    EXPECT_EQ(e[0].ligne, 1u);
    EXPECT_EQ(e[1].sorte, "write");
    EXPECT_EQ(e[1].ino, 456u);
    EXPECT_EQ(e[1].position, 7);
    EXPECT_EQ(e[1].octets, "a\nb");
    EXPECT_EQ(e[2].octets, "");
    EXPECT_EQ(e[3].octets, "");
    EXPECT_EQ(e[4].sorte, "ecran");
    // Both bytes of "é" are above 0x7f, so this checks that decoding does not go wrong on bytes
    // that are negative as a signed char.
    EXPECT_EQ(e[4].octets, "é");
    EXPECT_EQ(e[5].longueur, 5);
    EXPECT_EQ(e[6].sorte, "fsync");
    EXPECT_EQ(e[6].ino, 456u);
    EXPECT_EQ(e[7].chemin, "/r/donnee");
    EXPECT_EQ(e[8].chemin, "/r/donnee/a");
    EXPECT_EQ(e[8].vers, "/r/donnee/b");
    EXPECT_EQ(e[9].sorte, "link");
    EXPECT_EQ(e[9].vers, "/r/donnee/c");
    EXPECT_EQ(e[10].pid, 13);
    EXPECT_EQ(e[10].chemin, "/r/donnee/c");
    EXPECT_EQ(e[11].sorte, "mkdir");
    EXPECT_EQ(e[12].sorte, "close");
    EXPECT_EQ(e[12].fd, 3);
    EXPECT_FALSE(e[13].nouveau);
    EXPECT_TRUE(e[13].tronque);
    EXPECT_EQ(e[13].ligne, 14u);
}

TEST_F(Rejeu, UneLigneQuiNEstPasUnEvenementEstRefuseeEnNommantSaLigne)
{
    const struct {
        const char* nom;
        std::string ligne;
    } cas[] = {
        {"un mot inconnu", "chmod 12 /r/a"},
        {"une ligne vide", ""},
        {"un champ de trop", "fsync 12 456 7"},
        {"un champ de moins", "open 12 3 456 1 /r/a"},
        {"un nombre qui n'en est pas un", "fsync 12 45x"},
        {"un drapeau ni 0 ni 1", "open 12 3 456 2 0 /r/a"},
        {"un hexadécimal impair", "write 12 456 0 abc"},
        {"un hexadécimal qui n'en est pas", "write 12 456 0 zz"},
        {"une position négative", "write 12 456 -1 61"},
        {"deux espaces", "unlink 12  /r/a"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        try {
            enregistrement({"close 1 3", c.ligne});
            ADD_FAILURE() << "read without an error: '" << c.ligne << "'";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("line 2 "), std::string::npos) << e.what();
        }
    }
}

TEST_F(Rejeu, UnEnregistrementQuiNeVaPasAvecLeDepartEstRefuse)
{
    const struct {
        const char* nom;
        std::string ligne;
    } cas[] = {
        {"la suppression d'un nom que le départ n'a pas", supprime("donnee/absent")},
        {"l'ouverture d'un nom existant que le départ n'a pas", ouvre(9, 0, 0, "donnee/absent")},
        {"une ouverture dont l'inode n'est pas celui du départ", ouvre(9, 0, 0, "donnee/f")},
        {"un fichier apporté de l'extérieur", "rename 100 /ailleurs/x " + dans("donnee/x")},
        {"un nom dans un dossier que le départ n'a pas", ouvre(9, 1, 0, "jour/f")},
        {"un dossier créé sur un nom déjà là", creeDossier("donnee/f")},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        std::vector<Evenement> evenements = enregistrement({ferme(), c.ligne});
        try {
            // The start has only donnee/ and donnee/f, with inode 3. Opening donnee/f as inode 9
            // therefore contradicts it, and making a folder of that name meets a file already
            // there.
            panne::etatsDePanne(dansDonnee({{"f", {"x", 3}}}), RACINE, evenements, 10, 1);
            ADD_FAILURE() << "replayed without an error: " << c.ligne;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("line 2 "), std::string::npos) << e.what();
        }
    }
}

TEST_F(Rejeu, UnDossierPhotographieSeRefaitALIdentique)
{
    fs::path source = dossier_ / "source";
    fs::create_directories(source / "donnee" / "sous");
    fs::create_directories(source / "vide");
    ecrireFichier(source / "donnee" / "a.txt", "a\n");
    // The length is given because a string built from the literal alone would stop at its first
    // zero byte and be empty. The case shows that bytes are kept as they are, zeros included.
    ecrireFichier(source / "donnee" / "sous" / "b", std::string("\0b", 2));
    ecrireFichier(source / "donnee" / "vide.txt", "");
    fs::create_hard_link(source / "donnee" / "a.txt", source / "donnee" / "a.bak");
    fs::create_symlink("a.txt", source / "donnee" / "lien");
    // This link's target is meant not to exist: photographing must read the link's own text, and
    // would fail or miss it by trying to follow it.
    fs::create_symlink("/nulle-part", source / "donnee" / "perdu");

    Instantane photo = panne::photographier(source);
    const Vue attendue = {
        {"donnee/", ""},         {"donnee/sous/", ""},      {"vide/", ""},
        {"donnee/a.txt", "a\n"}, {"donnee/a.bak", "a\n"},   {"donnee/sous/b", std::string("\0b", 2)},
        {"donnee/vide.txt", ""}, {"donnee/lien@", "a.txt"}, {"donnee/perdu@", "/nulle-part"}};
    EXPECT_EQ(vue(photo), attendue);
    // The sizes are compared first so that the loop, which goes through the inode numbers, cannot
    // pass by having too few of them.
    ASSERT_EQ(photo.inodes.size(), photo.fichiers.size());
    for (const auto& [chemin, ino] : photo.inodes) {
        struct stat info {};
        // The numbers are checked against lstat, an independent source, and not against another
        // photograph that might share the same mistake.
        ASSERT_EQ(lstat((source / chemin).c_str(), &info), 0) << chemin;
        EXPECT_EQ(ino, static_cast<std::uint64_t>(info.st_ino)) << chemin;
    }
    EXPECT_EQ(photo.inodes.at("donnee/a.txt"), photo.inodes.at("donnee/a.bak"));

    fs::path copie = dossier_ / "copie";
    panne::ecrireEtat(photo, copie);
    // The copy is photographed again and compared by view, without inode numbers, since new files
    // get numbers of their own. `copie` does not exist before ecrireEtat, so making the folder
    // itself is covered too.
    EXPECT_EQ(vue(panne::photographier(copie)), attendue);
    // is_symlink looks at the link itself; fs::exists would follow it to its missing target and
    // answer false.
    EXPECT_TRUE(fs::is_symlink(copie / "donnee" / "perdu"));
}

}  // namespace
