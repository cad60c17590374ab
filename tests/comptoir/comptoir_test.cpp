// The counter, boutique-commandes, run for real in a scratch shop folder on
// journal fixtures: each command, each error, damaged records, anomalies,
// a journal of 10,000 orders, the lock, a link, a failed write. The exact
// standard output, standard error, exit status and journal afterwards.
//
// Every line a program writes ends with its empreinte: the journals here are
// written with the placeholder "\t#" in its place, and given their
// empreintes, apart from the program, by `enchainer` (soutien/chaine.h),
// before they go in donnee/ and as they are expected afterwards. A few are
// journals written before the chain, without empreintes.
//
// The clock and the time zone are fixed where the output depends on them
// (retirer writes the time; jour takes today by default): the program runs
// under faketime (Debian package faketime), frozen at 2026-12-25 11:31:09,
// with TZ=CET-1, a POSIX time zone that needs no zone files. Those cases are
// skipped when faketime is missing.
#include "lanceur.h"
#include "soutien/chaine.h"
#include "soutien/fichiers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The path of the counter under test, set by main before the tests run. It stays empty when the
// tests are merely listed.
std::string programme;

// The frozen clock of the cases that need one.
const char HEURE_FIXE[] = "2026-12-25 11:31:09";
// The same instant as HEURE_FIXE in the journal's form, with the +01:00 offset that TZ=CET-1
// gives. The two must change together, along with the texts below that spell out 11:31:09.
const char HEURE_FIXE_JOURNAL[] = "2026-12-25T11:31:09+01:00";

// Returns the first faketime that can be executed, or an empty string. The empty string is what
// the tests check to skip themselves, and lancement puts a found path at the head of the command.
std::string faketime()
{
    for (const char* chemin : {"/usr/bin/faketime", "/usr/local/bin/faketime"}) {
        if (access(chemin, X_OK) == 0) {
            return chemin;
        }
    }
    return "";
}

// ---- Journal records, tab-separated as the journal writes them -----------

// Each line ends with the placeholder of its empreinte, "\t#".
const std::string FIN = std::string("\t") + EMPREINTE_A_CALCULER + "\n";

std::string commande(int n, const char* heure, int client, int lignes, const char* total,
                     const char* deduction, const char* aPayer)
{
    return "commande\t" + std::to_string(n) + "\t" + heure + "\t" + std::to_string(client) + "\t" +
           std::to_string(lignes) + "\t" + total + "\t" + deduction + "\t" + aPayer + FIN;
}

std::string ligne(int n, int reference, int quantite, const char* unitaire, const char* prix)
{
    return "ligne\t" + std::to_string(n) + "\t" + std::to_string(reference) + "\t" +
           std::to_string(quantite) + "\t" + unitaire + "\t" + prix + FIN;
}

// `moyen`: how the order was paid; `retirer N` alone records non-precise.
std::string retrait(int n, const char* heure, const char* moyen = "non-precise")
{
    return "retrait\t" + std::to_string(n) + "\t" + heure + "\t" + moyen + FIN;
}

// `texte` as the counter wrote it before the chain: the placeholder taken
// off each line's end, and a `retrait` left with its three fields.
std::string avantLaChaine(const std::string& texte)
{
    std::string resultat;
    std::istringstream lignes(texte);
    for (std::string l; std::getline(lignes, l);) {
        const std::string marque = FIN.substr(0, FIN.size() - 1);
        if (l.size() >= marque.size() && l.compare(l.size() - marque.size(), marque.size(), marque) == 0) {
            l.resize(l.size() - marque.size());
            if (l.rfind("retrait\t", 0) == 0) {
                l.resize(l.rfind('\t')); // the payment way
            }
        }
        resultat += l + (lignes.eof() ? "" : "\n");
    }
    return resultat;
}

// `texte` with each empreinte put back to its placeholder: `enchainer` of it
// is `texte` itself when every empreinte is the one its chain gives.
std::string empreintesOtees(const std::string& texte)
{
    std::string resultat;
    std::istringstream lignes(texte);
    for (std::string l; std::getline(lignes, l);) {
        if (estChainee(l)) {
            l.replace(l.size() - 64, 64, EMPREINTE_A_CALCULER);
        }
        resultat += l + (lignes.eof() ? "" : "\n");
    }
    return resultat;
}

// The journal of docs/commandes.md: order 1 handed over, order 2 to hand over.
const std::string COMMANDE_1 = commande(1, "2026-12-25T11:02:03+01:00", 1234, 2, "35.00", "0.00", "35.00") +
                               ligne(1, 101, 10, "1.50", "15.00") + ligne(1, 205, 2, "10.00", "20.00");
// Two journal lines, with a deduction that is not zero: 24.90 - 4.90 leaves 20.00 to collect.
const std::string COMMANDE_2 = commande(2, "2026-12-25T11:20:41+01:00", 2001, 1, "24.90", "4.90", "20.00") +
                               ligne(2, 310, 1, "24.90", "24.90");
const std::string RETRAIT_1 = retrait(1, "2026-12-25T11:31:09+01:00");
const std::string EXEMPLE = COMMANDE_1 + COMMANDE_2 + RETRAIT_1;

// ---- The texts expected (docs/comptoir.md) --------------------------------

const std::string BLOC_1 = "\n"
                           "Commande n° 1 : client 1234, le 2026-12-25 à 11:02:03\n"
                           "    Référence     Quantité   Prix unitaire      Prix ligne\n"
                           "          101           10            1.50           15.00\n"
                           "          205            2           10.00           20.00\n"
                           "                                   Total :           35.00\n"
                           "                        Cagnotte déduite :            0.00\n"
                           "                             À encaisser :           35.00\n";
// The leading blank line belongs to the block, so a list is its heading followed by the blocks
// simply joined together.
const std::string BLOC_2 = "\n"
                           "Commande n° 2 : client 2001, le 2026-12-25 à 11:20:41\n"
                           "    Référence     Quantité   Prix unitaire      Prix ligne\n"
                           "          310            1           24.90           24.90\n"
                           "                                   Total :           24.90\n"
                           "                        Cagnotte déduite :            4.90\n"
                           "                             À encaisser :           20.00\n";
// Order 1 is absent because its retrait is in EXEMPLE. Cases that append only ignored records
// expect this same list, which shows that the rest of the journal was still read.
const std::string LISTE_EXEMPLE = "Commandes à remettre : 1\n" + BLOC_2;

const std::string USAGE = "Utilisation : boutique-commandes [preparer | verifier | jour [AAAA-MM-JJ]]\n"
                          "              boutique-commandes cloture [jour|mois|annee]\n"
                          "              boutique-commandes retirer N [especes|carte|cheque|autre]\n"
                          "              boutique-commandes prete|annuler|annuler-retrait N\n"
                          "Aide : boutique-commandes --help\n";

// The help as docs/comptoir.md shows it: the block under its heading "The
// help", so that the page and the program cannot drift apart.
std::string aideDeLaDoc()
{
    const std::string page = lireFichier(BOUTIQUE_DOC_COMPTOIR);
    const std::size_t titre = page.find("## The help: `boutique-commandes --help`");
    const std::size_t debut = page.find("```text\n", titre);
    const std::size_t fin = page.find("\n```\n", debut);
    if (titre == std::string::npos || debut == std::string::npos || fin == std::string::npos) {
        return "(no help block in " BOUTIQUE_DOC_COMPTOIR ")";
    }
    return page.substr(debut + 8, fin + 1 - (debut + 8));
}

const std::string AIDE = aideDeLaDoc();

// Shared by the three cases that have donnee/ but no journal in it, whatever the command.
const std::string JOURNAL_ETEINT = "Le journal des commandes n'est pas activé : donnee/commandes.txt n'existe pas.\n"
                                   "Pour l'activer : touch donnee/commandes.txt\n";

std::string anomalie(int ligne, const std::string& quoi)
{
    return "Attention : donnee/commandes.txt, ligne " + std::to_string(ligne) + " : " + quoi + "\n";
}

// ---- Running the program -------------------------------------------------

