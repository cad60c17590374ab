// Runs every end-to-end case folder against the real program.
//
// A case folder holds:
//   entree          the bytes given on standard input
//   donnee/         the data directory before the run (absent: no donnee/)
//   sortie          the exact standard output expected
//   erreur          the exact standard error expected (absent: empty)
//   apres/          the exact donnee/ tree expected after the run
//                   (absent: donnee/ left exactly as it was)
//   limite-fichier  optional: RLIMIT_FSIZE in bytes for the run
//   statut          optional: the exit status expected (absent: 0)
//   horloge         optional: the local time the run sees, frozen
//                   ("2026-12-25 11:02:03"), through libfaketime (Debian
//                   package faketime); the case is skipped without it
//   fuseau          optional: the TZ of the run, a POSIX string ("CET-1")
// The program runs in a fresh temporary directory and must exit with that
// status within the launcher's deadline.
#include "lanceur.h"
#include "soutien/fichiers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string programme;

// Shows where two byte strings first differ, with some context.
std::string difference(const std::string& attendu, const std::string& obtenu)
{
    std::size_t i = 0;
    while (i < attendu.size() && i < obtenu.size() && attendu[i] == obtenu[i]) {
        ++i;
    }
    auto extrait = [i](const std::string& s) {
        std::size_t debut = i > 60 ? i - 60 : 0;
        std::string morceau = s.substr(debut, 120);
        std::string visible;
        for (unsigned char c : morceau) {
            if (c == '\n') {
                visible += "\\n";
            } else if (c == '\t') {
                visible += "\\t";
            } else if (c < 32) {
                char code[8];
                std::snprintf(code, sizeof code, "\\x%02x", c);
                visible += code;
            } else {
                visible += static_cast<char>(c);
            }
        }
        return visible;
    };
    std::ostringstream message;
    message << "first difference at byte " << i << " (expected " << attendu.size()
            << " bytes, got " << obtenu.size() << ")\n  expected: ..." << extrait(attendu)
            << "\n  got:      ..." << extrait(obtenu);
    return message.str();
}

// Every file below `racine`, by its relative path, with its bytes; a
// directory stands as its path followed by '/'.
std::map<std::string, std::string> arbre(const fs::path& racine)
{
    std::map<std::string, std::string> fichiers;
    if (!fs::exists(racine)) {
        return fichiers;
    }
    for (const auto& entree : fs::recursive_directory_iterator(racine)) {
        std::string relatif = fs::relative(entree.path(), racine).string();
        if (entree.is_directory()) {
            fichiers[relatif + "/"] = "";
        } else {
            fichiers[relatif] = lireFichier(entree.path());
        }
    }
    return fichiers;
}

using Environnement = std::vector<std::pair<std::string, std::string>>;

// libfaketime, where Debian puts it; empty when it is not installed.
std::string bibliothequeFaketime()
{
    for (const char* chemin : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                               "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
                               "/usr/lib/faketime/libfaketime.so.1"}) {
        if (fs::exists(chemin)) {
            return chemin;
        }
    }
    return "";
}

// The variables that freeze the clock of a run at `horloge`, local time.
// The lock's one-second wait keeps the real clock; AddressSanitizer must
// accept a library loaded before its own.
Environnement horlogeFigee(const std::string& bibliotheque, const std::string& horloge)
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string options = asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "";
    return {{"LD_PRELOAD", bibliotheque},
            {"FAKETIME", horloge},
            {"FAKETIME_DONT_FAKE_MONOTONIC", "1"},
            {"ASAN_OPTIONS", options + "verify_asan_link_order=0"}};
}

// The first line of a small file, without its line end.
std::string premiereLigne(const fs::path& chemin)
{
    std::string texte = lireFichier(chemin);
    return texte.substr(0, texte.find('\n'));
}

// Runs the program in `travail` with `entree` as its standard input and
// `environnement` added to its own, capturing both output streams, within
// the launcher's deadline.
void executer(lanceur::Processus& p, const fs::path& travail, const fs::path& entree,
              long limiteFichier, const Environnement& environnement)
{
    lanceur::Lancement l;
    l.commande = {programme};
    l.dossier = travail.string();
    l.entree = entree.string();
    l.preparer = [limiteFichier, environnement]() {
        for (const auto& [nom, valeur] : environnement) {
            setenv(nom.c_str(), valeur.c_str(), 1);
        }
        // SIGXFSZ stays at its default: the program itself must turn a
        // write past the limit into a failure it reports.
        if (limiteFichier >= 0) {
            rlimit limite{static_cast<rlim_t>(limiteFichier), static_cast<rlim_t>(limiteFichier)};
            setrlimit(RLIMIT_FSIZE, &limite);
        }
    };
    lanceur::demarrer(p, l);
    lanceur::terminer(p);
}

class Cas : public testing::Test {
public:
    explicit Cas(fs::path dossier) : dossier_(std::move(dossier)) {}

