// The script of docs/commandes.md that checks the order journal's chain of
// empreintes apart from the programs ("The script: verifier-chaine.sh"),
// taken from the page when the test runs, written to a temporary file and run
// with /bin/sh on journals chained here by tests/soutien/chaine.h: an intact
// one (lines written before the chain, a fragment between chained lines) and
// copies of it altered byte by byte and line by line. For each, the script's
// break lines are the ones worked out by hand from the rule, then its last
// line and its status the ones `verifier` gives.
//
// `boutique-commandes verifier` is run on each of those journals too, in a
// scratch shop folder, and on a journal written by real checkouts and
// counter commands (and altered copies of it): the script and the counter
// must agree on every case, the same breaks, the same last line, the same
// status.
//
//   tests_script_chaine BOUTIQUE BOUTIQUE_COMMANDES
#include "lanceur.h"
#include "soutien/chaine.h"
#include "soutien/fichiers.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The programs under test, from the command line.
std::string boutique;
std::string comptoir;

// ---- The script, as the page shows it -----------------------------------

// The ```sh block under the heading of the script in docs/commandes.md;
// empty when the page has none.
std::string scriptDeLaDoc()
{
    const std::string page = lireFichier(BOUTIQUE_DOC_COMMANDES);
    const std::size_t titre = page.find("### The script: `verifier-chaine.sh`");
    if (titre == std::string::npos) {
        return "";
    }
    const std::size_t debut = page.find("```sh\n#!/bin/sh\n", titre);
    if (debut == std::string::npos) {
        return "";
    }
    const std::size_t fin = page.find("\n```\n", debut);
    if (fin == std::string::npos) {
        return "";
    }
    return page.substr(debut + 6, fin + 1 - (debut + 6));
}

// The journal of the page's Example, and the line it says verifier prints
// on it; empty when the page has none.
struct ExempleDeLaDoc {
    std::string journal;
    std::string derniereLigne;
};

ExempleDeLaDoc exempleDeLaDoc()
{
    const std::string page = lireFichier(BOUTIQUE_DOC_COMMANDES);
    ExempleDeLaDoc exemple;
    const std::size_t titre = page.find("\n## Example\n\n```\n");
    if (titre == std::string::npos) {
        return exemple;
    }
    const std::size_t debut = titre + 17;
    const std::size_t fin = page.find("\n```\n", debut);
    const std::string annonce = "`boutique-commandes verifier` says of this journal:\n\n```\n";
    const std::size_t dit = page.find(annonce, fin);
    if (fin == std::string::npos || dit == std::string::npos) {
        return exemple;
    }
    exemple.journal = page.substr(debut, fin + 1 - debut);
    const std::size_t ligne = dit + annonce.size();
    exemple.derniereLigne = page.substr(ligne, page.find('\n', ligne) + 1 - ligne);
    return exemple;
}

// ---- What a check says ---------------------------------------------------

// The lines of `journal` (a last fragment without its line end is a line).
std::vector<std::string> lignesDe(const std::string& journal)
{
    std::vector<std::string> lignes;
    std::size_t debut = 0;
    while (debut < journal.size()) {
        std::size_t fin = journal.find('\n', debut);
        if (fin == std::string::npos) {
            fin = journal.size();
        }
        lignes.push_back(journal.substr(debut, fin - debut));
        debut = fin + 1;
    }
    return lignes;
}

std::string pluriel(int n, const std::string& mot)
{
    return std::to_string(n) + " " + mot + (n > 1 ? "s" : "");
}

// What the script prints on `journal` whose chain breaks at `ruptures`:
// a line for each break, then verifier's last line.
std::string sortieAttendue(const std::string& journal, const std::vector<int>& ruptures)
{
    int chainees = 0;
    std::string derniere;
    for (const std::string& ligne : lignesDe(journal)) {
        if (estChainee(ligne)) {
            ++chainees;
            derniere = ligne.substr(ligne.size() - 64);
        }
    }
    std::string sortie;
    for (int ligne : ruptures) {
        sortie += "Ligne " + std::to_string(ligne) + " : chaîne rompue.\n";
    }
    const int nombre = static_cast<int>(ruptures.size());
    if (nombre > 0) {
        return sortie + "Chaîne rompue : " + pluriel(nombre, "rupture") + " sur " +
               pluriel(chainees, "ligne") + " " + (chainees > 1 ? "chaînées" : "chaînée") + ".\n";
    }
    if (chainees == 0) {
        return "Chaîne intacte : 0 ligne chaînée.\n";
    }
    return "Chaîne intacte : " + pluriel(chainees, "ligne") + " " + (chainees > 1 ? "chaînées" : "chaînée") +
           ", dernière empreinte " + derniere + ".\n";
}