struct Resultat {
    int statut = -1; // the exit status, -1 when it did not exit by itself
    std::string sortie;
    std::string erreur;
};

// Sets, in the child about to run the program, the time zone and what the
// frozen clock needs: the lock's wait of a second counted in real time, and
// AddressSanitizer content not to be the first library loaded.
void environnement()
{
    // POSIX writes the offset with the opposite sign: CET-1 is one hour ahead of UTC, hence the
    // +01:00 in the expected records.
    setenv("TZ", "CET-1", 1);
    setenv("FAKETIME_DONT_FAKE_MONOTONIC", "1", 1);
    std::string asan = "verify_asan_link_order=0";
    // Options already set by the caller are kept in front: "detect_leaks=0" becomes
    // "detect_leaks=0:verify_asan_link_order=0".
    if (const char* avant = getenv("ASAN_OPTIONS"); avant != nullptr && *avant != '\0') {
        asan = std::string(avant) + ":" + asan;
    }
    setenv("ASAN_OPTIONS", asan.c_str(), 1);
}

// Builds a run without starting it, so that the lock tests can change its deadline and start it
// themselves. With the frozen clock the command is faketime, -f, the time, the program, then the
// arguments; callers must first have checked that faketime() is not empty.
lanceur::Lancement lancement(const fs::path& travail, const std::vector<std::string>& arguments,
                             bool horlogeFixe)
{
    lanceur::Lancement l;
    if (horlogeFixe) {
        // With -f the time is taken as an absolute, frozen clock. Without it the clock would start
        // at that time and run on, and the seconds written by retirer could vary.
        l.commande = {faketime(), "-f", HEURE_FIXE};
    }
    l.commande.push_back(programme);
    l.commande.insert(l.commande.end(), arguments.begin(), arguments.end());
    l.dossier = travail.string();
    // Standard input is at its end from the start, so the run cannot wait on a terminal.
    l.entree = "/dev/null";
    l.preparer = environnement;
    return l;
}

// Waits for a started run and turns it into a Resultat. The check on `bloque` is an EXPECT because
// an ASSERT cannot be used in a function that returns a value; the result is filled in either way,
// so the caller's comparisons still show what was captured.
Resultat conclure(lanceur::Processus& p)
{
    lanceur::terminer(p);
    Resultat r;
    EXPECT_FALSE(p.bloque) << "the counter did not end";
    // WEXITSTATUS means something only after a normal exit. A run ended by a signal keeps -1,
    // which matches none of the expected statuses 0, 1 and 2.
    if (WIFEXITED(p.statut)) {
        r.statut = WEXITSTATUS(p.statut);
    }
    r.sortie = p.sortie;
    r.erreur = p.erreur;
    return r;
}

class Comptoir : public testing::Test {
protected:
    void SetUp() override
    {
        travail_ = nouveauDossierTemporaire("boutique-comptoir-");
    }

    void TearDown() override
    {
        // The folder is kept after a failure so that the journal can be examined. A failed mkdtemp
        // also counts as a failure, so remove_all is not reached with an empty path.
        if (!HasFailure()) {
            fs::remove_all(travail_);
        } else {
            std::printf("working directory kept: %s\n", travail_.c_str());
        }
    }

    fs::path journal() const { return travail_ / "donnee" / "commandes.txt"; }

    // Writes `contenu`, its placeholders given their empreintes, as the journal.
    void ecrireJournal(const std::string& contenu)
    {
        fs::create_directories(travail_ / "donnee");
        ecrireFichier(journal(), enchainer(contenu));
    }

    // Runs the counter with `arguments` in the shop folder; with
    // `horlogeFixe`, under the frozen clock.
    Resultat lancer(const std::vector<std::string>& arguments, bool horlogeFixe = false,
                    const std::function<void()>& preparer = {})
    {
        lanceur::Lancement l = lancement(travail_, arguments, horlogeFixe);
        if (preparer) {
            // Assigning `preparer` replaces the one that lancement installed, so environnement has
            // to be called again here; without it the run would lose its time zone and the
            // settings of the frozen clock. The test's own preparation comes last and has the
            // final say.
            l.preparer = [preparer]() {
                environnement();
                preparer();
            };
        }
        // Starts the run and waits for its end. Tests that must act during a run, or overlap
        // several, call lancement, demarrer and conclure separately instead.
        lanceur::Processus p;
        lanceur::demarrer(p, l);
        return conclure(p);
    }

    // Uses EXPECT for all three, so one failure shows the status and both streams together. The
    // journal is not looked at here: callers compare it themselves.
    void verifier(const Resultat& r, int statut, const std::string& sortie, const std::string& erreur)
    {
        EXPECT_EQ(r.statut, statut);
        EXPECT_EQ(r.sortie, sortie);
        EXPECT_EQ(r.erreur, erreur);
    }

    fs::path travail_;
};

// A macro because GTEST_SKIP returns from the function it is written in: in a helper function it
// would leave the helper and the test would go on. Use it before the first run under the frozen
// clock.
#define SANS_FAKETIME_PASSER()                                                                     \
    if (faketime().empty()) {                                                                      \
        GTEST_SKIP() << "faketime is missing (Debian package faketime): the clock cannot be fixed"; \
    }

// ---- Cases: a journal, a command line, what comes out --------------------

struct Cas {
    // Becomes the end of the GoogleTest name, so it must be unique in the table and made of
    // letters, digits or underscores.
    std::string nom;
    std::optional<std::string> journal; // nullopt: donnee/ without the journal
    std::vector<std::string> arguments;
    int statut;
    std::string sortie;
    std::string erreur;
    std::optional<std::string> apres; // the journal afterwards; nullopt: unchanged
    // Last and defaulted, so that a row can stop at `apres`. It must be true for a successful
    // retirer, which writes the time to the journal, and for a jour without a date that finds
    // donnee/commandes.txt.
    bool horlogeFixe = false;
};

// A failing case is shown by its name.
void PrintTo(const Cas& cas, std::ostream* os)
{
    *os << cas.nom;
}

const std::string ANOMALIES = EXEMPLE + retrait(9, "2026-12-25T11:40:00+01:00", "especes") +
                              retrait(1, "2026-12-25T11:41:00+01:00", "cheque");

// The day's closing of EXEMPLE: its six lines, orders 1 and 2, order 1
// handed over (35.00, the way not told).
const std::string CLOTURE = std::string("cloture\tjour\t1\t2026-12-25T19:00:00+01:00\t1\t6") +
                            "\t2\t59.90\t4.90\t55.00\t0\t0.00" +        // the orders, none cancelled
                            "\t1\t0.00\t0.00\t0.00\t0.00\t35.00" +      // the hand-over, by way
                            "\t59.90" + FIN;                            // the perpetual total

// Order 1's second line lacks its line price; then a line that is no
// record; order 2 whole; the retrait of order 1, which is not whole.
const std::string ABIME_AU_MILIEU = commande(1, "2026-12-25T11:02:03+01:00", 1234, 2, "35.00", "0.00", "35.00") +
                                    ligne(1, 101, 10, "1.50", "15.00") + "ligne\t1\t205\t2\t10.00\n" +
                                    "n'importe quoi\n" + COMMANDE_2 + RETRAIT_1;

// A second order 2, from a checkout that saved without the lock.
const std::string COMMANDE_2_BIS = commande(2, "2026-12-25T11:21:05+01:00", 3003, 1, "8.00", "0.00", "8.00") +
                                   ligne(2, 120, 4, "2.00", "8.00");
// Client, time and amounts all differ from BLOC_2, so the output shows which of the two orders
// numbered 2 a retrait was counted for.
const std::string BLOC_2_BIS = "\n"
                               "Commande n° 2 : client 3003, le 2026-12-25 à 11:21:05\n"
                               "    Référence     Quantité   Prix unitaire      Prix ligne\n"
                               "          120            4            2.00            8.00\n"
                               "                                   Total :            8.00\n"
                               "                        Cagnotte déduite :            0.00\n"
                               "                             À encaisser :            8.00\n";
const std::string DOUBLE = anomalie(7, "numéro de commande 2 en double ; chaque retrait du 2 compte pour la plus "
                                       "ancienne encore à remettre.");

