// Client sessions killed with SIGKILL at random instants of their checkout,
// with the order journal on: the journal always keeps every earlier record
// byte for byte, holds the session's order whole or not at all (a part of it
// never reads as whole), and a later session's order takes the next number:
// no number is ever used twice. The journal starts with an order written
// before the chain; every line written since carries its empreinte, and the
// chain holds over whatever a killed session left.
#include "releve_journal.h"
#include "session.h"
#include "soutien/chaine.h"
#include "soutien/fichiers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace sessions;

extern std::string programme;

namespace {

constexpr int ESSAIS = 40;
constexpr int LIGNES = 40; // cart lines of each order: a write of several pages

// The fields of a line, its empreinte left out when it has one.
std::vector<std::string> champs(std::string ligne)
{
    if (estChainee(ligne)) {
        ligne.resize(ligne.size() - 65);
    }
    std::vector<std::string> c;
    std::size_t debut = 0;
    for (;;) {
        std::size_t tab = ligne.find('\t', debut);
        c.push_back(ligne.substr(debut, tab - debut));
        if (tab == std::string::npos) {
            return c;
        }
        debut = tab + 1;
    }
}

bool nombre(const std::string& t)
{
    return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
}

// What the journal holds: the numbers of its whole orders, in order, and of
// the orders that are not whole; false in `correct` when a line is neither.
struct Releve {
    std::vector<int> entieres;
    std::vector<int> incompletes;
    bool correct = true;
};

Releve relever(const std::string& journal)
{
    Releve r;
    std::istringstream flux(journal);
    std::string ligne;
    std::vector<std::string> lignes;
    while (std::getline(flux, ligne)) {
        lignes.push_back(ligne);
    }
    for (std::size_t i = 0; i < lignes.size();) {
        std::vector<std::string> c = champs(lignes[i]);
        // 9 fields as a checkout writes them (8 for an order written before
        // the journal recorded the kitty's change).
        if (c[0] != "commande" || (c.size() != 8 && c.size() != 9) || !nombre(c[1]) || !nombre(c[4])) {
            // Only the cut start of an order may stand here.
            r.correct = r.correct && lignes[i].rfind("commande\t", 0) == 0;
            if (c.size() > 1 && nombre(c[1])) {
                r.incompletes.push_back(std::stoi(c[1]));
            }
            ++i;
            continue;
        }
        const int numero = std::stoi(c[1]);
        const std::size_t attendues = std::stoul(c[4]);
        std::size_t j = i + 1;
        while (j < lignes.size() && j - i - 1 < attendues) {
            std::vector<std::string> l = champs(lignes[j]);
            if (l[0] != "ligne" || l.size() != 6 || l[1] != c[1]) {
                break;
            }
            ++j;
        }
        // A last line cut short is no line of the order.
        const bool derniereCoupee = j == lignes.size() && !journal.empty() && journal.back() != '\n';
        if (j - i - 1 == attendues && !derniereCoupee) {
            r.entieres.push_back(numero);
        } else {
            r.incompletes.push_back(numero);
        }
        i = j;
    }
    return r;
}

TEST(CommandesInterrompues, UneCommandeEstEntiereOuAbsenteEtSonNumeroNeSertQuUneFois)
{
    std::mt19937 hasard(7);
    const std::string debut = "2\n1234\n0\n100000\n100000\n";
    std::string achats = debut;
    for (int i = 0; i < LIGNES; ++i) {
        achats += "3\n101\n" + std::to_string(i + 1) + "\n";
    }
    int tuees = 0, entieres = 0, incompletes = 0;
    for (int essai = 0; essai < ESSAIS; ++essai) {
        SCOPED_TRACE("essai " + std::to_string(essai));
        const fs::path travail = nouveauDossierTemporaire("boutique-commandes-");
        fs::create_directory(travail / "donnee");
        std::ofstream(travail / "donnee/articles.txt") << "\t 101\t  0.01\t 0.01\t 1.50\n";
        std::ofstream(travail / "donnee/client.txt") << "1234 20.00 0\n";
        // Order 1, written before the chain: no empreinte.
        const std::string avant = "commande\t1\t2026-12-25T10:00:00+01:00\t1234\t1\t1.50\t0.00\t1.50\n"
                                  "ligne\t1\t101\t1\t1.50\t1.50\n";
        std::ofstream(travail / "donnee/commandes.txt") << avant;

        {
            Session tuee(programme, travail);
            tuee.ecrire(achats);
            ASSERT_TRUE(tuee.attendre("Vous choisissez: ", LIGNES + 1));
            tuee.ecrire("9\n");
            usleep(std::uniform_int_distribution<useconds_t>(0, 4000)(hasard));
            tuee.tuer();
        }
        ++tuees;
        const std::string apresTuee = lireFichier(travail / "donnee/commandes.txt");
        ASSERT_EQ(apresTuee.substr(0, avant.size()), avant) << "an earlier record was harmed";
        Releve r = relever(apresTuee);
        EXPECT_TRUE(r.correct) << apresTuee;
        ASSERT_FALSE(r.entieres.empty());
        EXPECT_EQ(r.entieres[0], 1);
        EXPECT_LE(r.entieres.size() + r.incompletes.size(), 2u);
        entieres += r.entieres.size() > 1 ? 1 : 0;
        incompletes += r.incompletes.empty() ? 0 : 1;

        // A session after it takes the next number and is whole.
        Fin fin = executer(programme, travail, debut + "3\n101\n1\n9\n");
        EXPECT_TRUE(WIFEXITED(fin.statut) && WEXITSTATUS(fin.statut) == 0) << fin.erreur;
        const std::string apres = lireFichier(travail / "donnee/commandes.txt");
        ASSERT_EQ(apres.substr(0, apresTuee.size()), apresTuee);
        Releve fini = relever(apres);
        EXPECT_TRUE(fini.correct) << apres;
        const JournalLu lu = lireJournal(apres);
        EXPECT_EQ(lu.ruptures, std::vector<std::size_t>{}) << apres;
        EXPECT_EQ(lu.sansEmpreinte, (std::vector<std::size_t>{1, 2})) << apres;
        std::set<int> vus;
        for (const std::vector<int>* l : {&fini.entieres, &fini.incompletes}) {
            for (int n : *l) {
                EXPECT_TRUE(vus.insert(n).second) << "number " << n << " used twice:\n" << apres;
            }
        }
        const int attendu = 1 + static_cast<int>(r.entieres.size() + r.incompletes.size());
        EXPECT_EQ(fini.entieres.back(), attendu) << apres;
        EXPECT_NE(fin.sortie.find("Commande n° " + std::to_string(attendu) + " enregistrée"),
                  std::string::npos);
        if (testing::Test::HasFailure()) {
            std::printf("working directory kept: %s\n", travail.c_str());
            return;
        }
        fs::remove_all(travail);
    }
    std::printf("%d sessions killed in their checkout: %d left their order whole, %d a part of "
                "it\n",
                tuees, entieres, incompletes);
}

} // namespace
