// The journal's chain of empreintes, end to end: both programs run for real
// in a scratch shop folder under a fixed clock (faketime, TZ=CET-1), the
// exact standard output, standard error and status, and the journal's bytes
// afterwards.
//
// - what the checkouts and the counter write chains, and `verifier` finds
//   it intact;
// - `verifier` finds every alteration at its line (a byte changed, a line
//   removed, inserted, swapped, repeated), goes on after a break, and names
//   the lines written before the chain, the fragments chained over and a
//   torn tail;
// - `retirer N [MOYEN]` records the way the order was paid;
// - `cloture [jour|mois|annee]`: the record it appends and the report it
//   prints, figure by figure, on hand-made journals; closings run by
//   several counters at once;
// - an append-only journal, and the journal off.
//
// Every expected journal is written with "\t#" at the end of each line a
// program writes and given its empreintes by `enchainer` (tests/soutien),
// computed from the chain's rule apart from the programs. Every figure of a
// closing is worked out by hand from the records, in the comments beside.
#include "journal_outils.h"
#include "soutien/chaine.h"
#include "soutien/fichiers.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <tuple>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// ---- Clocks and times ------------------------------------------------------

// The instant given to faketime as local time ("2026-12-25 19:00:00") as the
// journal writes it under TZ=CET-1.
std::string heureJournal(const std::string& horloge)
{
    return horloge.substr(0, 10) + "T" + horloge.substr(11) + "+01:00";
}

// A journal time on 2026-12-25: "09:10" -> "2026-12-25T09:10:00+01:00".
std::string le25A(const std::string& heureMinute)
{
    return "2026-12-25T" + heureMinute + ":00+01:00";
}

#define SANS_FAKETIME_PASSER()                                                                     \
    if (journal::faketime().empty()) {                                                             \
        GTEST_SKIP() << "faketime is missing (Debian package faketime): the clock cannot be fixed"; \
    }

// ---- Records ---------------------------------------------------------------

// The fields joined by tabs, without line end.
std::string champs(const std::vector<std::string>& valeurs)
{
    std::string r;
    for (std::size_t i = 0; i < valeurs.size(); ++i) {
        r += (i == 0 ? "" : "\t") + valeurs[i];
    }
    return r;
}

// A record as the programs now write it: `enchainer` gives it its empreinte.
std::string chainee(const std::string& enregistrement)
{
    return enregistrement + "\t" + EMPREINTE_A_CALCULER + "\n";
}

// A record as written before the chain, without empreinte.
std::string ecriteAvant(const std::string& enregistrement)
{
    return enregistrement + "\n";
}

// A `commande` record of one cart line, as written now (nine fields).
std::string commande(int n, const std::string& heure, int client, const std::string& total,
                     const std::string& deduction, const std::string& aPayer, const std::string& cagnotte)
{
    return champs({"commande", std::to_string(n), heure, std::to_string(client), "1", total, deduction, aPayer,
                   cagnotte});
}

// The eight fields of an order written before it recorded its kitty.
std::string commande8(int n, const std::string& heure, int client, const std::string& total,
                      const std::string& deduction, const std::string& aPayer)
{
    return champs({"commande", std::to_string(n), heure, std::to_string(client), "1", total, deduction, aPayer});
}

// A `ligne` record.
std::string ligne(int n, int reference, int quantite, const std::string& unitaire, const std::string& prix)
{
    return champs({"ligne", std::to_string(n), std::to_string(reference), std::to_string(quantite), unitaire, prix});
}

// A whole order of one line (reference 101, quantity 1, at its total),
// chained: what a closing counts of it is its total, deduction and a-payer.
std::string commandeChainee(int n, const std::string& heure, int client, const std::string& total,
                            const std::string& deduction, const std::string& aPayer, const std::string& cagnotte)
{
    return chainee(commande(n, heure, client, total, deduction, aPayer, cagnotte)) +
           chainee(ligne(n, 101, 1, total, total));
}

// A `retrait` record with the way the order was paid.
std::string retrait(int n, const std::string& heure, const std::string& moyen)
{
    return champs({"retrait", std::to_string(n), heure, moyen});
}

// A `retrait` of three fields, written before the way of payment was.
std::string retrait3(int n, const std::string& heure)
{
    return champs({"retrait", std::to_string(n), heure});
}

// The records of an order's life: prepared, cancelled, its correction
// failed, its hand-over undone.
std::string prete(int n, const std::string& heure)
{
    return champs({"prete", std::to_string(n), heure});
}

std::string annulation(int n, const std::string& heure, const std::string& correction)
{
    return champs({"annulation", std::to_string(n), heure, correction});
}

std::string correctionEchouee(int n, const std::string& heure)
{
    return champs({"correction-echouee", std::to_string(n), heure});
}

std::string annulationRetrait(int n, const std::string& heure)
{
    return champs({"annulation-retrait", std::to_string(n), heure});
}

// ---- Lines of a journal ----------------------------------------------------

// The lines of `texte`, without their line ends; a final fragment without
// one is a line too.
std::vector<std::string> lignesDe(const std::string& texte)
{
    std::vector<std::string> lignes;
    std::size_t debut = 0;
    while (debut < texte.size()) {
        std::size_t fin = texte.find('\n', debut);
        if (fin == std::string::npos) {
            fin = texte.size();
        }
        lignes.push_back(texte.substr(debut, fin - debut));
        debut = fin + 1;
    }
    return lignes;
}

// Each line followed by its line end.
std::string joindre(const std::vector<std::string>& lignes)
{
    std::string texte;
    for (const std::string& l : lignes) {
        texte += l + "\n";
    }
    return texte;
}

// The empreinte of the last chained line of `texte`; empty when none is.
std::string derniereEmpreinte(const std::string& texte)
{
    std::string derniere;
    for (const std::string& l : lignesDe(texte)) {
        if (estChainee(l)) {
            derniere = l.substr(l.size() - 64);
        }
    }
    return derniere;
}

// ---- verifier's texts ------------------------------------------------------

// "Ligne 3" or "Lignes 3 à 5", as verifier names lines.
std::string plage(int de, int a)
{
    return de == a ? "Ligne " + std::to_string(de) : "Lignes " + std::to_string(de) + " à " + std::to_string(a);
}

// verifier's line for lines written before the chain.
std::string avant(int de, int a)
{
    return plage(de, a) + (de == a ? " : écrite avant la chaîne.\n" : " : écrites avant la chaîne.\n");
}

// verifier's line for unchained lines covered by the chained line `par`.
std::string fragments(int de, int a, int par)
{
    return plage(de, a) + (de == a ? " : fragment, couvert par la ligne " : " : fragments, couverts par la ligne ") +
           std::to_string(par) + ".\n";
}

// verifier's line for lines after the last chained one.
std::string apres(int de, int a)
{
    return plage(de, a) + (de == a ? " : après la dernière ligne chaînée, non couverte.\n"
                                   : " : après la dernière ligne chaînée, non couvertes.\n");
}

// verifier's line for a chained line whose empreinte is not right.
std::string rupture(int n)
{
    return "Ligne " + std::to_string(n) + " : chaîne rompue.\n";
}

// "1 ligne chaînée", "12 lignes chaînées".
std::string lignesChainees(int n)
{
    return std::to_string(n) + (n == 1 ? " ligne chaînée" : " lignes chaînées");
}

// verifier's summary for a chain without a break.
std::string intacte(int chainees, const std::string& derniere)
{
    if (chainees == 0) {
        return "Chaîne intacte : 0 ligne chaînée.\n";
    }
    return "Chaîne intacte : " + lignesChainees(chainees) + ", dernière empreinte " + derniere + ".\n";
}

// verifier's summary for a broken chain.
std::string rompue(int ruptures, int chainees)
{
    return "Chaîne rompue : " + std::to_string(ruptures) + (ruptures == 1 ? " rupture" : " ruptures") + " sur " +
           lignesChainees(chainees) + ".\n";
}

// ---- Closings --------------------------------------------------------------

// The columns `texte` takes on screen: its UTF-8 characters.
std::size_t colonnes(const std::string& texte)
{
    std::size_t n = 0;
    for (unsigned char c : texte) {
        n += (c & 0xC0) != 0x80;
    }
    return n;
}

// A line of figures: the label, then the value on the right of 32 columns.
std::string chiffre(const std::string& libelle, const std::string& valeur)
{
    const std::size_t largeur = colonnes(libelle) + colonnes(valeur);
    return libelle + std::string(largeur < 32 ? 32 - largeur : 0, ' ') + valeur + "\n";
}