// Order 2 chained, then its first line's end made "\r\n" by an editor.
std::string finDeLigneWindows()
{
    std::string texte = enchainer(COMMANDE_2);
    texte.insert(texte.find('\n'), "\r");
    return texte;
}

// Values as a session may compute them: a negative quantity, a deduction
// beyond the total, and amounts that are not numbers.
const std::string VALEURS_LIMITES =
    commande(1, "2026-12-26T09:00:00+01:00", 7, 1, "-3.50", "0.00", "-3.50") + ligne(1, 101, -7, "0.50", "-3.50") +
    commande(2, "2026-12-26T09:10:00+01:00", 8, 1, "12.25", "20.00", "-7.75") + ligne(2, 102, 1, "12.25", "12.25") +
    commande(3, "2026-12-27T09:00:00+01:00", 9, 1, "inf", "0.00", "inf") + ligne(3, 103, 1, "inf", "inf") +
    commande(4, "2026-12-27T10:00:00+01:00", 9, 1, "1.00", "0.00", "1.00") + ligne(4, 104, 1, "1.00", "1.00");

// Lays out a day's figures from values already worked out by the caller. For 2026-12-26 in
// VALEURS_LIMITES these are -3.50 + 12.25 = 8.75 in total, 20.00 deducted, and -3.50 - 7.75 =
// -11.25 to collect.
std::string bilan(const char* date, const char* commandes, const char* total, const char* deduction,
                  const char* aPayer, const char* aRemettre)
{
    // Pads between label and value so that a line takes 32 columns: "Total :" with 59.90 gets 32 -
    // 7 - 5 = 20 spaces. The label's width is passed in because its length in bytes is larger when
    // it has accents: "Cagnotte déduite :" is 18 columns but 19 bytes in UTF-8. Label and value
    // must not exceed 32 columns together, as the subtraction is unsigned.
    auto chiffre = [](const char* libelle, const char* valeur, std::size_t colonnesLibelle) {
        return std::string(libelle) + std::string(32 - colonnesLibelle - std::strlen(valeur), ' ') + valeur +
               "\n";
    };
    return std::string("Bilan du ") + date + "\n" + chiffre("Commandes :", commandes, 11) +
           chiffre("Total :", total, 7) + chiffre("Cagnotte déduite :", deduction, 18) +
           chiffre("À encaisser :", aPayer, 13) + chiffre("Encore à remettre :", aRemettre, 19);
}

// ---- What preparer gathers ----------------------------------------------

// A whole order `n` with these lines, {reference, quantity} each (the
// amounts play no part in the preparation).
std::string commandeDe(int n, const std::vector<std::pair<int, int>>& lignes)
{
    std::string texte = commande(n, "2026-12-25T10:00:00+01:00", 1000 + n, static_cast<int>(lignes.size()), "1.00",
                                 "0.00", "1.00");
    for (const auto& [reference, quantite] : lignes) {
        texte += ligne(n, reference, quantite, "1.00", "1.00");
    }
    return texte;
}

// Orders `numeros`, each with reference 7 once, quantity 1; those of
// `avecLe9` also with reference 9, quantity 2.
std::string commandesDu7(const std::vector<int>& numeros, const std::vector<int>& avecLe9 = {})
{
    std::string texte;
    for (int n : numeros) {
        if (std::find(avecLe9.begin(), avecLe9.end(), n) != avecLe9.end()) {
            texte += commandeDe(n, {{7, 1}, {9, 2}});
        } else {
            texte += commandeDe(n, {{7, 1}});
        }
    }
    return texte;
}

// A row of the preparation's table: two spaces, the reference on 11, two
// spaces, the quantity on 11, three spaces, the orders (their first line).
std::string rangee(const std::string& reference, const std::string& quantite, const std::string& commandes)
{
    auto aDroiteSur11 = [](const std::string& texte) { return std::string(11 - texte.size(), ' ') + texte; };
    return "  " + aDroiteSur11(reference) + "  " + aDroiteSur11(quantite) + "   " + commandes + "\n";
}

// The further lines of a row's orders start under its first number.
const std::string SOUS_LES_COMMANDES(29, ' ');

const std::string TITRES_PREPARATION = "\n    Référence     Quantité   Commandes\n";

// Three orders sharing references: 101 twice in order 1, a 0 and a
// negative quantity in order 3; order 2 handed over, not counted.
const std::string PREPARATION = commandeDe(1, {{101, 10}, {205, 2}, {101, 2}}) +
                                commandeDe(2, {{101, 5}, {310, 1}}) + retrait(2, HEURE_FIXE_JOURNAL) +
                                commandeDe(3, {{101, 0}, {205, -3}, {-40, 7}});