// ---- The journals --------------------------------------------------------

// Lines 1 to 3 written before the chain (an order of eight fields, a
// hand-over of three); lines 4 to 6 an order; line 7 the beginning of an
// order whose write failed on an append-only journal, chained over by line
// 8; then an order, its preparation, a hand-over paid by card, a
// cancellation, the day's closing of lines 1 to 12, and an order after it.
// Chained: lines 4, 5, 6 and 8 to 15 (11 lines).
const std::string BASE = enchainer(
    "commande\t1\t2026-12-24T10:00:00+01:00\t1234\t1\t12.00\t0.00\t12.00\n"
    "ligne\t1\t101\t8\t1.50\t12.00\n"
    "retrait\t1\t2026-12-24T10:30:00+01:00\n"
    "commande\t2\t2026-12-25T11:02:03+01:00\t1234\t2\t35.00\t0.00\t35.00\t3.50\t#\n"
    "ligne\t2\t101\t10\t1.50\t15.00\t#\n"
    "ligne\t2\t205\t2\t10.00\t20.00\t#\n"
    "commande\t3\t2026-12-25T11:1\n"
    "commande\t4\t2026-12-25T11:20:41+01:00\t2001\t1\t24.90\t4.90\t20.00\t-2.41\t#\n"
    "ligne\t4\t310\t1\t24.90\t24.90\t#\n"
    "prete\t2\t2026-12-25T11:25:00+01:00\t#\n"
    "retrait\t2\t2026-12-25T11:31:09+01:00\tcarte\t#\n"
    "annulation\t4\t2026-12-25T12:00:12+01:00\t2.41\t#\n"
    "cloture\tjour\t1\t2026-12-25T19:00:00+01:00\t1\t12\t3\t71.90\t4.90\t67.00\t1\t24.90\t2\t0.00\t35.00\t0.00\t"
    "0.00\t12.00\t47.00\t#\n"
    "commande\t5\t2026-12-25T19:05:00+01:00\t3003\t1\t8.00\t0.00\t8.00\t0.80\t#\n"
    "ligne\t5\t120\t4\t2.00\t8.00\t#\n");

// `journal` made of `lignes`, each ended by a line end.
std::string joindre(const std::vector<std::string>& lignes)
{
    std::string journal;
    for (const std::string& ligne : lignes) {
        journal += ligne + "\n";
    }
    return journal;
}

// The line `n` (from 1) of `journal` changed by `changer`.
std::string changerLigne(const std::string& journal, int n, const std::function<void(std::string&)>& changer)
{
    std::vector<std::string> lignes = lignesDe(journal);
    changer(lignes.at(n - 1));
    return joindre(lignes);
}

// `de` replaced by `vers` (its first occurrence) in the line `n`.
std::string remplacer(const std::string& journal, int n, const std::string& de, const std::string& vers)
{
    return changerLigne(journal, n, [&](std::string& ligne) {
        const std::size_t ou = ligne.find(de);
        ASSERT_NE(ou, std::string::npos) << "line " << n << " has no \"" << de << "\"";
        ligne.replace(ou, de.size(), vers);
    });
}

// The character `rang` of the empreinte of line `n` (from 0) made `vers`.
std::string changerEmpreinte(const std::string& journal, int n, std::size_t rang, char vers)
{
    return changerLigne(journal, n, [&](std::string& ligne) {
        ASSERT_TRUE(estChainee(ligne)) << "line " << n << " is not chained";
        ligne[ligne.size() - 64 + rang] = vers;
    });
}

std::string sansLigne(const std::string& journal, int n)
{
    std::vector<std::string> lignes = lignesDe(journal);
    lignes.erase(lignes.begin() + (n - 1));
    return joindre(lignes);
}