// The lines a closing covers, as its report shows them. "Lignes :" is taken
// for a line of figures like the others: 32 columns on screen, "à" counting
// one ("Lignes :                  5 à 12"). Padding it as if "à" took two
// columns would make it one space shorter: that choice is made here only.
std::string ligneDesLignes(int de, int a)
{
    const std::string valeur =
        de == 0 && a == 0 ? "aucune" : std::to_string(de) + " à " + std::to_string(a);
    return chiffre("Lignes :", valeur);
}

// The figures of a closing, as its record writes them.
struct Chiffres {
    int commandes;
    std::string total, deduction, aEncaisser;
    int annulees;
    std::string montantAnnule;
    int remises;
    std::string especes, carte, cheque, autre, nonPrecise;
    std::string totalPerpetuel;
};

// A period that holds nothing to count.
Chiffres rien(const std::string& totalPerpetuel)
{
    return {0, "0.00", "0.00", "0.00", 0, "0.00", 0, "0.00", "0.00", "0.00", "0.00", "0.00", totalPerpetuel};
}

struct Cloture {
    std::string periode; // jour, mois, annee
    int numero;
    std::string horloge; // the clock it is made at, "2026-12-25 19:00:00"
    int de, a;           // the lines covered; 0 0 for none
    Chiffres c;
};

// The `cloture` record, without its empreinte.
std::string enregistrement(const Cloture& k)
{
    return champs({"cloture", k.periode, std::to_string(k.numero), heureJournal(k.horloge), std::to_string(k.de),
                   std::to_string(k.a), std::to_string(k.c.commandes), k.c.total, k.c.deduction, k.c.aEncaisser,
                   std::to_string(k.c.annulees), k.c.montantAnnule, std::to_string(k.c.remises), k.c.especes,
                   k.c.carte, k.c.cheque, k.c.autre, k.c.nonPrecise, k.c.totalPerpetuel});
}

// The first words of a closing's report, by its kind.
std::string titre(const std::string& periode)
{
    if (periode == "jour") {
        return "Clôture du jour";
    }
    if (periode == "mois") {
        return "Clôture du mois";
    }
    return "Clôture de l'année";
}

// The report `cloture` prints for `k`, whose line got `empreinte`.
std::string rapport(const Cloture& k, const std::string& empreinte)
{
    return titre(k.periode) + " n° " + std::to_string(k.numero) + "\n" + "Le " + k.horloge.substr(0, 10) + " à " +
           k.horloge.substr(11) + "\n" + ligneDesLignes(k.de, k.a) +
           chiffre("Commandes :", std::to_string(k.c.commandes)) + chiffre("Total :", k.c.total) +
           chiffre("Cagnotte déduite :", k.c.deduction) + chiffre("À encaisser :", k.c.aEncaisser) +
           chiffre("Annulées :", std::to_string(k.c.annulees)) + chiffre("Montant annulé :", k.c.montantAnnule) +
           chiffre("Remises :", std::to_string(k.c.remises)) + chiffre("  Espèces :", k.c.especes) +
           chiffre("  Carte :", k.c.carte) + chiffre("  Chèque :", k.c.cheque) + chiffre("  Autre :", k.c.autre) +
           chiffre("  Non précisé :", k.c.nonPrecise) + chiffre("Total perpétuel :", k.c.totalPerpetuel) +
           "Empreinte :\n" + empreinte.substr(0, 32) + "\n" + empreinte.substr(32) + "\n";
}

// ---- Errors ----------------------------------------------------------------

const std::string UTILISATION = "Utilisation : boutique-commandes [preparer | verifier | jour [AAAA-MM-JJ]]\n"
                                "              boutique-commandes cloture [jour|mois|annee]\n"
                                "              boutique-commandes retirer N [especes|carte|cheque|autre]\n"
                                "              boutique-commandes prete|annuler|annuler-retrait N\n"
                                "Aide : boutique-commandes --help\n";

const std::string JOURNAL_DESACTIVE = "Le journal des commandes n'est pas activé : donnee/commandes.txt n'existe pas.\n"
                                      "Pour l'activer : touch donnee/commandes.txt\n";

// The counter's report of a record it ignores.
std::string anomalie(int ligneNumero, const std::string& quoi)
{
    return "Attention : donnee/commandes.txt, ligne " + std::to_string(ligneNumero) + " : " + quoi + "\n";
}

// ---- A shop, and running the programs --------------------------------------

struct Boutique {
    journal::Dossier dossier;
    fs::path travail = dossier.chemin();
    fs::path journalTxt = dossier.chemin() / "donnee/commandes.txt";
    fs::path clientsTxt = dossier.chemin() / "donnee/client.txt";

    // The sample shop (client 1234 at 20.00) with the journal on: `texte`.
    explicit Boutique(const std::string& texte = "")
    {
        journal::preparerBoutique(travail);
        ecrireFichier(journalTxt, texte);
    }
};

// What `dossier` holds, by name.
std::set<std::string> contenu(const fs::path& dossier)
{
    std::set<std::string> noms;
    for (const auto& e : fs::directory_iterator(dossier)) {
        noms.insert(e.path().filename().string());
    }
    return noms;
}

// `programme` with `arguments`, run in `travail` under faketime frozen at
// `horloge` (none: the real clock), `entree` as standard input (none:
// /dev/null).
journal::Resultat lancer(const fs::path& travail, const std::string& horloge, const std::string& programme,
                         const std::vector<std::string>& arguments, const std::string& entree = "")
{
    lanceur::Lancement l;
    if (!horloge.empty()) {
        l.commande = {journal::faketime(), "-f", horloge};
    }
    l.commande.push_back(programme);
    l.commande.insert(l.commande.end(), arguments.begin(), arguments.end());
    l.dossier = travail.string();
    l.entree = "/dev/null";
    if (!entree.empty()) {
        const fs::path fichier = travail / "entree.txt";
        ecrireFichier(fichier, entree);
        l.entree = fichier.string();
    }
    l.echeance = std::chrono::milliseconds(30000);
    l.preparer = []() { journal::environnement(-1); };
    lanceur::Processus p;
    lanceur::demarrer(p, l);
    return journal::conclure(p);
}

// The counter run in `b` at `horloge` (none: the real clock).
journal::Resultat comptoir(const Boutique& b, const std::string& horloge, const std::vector<std::string>& arguments)
{
    return lancer(b.travail, horloge, journal::comptoir, arguments);
}

// The checkout ACHAT (client 1234, article 101 x 10: 15.00, credit 1.50).
journal::Resultat caisse(const Boutique& b, const std::string& horloge)
{
    return lancer(b.travail, horloge, journal::boutique, {}, journal::ACHAT);
}

// The run ended by itself with `statut`, `sortie` and `erreur` exactly.
void verifierResultat(const journal::Resultat& r, int statut, const std::string& sortie, const std::string& erreur)
{
    EXPECT_FALSE(r.bloque);
    EXPECT_EQ(r.statut, statut);
    EXPECT_EQ(r.sortie, sortie);
    EXPECT_EQ(r.erreur, erreur);
}

// A checkout that went through: its number told, nothing on standard error.
void verifierCaisse(const journal::Resultat& r, int numero)
{
    EXPECT_FALSE(r.bloque);
    EXPECT_EQ(r.statut, 0) << r.erreur;
    EXPECT_EQ(journal::numeroAnnonce(r.sortie), numero) << r.sortie;
    EXPECT_EQ(r.erreur, "");
}

// The order ACHAT records, chained, made at `horloge`.
std::string commandeAchat(int n, const std::string& horloge)
{
    return chainee(commande(n, heureJournal(horloge), 1234, "15.00", "0.00", "15.00", "1.50")) +
           chainee(ligne(n, 101, 10, "1.50", "15.00"));
}

const std::string CAISSE_A = "2026-12-25 11:02:03";
const std::string CAISSE_B = "2026-12-25 11:20:41";
const std::string COMPTOIR = "2026-12-25 11:31:09";
const std::string SOIR = "2026-12-25 19:00:00";

// What retirer prints once the hand-over is recorded.
std::string retire(int n, int client, const std::string& aEncaisser)
{
    return "Retrait de la commande n° " + std::to_string(n) + " enregistré : client " + std::to_string(client) +
           ", à encaisser " + aEncaisser + ".\n";
}

// ---- 1. Checkouts and the counter write a chain that verifies --------------