    void TestBody() override
    {
        Environnement environnement;
        if (fs::exists(dossier_ / "horloge")) {
            const std::string bibliotheque = bibliothequeFaketime();
            if (bibliotheque.empty()) {
                GTEST_SKIP() << "this case fixes the clock with libfaketime, which is not "
                                "installed (Debian package faketime; .ci/run installs it)";
            }
            environnement = horlogeFigee(bibliotheque, premiereLigne(dossier_ / "horloge"));
        }
        if (fs::exists(dossier_ / "fuseau")) {
            environnement.push_back({"TZ", premiereLigne(dossier_ / "fuseau")});
        }
        fs::path travail = nouveauDossierTemporaire("boutique-cas-");
        fs::path donneeAvant = dossier_ / "donnee";
        if (fs::exists(donneeAvant)) {
            fs::copy(donneeAvant, travail / "donnee", fs::copy_options::recursive);
        }
        long limite = -1;
        if (fs::exists(dossier_ / "limite-fichier")) {
            limite = std::stol(lireFichier(dossier_ / "limite-fichier"));
        }

        lanceur::Processus r;
        executer(r, travail, dossier_ / "entree", limite, environnement);

        int statutAttendu = 0;
        if (fs::exists(dossier_ / "statut")) {
            statutAttendu = std::stoi(lireFichier(dossier_ / "statut"));
        }
        EXPECT_TRUE(WIFEXITED(r.statut) && WEXITSTATUS(r.statut) == statutAttendu && !r.bloque)
            << "expected status " << statutAttendu << ": " << lanceur::decrire(r);
        EXPECT_FALSE(r.sortieTronquee || r.erreurTronquee) << "output beyond the capture bound";
        std::string sortieAttendue = lireFichier(dossier_ / "sortie");
        EXPECT_TRUE(r.sortie == sortieAttendue)
            << "standard output: " << difference(sortieAttendue, r.sortie);
        std::string erreurAttendue;
        if (fs::exists(dossier_ / "erreur")) {
            erreurAttendue = lireFichier(dossier_ / "erreur");
        }
        EXPECT_TRUE(r.erreur == erreurAttendue)
            << "standard error: " << difference(erreurAttendue, r.erreur);

        fs::path apres = fs::exists(dossier_ / "apres") ? dossier_ / "apres" : donneeAvant;
        auto attendu = arbre(apres);
        auto obtenu = arbre(travail / "donnee");
        for (const auto& [chemin, contenu] : attendu) {
            auto trouve = obtenu.find(chemin);
            if (trouve == obtenu.end()) {
                ADD_FAILURE() << "donnee/" << chemin << " is missing after the run";
            } else if (trouve->second != contenu) {
                ADD_FAILURE() << "donnee/" << chemin << ": " << difference(contenu, trouve->second);
            }
        }
        for (const auto& [chemin, contenu] : obtenu) {
            if (attendu.find(chemin) == attendu.end()) {
                ADD_FAILURE() << "donnee/" << chemin << " should not exist after the run";
            }
        }
        if (!HasFailure()) {
            fs::remove_all(travail);
        } else {
            std::printf("working directory kept: %s\n", travail.c_str());
        }
    }

private:
    fs::path dossier_;
};

// The name of the case in `dossier`: the folder's name, each '-' written '_',
// since GoogleTest's filter reads a '-' as the start of the patterns it
// leaves out (tests/cas/caisse-montant-superieur-a-la-cagnotte is
// Cas.caisse_montant_superieur_a_la_cagnotte).
std::string nomDuCas(const fs::path& dossier)
{
    std::string nom = dossier.filename().string();
    std::replace(nom.begin(), nom.end(), '-', '_');
    return nom;
}

} // namespace

// tests_cas PROGRAM CASES_DIR runs the cases of CASES_DIR. With
// --gtest_list_tests alone, as ctest lists them, it names the cases of the
// source tree it was built from.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const bool lister = argc == 1 && GTEST_FLAG_GET(list_tests);
    if (argc != 3 && !lister) {
        std::fprintf(stderr, "usage: %s PROGRAM CASES_DIR\n", argv[0]);
        return 2;
    }
    const fs::path cas = lister ? fs::path(BOUTIQUE_CAS) : fs::absolute(argv[2]);
    if (!lister) {
        programme = fs::absolute(argv[1]).string();
    }
    std::vector<fs::path> dossiers;
    for (const auto& entree : fs::directory_iterator(cas)) {
        if (entree.is_directory()) {
            dossiers.push_back(entree.path());
        }
    }
    std::sort(dossiers.begin(), dossiers.end());
    for (const fs::path& dossier : dossiers) {
        // A '_' of its own would give two folders one name.
        if (dossier.filename().string().find('_') != std::string::npos) {
            std::fprintf(stderr, "%s: a case folder is named with '-', not '_'\n",
                         dossier.c_str());
            return 2;
        }
        testing::RegisterTest("Cas", nomDuCas(dossier).c_str(), nullptr, nullptr, __FILE__,
                              __LINE__, [dossier]() -> testing::Test* {
                                  return new Cas(dossier);
                              });
    }
    return RUN_ALL_TESTS();
}