std::vector<Cas> lesCas()
{
    std::vector<Cas> cas = {
        // Each command.
        {"ListeLesCommandesARemettreLaPlusAncienneEnPremier", COMMANDE_1 + COMMANDE_2, {}, 0,
         "Commandes à remettre : 2\n" + BLOC_1 + BLOC_2, "", {}},
        {"ListeSansLesCommandesRetirees", EXEMPLE, {}, 0, LISTE_EXEMPLE, "", {}},
        {"ListeVide", "", {}, 0, "Aucune commande à remettre.\n", "", {}},
        // A journal written before the chain reads as it did; the chain may
        // start anywhere in it.
        {"ListeDUnJournalEcritAvantLaChaine", avantLaChaine(EXEMPLE), {}, 0, LISTE_EXEMPLE, "", {}},
        {"ListeDUnJournalChaineEnCoursDeRoute", avantLaChaine(COMMANDE_1 + COMMANDE_2) + RETRAIT_1, {}, 0,
         LISTE_EXEMPLE, "", {}},
        // A closing is a whole record, of no order.
        {"ListeAvecUneCloture", EXEMPLE + CLOTURE, {}, 0, LISTE_EXEMPLE, "", {}},
        {"ListeToutRetire", EXEMPLE + retrait(2, HEURE_FIXE_JOURNAL), {}, 0, "Aucune commande à remettre.\n", "", {}},
        {"RetirerAjouteLeRetraitALHeureLocale", EXEMPLE, {"retirer", "2"}, 0,
         "Retrait de la commande n° 2 enregistré : client 2001, à encaisser 20.00.\n", "",
         EXEMPLE + retrait(2, HEURE_FIXE_JOURNAL), true},
        {"RetirerAccepteDesZerosEnTete", EXEMPLE, {"retirer", "002"}, 0,
         "Retrait de la commande n° 2 enregistré : client 2001, à encaisser 20.00.\n", "",
         EXEMPLE + retrait(2, HEURE_FIXE_JOURNAL), true},
        {"RetirerTermineDAbordUneLigneCoupee", EXEMPLE + "commande\t3\t2026-12-25T11:4", {"retirer", "2"}, 0,
         "Retrait de la commande n° 2 enregistré : client 2001, à encaisser 20.00.\n", "",
         EXEMPLE + "commande\t3\t2026-12-25T11:4\n" + retrait(2, HEURE_FIXE_JOURNAL), true},
        // The first line of the chain covers all the journal before it.
        {"RetirerDansUnJournalEcritAvantLaChaine", avantLaChaine(EXEMPLE), {"retirer", "2"}, 0,
         "Retrait de la commande n° 2 enregistré : client 2001, à encaisser 20.00.\n", "",
         avantLaChaine(EXEMPLE) + retrait(2, HEURE_FIXE_JOURNAL), true},
        {"RetirerApresUneCloture", EXEMPLE + CLOTURE, {"retirer", "2"}, 0,
         "Retrait de la commande n° 2 enregistré : client 2001, à encaisser 20.00.\n", "",
         EXEMPLE + CLOTURE + retrait(2, HEURE_FIXE_JOURNAL), true},
        {"RetirerUneCommandeInconnue", EXEMPLE, {"retirer", "3"}, 1, "",
         "Pas de commande n° 3 dans donnee/commandes.txt : aucun retrait enregistré.\n", {}, true},
        {"RetirerUneCommandeDejaRetiree", EXEMPLE, {"retirer", "1"}, 1, "",
         "La commande n° 1 a déjà été retirée, le 2026-12-25 à 11:31:09 : aucun retrait enregistré.\n", {},
         true},
        {"RetirerDansUnJournalVide", "", {"retirer", "1"}, 1, "",
         "Pas de commande n° 1 dans donnee/commandes.txt : aucun retrait enregistré.\n", {}, true},
        {"JourDonne", EXEMPLE, {"jour", "2026-12-25"}, 0, bilan("2026-12-25", "2", "59.90", "4.90", "55.00", "1"),
         "", {}},
        {"JourParDefautAujourdhui", EXEMPLE + COMMANDE_2_BIS, {"jour"}, 0,
         bilan("2026-12-25", "3", "67.90", "4.90", "63.00", "2"), DOUBLE, {}, true},
        {"JourSansCommande", EXEMPLE, {"jour", "2026-12-24"}, 0, bilan("2026-12-24", "0", "0.00", "0.00", "0.00", "0"),
         "", {}},
        {"JourDUnJournalEcritAvantLaChaine", avantLaChaine(EXEMPLE), {"jour", "2026-12-25"}, 0,
         bilan("2026-12-25", "2", "59.90", "4.90", "55.00", "1"), "", {}},
        {"JourAvecUneCloture", EXEMPLE + CLOTURE, {"jour", "2026-12-25"}, 0,
         bilan("2026-12-25", "2", "59.90", "4.90", "55.00", "1"), "", {}},
        {"JourValeursNegatives", VALEURS_LIMITES, {"jour", "2026-12-26"}, 0,
         bilan("2026-12-26", "2", "8.75", "20.00", "-11.25", "2"), "", {}},
        {"JourMontantInfini", VALEURS_LIMITES, {"jour", "2026-12-27"}, 0,
         bilan("2026-12-27", "2", "inf", "0.00", "inf", "2"), "", {}},
        {"ListeValeursLimites", VALEURS_LIMITES.substr(0, VALEURS_LIMITES.find("commande\t3")), {}, 0,
         "Commandes à remettre : 2\n"
         "\n"
         "Commande n° 1 : client 7, le 2026-12-26 à 09:00:00\n"
         "    Référence     Quantité   Prix unitaire      Prix ligne\n"
         "          101           -7            0.50           -3.50\n"
         "                                   Total :           -3.50\n"
         "                        Cagnotte déduite :            0.00\n"
         "                             À encaisser :           -3.50\n"
         "\n"
         "Commande n° 2 : client 8, le 2026-12-26 à 09:10:00\n"
         "    Référence     Quantité   Prix unitaire      Prix ligne\n"
         "          102            1           12.25           12.25\n"
         "                                   Total :           12.25\n"
         "                        Cagnotte déduite :           20.00\n"
         "                             À encaisser :           -7.75\n",
         "", {}},

        // What to gather for the orders to hand over.
        {"PreparerParReference", PREPARATION, {"preparer"}, 0,
         "À préparer : 2 commandes (n° 1, 3)\n" + TITRES_PREPARATION + rangee("-40", "7", "3") +
             rangee("101", "12", "1, 3") + rangee("205", "-1", "1, 3"),
         "", {}},
        {"PreparerUneCommande", EXEMPLE, {"preparer"}, 0,
         "À préparer : 1 commande (n° 2)\n" + TITRES_PREPARATION + rangee("310", "1", "2"), "", {}},
        {"PreparerRienToutRetire", EXEMPLE + retrait(2, HEURE_FIXE_JOURNAL), {"preparer"}, 0, "Rien à préparer.\n", "",
         {}},
        // A prepared order is gathered already, a cancelled one never will be.
        {"PreparerSansLaCommandePrete", EXEMPLE + "prete\t2\t2026-12-25T11:40:00+01:00" + FIN, {"preparer"}, 0,
         "Rien à préparer.\n", "", {}},
        {"PreparerSansLaCommandeAnnulee", EXEMPLE + "annulation\t2\t2026-12-25T11:40:00+01:00\t2.41" + FIN,
         {"preparer"}, 0, "Rien à préparer.\n", "", {}},
        {"PreparerRienJournalVide", "", {"preparer"}, 0, "Rien à préparer.\n", "", {}},
        {"PreparerAvecUneCloture", EXEMPLE + CLOTURE, {"preparer"}, 0,
         "À préparer : 1 commande (n° 2)\n" + TITRES_PREPARATION + rangee("310", "1", "2"), "", {}},
        {"PreparerSignaleCommeLaListe", ABIME_AU_MILIEU, {"preparer"}, 0,
         "À préparer : 1 commande (n° 2)\n" + TITRES_PREPARATION + rangee("310", "1", "2"),
         anomalie(1, "commande 1 incomplète (lignes annoncées : 2, trouvées : 1), ignorée.") +
             anomalie(3, "enregistrement abîmé, ignoré.") + anomalie(4, "enregistrement abîmé, ignoré.") +
             anomalie(7, "retrait de la commande 1, inconnue : ignoré."),
         {}},
        {"PreparerUnNumeroEnDoubleCiteDeuxFois", EXEMPLE + COMMANDE_2_BIS + commandeDe(4, {{310, 3}}), {"preparer"}, 0,
         "À préparer : 3 commandes (n° 2, 2, 4)\n" + TITRES_PREPARATION + rangee("120", "4", "2") +
             rangee("310", "4", "2, 4"),
         DOUBLE, {}},
        // A number and its comma end at column 58 at most; the last
        // number has no comma, but the first line's has its ")".
        {"PreparerRetourALaLigneAuPlusLoinColonne58",
         commandesDu7({1, 2, 3, 4, 5, 6, 7, 8, 100, 1000, 20000, 300000}, {1, 2, 3, 4, 5, 6, 7, 8, 1000, 20000}),
         {"preparer"}, 0,
         "À préparer : 12 commandes (n° 1, 2, 3, 4, 5, 6, 7, 8, 100,\n"
         "  1000, 20000, 300000)\n" +
             TITRES_PREPARATION + rangee("7", "12", "1, 2, 3, 4, 5, 6, 7, 8, 100,") + SOUS_LES_COMMANDES +
             "1000, 20000, 300000\n" + rangee("9", "20", "1, 2, 3, 4, 5, 6, 7, 8, 1000,") + SOUS_LES_COMMANDES +
             "20000\n",
         "", {}},
        {"PreparerLaParentheseCompteDansLaLargeur", commandesDu7({1, 2, 3, 4, 5, 6, 7, 8, 10000}), {"preparer"}, 0,
         "À préparer : 9 commandes (n° 1, 2, 3, 4, 5, 6, 7, 8,\n"
         "  10000)\n" +
             TITRES_PREPARATION + rangee("7", "9", "1, 2, 3, 4, 5, 6, 7, 8, 10000"),
         "", {}},
        {"PreparerUneLongueListe",
         commandesDu7({1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                       16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30}),
         {"preparer"}, 0,
         "À préparer : 30 commandes (n° 1, 2, 3, 4, 5, 6, 7, 8, 9,\n"
         "  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,\n"
         "  24, 25, 26, 27, 28, 29, 30)\n" +
             TITRES_PREPARATION + rangee("7", "30", "1, 2, 3, 4, 5, 6, 7, 8, 9,") + SOUS_LES_COMMANDES +
             "10, 11, 12, 13, 14, 15, 16,\n" + SOUS_LES_COMMANDES + "17, 18, 19, 20, 21, 22, 23,\n" +
             SOUS_LES_COMMANDES + "24, 25, 26, 27, 28, 29, 30\n",
         "", {}},

        // Damaged records: reported with their line, the rest read.
        {"AbimeAuMilieu", ABIME_AU_MILIEU, {}, 0, LISTE_EXEMPLE,
         anomalie(1, "commande 1 incomplète (lignes annoncées : 2, trouvées : 1), ignorée.") +
             anomalie(3, "enregistrement abîmé, ignoré.") + anomalie(4, "enregistrement abîmé, ignoré.") +
             anomalie(7, "retrait de la commande 1, inconnue : ignoré."),
         {}},
        {"AbimeALaFin", EXEMPLE + "retrait\t2\t2026-12-25T11:40:00+0100\n", {}, 0, LISTE_EXEMPLE,
         anomalie(7, "enregistrement abîmé, ignoré."), {}},
        {"LigneHorsDeSaCommande", COMMANDE_2 + ligne(2, 311, 1, "1.00", "1.00"), {}, 0,
         "Commandes à remettre : 1\n" + BLOC_2, anomalie(3, "enregistrement abîmé, ignoré."), {}},
        {"LigneTropLongue", std::string(5000, 'x') + "\n" + COMMANDE_2, {}, 0, "Commandes à remettre : 1\n" + BLOC_2,
         anomalie(1, "enregistrement abîmé, ignoré."), {}},
        {"FinDeLigneWindows", finDeLigneWindows(), {}, 0, "Aucune commande à remettre.\n",
         anomalie(1, "enregistrement abîmé, ignoré.") + anomalie(2, "enregistrement abîmé, ignoré."), {}},
        {"DerniereLigneEnCoursPasseeSansRien", EXEMPLE + "commande\t3\t2026-12-25T11:4", {}, 0, LISTE_EXEMPLE, "", {}},
        {"CommandeCoupeeParLaFinPasseeSansRien",
         EXEMPLE + commande(3, "2026-12-25T11:45:00+01:00", 1234, 2, "5.00", "0.00", "5.00") +
             ligne(3, 101, 2, "1.50", "3.00"),
         {}, 0, LISTE_EXEMPLE, "", {}},
        {"CommandeCoupeeNestPasARetirer",
         EXEMPLE + commande(3, "2026-12-25T11:45:00+01:00", 1234, 2, "5.00", "0.00", "5.00") +
             ligne(3, 101, 2, "1.50", "3.00"),
         {"retirer", "3"}, 1, "", "Pas de commande n° 3 dans donnee/commandes.txt : aucun retrait enregistré.\n",
         {}, true},

        // Anomalies of the records themselves.
        {"RetraitsInconnuEtEnTrop", ANOMALIES, {}, 0, LISTE_EXEMPLE,
         anomalie(7, "retrait de la commande 9, inconnue : ignoré.") +
             anomalie(8, "retrait de la commande 1, déjà retirée : ignoré."),
         {}},
        {"NumeroEnDoubleLesDeuxALaListe", EXEMPLE + COMMANDE_2_BIS, {}, 0,
         "Commandes à remettre : 2\n" + BLOC_2 + BLOC_2_BIS, DOUBLE, {}},
        {"NumeroEnDoubleUnRetraitPourLaPlusAncienne", EXEMPLE + COMMANDE_2_BIS + retrait(2, HEURE_FIXE_JOURNAL), {},
         0, "Commandes à remettre : 1\n" + BLOC_2_BIS, DOUBLE, {}},
        {"NumeroEnDoubleDeuxRetraits",
         EXEMPLE + COMMANDE_2_BIS + retrait(2, HEURE_FIXE_JOURNAL) + retrait(2, HEURE_FIXE_JOURNAL) +
             retrait(2, HEURE_FIXE_JOURNAL),
         {}, 0, "Aucune commande à remettre.\n",
         DOUBLE + anomalie(11, "retrait de la commande 2, déjà retirée : ignoré."), {}},
        {"NumeroEnDoubleApresSonRetrait", EXEMPLE + retrait(2, HEURE_FIXE_JOURNAL) + COMMANDE_2_BIS, {}, 0,
         "Commandes à remettre : 1\n" + BLOC_2_BIS,
         anomalie(8, "numéro de commande 2 en double ; chaque retrait du 2 compte pour la plus ancienne encore à "
                     "remettre."),
         {}},
        {"RetirerUnNumeroEnDouble", EXEMPLE + COMMANDE_2_BIS, {"retirer", "2"}, 0,
         "Retrait de la commande n° 2 enregistré : client 2001, à encaisser 20.00.\n",
         "Attention : le numéro 2 est en double : il reste 1 commande n° 2 à remettre.\n",
         EXEMPLE + COMMANDE_2_BIS + retrait(2, HEURE_FIXE_JOURNAL), true},
        {"RetirerLeSecondDUnNumeroEnDouble", EXEMPLE + COMMANDE_2_BIS + retrait(2, HEURE_FIXE_JOURNAL),
         {"retirer", "2"}, 0, "Retrait de la commande n° 2 enregistré : client 3003, à encaisser 8.00.\n", "",
         EXEMPLE + COMMANDE_2_BIS + retrait(2, HEURE_FIXE_JOURNAL) + retrait(2, HEURE_FIXE_JOURNAL), true},
        {"NumeroAuDelaDeLaLimite",
         EXEMPLE + commande(4194304, "2026-12-25T11:45:00+01:00", 1234, 1, "5.00", "0.00", "5.00") +
             ligne(4194304, 101, 2, "2.50", "5.00"),
         {}, 0, LISTE_EXEMPLE,
         anomalie(7, "numéro de commande 4194304 au-delà de 4194303, le plus grand que suit le comptoir : ignoré."),
         {}},
        {"JourLaisseDeCoteCeQueLaListeLaisseDeCote",
         EXEMPLE + commande(4194304, "2026-12-25T11:45:00+01:00", 1234, 1, "5.00", "0.00", "5.00") +
             ligne(4194304, 101, 2, "2.50", "5.00"),
         {"jour", "2026-12-25"}, 0, bilan("2026-12-25", "2", "59.90", "4.90", "55.00", "1"),
         anomalie(7, "numéro de commande 4194304 au-delà de 4194303, le plus grand que suit le comptoir : ignoré."),
         {}},

        // The shop folder and the journal.
        {"JournalEteint", std::nullopt, {}, 1, "", JOURNAL_ETEINT, {}},
        {"JournalEteintRetirer", std::nullopt, {"retirer", "1"}, 1, "", JOURNAL_ETEINT, {}},
        {"JournalEteintJour", std::nullopt, {"jour"}, 1, "", JOURNAL_ETEINT, {}},
        {"JournalEteintPreparer", std::nullopt, {"preparer"}, 1, "", JOURNAL_ETEINT, {}},

        // The command line.
        {"Aide", EXEMPLE, {"--help"}, 0, AIDE, "", {}},
        {"AidePlutotQueLaCommande", EXEMPLE, {"retirer", "2", "--help"}, 0, AIDE, "", {}},
        {"Version", EXEMPLE, {"--version"}, 0, "boutique-commandes 1.1.0\n", "", {}},
    };

    // Wrong command lines: the line that says what is wrong, the usage, 2,
    // and nothing done.
    struct Faute {
        const char* nom;
        std::vector<std::string> arguments;
        const char* quoi;
    };
    const Faute fautes[] = {
        {"OptionInconnue", {"-x"}, "option inconnue : -x"},
        {"OptionLongueInconnue", {"--aide"}, "option inconnue : --aide"},
        {"CommandeInconnue", {"liste"}, "commande inconnue : liste"},
        {"RetirerSansNumero", {"retirer"}, "retirer attend un numéro de commande"},
        {"RetirerZero", {"retirer", "0"}, "numéro de commande invalide : 0 (un nombre de 1 à 4194303)"},
        {"RetirerDesLettres", {"retirer", "douze"}, "numéro de commande invalide : douze (un nombre de 1 à 4194303)"},
        {"RetirerUnDecimal", {"retirer", "2.0"}, "numéro de commande invalide : 2.0 (un nombre de 1 à 4194303)"},
        {"RetirerAuDelaDeLaLimite", {"retirer", "4194304"},
         "numéro de commande invalide : 4194304 (un nombre de 1 à 4194303)"},
        {"RetirerUnNegatifEstUneOption", {"retirer", "-2"}, "option inconnue : -2"},
        // A word after the number is the way it was paid.
        {"RetirerDeuxNumeros", {"retirer", "2", "3"},
         "moyen de paiement inconnu : 3 (especes, carte, cheque ou autre)"},
        {"JourALaFrancaise", {"jour", "25/12/2026"},
         "date invalide : 25/12/2026 (attendue sous la forme AAAA-MM-JJ)"},
        {"JourHorsCalendrier", {"jour", "2026-02-29"},
         "date invalide : 2026-02-29 (attendue sous la forme AAAA-MM-JJ)"},
        {"JourDeuxDates", {"jour", "2026-12-25", "hier"}, "argument en trop : hier"},
        {"PreparerAvecUnArgument", {"preparer", "tout"}, "argument en trop : tout"},
        {"PreparerAvecUnNumero", {"preparer", "3"}, "argument en trop : 3"},
    };
    for (const Faute& f : fautes) {
        cas.push_back({std::string("Faux") + f.nom, EXEMPLE, f.arguments, 2, "",
                       std::string("boutique-commandes : ") + f.quoi + "\n" + USAGE, {}});
    }
    // The first option decides.
    cas.push_back({"VersionAvantAide", EXEMPLE, {"--version", "--help"}, 0, "boutique-commandes 1.1.0\n", "", {}});
    return cas;
}