TEST(Chaine, CaissesEtComptoirEcriventUneChaineQueVerifierTrouveIntacte)
{
    SANS_FAKETIME_PASSER();
    Boutique b;
    std::string attendu; // the journal, every line ending "\t#"
    const auto etape = [&](const char* quoi, const std::string& ajout) {
        SCOPED_TRACE(quoi);
        attendu += ajout;
        EXPECT_EQ(lireFichier(b.journalTxt), enchainer(attendu));
    };

    verifierCaisse(caisse(b, CAISSE_A), 1);
    etape("checkout 1", commandeAchat(1, CAISSE_A));
    verifierCaisse(caisse(b, CAISSE_B), 2);
    etape("checkout 2", commandeAchat(2, CAISSE_B));

    verifierResultat(comptoir(b, "2026-12-25 11:25:00", {"prete", "1"}), 0,
                     "Commande n° 1 prête : client 1234, à encaisser 15.00.\n", "");
    etape("prete 1", chainee(prete(1, le25A("11:25"))));
    verifierResultat(comptoir(b, "2026-12-25 11:30:00", {"retirer", "1", "carte"}), 0, retire(1, 1234, "15.00"), "");
    etape("retirer 1 carte", chainee(retrait(1, le25A("11:30"), "carte")));
    verifierResultat(comptoir(b, "2026-12-25 11:35:00", {"annuler-retrait", "1"}), 0,
                     "Retrait de la commande n° 1 annulé : elle est de nouveau prête, à remettre.\n", "");
    etape("annuler-retrait 1", chainee(annulationRetrait(1, le25A("11:35"))));
    verifierResultat(comptoir(b, "2026-12-25 11:40:00", {"retirer", "1", "especes"}), 0, retire(1, 1234, "15.00"),
                     "");
    etape("retirer 1 especes", chainee(retrait(1, le25A("11:40"), "especes")));
    // 20.00 + 1.50 + 1.50, less order 2's 1.50.
    verifierResultat(comptoir(b, "2026-12-25 11:45:00", {"annuler", "2"}), 0,
                     "Commande n° 2 annulée : la cagnotte du client 1234 passe de 23.00 à 21.50 (-1.50).\n", "");
    etape("annuler 2", chainee(annulation(2, le25A("11:45"), "-1.50")));
    EXPECT_EQ(lireFichier(b.clientsTxt), journal::CLIENTS_APRES_ACHAT);

    // Lines 1 to 9: orders 1 and 2 (15.00 each), order 2 cancelled; handed
    // over by card (line 6), undone (line 7: -15.00 by card), handed over in
    // cash (line 8): one hand-over, 15.00 in cash. 30.00 - 15.00 in all.
    const Cloture k{"jour", 1, SOIR, 1, 9, {2, "30.00", "0.00", "30.00", 1, "15.00", 1, "15.00", "0.00", "0.00", "0.00", "0.00", "15.00"}};
    const journal::Resultat r = comptoir(b, SOIR, {"cloture"});
    etape("cloture", chainee(enregistrement(k)));
    const std::string journalFinal = enchainer(attendu);
    verifierResultat(r, 0, rapport(k, derniereEmpreinte(journalFinal)), "");

    verifierResultat(comptoir(b, SOIR, {"verifier"}), 0, intacte(10, derniereEmpreinte(journalFinal)), "");
    EXPECT_EQ(lireFichier(b.journalTxt), journalFinal);
}

// ---- 2. verifier on journals as they are, and altered ----------------------

struct Verification {
    const char* nom;
    std::string journal;
    std::string sortie;
    int statut;
};

void PrintTo(const Verification& v, std::ostream* os)
{
    *os << v.nom;
}

class Verifier : public testing::TestWithParam<Verification> {};

TEST_P(Verifier, DitChaqueLigneHorsDeLaChaineEtChaqueRuptureASaLigne)
{
    const Verification& v = GetParam();
    Boutique b(v.journal);
    verifierResultat(comptoir(b, "", {"verifier"}), v.statut, v.sortie, "");
    EXPECT_EQ(lireFichier(b.journalTxt), v.journal);
}

// Three records written before the chain, then nine chained ones:
//  1 commande 1 (eight fields)    4 commande 2   7 commande 3   10 annulation 3
//  2 ligne 1                      5 ligne 2      8 ligne 3      11 commande 4
//  3 retrait 1 (three fields)     6 prete 2      9 retrait 2    12 ligne 4
const std::string BASE = enchainer(
    ecriteAvant(commande8(1, le25A("09:00"), 1234, "15.00", "0.00", "15.00")) +
    ecriteAvant(ligne(1, 101, 10, "1.50", "15.00")) + ecriteAvant(retrait3(1, le25A("09:05"))) +
    chainee(commande(2, le25A("09:10"), 2001, "24.90", "4.90", "20.00", "-2.41")) +
    chainee(ligne(2, 310, 1, "24.90", "24.90")) + chainee(prete(2, le25A("09:15"))) +
    chainee(commande(3, le25A("09:20"), 3105, "7.45", "0.00", "7.45", "0.75")) +
    chainee(ligne(3, 520, 1, "7.45", "7.45")) + chainee(retrait(2, le25A("09:30"), "carte")) +
    chainee(annulation(3, le25A("09:40"), "-0.75")) +
    chainee(commande(4, le25A("10:00"), 4007, "3.20", "0.00", "3.20", "0.32")) +
    chainee(ligne(4, 412, 1, "3.20", "3.20")));
const std::vector<std::string> BASE_LIGNES = lignesDe(BASE);

// BASE with line `n` (from 1) given `nouveau` in place of the first `ancien`.
std::string remplacer(int n, const std::string& ancien, const std::string& nouveau)
{
    std::vector<std::string> l = BASE_LIGNES;
    std::string& cible = l.at(static_cast<std::size_t>(n - 1));
    const std::size_t ou = cible.find(ancien);
    if (ou == std::string::npos) {
        throw std::logic_error("no " + ancien + " in line " + std::to_string(n));
    }
    cible.replace(ou, ancien.size(), nouveau);
    return joindre(l);
}

// BASE with its last character of line `n` made `c`.
std::string finirPar(int n, char c)
{
    std::vector<std::string> l = BASE_LIGNES;
    l.at(static_cast<std::size_t>(n - 1)).back() = c;
    return joindre(l);
}

// BASE without line `n`.
std::string sans(int n)
{
    std::vector<std::string> l = BASE_LIGNES;
    l.erase(l.begin() + (n - 1));
    return joindre(l);
}

// BASE with `lignes` inserted after its line `n`.
std::string inserer(int n, const std::vector<std::string>& lignes)
{
    std::vector<std::string> l = BASE_LIGNES;
    l.insert(l.begin() + n, lignes.begin(), lignes.end());
    return joindre(l);
}

// BASE with lines `a` and `b` swapped.
std::string echanger(int a, int b)
{
    std::vector<std::string> l = BASE_LIGNES;
    std::swap(l.at(static_cast<std::size_t>(a - 1)), l.at(static_cast<std::size_t>(b - 1)));
    return joindre(l);
}

// BASE with line `n` joined to the next (its line end removed).
std::string joindreALaSuivante(int n)
{
    std::vector<std::string> l = BASE_LIGNES;
    l.at(static_cast<std::size_t>(n - 1)) += l.at(static_cast<std::size_t>(n));
    l.erase(l.begin() + n);
    return joindre(l);
}

// Line `n` of BASE, without its line end.
std::string ligneDeBase(int n)
{
    return BASE_LIGNES.at(static_cast<std::size_t>(n - 1));
}

// A torn record chained over, then a torn tail.
const std::string AVEC_FRAGMENTS = enchainer(
    commandeChainee(1, le25A("09:00"), 1234, "15.00", "0.00", "15.00", "1.50") + "commande\t2\t2026-12-25T09:1\n" +
    commandeChainee(3, le25A("09:20"), 2001, "24.90", "4.90", "20.00", "-2.41") + "retrait\t1\t2026-12\n" +
    "ligne\t9\n" + chainee(retrait(3, le25A("09:40"), "autre")) + "commande\t4\t2026-12-25T10:00:00+01:00\t12");
// One record before the chain, then one chained.
const std::string UNE_AVANT_UNE_CHAINEE =
    enchainer(ecriteAvant(prete(7, le25A("08:00"))) + chainee(retrait(7, le25A("08:30"), "cheque")));

