// Runs every scripted session of the README and of docs/*.md on a copy of the
// sample data (exemple/donnee) and checks what the text says it shows, so that
// an example that stops doing what its text says fails here.
//
// A scripted session is a line of a fenced code block that starts with
// "printf " or "echo " and pipes into the program: its last stage is one word
// that ends in "boutique" ("| boutique", "| ./boutique", "| build/boutique").
// The line is run by /bin/sh, that word standing for the program under test,
// in a new folder that holds a copy of the sample data as donnee/. The comment
// lines after it, in its block, say what it shows; each is checked:
//
//   # shows: TEXT            # affiche : TEXT
//       standard output holds TEXT, after the TEXT of the session's previous
//       `shows` line (they are checked in their order);
//   # does not show: TEXT    # n'affiche pas : TEXT
//       standard output does not hold TEXT anywhere;
//   # stderr: TEXT           # erreur : TEXT
//       standard error holds TEXT, in order as `shows`;
//   # nothing on stderr      # rien sur l'erreur
//       standard error is empty;
//   # status: N              # statut : N
//       the exit status is N (without this line it must be 0);
//   # PATH holds: TEXT       # PATH contient : TEXT
//       after the run, the file PATH (from the session's folder, such as
//       donnee/client.txt) has a line that is TEXT;
//   # PATH unchanged         # PATH inchangé
//       after the run, PATH has the bytes of the sample's copy;
//   # without donnee/        # sans donnee/
//       the session runs in an empty folder, with no donnee/ at all;
//   # creates nothing        # ne crée rien
//       after the run, the folder holds what it held before, no more.
//
// In TEXT, a run of spaces and tabs stands for any run of spaces and tabs (a
// document cannot show a tab), and the blanks at either end do not count.
// A session that states nothing it shows fails, as does a comment line after
// a session that is none of the above, so that a mistyped check is not
// silently skipped.
//
// Each session is a test of its own, named for its file and its rank there
// (Exemples.README_1, Exemples.guide_du_personnel_2, ...).
//
//   tests_exemples PROGRAM SOURCE_DIR
#include "lanceur.h"
#include "soutien/fichiers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string programme;
fs::path source;

bool estBlanc(char c)
{
    return c == ' ' || c == '\t';
}

// `texte` with every run of spaces and tabs made one space.
std::string blancsSimples(const std::string& texte)
{
    std::string resultat;
    for (std::size_t i = 0; i < texte.size(); ++i) {
        if (estBlanc(texte[i])) {
            if (i == 0 || !estBlanc(texte[i - 1])) {
                resultat += ' ';
            }
        } else {
            resultat += texte[i];
        }
    }
    return resultat;
}

// `texte` without its blanks at either end.
std::string rogne(const std::string& texte)
{
    std::size_t debut = 0;
    std::size_t fin = texte.size();
    while (debut < fin && estBlanc(texte[debut])) {
        ++debut;
    }
    while (fin > debut && estBlanc(texte[fin - 1])) {
        --fin;
    }
    return texte.substr(debut, fin - debut);
}

bool commencePar(const std::string& texte, const std::string& debut)
{
    return texte.compare(0, debut.size(), debut) == 0;
}

bool finitPar(const std::string& texte, const std::string& fin)
{
    return texte.size() >= fin.size() &&
           texte.compare(texte.size() - fin.size(), fin.size(), fin) == 0;
}

// The end of `texte` for a message: its last `n` bytes.
std::string fin(const std::string& texte, std::size_t n = 1500)
{
    return texte.size() <= n ? texte : "..." + texte.substr(texte.size() - n);
}

enum class Genre {
    Affiche,       // standard output holds the text, in order
    NAffichePas,   // standard output does not hold the text
    Erreur,        // standard error holds the text, in order
    RienEnErreur,  // standard error is empty
    Statut,        // the exit status
    Contient,      // the file `chemin` has a line that is the text
    Inchange,      // the file `chemin` has the sample's bytes
    SansDonnee,    // the session runs with no donnee/
    NeCreeRien,    // the folder holds after the run what it held before
};

struct Verification {
    Genre genre;
    std::string texte;  // blanks made single, ends trimmed
    std::string chemin; // for Contient and Inchange
};