// Joins the scratch folder and helpers of Comptoir to a parameter, so that a row of the table runs
// as a test of its own, with a fresh folder.
class CasDuComptoir : public Comptoir, public testing::WithParamInterface<Cas> {};

TEST_P(CasDuComptoir, SortiesStatutEtJournal)
{
    const Cas& cas = GetParam();
    if (cas.horlogeFixe) {
        SANS_FAKETIME_PASSER();
    }
    fs::create_directories(travail_ / "donnee");
    if (cas.journal) {
        ecrireJournal(*cas.journal);
    }
    Resultat r = lancer(cas.arguments, cas.horlogeFixe);
    verifier(r, cas.statut, cas.sortie, cas.erreur);
    if (cas.journal) {
        EXPECT_EQ(lireFichier(journal()), enchainer(cas.apres.value_or(*cas.journal)));
    } else {
        EXPECT_FALSE(fs::exists(journal())) << "the journal was created";
    }
}

// The function given last names each test after its row instead of its index, as in
// Comptoir/CasDuComptoir.SortiesStatutEtJournal/ListeVide, so a filter keeps working when rows are
// added or moved.
INSTANTIATE_TEST_SUITE_P(Comptoir, CasDuComptoir, testing::ValuesIn(lesCas()),
                         [](const testing::TestParamInfo<Cas>& cas) { return cas.param.nom; });