INSTANTIATE_TEST_SUITE_P(
    Chaine, Verifier,
    testing::Values(
        Verification{"JournalVide", "", intacte(0, ""), 0},
        Verification{"RienQueDesLignesDAvantLaChaine", joindre({BASE_LIGNES[0], BASE_LIGNES[1], BASE_LIGNES[2]}),
                     avant(1, 3) + intacte(0, ""), 0},
        Verification{"UneLigneAvantUneLigneChainee", UNE_AVANT_UNE_CHAINEE,
                     avant(1, 1) + intacte(1, derniereEmpreinte(UNE_AVANT_UNE_CHAINEE)), 0},
        Verification{"AncienneEtChainee", BASE, avant(1, 3) + intacte(9, derniereEmpreinte(BASE)), 0},
        // Lines 3 and 6-7 torn and chained over, line 9 the torn tail.
        Verification{"FragmentsCouvertsEtFinDechiree", AVEC_FRAGMENTS,
                     fragments(3, 3, 4) + fragments(6, 7, 8) + apres(9, 9) +
                         intacte(5, derniereEmpreinte(AVEC_FRAGMENTS)),
                     0},
        Verification{"LignesEntieresApresLaDerniereChainee", BASE + "prete\t4\t2026-12-25T10:10:00+01:00\n\n",
                     avant(1, 3) + apres(13, 14) + intacte(9, derniereEmpreinte(BASE)), 0}),
    [](const testing::TestParamInfo<Verification>& v) { return std::string(v.param.nom); });

const std::string AVANT_BASE = avant(1, 3);

INSTANTIATE_TEST_SUITE_P(
    Alteration, Verifier,
    testing::Values(
        Verification{"MontantChangeDansUneLigneChainee", remplacer(5, "\t24.90\t", "\t24.99\t"),
                     AVANT_BASE + rupture(5) + rompue(1, 9), 1},
        // The first chained line covers the lines before the chain.
        Verification{"MontantChangeDansUneLigneDAvantLaChaine", remplacer(2, "15.00", "16.00"),
                     AVANT_BASE + rupture(4) + rompue(1, 9), 1},
        Verification{"LigneDAvantLaChaineSupprimee", sans(1), avant(1, 2) + rupture(3) + rompue(1, 9), 1},
        Verification{"LigneChaineeSupprimee", sans(6), AVANT_BASE + rupture(6) + rompue(1, 8), 1},
        Verification{"LigneNonChaineeInseree", inserer(7, {"retrait\t3\t2026-12-25T09:25:00+01:00\tespeces"}),
                     AVANT_BASE + fragments(8, 8, 9) + rupture(9) + rompue(1, 9), 1},
        Verification{"DeuxLignesNonChaineesInserees", inserer(7, {"prete\t3\t2026-12-25T09:25:00+01:00", ""}),
                     AVANT_BASE + fragments(8, 9, 10) + rupture(10) + rompue(1, 9), 1},
        // The copy does not chain on line 8, nor line 10 on the copy.
        Verification{"CopieDUneLigneChaineeInseree", inserer(8, {ligneDeBase(4)}),
                     AVANT_BASE + rupture(9) + rupture(10) + rompue(2, 10), 1},
        // Line 8 chained on commande 3, now line 6, not on line 7.
        Verification{"DeuxLignesEchangees", echanger(6, 7),
                     AVANT_BASE + rupture(6) + rupture(7) + rupture(8) + rompue(3, 9), 1},
        // The line after the repeat chains on its empreinte, the same.
        Verification{"LigneRepetee", inserer(6, {ligneDeBase(6)}), AVANT_BASE + rupture(7) + rompue(1, 10), 1},
        Verification{"DeuxAlterationsLoinLUneDeLAutre",
                     [] {
                         std::vector<std::string> l = lignesDe(remplacer(5, "\t24.90\t", "\t24.99\t"));
                         l[10].replace(l[10].find("\t3.20\t"), 6, "\t3.30\t");
                         return joindre(l);
                     }(),
                     AVANT_BASE + rupture(5) + rupture(11) + rompue(2, 9), 1},
        // Line 7 chained on the empreinte as it was.
        Verification{"EmpreinteChangee", finirPar(6, ligneDeBase(6).back() == '0' ? '1' : '0'),
                     AVANT_BASE + rupture(6) + rupture(7) + rompue(2, 9), 1},
        // No longer an empreinte: the line is chained over by the next.
        Verification{"EmpreinteRendueInvalide", finirPar(6, 'g'),
                     AVANT_BASE + fragments(6, 6, 7) + rupture(7) + rompue(1, 8), 1},
        Verification{"FinDeLigneSupprimee", joindreALaSuivante(5), AVANT_BASE + rupture(5) + rompue(1, 8), 1},
        Verification{"SeuleLigneChaineeChangee",
                     [] {
                         std::vector<std::string> l = lignesDe(UNE_AVANT_UNE_CHAINEE);
                         l[1].replace(l[1].find("cheque"), 6, "autre");
                         return joindre(l);
                     }(),
                     avant(1, 1) + rupture(2) + rompue(1, 1), 1}),
    [](const testing::TestParamInfo<Verification>& v) { return std::string(v.param.nom); });

TEST(Chaine, VerifierDitUnJournalIllisible)
{
    Boutique b;
    fs::remove(b.journalTxt);
    fs::create_directory(b.journalTxt);
    verifierResultat(comptoir(b, "", {"verifier"}), 1, "", "Lecture impossible : donnee/commandes.txt (Is a directory).\n");
}

// ---- 3. A torn tail, then a writer chains over it ---------------------------

struct Dechirure {
    const char* nom;
    std::string journal;       // chained, then the tail
    int queueDe, queueA;       // its lines after the last chained one
    int chainees;              // before the writer
    bool parUneCaisse;         // the checkout ACHAT, else retirer 2 cheque
    std::string ajout;         // what the writer appends, "\t#" ended
};

void PrintTo(const Dechirure& d, std::ostream* os)
{
    *os << d.nom;
}

class FinDechiree : public testing::TestWithParam<Dechirure> {};

TEST_P(FinDechiree, ResteHorsDeLaChaineJusquAuProchainEnregistrementQuiLaCouvre)
{
    SANS_FAKETIME_PASSER();
    const Dechirure& d = GetParam();
    Boutique b(d.journal);
    verifierResultat(comptoir(b, "", {"verifier"}), 0,
                     apres(d.queueDe, d.queueA) + intacte(d.chainees, derniereEmpreinte(d.journal)), "");

    if (d.parUneCaisse) {
        verifierCaisse(caisse(b, CAISSE_B), 4);
    } else {
        verifierResultat(comptoir(b, COMPTOIR, {"retirer", "2", "cheque"}), 0, retire(2, 2001, "20.00"), "");
    }
    // The writer ends the torn line first.
    const std::string attendu = enchainer(d.journal + (d.journal.back() == '\n' ? "" : "\n") + d.ajout);
    EXPECT_EQ(lireFichier(b.journalTxt), attendu);
    const int nouvelles = static_cast<int>(lignesDe(d.ajout).size());
    verifierResultat(comptoir(b, "", {"verifier"}), 0,
                     fragments(d.queueDe, d.queueA, d.queueA + 1) +
                         intacte(d.chainees + nouvelles, derniereEmpreinte(attendu)),
                     "");
}

// Lines 1-5 chained, line 6 an order torn as its checkout was killed: its
// number, 3, is whole, so the next checkout is order 4.
const std::string FIN_DECHIREE =
    enchainer(commandeChainee(1, le25A("09:00"), 1234, "15.00", "0.00", "15.00", "1.50") +
              commandeChainee(2, le25A("09:10"), 2001, "24.90", "4.90", "20.00", "-2.41") + chainee(prete(1, le25A("09:20")))) +
    "commande\t3\t2026-12-25T10:00:00+01:00\t20";
// Lines 1-2 chained, then three whole lines written without empreinte.
const std::string FIN_NON_CHAINEE =
    enchainer(commandeChainee(1, le25A("09:00"), 1234, "15.00", "0.00", "15.00", "1.50")) +
    ecriteAvant(prete(1, le25A("10:00"))) + ecriteAvant(commande8(2, le25A("10:05"), 2001, "24.90", "4.90", "20.00")) +
    ecriteAvant(ligne(2, 310, 1, "24.90", "24.90"));

INSTANTIATE_TEST_SUITE_P(
    Chaine, FinDechiree,
    testing::Values(Dechirure{"LigneCoupeeCouverteParUneCaisse", FIN_DECHIREE, 6, 6, 5, true,
                              commandeAchat(4, CAISSE_B)},
                    Dechirure{"LignesEntieresNonChaineesCouvertesParUnRetrait", FIN_NON_CHAINEE, 3, 5, 2, false,
                              chainee(retrait(2, heureJournal(COMPTOIR), "cheque"))}),
    [](const testing::TestParamInfo<Dechirure>& d) { return std::string(d.param.nom); });

// ---- 4. retirer N [MOYEN] ---------------------------------------------------