// `ligne` put in after the line `n`.
std::string insererApres(const std::string& journal, int n, const std::string& ligne)
{
    std::vector<std::string> lignes = lignesDe(journal);
    lignes.insert(lignes.begin() + n, ligne);
    return joindre(lignes);
}

std::string ligneNumero(const std::string& journal, int n)
{
    return lignesDe(journal).at(n - 1);
}

std::string echanger(const std::string& journal, int a, int b)
{
    std::vector<std::string> lignes = lignesDe(journal);
    std::swap(lignes.at(a - 1), lignes.at(b - 1));
    return joindre(lignes);
}

// The line end of the line `n` taken out: it and the next make one line.
std::string sansFinDeLigne(const std::string& journal, int n)
{
    std::vector<std::string> lignes = lignesDe(journal);
    lignes.at(n - 1) += lignes.at(n);
    lignes.erase(lignes.begin() + n);
    return joindre(lignes);
}

// The first `n` lines of `journal`.
std::string premieresLignes(const std::string& journal, int n)
{
    std::vector<std::string> lignes = lignesDe(journal);
    lignes.resize(n);
    return joindre(lignes);
}

// `journal` with every empreinte made again from the rule, as anyone may.
std::string rechainer(const std::string& journal)
{
    std::vector<std::string> lignes = lignesDe(journal);
    for (std::string& ligne : lignes) {
        if (estChainee(ligne)) {
            ligne.replace(ligne.size() - 64, 64, EMPREINTE_A_CALCULER);
        }
    }
    return enchainer(joindre(lignes));
}

// A journal of `commandes` orders, each a commande, two ligne and a
// retrait, every line chained.
std::string grandJournal(int commandes)
{
    std::string journal;
    for (int n = 1; n <= commandes; ++n) {
        const std::string numero = std::to_string(n);
        journal += "commande\t" + numero + "\t2026-12-25T11:02:03+01:00\t1234\t2\t35.00\t0.00\t35.00\t3.50\t#\n" +
                   "ligne\t" + numero + "\t101\t10\t1.50\t15.00\t#\n" + "ligne\t" + numero +
                   "\t205\t2\t10.00\t20.00\t#\n" + "retrait\t" + numero + "\t2026-12-25T11:31:09+01:00\tcarte\t#\n";
    }
    return enchainer(journal);
}

// ---- Running the script -------------------------------------------------

struct Resultat {
    int statut = -1; // the exit status, -1 when it did not exit by itself
    std::string sortie;
    std::string erreur;
};

// A scratch folder, removed with all it holds when the guard goes.
struct Dossier {
    fs::path chemin = nouveauDossierTemporaire("boutique-script-chaine-");
    Dossier() = default;
    Dossier(const Dossier&) = delete;
    Dossier& operator=(const Dossier&) = delete;
    ~Dossier()
    {
        std::error_code ignoree;
        fs::remove_all(chemin, ignoree);
    }
};

// Runs `commande` in `dossier`, its temporary files in a folder of their own
// that must be left empty.
Resultat lancer(const std::vector<std::string>& commande, const fs::path& dossier)
{
    const fs::path temporaire = dossier / "tmp";
    fs::create_directories(temporaire);
    lanceur::Lancement l;
    l.commande = commande;
    l.dossier = dossier.string();
    l.entree = "/dev/null";
    l.echeance = std::chrono::milliseconds(60000);
    const std::string tmpdir = temporaire.string();
    l.preparer = [tmpdir]() { setenv("TMPDIR", tmpdir.c_str(), 1); };
    lanceur::Processus p;
    lanceur::demarrer(p, l);
    lanceur::terminer(p);
    EXPECT_FALSE(p.bloque) << commande[0] << " did not end";
    Resultat r;
    if (WIFEXITED(p.statut)) {
        r.statut = WEXITSTATUS(p.statut);
    }
    r.sortie = p.sortie;
    r.erreur = p.erreur;
    EXPECT_TRUE(fs::is_empty(temporaire)) << "temporary files left in " << temporaire;
    fs::remove_all(temporaire);
    return r;
}