// ---- The shop folder ----------------------------------------------------

TEST_F(Comptoir, SansDossierDeDonneesDitOuIlCherche)
{
    const std::string attendu = "Pas de dossier de données : le comptoir cherche " + (travail_ / "donnee").string() +
                                " ; lancez-le depuis le dossier de la boutique.\n";
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"preparer"}, {"retirer", "1"}, {"jour"}, {"jour", "2026-12-25"}}) {
        verifier(lancer(arguments), 1, "", attendu);
    }
    EXPECT_TRUE(fs::is_empty(travail_)) << "the counter created something";
    // The help needs no shop folder.
    verifier(lancer({"--help"}), 0, AIDE, "");
}

TEST_F(Comptoir, UnJournalQuiNEstPasUnFichierEstRefuseSansAttendre)
{
    // Makes a directory at the very path where the journal file should be.
    fs::create_directories(journal());
    verifier(lancer({}), 1, "", "Lecture impossible : donnee/commandes.txt (Is a directory).\n");
    verifier(lancer({"retirer", "1"}), 1, "", "Lecture impossible : donnee/commandes.txt (Is a directory).\n");
    fs::remove(journal());
    // Opening a pipe for reading normally blocks until a writer comes, and none does here. A
    // counter that waited would be reported by conclure as not having ended.
    ASSERT_EQ(mkfifo(journal().c_str(), 0600), 0);
    verifier(lancer({"jour", "2026-12-25"}), 1, "",
             "Lecture impossible : donnee/commandes.txt (Operation not supported).\n");
}

TEST_F(Comptoir, UnLienEstSuiviEtLeRetraitVaDansSaCible)
{
    SANS_FAKETIME_PASSER();
    fs::create_directories(travail_ / "donnee");
    fs::create_directories(travail_ / "commun");
    ecrireFichier(travail_ / "commun" / "journal.txt", enchainer(EXEMPLE));
    fs::create_symlink("../commun/journal.txt", journal());
    verifier(lancer({}), 0, LISTE_EXEMPLE, "");
    verifier(lancer({"retirer", "2"}, true), 0,
             "Retrait de la commande n° 2 enregistré : client 2001, à encaisser 20.00.\n", "");
    EXPECT_TRUE(fs::is_symlink(journal()));
    EXPECT_EQ(lireFichier(travail_ / "commun" / "journal.txt"), enchainer(EXEMPLE + retrait(2, HEURE_FIXE_JOURNAL)));

    // A link to a journal not written yet is a journal with nothing in it.
    fs::remove(journal());
    fs::create_symlink("../commun/pas-encore.txt", journal());
    verifier(lancer({}), 0, "Aucune commande à remettre.\n", "");
}

// A list or a day's figures that could not reach standard output were not
// given: the counter says so and ends with status 1, as Linux tools do.
TEST_F(Comptoir, UneSortieQuiNePrendRienEstUnEchec)
{
    ecrireJournal(EXEMPLE);
    const auto versDevFull = []() {
        const int plein = open("/dev/full", O_WRONLY);
        if (plein < 0 || dup2(plein, STDOUT_FILENO) < 0) {
            _exit(125);
        }
    };
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"preparer"},
          std::vector<std::string>{"jour", "2026-12-25"}}) {
        SCOPED_TRACE(arguments.empty() ? "la liste" : arguments[0]);
        Resultat r = lancer(arguments, false, versDevFull);
        verifier(r, 1, "",
                 "boutique-commandes : écriture impossible sur la sortie standard (No space left "
                 "on device).\n");
    }
    EXPECT_EQ(lireFichier(journal()), enchainer(EXEMPLE));
}

// A record written whose confirmation standard output refuses is done all
// the same: standard error says so, and the status says done, so that a
// script does not hand the order over twice.
TEST_F(Comptoir, UnRetraitEcritSansConfirmationPossibleLeDitEtNEstPasARefaire)
{
    SANS_FAKETIME_PASSER();
    ecrireJournal(EXEMPLE);
    Resultat r = lancer({"retirer", "2"}, true, []() {
        const int plein = open("/dev/full", O_WRONLY);
        if (plein < 0 || dup2(plein, STDOUT_FILENO) < 0) {
            _exit(125);
        }
    });
    verifier(r, 0, "",
             "boutique-commandes : enregistré (le retrait), mais la sortie standard refuse sa "
             "confirmation (No space left on device) : ne le refaites pas.\n");
    EXPECT_EQ(lireFichier(journal()), enchainer(EXEMPLE + retrait(2, HEURE_FIXE_JOURNAL)));
}

TEST_F(Comptoir, UneEcritureRateeNeLaisseRienDuRetrait)
{
    SANS_FAKETIME_PASSER();
    // Room for a few bytes only: the write is cut short, then fails.
    const std::string avant = enchainer(EXEMPLE) + "commande\t3\t2026-12-25T11:4";
    ecrireJournal(avant);
    const rlim_t limite = avant.size() + 5;
    Resultat r = lancer({"retirer", "2"}, true, [limite]() {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit l{limite, limite};
        setrlimit(RLIMIT_FSIZE, &l);
    });
    verifier(r, 1, "", "Retrait non enregistré : donnee/commandes.txt (File too large).\n");
    EXPECT_EQ(lireFichier(journal()), avant);
}

// ---- The lock -----------------------------------------------------------