struct Remise {
    const char* nom;
    std::vector<std::string> arguments;
    std::string moyen;  // the fourth field written; empty: refused
    std::string erreur; // when refused, before the usage
    std::string journal = enchainer(commandeChainee(1, le25A("09:00"), 1234, "15.00", "0.00", "15.00", "1.50"));
};

void PrintTo(const Remise& r, std::ostream* os)
{
    *os << r.nom;
}

class Retirer : public testing::TestWithParam<Remise> {};

TEST_P(Retirer, NoteLeMoyenDePaiementOuRefuseLeMotSansRienEcrire)
{
    SANS_FAKETIME_PASSER();
    const Remise& r = GetParam();
    Boutique b(r.journal);
    const journal::Resultat fait = comptoir(b, COMPTOIR, r.arguments);
    if (r.moyen.empty()) {
        verifierResultat(fait, 2, "", r.erreur + UTILISATION);
        EXPECT_EQ(lireFichier(b.journalTxt), r.journal);
    } else {
        verifierResultat(fait, 0, retire(1, 1234, "15.00"), "");
        EXPECT_EQ(lireFichier(b.journalTxt),
                  enchainer(r.journal + chainee(retrait(1, heureJournal(COMPTOIR), r.moyen))));
    }
}

// retirer's line for a word that is no way of payment.
std::string moyenInconnu(const std::string& mot)
{
    return "boutique-commandes : moyen de paiement inconnu : " + mot + " (especes, carte, cheque ou autre)\n";
}

INSTANTIATE_TEST_SUITE_P(
    Chaine, Retirer,
    testing::Values(
        Remise{"Especes", {"retirer", "1", "especes"}, "especes", ""},
        Remise{"Carte", {"retirer", "1", "carte"}, "carte", ""},
        Remise{"Cheque", {"retirer", "1", "cheque"}, "cheque", ""},
        Remise{"Autre", {"retirer", "1", "autre"}, "autre", ""},
        Remise{"SansMoyen", {"retirer", "1"}, "non-precise", ""},
        // The first chained line of a journal written before the chain.
        Remise{"SurUnJournalDAvantLaChaine", {"retirer", "1", "carte"}, "carte", "",
               ecriteAvant(commande(1, le25A("09:00"), 1234, "15.00", "0.00", "15.00", "1.50")) +
                   ecriteAvant(ligne(1, 101, 1, "15.00", "15.00"))},
        Remise{"MotInconnu", {"retirer", "1", "bitcoin"}, "", moyenInconnu("bitcoin")},
        Remise{"MotEnMajuscule", {"retirer", "1", "Carte"}, "", moyenInconnu("Carte")},
        // What `retirer N` alone writes is not a word to give.
        Remise{"NonPreciseDonneEnMot", {"retirer", "1", "non-precise"}, "", moyenInconnu("non-precise")},
        Remise{"MotEnTrop", {"retirer", "1", "carte", "merci"}, "", "boutique-commandes : argument en trop : merci\n"}),
    [](const testing::TestParamInfo<Remise>& r) { return std::string(r.param.nom); });

// ---- 5. cloture on hand-made journals ---------------------------------------

const std::string MIDI = "2026-12-25 12:00:00";

struct CasCloture {
    const char* nom;
    std::string journal; // "\t#" ended lines, given their empreintes before the run
    std::vector<std::string> arguments;
    Cloture attendue;
    std::string erreur = "";
};

void PrintTo(const CasCloture& c, std::ostream* os)
{
    *os << c.nom;
}

class Cloturer : public testing::TestWithParam<CasCloture> {};

// Runs `arguments` at `k`'s clock in `b`: the journal as it was, its torn
// line ended, and `k` appended; its report printed, `erreur` on standard
// error.
void verifierCloture(const Boutique& b, const std::vector<std::string>& arguments, const Cloture& k,
                     const std::string& erreur = "")
{
    const std::string avantCloture = lireFichier(b.journalTxt);
    const journal::Resultat r = comptoir(b, k.horloge, arguments);
    const std::string fin = avantCloture.empty() || avantCloture.back() == '\n' ? "" : "\n";
    const std::string attendu = enchainer(avantCloture + fin + chainee(enregistrement(k)));
    verifierResultat(r, 0, rapport(k, derniereEmpreinte(attendu)), erreur);
    EXPECT_EQ(lireFichier(b.journalTxt), attendu);
}

TEST_P(Cloturer, AjouteSonEnregistrementEtImprimeSesTotaux)
{
    SANS_FAKETIME_PASSER();
    const CasCloture& c = GetParam();
    Boutique b(enchainer(c.journal));
    verifierCloture(b, c.arguments, c.attendue, c.erreur);
}

// 1-2 order 1, 3-4 order 2, 5 prete 1, 6 retrait 1 by card, 7-8 order 3,
// 9 order 3 cancelled, 10 retrait 2 by cheque.
const std::string MATIN = commandeChainee(1, le25A("09:00"), 1234, "15.00", "0.00", "15.00", "1.50") +
                          commandeChainee(2, le25A("09:10"), 2001, "35.00", "4.90", "30.10", "-1.40") +
                          chainee(prete(1, le25A("09:20"))) + chainee(retrait(1, le25A("09:30"), "carte")) +
                          commandeChainee(3, le25A("09:40"), 3105, "24.90", "0.00", "24.90", "2.49") +
                          chainee(annulation(3, le25A("09:50"), "-2.49")) + chainee(retrait(2, le25A("10:00"), "cheque"));
// Orders 15.00 + 35.00 + 24.90, deductions 4.90, to collect 15.00 + 30.10 +
// 24.90; order 3 cancelled; orders 1 and 2 handed over, 15.00 by card, 30.10
// by cheque; 74.90 - 24.90 in all.
const Cloture CLOTURE_MATIN{"jour", 1, MIDI, 1, 10,
                            {3, "74.90", "4.90", "70.00", 1, "24.90", 2, "0.00", "15.00", "30.10", "0.00", "0.00",
                             "50.00"}};
const std::string MATIN_CLOS = MATIN + chainee(enregistrement(CLOTURE_MATIN));

// 12-13 order 4, 14 handed over in cash; 15-16 order 5, 17 another way;
// 18-19 order 6, 20 the way not given.
const std::string APRES_MIDI = commandeChainee(4, le25A("13:00"), 4007, "3.20", "0.00", "3.20", "0.32") +
                               chainee(retrait(4, le25A("13:10"), "especes")) +
                               commandeChainee(5, le25A("13:20"), 1234, "7.45", "1.00", "6.45", "-0.26") +
                               chainee(retrait(5, le25A("13:30"), "autre")) +
                               commandeChainee(6, le25A("13:40"), 2001, "1.50", "0.00", "1.50", "0.15") +
                               chainee(retrait(6, le25A("13:50"), "non-precise"));

const Chiffres ZEROS = rien("0.00");

