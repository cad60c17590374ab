// Saving runs killed with SIGKILL at random moments: every data file and the
// password file must always be the old one or the new one, whole. A new file
// left beside it ("<name>-<pid>.nouveau") is allowed; nothing else may appear but
// the copies a save keeps of a former file ("<name>.bak.<n>", each whole and
// never overwritten) and their unfinished new files.
//
// Each scenario is first run a few times to its end, to time it and to see
// the file events of its saves (each save creates a new file in donnee/, then
// renames it into place). Then the kills, with a fixed seed: half of them at
// a random moment of the whole run, half a random 0 to 300 microseconds after
// a random one of those events, so that every step of the saves is hit. After
// each kill the scenario is run again to its end on what was left, which must
// then give the new files: a leftover new file never stops a later save, and
// a save removes those its own file's dead saves left.
#include "execution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;
using namespace robustesse;
using std::chrono::nanoseconds;

namespace {

constexpr int TUES_AU_HASARD = 32;          // kills at any moment of the run
constexpr int TUES_PENDANT_SAUVEGARDE = 32; // kills timed on the file events of the saves

struct Fichier {
    std::string nom;     // in donnee/
    std::string ancien;  // before the run
    std::string nouveau; // after a complete run (the same when the run does not write it)
};

using Etat = std::map<std::string, std::string>; // file name -> bytes

struct Scenario {
    std::string nom;
    std::vector<Fichier> fichiers; // the whole of donnee/
    std::string entree;
    std::vector<std::string> ecrits; // the files the run replaces, in the order it does it
    // The run made again after a kill, on what the kill left.
    std::function<std::string(const Etat&)> reprise;
    std::vector<std::string> nouveauxApresReprise; // files that then hold their new bytes
    std::vector<std::string> reecritsParReprise;   // files the rerun always replaces
    // The copies of the former file the run keeps before its saves, when it
    // keeps any: `copie`.1, `copie`.2, ... each holding `contenuCopie`, made
    // beside `copie` itself (which is one of `fichiers` and never touched)
    // through an unfinished `copie`-<pid>.nouveau.
    std::string copie;
    std::string contenuCopie;
};

std::string format(const char* modele, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* modele, ...)
{
    char ligne[256];
    va_list arguments;
    va_start(arguments, modele);
    std::vsnprintf(ligne, sizeof ligne, modele, arguments);
    va_end(arguments);
    return ligne;
}

// 100 articles, every figure a multiple of 0.25 so that "%.2f" is exact.
// The old file is in a free layout the loads accept; the new one is the
// layout a save writes.
void catalogue(std::string& ancien, std::string& nouveau)
{
    for (int i = 0; i < 100; ++i) {
        int ref = 1000 + i;
        double poids = 0.25 * (i % 7 + 1);
        double volume = 0.5 * (i % 5 + 1);
        double prix = 1.25 * (i % 13 + 1) + 100.0 * (i % 3);
        ancien += format("%d %g %g %g\n", ref, poids, volume, prix);
        nouveau += format("\t %d\t  %.2f\t %.2f\t %.2f\n", ref, poids, volume, prix);
    }
}

// n clients, some with a negative kitty, some suspended.
void clients(int n, std::string& ancien, std::string& nouveau)
{
    for (int i = 0; i < n; ++i) {
        int num = 2000 + i;
        double cagnotte = 0.5 * (i % 9) - 1.0;
        int etat = i % 4 == 0 ? 1 : 0;
        ancien += format("%d  %g  %d\n", num, cagnotte, etat);
        nouveau += format("%d %.2f %d\n", num, cagnotte, etat);
    }
}

const std::string MDP_ANCIEN = "vhfuhw 3"; // "secret", shift 3
// "nouveau" with shift 5, as the password change writes it.
const std::string MDP_NOUVEAU = "stzajfz 5";

Scenario sortieClient()
{
    Scenario s;
    s.nom = "client quit";
    std::string articles, inutile, ancien, nouveau;
    catalogue(articles, inutile);
    clients(100, ancien, nouveau);
    s.fichiers = {{"articles.txt", articles, articles},
                  {"client.txt", ancien, nouveau},
                  {"mdp.txt", MDP_ANCIEN, MDP_ANCIEN}};
    s.entree = "2\n2042\n0\n10\n10\n9\n";
    s.ecrits = {"client.txt"};
    s.reprise = [e = s.entree](const Etat&) { return e; };
    s.nouveauxApresReprise = {"client.txt"};
    s.reecritsParReprise = {"client.txt"};
    return s;
}

Scenario sortieResponsable()
{
    Scenario s;
    s.nom = "manager password change and quit";
    std::string articles, articlesNouveau, ancien, nouveau;
    catalogue(articles, articlesNouveau);
    clients(100, ancien, nouveau);
    s.fichiers = {{"articles.txt", articles, articlesNouveau},
                  {"client.txt", ancien, nouveau},
                  {"mdp.txt", MDP_ANCIEN, MDP_NOUVEAU}};
    s.entree = "1\nsecret\n11\n0\nnouveau\nnouveau\n5\n12\n";
    s.ecrits = {"mdp.txt", "articles.txt", "client.txt"};
    // The password to give is the one the kill left in force.
    s.reprise = [](const Etat& etat) {
        return std::string("1\n") + (etat.at("mdp.txt") == MDP_NOUVEAU ? "nouveau" : "secret") +
               "\n12\n";
    };
    s.nouveauxApresReprise = {"articles.txt", "client.txt"};
    s.reecritsParReprise = {"articles.txt", "client.txt"};
    return s;
}

Scenario sortieClientAvecCopie()
{
    Scenario s;
    s.nom = "client quit keeping a .bak.1 beside an older .bak";
    std::string articles, inutile, ancien, nouveau;
    catalogue(articles, inutile);
    clients(60, ancien, nouveau);
    ancien += "fin du fichier\n"; // the load stops at record 61: the save keeps a .bak first
    // An older .bak is there: it stays as it is, the copy goes to .bak.1.
    s.fichiers = {{"articles.txt", articles, articles},
                  {"client.txt", ancien, nouveau},
                  {"client.txt.bak", "copie plus ancienne\n", "copie plus ancienne\n"},
                  {"mdp.txt", MDP_ANCIEN, MDP_ANCIEN}};
    s.entree = "2\n2042\n0\n10\n10\n9\n";
    s.ecrits = {"client.txt"};
    s.reprise = [e = s.entree](const Etat&) { return e; };
    s.nouveauxApresReprise = {"client.txt"};
    s.reecritsParReprise = {"client.txt"};
    s.copie = "client.txt.bak";
    s.contenuCopie = ancien;
    return s;
}

void preparer(const fs::path& travail, const Scenario& s)
{
    fs::create_directory(travail / "donnee");
    for (const Fichier& f : s.fichiers) {
        ecrireFichier(travail / "donnee" / f.nom, f.ancien);
    }
}

// What a run left in donnee/.
struct Constat {
    Etat etat;
    std::vector<std::string> restes; // leftover new files
    int copies = 0;                   // the copies <copie>.1 to <copie>.<copies>
    std::vector<std::string> problemes;
};

std::string tailles(const std::string& obtenu, const Fichier& f)
{
    return format("%zu bytes, old %zu, new %zu", obtenu.size(), f.ancien.size(), f.nouveau.size());
}

// The number n of a name `base`.n (n from 1), 0 when it is not one.
int numeroDeCopie(const std::string& nom, const std::string& base)
{
    std::string prefixe = base + ".";
    if (base.empty() || nom.compare(0, prefixe.size(), prefixe) != 0 ||
        nom.size() == prefixe.size() || nom.size() > prefixe.size() + 6) {
        return 0;
    }
    std::string chiffres = nom.substr(prefixe.size());
    bool nombre = chiffres[0] != '0' && std::all_of(chiffres.begin(), chiffres.end(), [](char ch) {
        return ch >= '0' && ch <= '9';
    });
    return nombre ? std::stoi(chiffres) : 0;
}

// The unfinished new file of a save or a copy of `base`: `base`-<pid>.nouveau.
bool resteDeCopie(const std::string& nom, const std::string& base)
{
    std::string prefixe = base + "-";
    return !base.empty() && nom.size() > prefixe.size() + 8 &&
           nom.compare(0, prefixe.size(), prefixe) == 0 &&
           nom.compare(nom.size() - 8, 8, ".nouveau") == 0;
}

// `ordonne`: the run was the scenario's own, which makes its saves in order.
Constat constater(const fs::path& travail, const Scenario& s, bool ordonne = true)
{
    Constat c;
    fs::path donnee = travail / "donnee";
    std::vector<int> numeros;
    for (const auto& entree : fs::directory_iterator(donnee)) {
        std::string nom = entree.path().filename().string();
        bool connu = std::any_of(s.fichiers.begin(), s.fichiers.end(),
                                 [&](const Fichier& f) { return f.nom == nom; });
        bool reste = std::any_of(s.ecrits.begin(), s.ecrits.end(),
                                 [&](const std::string& e) { return resteDeCopie(nom, e); });
        int numero = numeroDeCopie(nom, s.copie);
        if (reste || resteDeCopie(nom, s.copie)) {
            c.restes.push_back(nom);
        } else if (numero > 0) {
            numeros.push_back(numero);
            std::string contenu = lireFichier(entree.path());
            if (contenu != s.contenuCopie) {
                c.problemes.push_back("donnee/" + nom + " is not a whole copy of the former file (" +
                                      format("%zu bytes, expected %zu", contenu.size(),
                                             s.contenuCopie.size()) +
                                      ")");
            }
        } else if (!connu) {
            c.problemes.push_back("unexpected file donnee/" + nom);
        }
    }
    // The copies take the first free numbers: 1 to their count.
    std::sort(numeros.begin(), numeros.end());
    for (std::size_t i = 0; i < numeros.size(); ++i) {
        if (numeros[i] != static_cast<int>(i) + 1) {
            c.problemes.push_back(format("donnee/%s.%d skipped a free number", s.copie.c_str(),
                                         numeros[i]));
        }
    }
    c.copies = static_cast<int>(numeros.size());
    for (const Fichier& f : s.fichiers) {
        fs::path chemin = donnee / f.nom;
        if (!fs::is_regular_file(chemin)) {
            c.problemes.push_back("donnee/" + f.nom + " is missing");
            continue;
        }
        std::string contenu = lireFichier(chemin);
        if (contenu != f.ancien && contenu != f.nouveau) {
            c.problemes.push_back("donnee/" + f.nom + " is neither the old nor the new file (" +
                                  tailles(contenu, f) + ")");
        }
        c.etat[f.nom] = contenu;
    }
    // The copy is made before the saves, which are made one after the other:
    // once one is found old, none of the later ones may be new.
    bool ancienVu = ordonne && !s.copie.empty() && c.copies == 0;
    for (const std::string& nom : ordonne ? s.ecrits : std::vector<std::string>{}) {
        const Fichier& f = *std::find_if(s.fichiers.begin(), s.fichiers.end(),
                                         [&](const Fichier& g) { return g.nom == nom; });
        auto trouve = c.etat.find(nom);
        if (trouve == c.etat.end()) {
            continue;
        }
        bool remplace = trouve->second == f.nouveau;
        if (remplace && ancienVu) {
            c.problemes.push_back("donnee/" + nom +
                                  " was replaced although an earlier save was not");
        }
        ancienVu = ancienVu || !remplace;
    }
    return c;
}

std::string joindre(const std::vector<std::string>& lignes)
{
    std::string texte;
    for (const std::string& l : lignes) {
        texte += "\n  " + l;
    }
    return texte;
}

bool estNouveau(const Scenario& s, const Etat& etat, const std::string& nom)
{
    for (const Fichier& f : s.fichiers) {
        if (f.nom == nom) {
            return etat.at(nom) == f.nouveau;
        }
    }
    return false;
}

// A complete run: exit 0, every file new, no leftover.
void verifierComplet(const Execution& e, const Constat& c, const Scenario& s, const char* quand)
{
    EXPECT_TRUE(WIFEXITED(e.statut) && WEXITSTATUS(e.statut) == 0)
        << s.nom << ", " << quand << ": status " << e.statut;
    EXPECT_TRUE(c.problemes.empty()) << s.nom << ", " << quand << ":" << joindre(c.problemes);
    EXPECT_TRUE(c.restes.empty()) << s.nom << ", " << quand << ": leftover" << joindre(c.restes);
    EXPECT_EQ(c.copies, s.copie.empty() ? 0 : 1) << s.nom << ", " << quand << ": copies kept";
    for (const Fichier& f : s.fichiers) {
        if (c.etat.count(f.nom) != 0) {
            EXPECT_TRUE(c.etat.at(f.nom) == f.nouveau)
                << s.nom << ", " << quand << ": donnee/" << f.nom << " is not the new file ("
                << tailles(c.etat.at(f.nom), f) << ")";
        }
    }
}

void eprouver(const Scenario& s, std::uint64_t graine)
{
    // Timing runs, which must themselves end with the new files.
    nanoseconds dureeMax{0};
    std::size_t evenements = 0;
    for (int i = 0; i < 3; ++i) {
        fs::path travail = dossierTemporaire("boutique-coupure-");
        preparer(travail, s);
        Execution e = lancer(travail, s.entree, {}, false);
        ASSERT_FALSE(e.bloque) << s.nom << ": the run did not end";
        Constat c = constater(travail, s);
        verifierComplet(e, c, s, "complete run");
        // A creation and a rename for each file replaced, a creation and a
        // link for the copy kept.
        std::size_t attendus = 2 * s.ecrits.size() + (s.copie.empty() ? 0 : 2);
        ASSERT_EQ(e.evenements.size(), attendus) << s.nom << ": file events in donnee/";
        dureeMax = std::max(dureeMax, e.duree);
        evenements = e.evenements.size();
        fs::remove_all(travail);
    }
    if (testing::Test::HasFailure()) {
        return;
    }
    const nanoseconds toutLeTemps = dureeMax + dureeMax / 10;
    const nanoseconds apresEvenement = std::chrono::microseconds(300);

    std::mt19937_64 hasard(graine);
    int avant = 0, pendant = 0, apres = 0, restes = 0, finis = 0;
    for (int i = 0; i < TUES_AU_HASARD + TUES_PENDANT_SAUVEGARDE; ++i) {
        Arret arret;
        nanoseconds etendue = i < TUES_AU_HASARD ? toutLeTemps : apresEvenement;
        arret.quand = i < TUES_AU_HASARD ? Arret::Quand::ApresDelai : Arret::Quand::ApresEvenement;
        arret.delai = nanoseconds(
            static_cast<long long>(hasard() % static_cast<std::uint64_t>(etendue.count() + 1)));
        arret.evenement = static_cast<std::size_t>(hasard() % evenements);

        fs::path travail = dossierTemporaire("boutique-coupure-");
        preparer(travail, s);
        Execution e = lancer(travail, s.entree, arret, false);
        ASSERT_FALSE(e.bloque) << s.nom << ": the run did not end";
        Constat c = constater(travail, s);
        std::string quand = i < TUES_AU_HASARD ? format("kill %d, %lld ns after the start", i,
                                                        static_cast<long long>(arret.delai.count()))
                                               : format("kill %d, %lld ns after file event %zu", i,
                                                        static_cast<long long>(arret.delai.count()),
                                                        arret.evenement);
        if (!e.tueParLeTest) {
            ++finis;
            verifierComplet(e, c, s, quand.c_str());
        } else {
            EXPECT_TRUE(c.problemes.empty())
                << s.nom << ", " << quand << ":" << joindre(c.problemes);
            std::size_t faits = static_cast<std::size_t>(
                std::count_if(s.ecrits.begin(), s.ecrits.end(),
                              [&](const std::string& n) { return estNouveau(s, c.etat, n); }));
            restes += c.restes.empty() ? 0 : 1;
            if (std::getenv("COUPURE_TRACE") != nullptr) {
                std::printf("%s: %zu/%zu new, %zu left\n", quand.c_str(), faits, s.ecrits.size(),
                            c.restes.size());
            }
            if (faits == s.ecrits.size() && c.restes.empty()) {
                ++apres;
            } else if (faits == 0 && c.restes.empty() && c.copies == 0) {
                ++avant;
            } else {
                ++pendant;
            }
        }
        if (testing::Test::HasFailure()) {
            std::printf("working directory kept: %s\n", travail.c_str());
            return;
        }

        // The same work made again on what the kill left.
        Etat laisse = c.etat;
        Execution r = lancer(travail, s.reprise(laisse), {}, false);
        ASSERT_FALSE(r.bloque) << s.nom << ": the rerun did not end";
        Constat cr = constater(travail, s, false);
        std::string apresReprise = quand + ", then run again";
        EXPECT_TRUE(WIFEXITED(r.statut) && WEXITSTATUS(r.statut) == 0)
            << s.nom << ", " << apresReprise << ": status " << r.statut;
        EXPECT_TRUE(cr.problemes.empty())
            << s.nom << ", " << apresReprise << ":" << joindre(cr.problemes);
        for (const Fichier& f : s.fichiers) {
            bool doitEtreNouveau =
                std::find(s.nouveauxApresReprise.begin(), s.nouveauxApresReprise.end(), f.nom) !=
                s.nouveauxApresReprise.end();
            const std::string& attendu = doitEtreNouveau ? f.nouveau : laisse.at(f.nom);
            EXPECT_TRUE(cr.etat.at(f.nom) == attendu)
                << s.nom << ", " << apresReprise << ": donnee/" << f.nom << " ("
                << tailles(cr.etat.at(f.nom), f) << ")";
        }
        // The rerun keeps one more copy when the kill left the former file.
        if (!s.copie.empty()) {
            bool toutNouveau = std::all_of(s.ecrits.begin(), s.ecrits.end(), [&](const std::string& n) {
                return estNouveau(s, laisse, n);
            });
            EXPECT_EQ(cr.copies, c.copies + (toutNouveau ? 0 : 1))
                << s.nom << ", " << apresReprise << ": copies kept";
        }
        for (const std::string& nom : s.reecritsParReprise) {
            for (const auto& entree : fs::directory_iterator(travail / "donnee")) {
                EXPECT_FALSE(resteDeCopie(entree.path().filename().string(), nom))
                    << s.nom << ", " << apresReprise << ": donnee/" << entree.path().filename()
                    << " left behind";
            }
        }
        if (testing::Test::HasFailure()) {
            std::printf("working directory kept: %s\n", travail.c_str());
            return;
        }
        fs::remove_all(travail);
    }
    std::printf("%s: run %.2f ms; killed before the saves %d, during %d "
                "(%d leaving a new file behind), after %d; ended before the kill %d\n",
                s.nom.c_str(), static_cast<double>(dureeMax.count()) / 1e6, avant, pendant, restes,
                apres, finis);
    // The kills timed on the file events are there to land inside the saves:
    // if none did, this test proved nothing.
    EXPECT_GT(pendant, 0) << s.nom << ": no kill landed during the saves";
}

TEST(Coupure, SortieClientReecritClientTxt)
{
    eprouver(sortieClient(), 0x626f757469717565ULL);
}

TEST(Coupure, SortieResponsableReecritMdpArticlesEtClients)
{
    eprouver(sortieResponsable(), 0x7265737020310aULL);
}

TEST(Coupure, CopieEnBak1PuisClientTxt)
{
    eprouver(sortieClientAvecCopie(), 0x2e62616bULL);
}

} // namespace