// A scripted session as a document gives it.
struct Session {
    fs::path document;
    int ligne = 0;                 // of the command, from 1
    std::string commande;          // the line as written
    std::string avantProgramme;    // the line before its last "| <program>"
    bool executable = true;        // the last stage is the program
    std::vector<Verification> verifications;
    std::vector<std::string> inconnues; // comment lines that are no check
};

// The checks written without a colon, in both languages.
struct Mot {
    const char* texte;
    Genre genre;
};
constexpr Mot SANS_DEUX_POINTS[] = {
    {"nothing on stderr", Genre::RienEnErreur}, {"rien sur l'erreur", Genre::RienEnErreur},
    {"without donnee/", Genre::SansDonnee},     {"sans donnee/", Genre::SansDonnee},
    {"creates nothing", Genre::NeCreeRien},     {"ne crée rien", Genre::NeCreeRien},
};
constexpr Mot AVEC_DEUX_POINTS[] = {
    {"shows", Genre::Affiche},          {"affiche", Genre::Affiche},
    {"does not show", Genre::NAffichePas}, {"n'affiche pas", Genre::NAffichePas},
    {"stderr", Genre::Erreur},          {"erreur", Genre::Erreur},
    {"status", Genre::Statut},          {"statut", Genre::Statut},
};

// Reads the check of a comment line (its text after "#"); false when it is
// none, or when its text is missing (a status must be a number).
bool lireVerification(const std::string& commentaire, Verification& v)
{
    const std::string texte = rogne(commentaire);
    for (const Mot& mot : SANS_DEUX_POINTS) {
        if (texte == mot.texte) {
            v = Verification{mot.genre, "", ""};
            return true;
        }
    }
    for (const std::string suffixe : {" unchanged", " inchangé"}) {
        if (finitPar(texte, suffixe) && texte.find(':') == std::string::npos) {
            const std::string chemin = rogne(texte.substr(0, texte.size() - suffixe.size()));
            v = Verification{Genre::Inchange, "", chemin};
            return !chemin.empty();
        }
    }
    const std::size_t deuxPoints = texte.find(':');
    if (deuxPoints == std::string::npos) {
        return false;
    }
    const std::string cle = rogne(texte.substr(0, deuxPoints));
    const std::string valeur = blancsSimples(rogne(texte.substr(deuxPoints + 1)));
    if (valeur.empty()) {
        return false;
    }
    for (const Mot& mot : AVEC_DEUX_POINTS) {
        if (cle == mot.texte) {
            v = Verification{mot.genre, valeur, ""};
            return mot.genre != Genre::Statut ||
                   valeur.find_first_not_of("0123456789") == std::string::npos;
        }
    }
    for (const std::string suffixe : {" holds", " contient"}) {
        if (finitPar(cle, suffixe)) {
            const std::string chemin = rogne(cle.substr(0, cle.size() - suffixe.size()));
            v = Verification{Genre::Contient, valeur, chemin};
            return !chemin.empty();
        }
    }
    return false;
}

// A line of a fenced block that the test must run: it starts with printf or
// echo and names the program.
bool estSession(const std::string& ligne)
{
    return (commencePar(ligne, "printf ") || commencePar(ligne, "echo ")) &&
           ligne.find("boutique") != std::string::npos;
}

// Splits a session's line at its last pipe: what comes before, and whether
// what follows is one word ending in "boutique".
void decouper(Session& s)
{
    const std::size_t tube = s.commande.rfind('|');
    if (tube == std::string::npos) {
        s.executable = false;
        return;
    }
    const std::string dernier = rogne(s.commande.substr(tube + 1));
    s.executable = finitPar(dernier, "boutique") &&
                   dernier.find_first_of(" \t'\"") == std::string::npos;
    s.avantProgramme = s.commande.substr(0, tube);
}