INSTANTIATE_TEST_SUITE_P(
    Chaine, Cloturer,
    testing::Values(
        CasCloture{"PremiereDuJourDepuisLaLigneUn", MATIN, {"cloture"}, CLOTURE_MATIN},
        // Only lines 12 to 20: 3.20 + 7.45 + 1.50, deduction 1.00, to collect
        // 3.20 + 6.45 + 1.50; the total since the start 50.00 + 12.15.
        CasCloture{"DeuxiemeDuJourApresLaPremiere", MATIN_CLOS + APRES_MIDI, {"cloture", "jour"},
                   {"jour", 2, SOIR, 12, 20,
                    {3, "12.15", "1.00", "11.15", 0, "0.00", 3, "3.20", "0.00", "0.00", "6.45", "1.50", "62.15"}}},
        CasCloture{"RienDepuisLaPrecedente", MATIN_CLOS, {"cloture"}, {"jour", 2, SOIR, 0, 0, rien("50.00")}},
        CasCloture{"JournalVide", "", {"cloture", "jour"}, {"jour", 1, SOIR, 0, 0, ZEROS}},
        // The torn order becomes line 11, covered, and counts for nothing.
        CasCloture{"FinDechireeCouverte", MATIN + "commande\t4\t2026-12-25T1", {"cloture"},
                   {"jour", 1, SOIR, 1, 11, CLOTURE_MATIN.c}},
        // 1-2 order 1, 3-4 order 2, 5 and 7 order 1 cancelled, its correction
        // failed (6) and retried (7), 8 order 2 cancelled, its correction
        // failed (9): two cancellations, 15.00 + 24.90.
        CasCloture{"AnnulationRelanceeApresCorrectionEchoueeCompteeUneFois",
                   commandeChainee(1, le25A("09:00"), 1234, "15.00", "0.00", "15.00", "1.50") +
                       commandeChainee(2, le25A("09:10"), 2001, "24.90", "4.90", "20.00", "-2.41") +
                       chainee(annulation(1, le25A("10:00"), "-1.50")) + chainee(correctionEchouee(1, le25A("10:00"))) +
                       chainee(annulation(1, le25A("10:30"), "-1.50")) + chainee(annulation(2, le25A("10:40"), "2.41")) +
                       chainee(correctionEchouee(2, le25A("10:40"))),
                   {"cloture"},
                   {"jour", 1, MIDI, 1, 9,
                    {2, "39.90", "4.90", "35.00", 2, "39.90", 0, "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"}}},
        // The same journal closed (line 10), then order 2's retry (11), in
        // this period, of a cancellation of the period before: no
        // cancellation; 12-13 order 3.
        CasCloture{"RelanceDansLaPeriodeSuivanteNeCompteRien",
                   commandeChainee(1, le25A("09:00"), 1234, "15.00", "0.00", "15.00", "1.50") +
                       commandeChainee(2, le25A("09:10"), 2001, "24.90", "4.90", "20.00", "-2.41") +
                       chainee(annulation(1, le25A("10:00"), "-1.50")) + chainee(correctionEchouee(1, le25A("10:00"))) +
                       chainee(annulation(1, le25A("10:30"), "-1.50")) + chainee(annulation(2, le25A("10:40"), "2.41")) +
                       chainee(correctionEchouee(2, le25A("10:40"))) +
                       chainee(enregistrement({"jour", 1, MIDI, 1, 9,
                                               {2, "39.90", "4.90", "35.00", 2, "39.90", 0, "0.00", "0.00", "0.00",
                                                "0.00", "0.00", "0.00"}})) +
                       chainee(annulation(2, le25A("13:00"), "2.41")) +
                       commandeChainee(3, le25A("13:10"), 3105, "7.45", "0.00", "7.45", "0.75"),
                   {"cloture"},
                   {"jour", 2, SOIR, 11, 13,
                    {1, "7.45", "0.00", "7.45", 0, "0.00", 0, "0.00", "0.00", "0.00", "0.00", "0.00", "7.45"}}},
        // 1-4 orders 1 and 2, 5-6 handed over by card and cheque, 7 closed;
        // 8-9 both hand-overs undone, 10 order 2 handed over again in cash:
        // 1 - 2 hand-overs; -15.00 by card, -20.00 by cheque, 20.00 in cash.
        CasCloture{"RetraitsDUnePeriodePrecedenteAnnules",
                   commandeChainee(1, le25A("09:00"), 1234, "15.00", "0.00", "15.00", "1.50") +
                       commandeChainee(2, le25A("09:10"), 2001, "24.90", "4.90", "20.00", "-2.41") +
                       chainee(retrait(1, le25A("09:20"), "carte")) + chainee(retrait(2, le25A("09:30"), "cheque")) +
                       chainee(enregistrement({"jour", 1, MIDI, 1, 6,
                                               {2, "39.90", "4.90", "35.00", 0, "0.00", 2, "0.00", "15.00", "20.00",
                                                "0.00", "0.00", "39.90"}})) +
                       chainee(annulationRetrait(1, le25A("13:00"))) + chainee(annulationRetrait(2, le25A("13:10"))) +
                       chainee(retrait(2, le25A("13:20"), "especes")),
                   {"cloture"},
                   {"jour", 2, SOIR, 8, 10,
                    {0, "0.00", "0.00", "0.00", 0, "0.00", -1, "20.00", "-15.00", "-20.00", "0.00", "0.00",
                     "39.90"}}},
        // 1-5 written before the chain: order 1 and its retrait of three
        // fields, order 2 of eight fields; 6-7 order 3, 8 its retrait without
        // a way; 9 order 2's retrait of three fields. Three hand-overs, the
        // way unknown: 15.00 + 7.45 + 20.00.
        CasCloture{"RetraitsATroisChampsNonPrecises",
                   ecriteAvant(commande8(1, le25A("09:00"), 1234, "15.00", "0.00", "15.00")) +
                       ecriteAvant(ligne(1, 101, 10, "1.50", "15.00")) + ecriteAvant(retrait3(1, le25A("09:05"))) +
                       ecriteAvant(commande8(2, le25A("09:10"), 2001, "24.90", "4.90", "20.00")) +
                       ecriteAvant(ligne(2, 310, 1, "24.90", "24.90")) +
                       commandeChainee(3, le25A("09:20"), 3105, "7.45", "0.00", "7.45", "0.75") +
                       chainee(retrait(3, le25A("09:30"), "non-precise")) + ecriteAvant(retrait3(2, le25A("09:40"))),
                   {"cloture"},
                   {"jour", 1, SOIR, 1, 9,
                    {3, "47.35", "4.90", "42.45", 0, "0.00", 3, "0.00", "0.00", "0.00", "0.00", "42.45", "47.35"}}},
        // A hand-over of three fields closed, undone in the next period: -1,
        // -15.00 under non-precise; 6 order 1 prepared again counts nothing.
        CasCloture{"RetraitATroisChampsAnnule",
                   ecriteAvant(commande8(1, le25A("09:00"), 1234, "15.00", "0.00", "15.00")) +
                       ecriteAvant(ligne(1, 101, 10, "1.50", "15.00")) + ecriteAvant(retrait3(1, le25A("09:05"))) +
                       chainee(enregistrement({"jour", 1, MIDI, 1, 3,
                                               {1, "15.00", "0.00", "15.00", 0, "0.00", 1, "0.00", "0.00", "0.00",
                                                "0.00", "15.00", "15.00"}})) +
                       chainee(annulationRetrait(1, le25A("13:00"))) + chainee(prete(1, le25A("13:05"))),
                   {"cloture"},
                   {"jour", 2, SOIR, 5, 6,
                    {0, "0.00", "0.00", "0.00", 0, "0.00", -1, "0.00", "0.00", "0.00", "0.00", "-15.00", "15.00"}}},
        // inf + 5.00 + 2.00; 0.00 + 1.00 + nan; inf + 4.00 + nan; by card
        // inf + 4.00; in cash nan: each sum as doubles once a value is not
        // finite, the others in cents.
        CasCloture{"MontantsInfEtNanSommesCommeDesDoubles",
                   commandeChainee(1, le25A("09:00"), 1234, "inf", "0.00", "inf", "0.00") +
                       commandeChainee(2, le25A("09:10"), 2001, "5.00", "1.00", "4.00", "-0.50") +
                       commandeChainee(3, le25A("09:20"), 3105, "2.00", "nan", "nan", "0.20") +
                       chainee(retrait(1, le25A("09:30"), "carte")) + chainee(retrait(2, le25A("09:40"), "carte")) +
                       chainee(retrait(3, le25A("09:50"), "especes")),
                   {"cloture"},
                   {"jour", 1, SOIR, 1, 9,
                    {3, "inf", "nan", "nan", 0, "0.00", 3, "nan", "inf", "0.00", "0.00", "0.00", "inf"}}},
        // Reported (as the other commands that read report them) and ignored:
        // 6 a retrait of cancelled order 2, 7 of unknown order 9, 8 order 2
        // cancelled again, 9 the hand-over of order 1 undone before it was
        // made, 11 order 1 handed over twice. Counted: 10, by cheque.
        CasCloture{"EnregistrementsIgnoresNeComptentPas",
                   commandeChainee(1, le25A("09:00"), 1234, "15.00", "0.00", "15.00", "1.50") +
                       commandeChainee(2, le25A("09:10"), 2001, "24.90", "4.90", "20.00", "-2.41") +
                       chainee(annulation(2, le25A("10:00"), "2.41")) + chainee(retrait(2, le25A("10:10"), "carte")) +
                       chainee(retrait(9, le25A("10:20"), "especes")) + chainee(annulation(2, le25A("10:30"), "2.41")) +
                       chainee(annulationRetrait(1, le25A("10:40"))) + chainee(retrait(1, le25A("10:50"), "cheque")) +
                       chainee(retrait(1, le25A("11:00"), "autre")),
                   {"cloture"},
                   {"jour", 1, SOIR, 1, 11,
                    {2, "39.90", "4.90", "35.00", 1, "24.90", 1, "0.00", "0.00", "15.00", "0.00", "0.00", "15.00"}},
                   anomalie(6, "retrait de la commande 2, annulée : ignoré.") +
                       anomalie(7, "retrait de la commande 9, inconnue : ignoré.") +
                       anomalie(8, "annulation de la commande 2, déjà annulée : ignoré.") +
                       anomalie(9, "annulation de retrait de la commande 1, pas retirée : ignoré.") +
                       anomalie(11, "retrait de la commande 1, déjà retirée : ignoré.")}),
    [](const testing::TestParamInfo<CasCloture>& c) { return std::string(c.param.nom); });