// The page's script run on `journal`, given as its argument.
Resultat lancerScript(const std::string& journal)
{
    const std::string script = scriptDeLaDoc();
    EXPECT_FALSE(script.empty()) << "no script under its heading in " BOUTIQUE_DOC_COMMANDES;
    Dossier dossier;
    ecrireFichier(dossier.chemin / "verifier-chaine.sh", script);
    ecrireFichier(dossier.chemin / "journal.txt", journal);
    return lancer({"/bin/sh", "verifier-chaine.sh", "journal.txt"}, dossier.chemin);
}

// A shop folder whose journal is `journal`, with no other file: the counter
// reads only the journal.
Resultat lancerVerifier(const std::string& journal)
{
    Dossier dossier;
    fs::create_directories(dossier.chemin / "donnee");
    ecrireFichier(dossier.chemin / "donnee" / "commandes.txt", journal);
    const Resultat r = lancer({comptoir, "verifier"}, dossier.chemin);
    EXPECT_EQ(lireFichier(dossier.chemin / "donnee" / "commandes.txt"), journal) << "verifier changed the journal";
    return r;
}

// What verifier says of the chain itself: its break lines and its last
// line, the lines it writes of the lines before the chain, of the
// fragments and of the lines after it left out.
std::string rupturesEtDerniereLigne(const std::string& sortie)
{
    const std::vector<std::string> lignes = lignesDe(sortie);
    std::string gardees;
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        const std::string fin = " : chaîne rompue.";
        const bool rupture = lignes[i].size() >= fin.size() &&
                             lignes[i].compare(lignes[i].size() - fin.size(), fin.size(), fin) == 0;
        if (rupture || i + 1 == lignes.size()) {
            gardees += lignes[i] + "\n";
        }
    }
    return gardees;
}

// The script and verifier run on `journal` agree: the same breaks, the same
// last line, the same status; and both say what `ruptures` says.
void verifierQueTousDeuxDisent(const std::string& journal, const std::vector<int>& ruptures)
{
    const Resultat script = lancerScript(journal);
    const Resultat verifier = lancerVerifier(journal);
    const std::string attendue = sortieAttendue(journal, ruptures);
    const int statut = ruptures.empty() ? 0 : 1;
    EXPECT_EQ(script.sortie, attendue) << "the script";
    EXPECT_EQ(script.erreur, "") << "the script";
    EXPECT_EQ(script.statut, statut) << "the script";
    EXPECT_EQ(rupturesEtDerniereLigne(verifier.sortie), attendue) << "verifier said:\n" << verifier.sortie;
    EXPECT_EQ(verifier.erreur, "") << "verifier";
    EXPECT_EQ(verifier.statut, statut) << "verifier";
    EXPECT_EQ(script.sortie, rupturesEtDerniereLigne(verifier.sortie)) << "the script and verifier disagree";
    EXPECT_EQ(script.statut, verifier.statut) << "the script and verifier disagree";
}

// ---- Cases: a journal, where its chain breaks ---------------------------

struct Cas {
    std::string nom;
    std::function<std::string()> journal;
    std::vector<int> ruptures; // the line numbers of the breaks, worked out by hand
};

void PrintTo(const Cas& cas, std::ostream* os)
{
    *os << cas.nom;
}