TEST_F(Comptoir, RetirerAttendLeVerrouPuisVerifieEtAjouteDansLaMemePrise)
{
    SANS_FAKETIME_PASSER();
    ecrireJournal(EXEMPLE);
    // A checkout holds the save lock: the flock on the journal's folder.
    int dossier = open((travail_ / "donnee").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dossier, 0);
    ASSERT_EQ(flock(dossier, LOCK_EX), 0);

    lanceur::Lancement l = lancement(travail_, {"retirer", "2"}, true);
    l.echeance = std::chrono::milliseconds(20000);
    lanceur::Processus p;
    lanceur::demarrer(p, l);
    const std::string attente = "Attente : donnee/commandes.txt, une autre session enregistre dans le même dossier.\n";
    auto aDitAttendre = [&attente](const lanceur::Processus& q) { return q.erreur == attente; };
    ASSERT_EQ(lanceur::attendre(p, std::chrono::milliseconds(15000), aDitAttendre), lanceur::Attente::Atteinte)
        << "standard error: " << p.erreur;
    // While it waits, the checkout writes its order; the counter then reads
    // it with the rest, once it has the lock.
    const std::string commande3 = commande(3, "2026-12-25T11:31:00+01:00", 1234, 1, "3.00", "0.00", "3.00") +
                                  ligne(3, 101, 2, "1.50", "3.00");
    EXPECT_EQ(lireFichier(journal()), enchainer(EXEMPLE)) << "written without the lock";
    ecrireFichier(journal(), enchainer(EXEMPLE + commande3));
    close(dossier);

    Resultat r = conclure(p);
    verifier(r, 0, "Retrait de la commande n° 2 enregistré : client 2001, à encaisser 20.00.\n", attente);
    // The retrait chains on the order's last line, read under the lock.
    EXPECT_EQ(lireFichier(journal()), enchainer(EXEMPLE + commande3 + retrait(2, HEURE_FIXE_JOURNAL)));
}

TEST_F(Comptoir, DesComptoirsEnMemeTempsNePerdentRien)
{
    SANS_FAKETIME_PASSER();
    // Eight orders to hand over; twelve counters at once: one for each
    // order, and four more for order 1.
    std::string avant;
    for (int i = 1; i <= 8; ++i) {
        avant += commande(i, "2026-12-25T10:00:00+01:00", 1000 + i, 1, "2.00", "0.00", "2.00") +
                 ligne(i, 100 + i, 1, "2.00", "2.00");
    }
    ecrireJournal(avant);
    const std::string ecrit = enchainer(avant);
    std::vector<std::unique_ptr<lanceur::Processus>> comptoirs;
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 1, 1, 1, 1}) {
        comptoirs.push_back(std::make_unique<lanceur::Processus>());
        lanceur::Lancement l = lancement(travail_, {"retirer", std::to_string(i)}, true);
        l.echeance = std::chrono::milliseconds(30000);
        lanceur::demarrer(*comptoirs.back(), l);
    }
    int remis = 0;
    int refuses = 0;
    for (auto& p : comptoirs) {
        Resultat r = conclure(*p);
        if (r.statut == 0) {
            ++remis;
        } else {
            ++refuses;
            EXPECT_EQ(r.erreur, "La commande n° 1 a déjà été retirée, le 2026-12-25 à 11:31:09 : aucun retrait "
                                "enregistré.\n");
        }
    }
    EXPECT_EQ(remis, 8);
    EXPECT_EQ(refuses, 4);
    // Each order's retrait once, each record whole, in some order, each
    // chained on the line before it.
    const std::string apres = lireFichier(journal());
    ASSERT_EQ(apres.compare(0, ecrit.size(), ecrit), 0);
    EXPECT_EQ(enchainer(empreintesOtees(apres)), apres) << "an empreinte is not the one the chain gives";
    std::vector<std::string> ajoutees;
    std::istringstream reste(empreintesOtees(apres.substr(ecrit.size())));
    for (std::string l; std::getline(reste, l);) {
        ajoutees.push_back(l + "\n");
    }
    std::sort(ajoutees.begin(), ajoutees.end());
    std::vector<std::string> attendues;
    for (int i = 1; i <= 8; ++i) {
        attendues.push_back(retrait(i, HEURE_FIXE_JOURNAL));
    }
    EXPECT_EQ(ajoutees, attendues);
    EXPECT_EQ(apres.size(), ecrit.size() + 8 * enchainer(retrait(1, HEURE_FIXE_JOURNAL)).size());
    verifier(lancer({}), 0, "Aucune commande à remettre.\n", "");
}

// ---- A journal of 10,000 orders ------------------------------------------

// Order i (1 to 10,000): client 1000 + i % 100, made on 2026-12-(1 + (i-1)/1000),
// one or two lines; each handed over five orders later, except every
// thousandth, which is still to hand over.
struct Grand {
    // All the records, in the order in which the shop would have written them.
    std::string journal;
    // Index k stands for order (k + 1) * 1000: blocs[4] and aPayer[4] belong to order 5000.
    std::string blocs[10];  // the ten orders still to hand over, as listed
    std::string aPayer[10]; // what each of them has to collect
    std::string bilan3;    // the figures of 2026-12-03
};

// Amounts are kept in whole cents so that the expected sums are exact. The sign is taken off
// first: -5 / 100 is 0 in integers and would lose it, while here -5 gives "-0.05". The cents are
// padded to two digits, so 1205 gives "12.05".
std::string enEuros(long long centimes)
{
    std::string signe = centimes < 0 ? "-" : "";
    long long c = centimes < 0 ? -centimes : centimes;
    std::string decimales = std::to_string(c % 100);
    if (decimales.size() < 2) {
        decimales = "0" + decimales;
    }
    return signe + std::to_string(c / 100) + "." + decimales;
}

// Counts bytes, so it suits the plain digits passed to it. Text wider than the column comes back
// unpadded; the test also avoids an unsigned subtraction below zero.
std::string aDroite(const std::string& texte, std::size_t colonnes)
{
    return std::string(colonnes > texte.size() ? colonnes - texte.size() : 0, ' ') + texte;
}

// Produces the journal and, in the same pass, the output expected from it, independently of the
// counter's own arithmetic. Everything derives from the order number, so each run of the test gets
// the same bytes.
Grand grandJournal()
{
    Grand g;
    long long total3 = 0;
    long long deduction3 = 0;
    int commandes3 = 0;
    // Order 2500 gives 2026-12-03T12:58:40: the day is 1 + 2499 / 1000 = 3, the hour 8 + 499 / 100
    // = 12, the minute 99 * 59 / 100 = 58 and the second 2500 % 60 = 40. Hours stay within 8 to 17
    // and minutes within 0 to 58.
    auto heure = [](int i) {
        char texte[64];
        std::snprintf(texte, sizeof texte, "2026-12-%02dT%02d:%02d:%02d+01:00", 1 + (i - 1) / 1000,
                      8 + (i - 1) % 1000 / 100, (i - 1) % 100 * 59 / 100, i % 60);
        return std::string(texte);
    };
    for (int i = 1; i <= 10000; ++i) {
        // Odd orders have two lines, even ones a single line.
        const int nbLignes = 1 + i % 2;
        long long total = 0;
        std::string lignes;
        std::string rangees;
        for (int k = 0; k < nbLignes; ++k) {
            const int reference = 100 + (i + k) % 50;
            const int quantite = 1 + (i + k) % 7;
            // In cents, from 1.00 to 9.99. Order 1 has 2 of article 101 at 1.07 and 3 of article
            // 102 at 1.08, so 2.14 + 3.24 = 5.38.
            const long long unitaire = 100 + (i * 7 + k) % 900;
            total += quantite * unitaire;
            lignes += ligne(i, reference, quantite, enEuros(unitaire).c_str(), enEuros(quantite * unitaire).c_str());
            // The widths repeat those of the blocks written out above: with the two spaces before
            // each column, 13, 13, 16 and 16 make 58, as do the 42 columns of a total's label and
            // its 16 of value.
            rangees += "  " + aDroite(std::to_string(reference), 11) + "  " + aDroite(std::to_string(quantite), 11) +
                       "  " + aDroite(enEuros(unitaire), 14) + "  " + aDroite(enEuros(quantite * unitaire), 14) + "\n";
        }
        // Every third order has 0.50 deducted. The smallest possible total is 1.00, so the amount
        // to collect stays positive.
        const long long deduction = i % 3 == 0 ? 50 : 0;
        const std::string h = heure(i);
        g.journal += commande(i, h.c_str(), 1000 + i % 100, nbLignes, enEuros(total).c_str(),
                              enEuros(deduction).c_str(), enEuros(total - deduction).c_str()) +
                     lignes;
        // The retrait of order i - 5 follows order i, which mixes the two kinds of records. At i =
        // 1005 it is left out, so order 1000 stays to hand over.
        if (i > 5 && (i - 5) % 1000 != 0) {
            g.journal += retrait(i - 5, h.c_str());
        }
        // i = 3000 fills index 2. In the time text, the first 10 characters are the date and the 8
        // from position 11 are the clock time.
        if (i % 1000 == 0) {
            g.aPayer[i / 1000 - 1] = enEuros(total - deduction);
            g.blocs[i / 1000 - 1] = "\nCommande n° " + std::to_string(i) + " : client " +
                                    std::to_string(1000 + i % 100) + ", le " + h.substr(0, 10) + " à " +
                                    h.substr(11, 8) + "\n" +
                                    "    Référence     Quantité   Prix unitaire      Prix ligne\n" + rangees +
                                    "                                   Total :" + aDroite(enEuros(total), 16) +
                                    "\n                        Cagnotte déduite :" + aDroite(enEuros(deduction), 16) +
                                    "\n                             À encaisser :" +
                                    aDroite(enEuros(total - deduction), 16) + "\n";
        }
        // Holds for orders 2001 to 3000, those dated 2026-12-03.
        if ((i - 1) / 1000 == 2) {
            ++commandes3;
            total3 += total;
            deduction3 += deduction;
        }
    }
    // The loop stopped at the retrait of order 9995. These four leave 10000 as the last order to
    // hand over, which makes ten with the other thousandths.
    for (int i = 9996; i < 10000; ++i) {
        g.journal += retrait(i, "2026-12-10T23:00:00+01:00");
    }
    // Of that day's thousand orders, only number 3000 is still to hand over, hence the "1".
    g.bilan3 = bilan("2026-12-03", std::to_string(commandes3).c_str(), enEuros(total3).c_str(),
                     enEuros(deduction3).c_str(), enEuros(total3 - deduction3).c_str(), "1");
    return g;
}