// Each kind of closing goes on from the last one of its kind, whatever the
// others: a month's closing covers the day closings' lines, and the total
// since the start is the same whatever the kind.
//  1-2 order 1               6 order 1 handed over in cash
//  3   month closing n° 7    7 day closing n° 4 (lines 1 to 6)
//  4-5 order 2               8-9 order 3, 10 order 2 cancelled
TEST(Chaine, MoisEtAnneeSeComptentAPartDuJour)
{
    SANS_FAKETIME_PASSER();
    Boutique b(enchainer(
        commandeChainee(1, le25A("09:00"), 1234, "15.00", "0.00", "15.00", "1.50") +
        chainee(enregistrement({"mois", 7, "2026-12-25 09:05:00", 1, 2,
                                {1, "15.00", "0.00", "15.00", 0, "0.00", 0, "0.00", "0.00", "0.00", "0.00", "0.00",
                                 "15.00"}})) +
        commandeChainee(2, le25A("09:10"), 2001, "24.90", "4.90", "20.00", "-2.41") +
        chainee(retrait(1, le25A("09:20"), "especes")) +
        chainee(enregistrement({"jour", 4, MIDI, 1, 6,
                                {2, "39.90", "4.90", "35.00", 0, "0.00", 1, "15.00", "0.00", "0.00", "0.00", "0.00",
                                 "39.90"}})) +
        commandeChainee(3, le25A("13:00"), 3105, "7.45", "0.00", "7.45", "0.75") +
        chainee(annulation(2, le25A("13:10"), "2.41"))));
    // 15.00 + 24.90 + 7.45 - 24.90 from the start, whatever the kind.
    const std::string perpetuel = "22.45";
    {
        SCOPED_TRACE("mois: lines 4 to 10, orders 2 and 3, order 2 cancelled, order 1 handed over");
        verifierCloture(b, {"cloture", "mois"},
                        {"mois", 8, "2026-12-25 19:00:00", 4, 10,
                         {2, "32.35", "4.90", "27.45", 1, "24.90", 1, "15.00", "0.00", "0.00", "0.00", "0.00",
                          perpetuel}});
    }
    {
        SCOPED_TRACE("annee: the first, from line 1 to the month closing, line 11");
        verifierCloture(b, {"cloture", "annee"},
                        {"annee", 1, "2026-12-25 19:01:00", 1, 11,
                         {3, "47.35", "4.90", "42.45", 1, "24.90", 1, "15.00", "0.00", "0.00", "0.00", "0.00",
                          perpetuel}});
    }
    {
        SCOPED_TRACE("jour: lines 8 to 12, order 3 and the cancellation of order 2 of the day before");
        verifierCloture(b, {"cloture"},
                        {"jour", 5, "2026-12-25 19:02:00", 8, 12,
                         {1, "7.45", "0.00", "7.45", 1, "24.90", 0, "0.00", "0.00", "0.00", "0.00", "0.00",
                          perpetuel}});
    }
    {
        SCOPED_TRACE("mois: lines 12 and 13, two closings of other kinds, nothing counted");
        verifierCloture(b, {"cloture", "mois"}, {"mois", 9, "2026-12-25 19:03:00", 12, 13, rien(perpetuel)});
    }
    {
        SCOPED_TRACE("annee: lines 13 and 14");
        verifierCloture(b, {"cloture", "annee"}, {"annee", 2, "2026-12-25 19:04:00", 13, 14, rien(perpetuel)});
    }
    const std::string fin = lireFichier(b.journalTxt);
    verifierResultat(comptoir(b, "", {"verifier"}), 0, intacte(15, derniereEmpreinte(fin)), "");
}

struct LigneFausse {
    std::vector<std::string> arguments;
    std::string erreur;
};

TEST(Chaine, UnMotFauxDeClotureOuDeVerifierEstRefuseSansRienEcrire)
{
    const LigneFausse cas[] = {
        {{"cloture", "semaine"},
         "boutique-commandes : période de clôture inconnue : semaine (jour, mois ou annee)\n"},
        {{"cloture", "Jour"}, "boutique-commandes : période de clôture inconnue : Jour (jour, mois ou annee)\n"},
        {{"cloture", "année"}, "boutique-commandes : période de clôture inconnue : année (jour, mois ou annee)\n"},
        {{"cloture", "mois", "dernier"}, "boutique-commandes : argument en trop : dernier\n"},
        {{"cloture", "jour", "jour"}, "boutique-commandes : argument en trop : jour\n"},
        {{"verifier", "tout"}, "boutique-commandes : argument en trop : tout\n"},
    };
    for (const LigneFausse& c : cas) {
        SCOPED_TRACE(champs(c.arguments));
        Boutique b(BASE);
        verifierResultat(comptoir(b, "", c.arguments), 2, "", c.erreur + UTILISATION);
        EXPECT_EQ(lireFichier(b.journalTxt), BASE);
    }
}

// ---- 6. Closings run by several counters at once -----------------------------

// A closing read back from its record.
struct ClotureLue {
    std::size_t ligne; // its own, from 1
    std::string periode;
    int numero;
    std::size_t de, a;
    int commandes;
    std::string empreinte;
};

// The fields of line `l`, split at each tab.
std::vector<std::string> decouper(const std::string& l)
{
    std::vector<std::string> champsLus;
    std::size_t debut = 0;
    for (std::size_t tab = l.find('\t'); tab != std::string::npos; tab = l.find('\t', debut)) {
        champsLus.push_back(l.substr(debut, tab - debut));
        debut = tab + 1;
    }
    champsLus.push_back(l.substr(debut));
    return champsLus;
}

// The kind, number and empreinte a closing's report names: from its title and
// its last two lines.
std::tuple<std::string, int, std::string> nommeeDansLeRapport(const std::string& sortie)
{
    const std::vector<std::string> l = lignesDe(sortie);
    if (l.size() < 3) {
        return {"", 0, ""};
    }
    std::string periode = "annee";
    if (l[0].rfind("Clôture du jour n° ", 0) == 0) {
        periode = "jour";
    } else if (l[0].rfind("Clôture du mois n° ", 0) == 0) {
        periode = "mois";
    }
    const std::size_t numero = l[0].rfind(' ');
    return {periode, std::atoi(l[0].c_str() + numero + 1), l[l.size() - 2] + l[l.size() - 1]};
}

// A checkout ACHAT started in `b`'s folder on the real clock, not waited for.
std::unique_ptr<lanceur::Processus> demarrerCaisse(const Boutique& b)
{
    lanceur::Lancement l;
    l.commande = {journal::boutique};
    l.dossier = b.travail.string();
    l.entree = (b.travail / "achat.txt").string();
    l.echeance = std::chrono::milliseconds(30000);
    l.preparer = []() { journal::environnement(-1); };
    auto p = std::make_unique<lanceur::Processus>();
    lanceur::demarrer(*p, l);
    return p;
}

// Standard error less the lines saying a lock was waited for.
std::string sansAttente(const std::string& erreur)
{
    std::string reste;
    for (const std::string& l : lignesDe(erreur)) {
        if (l.rfind("Attente : ", 0) != 0) {
            reste += l + "\n";
        }
    }
    return reste;
}