const std::vector<Cas> CAS = {
    {"intact_avant_la_chaine_et_fragment", [] { return BASE; }, {}},
    // A byte of a chained line's record: that line alone (line 6 chains on
    // line 5's empreinte as written, unchanged).
    {"octet_change_dans_une_ligne_chainee", [] { return remplacer(BASE, 5, "\t10\t", "\t11\t"); }, {5}},
    // A line before the chain is covered by the first chained line.
    {"octet_change_avant_la_chaine", [] { return remplacer(BASE, 2, "\t8\t", "\t9\t"); }, {4}},
    // The fragment is covered by the chained line after it.
    {"octet_change_dans_le_fragment", [] { return remplacer(BASE, 7, "T11:1", "T11:2"); }, {8}},
    // Line 9's empreinte changed: line 9, and line 10 which chains on it.
    {"empreinte_changee", [] {
         const char premier = ligneNumero(BASE, 9)[ligneNumero(BASE, 9).size() - 64];
         return changerEmpreinte(BASE, 9, 0, premier == '0' ? '1' : '0');
     }, {9, 10}},
    // The last chained line's empreinte: no line chains on it.
    {"empreinte_de_la_derniere_ligne_changee", [] {
         const char dernier = ligneNumero(BASE, 15).back();
         return changerEmpreinte(BASE, 15, 63, dernier == 'f' ? 'e' : 'f');
     }, {15}},
    // A digit that is no hexadecimal digit: line 9 is no longer chained, it
    // is a fragment covered by line 10, whose bytes then differ.
    {"empreinte_abimee_devient_fragment", [] { return changerEmpreinte(BASE, 9, 63, 'g'); }, {10}},
    // Upper case is not an empreinte either.
    {"empreinte_en_majuscule_devient_fragment", [] {
         const std::string ligne = ligneNumero(BASE, 12);
         const std::size_t lettre = ligne.find_first_of("abcdef", ligne.size() - 64);
         return changerEmpreinte(BASE, 12, lettre - (ligne.size() - 64),
                                 static_cast<char>(std::toupper(static_cast<unsigned char>(ligne[lettre]))));
     }, {13}},
    // A 65th digit: the tab is no longer just before the last 64.
    {"empreinte_d_un_chiffre_de_trop_devient_fragment",
     [] { return changerLigne(BASE, 9, [](std::string& ligne) { ligne += "0"; }); }, {10}},
    // Line 10 removed: the former line 11, now 10, chained on it.
    {"ligne_chainee_retiree", [] { return sansLigne(BASE, 10); }, {10}},
    // The first chained line removed: the next is now the first, from 64 zeros.
    {"premiere_ligne_chainee_retiree", [] { return sansLigne(BASE, 4); }, {4}},
    {"ligne_d_avant_la_chaine_retiree", [] { return sansLigne(BASE, 1); }, {3}},
    {"fragment_retire", [] { return sansLigne(BASE, 7); }, {7}},
    // A line typed by hand after line 10: a fragment of the former line 11.
    {"ligne_tapee_inseree", [] { return insererApres(BASE, 10, "retrait\t4\t2026-12-25T11:40:00+01:00"); },
     {12}},
    // Line 5 copied after line 11: the copy, and the former line 12, now
    // 13, which chains on the copy.
    {"ligne_chainee_copiee_d_ailleurs", [] { return insererApres(BASE, 11, ligneNumero(BASE, 5)); }, {12, 13}},
    // Line 11 twice: the copy breaks; the former line 12 chains on the
    // copy's empreinte, the one it was written on.
    {"ligne_chainee_repetee", [] { return insererApres(BASE, 11, ligneNumero(BASE, 11)); }, {12}},
    // Lines 10 and 11 swapped: each of them, and line 12 after them.
    {"deux_lignes_voisines_echangees", [] { return echanger(BASE, 10, 11); }, {10, 11, 12}},
    // Lines 5 and 14 swapped: each of them and the chained line after each.
    {"deux_lignes_eloignees_echangees", [] { return echanger(BASE, 5, 14); }, {5, 6, 14, 15}},
    {"deux_alterations_eloignees",
     [] { return remplacer(remplacer(BASE, 2, "\t8\t", "\t9\t"), 14, "3003", "3004"); }, {4, 14}},
    // Lines 5 and 6 made one: it ends with line 6's empreinte over other
    // bytes; line 8, now 7, chains on that empreinte as written.
    {"fin_de_ligne_d_une_ligne_chainee_retiree", [] { return sansFinDeLigne(BASE, 5); }, {5}},
    // The fragment's line end is covered too.
    {"fin_de_ligne_du_fragment_retiree", [] { return sansFinDeLigne(BASE, 7); }, {7}},
    // A journal cut after a line, or inside its last line, passes.
    {"coupe_apres_une_ligne", [] { return premieresLignes(BASE, 10); }, {}},
    {"coupe_dans_la_derniere_ligne", [] { return BASE.substr(0, BASE.size() - 30); }, {}},
    // A whole journal rewritten, its chain recomputed, passes.
    {"reecrit_et_rechaine", [] { return rechainer(remplacer(BASE, 5, "\t10\t", "\t11\t")); }, {}},
    // Zeros left by a crash, chained over, are a fragment like any.
    {"fragment_d_octets_nuls", [] {
         return enchainer(premieresLignes(BASE, 6) + std::string(40, '\0') + "\n" + "prete\t2\t2026-12-25T11:25:00+01:00\t#\n");
     }, {}},
    {"octet_nul_change", [] {
         const std::string journal = enchainer(premieresLignes(BASE, 6) + std::string(40, '\0') + "\n" +
                                               "prete\t2\t2026-12-25T11:25:00+01:00\t#\n");
         return remplacer(journal, 7, std::string(1, '\0'), "x");
     }, {8}},
    {"avant_la_chaine_seulement", [] { return premieresLignes(BASE, 3); }, {}},
    {"vide", [] { return std::string(); }, {}},
    // 20,000 chained lines, a byte changed in the last order's first ligne.
    {"vingt_mille_lignes", [] { return remplacer(grandJournal(5000), 19998, "\t101\t", "\t102\t"); }, {19998}},
};