TEST_F(Comptoir, UnJournalDeDixMilleCommandes)
{
    const Grand g = grandJournal();
    ecrireJournal(g.journal);
    const std::string ecrit = enchainer(g.journal);
    std::string liste = "Commandes à remettre : 10\n";
    for (const std::string& bloc : g.blocs) {
        liste += bloc;
    }
    verifier(lancer({}), 0, liste, "");
    verifier(lancer({"jour", "2026-12-03"}), 0, g.bilan3, "");
    EXPECT_EQ(lireFichier(journal()), ecrit);

    if (faketime().empty()) {
        GTEST_SKIP() << "faketime is missing (Debian package faketime): retirer is not run";
    }
    verifier(lancer({"retirer", "5000"}, true), 0,
             "Retrait de la commande n° 5000 enregistré : client 1000, à encaisser " + g.aPayer[4] + ".\n", "");
    EXPECT_EQ(lireFichier(journal()), enchainer(g.journal + retrait(5000, HEURE_FIXE_JOURNAL)));
    liste = "Commandes à remettre : 9\n";
    for (int k = 0; k < 10; ++k) {
        liste += k == 4 ? "" : g.blocs[k];
    }
    verifier(lancer({}), 0, liste, "");
}

// ---- preparer's bounds ----------------------------------------------------

// 100 orders of 100 lines, each line a reference of its own (10,000 in
// all, met from the greatest to the smallest, the last ones negative), then
// order 101: a 10,001st reference, not counted, and the first reference
// again, still counted.
TEST_F(Comptoir, PreparerAuDelaDeDixMilleReferences)
{
    std::string texte;
    std::vector<std::string> rangees(10000);
    for (int i = 1; i <= 100; ++i) {
        std::vector<std::pair<int, int>> lignes;
        for (int j = 0; j < 100; ++j) {
            const int k = (i - 1) * 100 + j;
            lignes.push_back({15000 - 3 * k, k % 5 - 1});
            rangees[9999 - k] = rangee(std::to_string(15000 - 3 * k), std::to_string(k % 5 - 1), std::to_string(i));
        }
        texte += commandeDe(i, lignes);
    }
    texte += commandeDe(101, {{1, 9}, {15000, 5}});
    rangees[9999] = rangee("15000", "4", "1, 101");
    ecrireJournal(texte);

    std::string attendu = "À préparer : 101 commandes (n° 1, 2, 3, 4, 5, 6, 7, 8, 9,\n"
                          "  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,\n"
                          "  24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37,\n"
                          "  38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51,\n"
                          "  52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65,\n"
                          "  66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79,\n"
                          "  80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93,\n"
                          "  94, 95, 96, 97, 98, 99, 100, 101)\n" +
                          TITRES_PREPARATION;
    for (const std::string& r : rangees) {
        attendu += r;
    }
    verifier(lancer({"preparer"}), 0, attendu,
             "Attention : plus de 10000 références à préparer : les suivantes ne sont pas comptées.\n");
}

// `debut` (`colonnes` wide) followed by the numbers premier to dernier as
// docs/comptoir.md says they wrap: separated by ", ", `fin` after the last;
// a number goes on its line when it is the line's first, or when the line
// with a space, the number and its comma (or `fin`) stays within 58
// columns; the further lines start with `retrait` spaces.
std::string enLignes(const std::string& debut, std::size_t colonnes, int premier, int dernier, std::size_t retrait,
                     const std::string& fin)
{
    std::string texte = debut;
    bool premierDeLaLigne = true;
    for (int n = premier; n <= dernier; ++n) {
        const std::string nombre = std::to_string(n) + (n == dernier ? fin : ",");
        if (!premierDeLaLigne && colonnes + 1 + nombre.size() > 58) {
            texte += "\n" + std::string(retrait, ' ');
            colonnes = retrait;
            premierDeLaLigne = true;
        }
        if (!premierDeLaLigne) {
            texte += " ";
            ++colonnes;
        }
        texte += nombre;
        colonnes += nombre.size();
        premierDeLaLigne = false;
    }
    return texte + "\n";
}

// 991 orders of the same 100 references: 101 numbers to cite for each
// (the order's, and one for each reference), 100,091 in all. The pool of
// 100,000 is full within order 991: its number is cited, and with the
// first nine references; the other references' lists stop at 990. Every
// quantity is counted all the same.
TEST_F(Comptoir, PreparerAuDelaDeCentMilleCommandesACiter)
{
    std::vector<std::pair<int, int>> lignes;
    for (int reference = 1; reference <= 100; ++reference) {
        lignes.push_back({reference, 1});
    }
    std::string texte;
    for (int i = 1; i <= 991; ++i) {
        texte += commandeDe(i, lignes);
    }
    ecrireJournal(texte);

    std::string attendu = enLignes("À préparer : 991 commandes (n° ", 31, 1, 991, 2, ")") + TITRES_PREPARATION;
    for (int reference = 1; reference <= 100; ++reference) {
        const std::string debut = "  " + aDroite(std::to_string(reference), 11) + "  " + aDroite("991", 11) + "   ";
        attendu += enLignes(debut, 29, 1, reference <= 9 ? 991 : 990, 29, "");
    }
    verifier(lancer({"preparer"}), 0, attendu,
             "Attention : plus de 100000 commandes à citer : les suivantes ne sont pas citées.\n");
}

} // namespace

int main(int argc, char** argv)
{
    // Removes GoogleTest's own flags from argv, so the counts of arguments below concern only what
    // is left.
    testing::InitGoogleTest(&argc, argv);
    // ctest lists the tests with --gtest_list_tests alone: only a run needs
    // the program.
    if (argc == 1 && GTEST_FLAG_GET(list_tests)) {
        // `programme` is still empty here, which does no harm since listing runs no test body.
        return RUN_ALL_TESTS();
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s BOUTIQUE_COMMANDES\n", argv[0]);
        return 2;
    }
    // Made absolute while the current directory is still the caller's: the counter is started from
    // a scratch folder, where a relative path would lead elsewhere.
    programme = fs::absolute(argv[1]).string();
    return RUN_ALL_TESTS();
}