// A closing covers every line after the last closing of its kind up to the
// line before its own: with the journal ending with a day closing, every
// line but the day closings' own lies in exactly one day closing's range
// (the month closings' lines included), and each day closing's range is
// exactly the lines between it and the day closing before (0 0 when none);
// the same for the month closings, up to the last of them.
TEST(Chaine, CloturesSimultaneesCouvrentChaqueLigneUneFoisSansNumeroPerduNiRepete)
{
    Boutique b;
    ecrireFichier(b.travail / "achat.txt", journal::ACHAT);
    const int TOURS = 15;
    std::set<std::tuple<std::string, int, std::string>> imprimees;
    std::set<int> annonces;
    const auto finirCaisse = [&](lanceur::Processus& p) {
        const journal::Resultat r = journal::conclure(p);
        EXPECT_EQ(r.statut, 0) << r.erreur;
        EXPECT_EQ(sansAttente(r.erreur), "");
        const int n = journal::numeroAnnonce(r.sortie);
        EXPECT_TRUE(n > 0 && annonces.insert(n).second) << "order number told: " << n;
    };
    const auto finirCloture = [&](lanceur::Processus& p) {
        const journal::Resultat r = journal::conclure(p);
        EXPECT_FALSE(r.bloque);
        EXPECT_EQ(r.statut, 0) << r.erreur;
        EXPECT_EQ(sansAttente(r.erreur), "");
        if (r.statut == 0) {
            EXPECT_TRUE(imprimees.insert(nommeeDansLeRapport(r.sortie)).second) << "reported twice:\n" << r.sortie;
        }
    };
    for (int tour = 0; tour < TOURS; ++tour) {
        finirCaisse(*demarrerCaisse(b));
        auto kiosque = demarrerCaisse(b);
        std::vector<std::unique_ptr<lanceur::Processus>> comptoirs;
        comptoirs.push_back(journal::demarrerComptoir(b.travail, {"cloture"}));
        comptoirs.push_back(journal::demarrerComptoir(b.travail, {"cloture", "jour"}));
        comptoirs.push_back(journal::demarrerComptoir(b.travail, {"cloture", "mois"}));
        finirCaisse(*kiosque);
        for (auto& p : comptoirs) {
            finirCloture(*p);
        }
    }
    finirCloture(*journal::demarrerComptoir(b.travail, {"cloture"}));

    const std::string texte = lireFichier(b.journalTxt);
    const std::vector<std::string> lignes = lignesDe(texte);
    ASSERT_FALSE(lignes.empty());
    ASSERT_EQ(texte.back(), '\n');
    std::vector<ClotureLue> clotures;
    std::set<std::tuple<std::string, int, std::string>> auJournal;
    std::size_t commandesAuJournal = 0;
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        const std::vector<std::string> c = decouper(lignes[i]);
        commandesAuJournal += c[0] == "commande";
        if (c[0] != "cloture") {
            continue;
        }
        ASSERT_EQ(c.size(), 20u) << "line " << i + 1 << ": " << lignes[i];
        clotures.push_back({i + 1, c[1], std::atoi(c[2].c_str()), std::stoul(c[4]), std::stoul(c[5]),
                            std::atoi(c[6].c_str()), c[19]});
        auJournal.insert({c[1], std::atoi(c[2].c_str()), c[19]});
    }
    ASSERT_FALSE(clotures.empty()) << "no closing in the journal";
    EXPECT_EQ(auJournal, imprimees) << "the closings reported are not the ones recorded";
    EXPECT_EQ(annonces.size(), static_cast<std::size_t>(2 * TOURS));
    EXPECT_EQ(commandesAuJournal, static_cast<std::size_t>(2 * TOURS));

    for (const std::string periode : {"jour", "mois"}) {
        SCOPED_TRACE(periode);
        std::vector<int> couverture(lignes.size() + 1, 0);
        std::size_t precedente = 0; // the line of the last closing of the kind
        int numero = 0;
        int commandes = 0;
        for (const ClotureLue& k : clotures) {
            if (k.periode != periode) {
                continue;
            }
            ++numero;
            EXPECT_EQ(k.numero, numero) << "line " << k.ligne;
            const bool vide = k.ligne == precedente + 1;
            EXPECT_EQ(k.de, vide ? 0 : precedente + 1) << "line " << k.ligne;
            EXPECT_EQ(k.a, vide ? 0 : k.ligne - 1) << "line " << k.ligne;
            for (std::size_t l = k.de; l != 0 && l <= k.a && l < couverture.size(); ++l) {
                ++couverture[l];
            }
            couverture[k.ligne] = -1; // its own line, covered by none
            commandes += k.commandes;
            precedente = k.ligne;
        }
        EXPECT_EQ(numero, periode == std::string("jour") ? 2 * TOURS + 1 : TOURS);
        for (std::size_t l = 1; l <= precedente; ++l) {
            if (couverture[l] != -1) {
                EXPECT_EQ(couverture[l], 1) << "line " << l << " in " << couverture[l] << " closings: " << lignes[l - 1];
            }
        }
        // Each order counted once, by the closing whose range holds it.
        std::size_t avantLaDerniere = 0;
        for (std::size_t l = 0; l < precedente; ++l) {
            avantLaDerniere += decouper(lignes[l])[0] == "commande";
        }
        EXPECT_EQ(static_cast<std::size_t>(commandes), avantLaDerniere);
    }
    EXPECT_EQ(clotures.back().ligne, lignes.size());

    // Every line chained, each on the one before.
    std::string aRecalculer;
    for (const std::string& l : lignes) {
        aRecalculer += (estChainee(l) ? l.substr(0, l.size() - 64) + EMPREINTE_A_CALCULER : l) + "\n";
    }
    EXPECT_EQ(enchainer(aRecalculer), texte);
    verifierResultat(comptoir(b, "", {"verifier"}), 0,
                     intacte(static_cast<int>(lignes.size()), derniereEmpreinte(texte)), "");
}

// ---- 7. An append-only journal ------------------------------------------------

// `chattr +a` on a file for the guard's life.
class AjoutSeul {
public:
    explicit AjoutSeul(const fs::path& fichier) : fichier_(fichier)
    {
        pose_ = std::system(("chattr +a '" + fichier_.string() + "' 2>/dev/null").c_str()) == 0;
    }
    ~AjoutSeul()
    {
        if (pose_) {
            (void)std::system(("chattr -a '" + fichier_.string() + "'").c_str());
        }
    }
    AjoutSeul(const AjoutSeul&) = delete;
    AjoutSeul& operator=(const AjoutSeul&) = delete;
    bool pose() const { return pose_; }

private:
    fs::path fichier_;
    bool pose_ = false;
};

TEST(Chaine, UnJournalEnAjoutSeulSEnrichitEtSeVerifieCommeUnAutre)
{
    SANS_FAKETIME_PASSER();
    if (geteuid() != 0) {
        GTEST_SKIP() << "chattr +a needs root (CAP_LINUX_IMMUTABLE): not root";
    }
    Boutique b;
    AjoutSeul ajoutSeul(b.journalTxt);
    if (!ajoutSeul.pose()) {
        GTEST_SKIP() << "chattr +a failed on " << b.journalTxt << " (no chattr, or a file system without it)";
    }
    verifierCaisse(caisse(b, CAISSE_A), 1);
    std::string attendu = commandeAchat(1, CAISSE_A);
    EXPECT_EQ(lireFichier(b.journalTxt), enchainer(attendu));
    verifierResultat(comptoir(b, COMPTOIR, {"retirer", "1", "carte"}), 0, retire(1, 1234, "15.00"), "");
    attendu += chainee(retrait(1, heureJournal(COMPTOIR), "carte"));
    EXPECT_EQ(lireFichier(b.journalTxt), enchainer(attendu));
    verifierCloture(b, {"cloture"},
                    {"jour", 1, SOIR, 1, 3,
                     {1, "15.00", "0.00", "15.00", 0, "0.00", 1, "0.00", "15.00", "0.00", "0.00", "0.00", "15.00"}});
    const std::string texte = lireFichier(b.journalTxt);
    verifierResultat(comptoir(b, "", {"verifier"}), 0, intacte(4, derniereEmpreinte(texte)), "");
    // Still append-only: the journal could not have been rewritten.
    EXPECT_FALSE(std::ofstream(b.journalTxt, std::ios::trunc).is_open());
}

// ---- 8. The journal off ---------------------------------------------------------

class JournalDesactive : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(JournalDesactive, DitCommeLesAutresCommandesEtNeCreeRien)
{
    const std::vector<std::string>& arguments = GetParam();
    {
        SCOPED_TRACE("no donnee/commandes.txt");
        Boutique b;
        fs::remove(b.journalTxt);
        const std::set<std::string> avantLaCommande = contenu(b.travail / "donnee");
        verifierResultat(comptoir(b, "", arguments), 1, "", JOURNAL_DESACTIVE);
        EXPECT_EQ(contenu(b.travail / "donnee"), avantLaCommande);
    }
    {
        SCOPED_TRACE("no donnee/");
        journal::Dossier d;
        verifierResultat(lancer(d.chemin(), "", journal::comptoir, arguments), 1, "",
                         "Pas de dossier de données : le comptoir cherche " + (d.chemin() / "donnee").string() +
                             " ; lancez-le depuis le dossier de la boutique.\n");
        EXPECT_EQ(contenu(d.chemin()), std::set<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Chaine, JournalDesactive,
                         testing::Values(std::vector<std::string>{"verifier"}, std::vector<std::string>{"cloture"},
                                         std::vector<std::string>{"cloture", "mois"},
                                         std::vector<std::string>{"cloture", "annee"}),
                         [](const testing::TestParamInfo<std::vector<std::string>>& p) {
                             std::string nom;
                             for (const std::string& a : p.param) {
                                 nom += std::string(1, static_cast<char>(std::toupper(a[0]))) + a.substr(1);
                             }
                             return nom;
                         });

} // namespace