class ScriptChaine : public testing::TestWithParam<Cas> {};

TEST_P(ScriptChaine, ScriptAndVerifierBreakAtTheLinesTheRuleGives)
{
    verifierQueTousDeuxDisent(GetParam().journal(), GetParam().ruptures);
}

INSTANTIATE_TEST_SUITE_P(Journaux, ScriptChaine, testing::ValuesIn(CAS),
                         [](const testing::TestParamInfo<Cas>& cas) { return cas.param.nom; });

// The base journal is what its comment says: lines 1 to 3 and 7 unchained.
TEST(ScriptChaineBase, ChainsTheLinesItSays)
{
    const std::vector<std::string> lignes = lignesDe(BASE);
    ASSERT_EQ(lignes.size(), 15u);
    for (int n = 1; n <= 15; ++n) {
        EXPECT_EQ(estChainee(lignes[n - 1]), n >= 4 && n != 7) << "line " << n;
    }
}

// The page's Example is a chained journal whose empreintes are the rule's,
// and the script says of it what the page says verifier does.
TEST(ScriptChaineExemple, TheExampleIsChainedByTheRule)
{
    const ExempleDeLaDoc exemple = exempleDeLaDoc();
    ASSERT_FALSE(exemple.journal.empty()) << "no Example block in " BOUTIQUE_DOC_COMMANDES;
    EXPECT_EQ(exemple.journal, rechainer(exemple.journal));
    for (const std::string& ligne : lignesDe(exemple.journal)) {
        EXPECT_TRUE(estChainee(ligne)) << ligne;
    }
    const Resultat r = lancerScript(exemple.journal);
    EXPECT_EQ(r.sortie, exemple.derniereLigne);
    EXPECT_EQ(r.sortie, sortieAttendue(exemple.journal, {}));
    EXPECT_EQ(r.statut, 0);
    const Resultat v = lancerVerifier(exemple.journal);
    EXPECT_EQ(v.sortie, exemple.derniereLigne);
    EXPECT_EQ(v.statut, 0);
}

// Without an argument the script reads donnee/commandes.txt.
TEST(ScriptChaineJournal, ReadsTheShopsJournalByDefault)
{
    Dossier dossier;
    ecrireFichier(dossier.chemin / "verifier-chaine.sh", scriptDeLaDoc());
    fs::create_directories(dossier.chemin / "donnee");
    const std::string journal = remplacer(BASE, 5, "\t10\t", "\t11\t");
    ecrireFichier(dossier.chemin / "donnee" / "commandes.txt", journal);
    const Resultat r = lancer({"/bin/sh", "verifier-chaine.sh"}, dossier.chemin);
    EXPECT_EQ(r.sortie, sortieAttendue(journal, {5}));
    EXPECT_EQ(r.statut, 1);
}

// A journal missing, or a folder: one line on standard error, status 1.
TEST(ScriptChaineJournal, SaysWhenItCannotReadTheJournal)
{
    for (const bool dossierALaPlace : {false, true}) {
        Dossier dossier;
        ecrireFichier(dossier.chemin / "verifier-chaine.sh", scriptDeLaDoc());
        if (dossierALaPlace) {
            fs::create_directories(dossier.chemin / "journal.txt");
        }
        const Resultat r = lancer({"/bin/sh", "verifier-chaine.sh", "journal.txt"}, dossier.chemin);
        EXPECT_EQ(r.sortie, "");
        EXPECT_EQ(r.erreur, "Lecture impossible : journal.txt.\n");
        EXPECT_EQ(r.statut, 1);
    }
}