// Every scripted session of `document`, with the comment lines after it.
std::vector<Session> sessionsDe(const fs::path& document)
{
    std::vector<Session> sessions;
    std::istringstream texte(lireFichier(document));
    std::string ligne;
    bool dansBloc = false;
    bool apresSession = false;
    int numero = 0;
    while (std::getline(texte, ligne)) {
        ++numero;
        const std::string l = rogne(ligne);
        if (commencePar(l, "```")) {
            dansBloc = !dansBloc;
            apresSession = false;
            continue;
        }
        if (!dansBloc) {
            continue;
        }
        if (estSession(l)) {
            Session s;
            s.document = document;
            s.ligne = numero;
            s.commande = l;
            decouper(s);
            sessions.push_back(s);
            apresSession = true;
        } else if (apresSession && commencePar(l, "#")) {
            Verification v;
            if (lireVerification(l.substr(1), v)) {
                sessions.back().verifications.push_back(v);
            } else {
                sessions.back().inconnues.push_back(l);
            }
        } else {
            apresSession = false;
        }
    }
    return sessions;
}

// The names of everything below `racine`, directories ending in '/'.
std::set<std::string> contenuDe(const fs::path& racine)
{
    std::set<std::string> noms;
    for (const auto& entree : fs::recursive_directory_iterator(racine)) {
        noms.insert(fs::relative(entree.path(), racine).string() +
                    (entree.is_directory() ? "/" : ""));
    }
    return noms;
}

// A new folder under the temporary folder (TMPDIR), removed with all it holds
// when the test ends, however it ends.
struct DossierTemporaire {
    fs::path chemin;

    DossierTemporaire() : chemin(nouveauDossierTemporaire("boutique-exemples-")) {}
    ~DossierTemporaire()
    {
        std::error_code ignoree;
        if (!chemin.empty()) {
            fs::remove_all(chemin, ignoree);
        }
    }
    DossierTemporaire(const DossierTemporaire&) = delete;
    DossierTemporaire& operator=(const DossierTemporaire&) = delete;
};

class Exemple : public testing::Test {
public:
    explicit Exemple(Session session) : s_(std::move(session)) {}

    void TestBody() override
    {
        SCOPED_TRACE(s_.document.filename().string() + ":" + std::to_string(s_.ligne) + ": " +
                     s_.commande);
        ASSERT_TRUE(s_.executable)
            << "the last stage of the line must be the program alone (| boutique)";
        ASSERT_TRUE(s_.inconnues.empty()) << "a comment line that is no check: " << s_.inconnues[0];
        bool ditQuelqueChose = false;
        bool sansDonnee = false;
        int statutAttendu = 0;
        for (const Verification& v : s_.verifications) {
            ditQuelqueChose = ditQuelqueChose || (v.genre != Genre::SansDonnee);
            sansDonnee = sansDonnee || v.genre == Genre::SansDonnee;
            if (v.genre == Genre::Statut) {
                statutAttendu = std::atoi(v.texte.c_str());
            }
        }
        ASSERT_TRUE(ditQuelqueChose) << "the session states nothing it shows (# shows: ...)";

        // A folder whose name has a space, as a shop's may.
        const DossierTemporaire racine;
        ASSERT_FALSE(racine.chemin.empty()) << "no folder could be made in "
                                            << fs::temp_directory_path();
        const fs::path travail = racine.chemin / "la boutique";
        fs::create_directory(travail);
        if (!sansDonnee) {
            fs::copy(source / "exemple" / "donnee", travail / "donnee", fs::copy_options::recursive);
        }
        const std::set<std::string> avant = contenuDe(travail);

        lanceur::Processus p;
        lanceur::Lancement l;
        // "$0" is the program: its path may hold blanks.
        l.commande = {"/bin/sh", "-c", s_.avantProgramme + " | \"$0\"", programme};
        l.dossier = travail.string();
        l.entree = "/dev/null";
        l.echeance = std::chrono::milliseconds(30000);
        lanceur::demarrer(p, l);
        lanceur::terminer(p);

        EXPECT_TRUE(WIFEXITED(p.statut) && WEXITSTATUS(p.statut) == statutAttendu && !p.bloque)
            << "expected exit status " << statutAttendu << ": " << lanceur::decrire(p)
            << "\nstandard error:\n" << p.erreur;

        const std::string sortie = blancsSimples(p.sortie);
        const std::string erreur = blancsSimples(p.erreur);
        std::size_t suiteSortie = 0;
        std::size_t suiteErreur = 0;
        for (const Verification& v : s_.verifications) {
            switch (v.genre) {
            case Genre::Affiche: {
                const std::size_t ou = sortie.find(v.texte, suiteSortie);
                EXPECT_NE(ou, std::string::npos)
                    << "standard output does not show \"" << v.texte
                    << "\" after what the lines before it show; it ends:\n" << fin(sortie);
                suiteSortie = ou == std::string::npos ? suiteSortie : ou + v.texte.size();
                break;
            }
            case Genre::NAffichePas:
                EXPECT_EQ(sortie.find(v.texte), std::string::npos)
                    << "standard output shows \"" << v.texte << "\"";
                break;
            case Genre::Erreur: {
                const std::size_t ou = erreur.find(v.texte, suiteErreur);
                EXPECT_NE(ou, std::string::npos)
                    << "standard error does not show \"" << v.texte
                    << "\" after what the lines before it show; it is:\n" << fin(erreur);
                suiteErreur = ou == std::string::npos ? suiteErreur : ou + v.texte.size();
                break;
            }
            case Genre::RienEnErreur:
                EXPECT_EQ(p.erreur, "") << "standard error is not empty";
                break;
            case Genre::Contient: {
                const fs::path fichier = travail / v.chemin;
                EXPECT_TRUE(fs::is_regular_file(fichier)) << v.chemin << " is missing after the run";
                std::istringstream lignes(lireFichier(fichier));
                std::string ligne;
                bool trouvee = false;
                while (!trouvee && std::getline(lignes, ligne)) {
                    trouvee = rogne(blancsSimples(ligne)) == v.texte;
                }
                EXPECT_TRUE(trouvee) << v.chemin << " has no line \"" << v.texte << "\"; it holds:\n"
                                     << fin(lireFichier(fichier));
                break;
            }
            case Genre::Inchange: {
                ASSERT_TRUE(commencePar(v.chemin, "donnee/"))
                    << "only a file of donnee/ has a sample's copy: " << v.chemin;
                const fs::path modeleFichier = source / "exemple" / v.chemin;
                EXPECT_EQ(lireFichier(travail / v.chemin), lireFichier(modeleFichier))
                    << v.chemin << " changed";
                break;
            }
            case Genre::NeCreeRien:
                EXPECT_EQ(contenuDe(travail), avant) << "the run made files in its folder";
                break;
            case Genre::Statut:
            case Genre::SansDonnee:
                break;
            }
        }
    }

private:
    Session s_;
};