// ---- A journal written by the programs ----------------------------------

// The sample shop: client 1234 has 20.00 in its kitty, 2001 has 3.30;
// article 101 costs 1.50, 205 costs 10.00.
const std::string ARTICLES = "\t 101\t  2.00\t 3.00\t 1.50\n"
                             "\t 205\t  0.50\t 1.00\t 10.00\n"
                             "\t 310\t  12.50\t 40.00\t 24.90\n";
const std::string CLIENTS = "1234 20.00 0\n2001 3.30 0\n";
const std::string MDP = "sdwurq 3";

// A checkout of `client` without a budget: `quantite` of article
// `reference`, then the quit choice.
std::string achat(int client, int reference, int quantite)
{
    return "2\n" + std::to_string(client) + "\n0\n100\n100\n3\n" + std::to_string(reference) + "\n" +
           std::to_string(quantite) + "\n9\n";
}

// Lines 1 to 3 written before the chain, an order chained in lines 4 and 5,
// then the beginning of a hand-over torn at the end, with no line end.
const std::string AVANT_LES_PROGRAMMES =
    enchainer("commande\t1\t2026-12-24T10:00:00+01:00\t1234\t1\t12.00\t0.00\t12.00\n"
              "ligne\t1\t101\t8\t1.50\t12.00\n"
              "retrait\t1\t2026-12-24T10:30:00+01:00\n"
              "commande\t2\t2026-12-25T10:00:00+01:00\t1234\t1\t15.00\t0.00\t15.00\t1.50\t#\n"
              "ligne\t2\t101\t10\t1.50\t15.00\t#\n") +
    "retrait\t2\t2026-12-2";