// "README" for README.md, "guide_du_personnel" for guide-du-personnel.md:
// a test name without '-' or '.'.
std::string nomDe(const fs::path& document)
{
    std::string nom = document.stem().string();
    std::replace_if(nom.begin(), nom.end(), [](char c) { return c == '-' || c == '.'; }, '_');
    return nom;
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // ctest lists the tests with --gtest_list_tests alone: they are then the
    // sessions of the source tree the test was built from.
    const bool lister = argc == 1 && GTEST_FLAG_GET(list_tests);
    if (argc != 3 && !lister) {
        std::fprintf(stderr, "usage: %s PROGRAM SOURCE_DIR\n", argv[0]);
        return 2;
    }
    if (!lister) {
        programme = fs::absolute(argv[1]).string();
    }
    source = lister ? fs::path(BOUTIQUE_SOURCE) : fs::absolute(argv[2]);

    std::vector<fs::path> documents{source / "README.md"};
    if (fs::is_directory(source / "docs")) {
        std::vector<fs::path> autres;
        for (const auto& entree : fs::directory_iterator(source / "docs")) {
            if (entree.path().extension() == ".md") {
                autres.push_back(entree.path());
            }
        }
        std::sort(autres.begin(), autres.end());
        documents.insert(documents.end(), autres.begin(), autres.end());
    }
    for (const fs::path& document : documents) {
        if (!fs::is_regular_file(document)) {
            std::fprintf(stderr, "%s: cannot be read\n", document.c_str());
            return 2;
        }
        int rang = 0;
        for (const Session& session : sessionsDe(document)) {
            const std::string nom = nomDe(document) + "_" + std::to_string(++rang);
            const std::string chemin = document.string();
            testing::RegisterTest("Exemples", nom.c_str(), nullptr, nullptr, chemin.c_str(),
                                  session.ligne, [session]() -> testing::Test* {
                                      return new Exemple(session);
                                  });
        }
    }
    return RUN_ALL_TESTS();
}