// The number (from 1) of the first line of `journal` that begins with
// `debut`; 0 when none does.
int ligneQuiCommencePar(const std::string& journal, const std::string& debut)
{
    const std::vector<std::string> lignes = lignesDe(journal);
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        if (lignes[i].compare(0, debut.size(), debut) == 0) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

class JournalDesProgrammes : public testing::Test {
protected:
    // Runs `commande` in the shop, `entree` on its standard input; it must
    // end with status 0.
    void lancerDansLaBoutique(const std::vector<std::string>& commande, const std::string& entree = "")
    {
        const fs::path fichierEntree = dossier_.chemin / "entree.txt";
        ecrireFichier(fichierEntree, entree);
        lanceur::Lancement l;
        l.commande = commande;
        l.dossier = dossier_.chemin.string();
        l.entree = fichierEntree.string();
        l.echeance = std::chrono::milliseconds(30000);
        lanceur::Processus p;
        lanceur::demarrer(p, l);
        lanceur::terminer(p);
        fs::remove(fichierEntree);
        std::string ligne;
        for (const std::string& mot : commande) {
            ligne += mot + " ";
        }
        EXPECT_TRUE(WIFEXITED(p.statut) && WEXITSTATUS(p.statut) == 0)
            << ligne << ": " << lanceur::decrire(p) << "\n" << p.erreur;
    }

    // The journal of the shop after two orders, a preparation, a hand-over
    // undone and made again another way, a cancellation, the day's and the
    // month's closings, then an order handed over with no way given and
    // another day's closing.
    std::string ecrireLeJournal()
    {
        fs::create_directories(dossier_.chemin / "donnee");
        ecrireFichier(dossier_.chemin / "donnee" / "articles.txt", ARTICLES);
        ecrireFichier(dossier_.chemin / "donnee" / "client.txt", CLIENTS);
        ecrireFichier(dossier_.chemin / "donnee" / "mdp.txt", MDP);
        ecrireFichier(dossier_.chemin / "donnee" / "commandes.txt", AVANT_LES_PROGRAMMES);
        lancerDansLaBoutique({boutique}, achat(1234, 101, 10));
        lancerDansLaBoutique({boutique}, achat(2001, 205, 2));
        lancerDansLaBoutique({comptoir, "prete", "3"});
        lancerDansLaBoutique({comptoir, "retirer", "3", "carte"});
        lancerDansLaBoutique({comptoir, "annuler-retrait", "3"});
        lancerDansLaBoutique({comptoir, "retirer", "3", "especes"});
        lancerDansLaBoutique({comptoir, "annuler", "4"});
        lancerDansLaBoutique({comptoir, "cloture"});
        lancerDansLaBoutique({comptoir, "cloture", "mois"});
        lancerDansLaBoutique({boutique}, achat(1234, 205, 1));
        lancerDansLaBoutique({comptoir, "retirer", "5"});
        lancerDansLaBoutique({comptoir, "cloture", "jour"});
        return lireFichier(dossier_.chemin / "donnee" / "commandes.txt");
    }

    Dossier dossier_;
};

// The programs chain every line they write, and the first checkout ends the
// torn hand-over with a line end and covers it; verifier says so of the
// lines before, and the script agrees with it.
TEST_F(JournalDesProgrammes, ScriptAndVerifierFindItIntact)
{
    const std::string journal = ecrireLeJournal();
    ASSERT_EQ(journal.compare(0, AVANT_LES_PROGRAMMES.size() + 1, AVANT_LES_PROGRAMMES + "\n"), 0) << journal;
    const std::vector<std::string> lignes = lignesDe(journal);
    // Then orders 3, 4 and 5 of one ligne each, and 9 counter records.
    ASSERT_EQ(lignes.size(), 6u + 6u + 9u) << journal;
    for (std::size_t i = 6; i < lignes.size(); ++i) {
        EXPECT_TRUE(estChainee(lignes[i])) << "line " << i + 1 << ": " << lignes[i];
    }
    verifierQueTousDeuxDisent(journal, {});
    const Resultat v = lancerVerifier(journal);
    EXPECT_EQ(v.sortie, "Lignes 1 à 3 : écrites avant la chaîne.\n"
                        "Ligne 6 : fragment, couvert par la ligne 7.\n" +
                            sortieAttendue(journal, {}));
}

// The same journal altered where a shop's records would be: both find the
// breaks the rule gives, where the altered lines stand in that journal.
TEST_F(JournalDesProgrammes, ScriptAndVerifierFindTheSameBreaks)
{
    const std::string journal = ecrireLeJournal();
    const int commande3 = ligneQuiCommencePar(journal, "commande\t3\t");
    const int paiement = ligneQuiCommencePar(journal, "retrait\t3\t");
    const int annulation = ligneQuiCommencePar(journal, "annulation\t4\t");
    const int cloture = ligneQuiCommencePar(journal, "cloture\tjour\t1\t");
    const int commande5 = ligneQuiCommencePar(journal, "commande\t5\t");
    ASSERT_EQ(commande3, 7);
    ASSERT_GT(paiement, commande3);
    ASSERT_GT(annulation, paiement);
    ASSERT_GT(cloture, annulation);
    ASSERT_GT(commande5, cloture);

    const char premier = ligneNumero(journal, cloture)[ligneNumero(journal, cloture).size() - 64];
    const struct {
        const char* alteration;
        std::string journal;
        std::vector<int> ruptures;
    } cas[] = {
        {"a hand-over's way of payment changed", remplacer(journal, paiement, "\tcarte\t", "\tcheque\t"),
         {paiement}},
        {"a line before the chain changed", remplacer(journal, 2, "\t8\t", "\t9\t"), {4}},
        {"the torn hand-over changed", remplacer(journal, 6, "2026-12-2", "2026-12-3"), {7}},
        {"the cancellation removed: the line after it takes its number", sansLigne(journal, annulation),
         {annulation}},
        {"the day's first closing's empreinte changed",
         changerEmpreinte(journal, cloture, 0, premier == '0' ? '1' : '0'), {cloture, cloture + 1}},
        {"two orders' first lines swapped, far apart", echanger(journal, commande3, commande5),
         {commande3, commande3 + 1, commande5, commande5 + 1}},
        {"cut after the day's first closing", premieresLignes(journal, cloture), {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.alteration);
        verifierQueTousDeuxDisent(c.journal, c.ruptures);
    }
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // ctest lists the tests with --gtest_list_tests alone: only a run needs
    // the programs.
    if (argc == 1 && GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s BOUTIQUE BOUTIQUE_COMMANDES\n", argv[0]);
        return 2;
    }
    boutique = fs::absolute(argv[1]).string();
    comptoir = fs::absolute(argv[2]).string();
    return RUN_ALL_TESTS();
}
