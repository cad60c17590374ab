// Power cuts replayed on the real programs. Each scenario runs boutique or
// boutique-commandes in a scratch shop under the recorder (enregistreur.so,
// loaded with LD_PRELOAD), then writes every crash state the replayer
// (rejeu.h) draws from the recording into a fresh folder and checks it:
// - each data file is byte for byte one of the versions the run went
//   through (the start, or a file the run renamed onto its name), and a
//   `.bak` is the whole file it keeps;
// - the journal is a prefix of the run's final journal, no shorter than it
//   was at the start, and `boutique-commandes verifier` finds it intact;
// - nothing the screen had acknowledged by then is lost (an order, a
//   hand-over, a preparation, a cancellation, an undone hand-over, a
//   closing, a save, a new password);
// - a cancellation's kitty is corrected only with its `annulation` in the
//   journal, and once; run again there, `annuler` corrects it once or says
//   it is already cancelled;
// - the shop starts again there: a checkout gets the number after the last
//   whole order number of the journal, and verifier still finds it intact.
// The states are a fixed-seed sample, at most MAXIMUM_PAR_POINT a point
// (with the syncs, every state the model allows); each test prints how many
// it tried. One test records with PANNE_SANS_SYNC=1
// (the syncs made into nothing) and expects the replay to find faults.
//
// Arguments: boutique, boutique-commandes, enregistreur.so.
#include "rejeu.h"

#include "lanceur.h"
#include "soutien/fichiers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The programs under test and the recorder, from the command line.
std::string boutique;
std::string comptoir;
std::string enregistreur;

// The crash states tried at each point of a recording, and the seed of the
// sample. With their syncs, no point of the scenarios has as many states as
// that: every state the model allows is tried. Without them, the checkout
// has hundreds a point; a sample of a few is enough to find faults.
constexpr std::size_t MAXIMUM_PAR_POINT = 100;
constexpr std::size_t MAXIMUM_SANS_SYNC = 12;
constexpr std::uint64_t GRAINE = 20261225;

// `maximum`, or with PANNE_TOUS=1 in the environment (make panne) a bound no
// scenario reaches: every state the model allows.
std::size_t auPlus(std::size_t maximum)
{
    const char* tous = std::getenv("PANNE_TOUS");
    return tous != nullptr && std::string(tous) == "1" ? 1000000 : maximum;
}

const std::string JOURNAL = "donnee/commandes.txt";
const std::string ARTICLES = "donnee/articles.txt";
const std::string CLIENTS = "donnee/client.txt";
const std::string MDP = "donnee/mdp.txt";

// The sample shop (exemple/donnee): client 1234 has 20.00 in its kitty,
// article 101 costs 1.50.
const std::string ARTICLES_EXEMPLE = "\t 101\t  2.00\t 3.00\t 1.50\n"
                                     "\t 205\t  0.50\t 1.00\t 10.00\n"
                                     "\t 310\t  12.50\t 40.00\t 24.90\n"
                                     "\t 412\t  0.25\t 0.30\t 3.20\n"
                                     "\t 520\t  5.00\t 8.00\t 7.45\n";
const std::string CLIENTS_EXEMPLE = "1234 20.00 0\n2001 3.30 0\n3105 45.10 1\n4007 0.00 0\n";
const std::string MDP_EXEMPLE = "sdwurq 3"; // "patron", shifted by 3

// A checkout of client 1234 without a budget: article 101, quantity 10
// (15.00, crediting 1.50), then the quit choice; the same stopped at its
// menu with its cart filled, and the quit that ends it.
const std::string ACHAT_JUSQU_AU_MENU = "2\n1234\n0\n100\n100\n3\n101\n10\n";
const std::string ACHAT_FIN = "9\n";
const std::string ACHAT = ACHAT_JUSQU_AU_MENU + ACHAT_FIN;
// The manager adds client 5000 and quits: both files saved.
const std::string AJOUT_DU_CLIENT_5000 = "1\npatron\n8\n5000\n12\n";
// The manager sets the password to "Nouveau" with a shift of 4, then quits.
const std::string CHANGEMENT_DE_MOT_DE_PASSE = "1\npatron\n11\n0\nNouveau\nNouveau\n4\n12\n";

const std::string SAUVEGARDES = "Sauvegarde des articles effectuée.\nSauvegarde des clients effectuée.\n";

// ---------------------------------------------------------------------------
// Running the programs

enum class Enregistrement {
    Aucun,    // the program alone
    AvecSync, // under the recorder
    SansSync, // under the recorder, its syncs made into nothing
};

// Where the runs of a scenario happen: the shop's folder (their working
// directory) and the recording, outside it.
struct Lieu {
    fs::path boutique;
    fs::path enregistrement;
    fs::path enregistreur; // the recorder's library, from a path without a space
};

struct Resultat {
    int statut = -1; // the exit status; 128 + the signal that ended it
    bool bloque = false;
    std::string sortie;
    std::string erreur;
};

// In the child about to run a program: TZ=CET-1, what the sanitizer needs
// beside a preloaded library, and the recorder `bibliotheque` recording into
// `enregistrement` when `mode` asks for it.
void environnement(Enregistrement mode, const std::string& bibliotheque, const std::string& enregistrement)
{
    setenv("TZ", "CET-1", 1);
    std::string asan = "verify_asan_link_order=0";
    if (const char* avant = getenv("ASAN_OPTIONS"); avant != nullptr && *avant != '\0') {
        asan = std::string(avant) + ":" + asan;
    }
    setenv("ASAN_OPTIONS", asan.c_str(), 1);
    unsetenv("LD_PRELOAD");
    unsetenv("PANNE_JOURNAL");
    unsetenv("PANNE_SANS_SYNC");
    if (mode != Enregistrement::Aucun) {
        setenv("LD_PRELOAD", bibliotheque.c_str(), 1);
        setenv("PANNE_JOURNAL", enregistrement.c_str(), 1);
        if (mode == Enregistrement::SansSync) {
            setenv("PANNE_SANS_SYNC", "1", 1);
        }
    }
}

// `programme` with `arguments` started in lieu.boutique, its standard input
// a pipe, not yet written to.
std::unique_ptr<lanceur::Processus> demarrer(const Lieu& lieu, Enregistrement mode,
                                             const std::string& programme,
                                             const std::vector<std::string>& arguments)
{
    lanceur::Lancement l;
    l.commande.push_back(programme);
    l.commande.insert(l.commande.end(), arguments.begin(), arguments.end());
    l.dossier = lieu.boutique.string();
    l.entreeParTube = true;
    l.echeance = std::chrono::milliseconds(20000);
    const std::string bibliotheque = lieu.enregistreur.string();
    const std::string enregistrement = lieu.enregistrement.string();
    l.preparer = [mode, bibliotheque, enregistrement]() { environnement(mode, bibliotheque, enregistrement); };
    auto p = std::make_unique<lanceur::Processus>();
    lanceur::demarrer(*p, l);
    return p;
}

// Waits for the end of `p` and says how it went.
Resultat conclure(lanceur::Processus& p)
{
    lanceur::fermerEntree(p);
    lanceur::terminer(p);
    Resultat r;
    r.bloque = p.bloque;
    if (WIFEXITED(p.statut)) {
        r.statut = WEXITSTATUS(p.statut);
    } else if (WIFSIGNALED(p.statut)) {
        r.statut = 128 + WTERMSIG(p.statut);
    }
    r.sortie = p.sortie;
    r.erreur = p.erreur;
    return r;
}

// `programme` run to its end in lieu.boutique with `entree` on its input.
Resultat lancer(const Lieu& lieu, Enregistrement mode, const std::string& programme,
                const std::vector<std::string>& arguments, const std::string& entree = "")
{
    auto p = demarrer(lieu, mode, programme, arguments);
    lanceur::ecrire(*p, entree);
    return conclure(*p);
}

// How a run ended, for messages: its status, the end of its standard
// output, its standard error.
std::string decrire(const Resultat& r)
{
    return "status " + std::to_string(r.statut) + (r.bloque ? " (hung)" : "") + ", stdout [" +
           r.sortie.substr(r.sortie.size() > 600 ? r.sortie.size() - 600 : 0) + "], stderr [" +
           r.erreur + "]";
}

// ---------------------------------------------------------------------------
// The shops the scenarios start from (none of these runs is recorded)

// `dossier`/donnee with the sample shop's three files and the journal on.
void boutiqueExemple(const fs::path& dossier)
{
    fs::create_directories(dossier / "donnee");
    ecrireFichier(dossier / ARTICLES, ARTICLES_EXEMPLE);
    ecrireFichier(dossier / CLIENTS, CLIENTS_EXEMPLE);
    ecrireFichier(dossier / MDP, MDP_EXEMPLE);
    fs::permissions(dossier / MDP, fs::perms::owner_read | fs::perms::owner_write);
    ecrireFichier(dossier / JOURNAL, "");
}

// Runs a step of the preparation, which must end with status 0 and print
// `attendu`: the test fails otherwise.
void preparerPar(const fs::path& dossier, const std::string& programme,
                 const std::vector<std::string>& arguments, const std::string& entree,
                 const std::string& attendu)
{
    const Resultat r = lancer({dossier, {}, {}}, Enregistrement::Aucun, programme, arguments, entree);
    if (r.statut != 0 || r.sortie.find(attendu) == std::string::npos) {
        ADD_FAILURE() << "the shop's preparation: " << programme << " did not print \"" << attendu
                      << "\": " << decrire(r);
    }
}

// The sample shop with order 1 of client 1234 in its journal.
void boutiqueAvecUneCommande(const fs::path& dossier)
{
    boutiqueExemple(dossier);
    preparerPar(dossier, boutique, {}, ACHAT, "Commande n° 1 enregistrée");
}

// The same with order 1 handed over.
void boutiqueAvecUneCommandeRetiree(const fs::path& dossier)
{
    boutiqueAvecUneCommande(dossier);
    preparerPar(dossier, comptoir, {"retirer", "1", "especes"}, "", "Retrait de la commande n° 1 enregistré");
}

// The sample shop whose journal is a link to a file not made yet, in a
// folder of its own: the first order makes it.
void boutiqueAuJournalPasEncoreFait(const fs::path& dossier)
{
    boutiqueExemple(dossier);
    fs::remove(dossier / JOURNAL);
    fs::create_directories(dossier / "journaux");
    fs::create_symlink("../journaux/commandes.txt", dossier / JOURNAL);
}

// The sample shop whose catalogue ends with a torn record: its next save
// keeps it as articles.txt.bak first.
void boutiqueAuCatalogueCoupe(const fs::path& dossier)
{
    boutiqueExemple(dossier);
    ecrireFichier(dossier / ARTICLES, ARTICLES_EXEMPLE + "\t 999\t  1.00\t");
}

// ---------------------------------------------------------------------------
// The scenarios

enum class Programme { Boutique, Comptoir };

// One recorded run: a program, its arguments, its input, and a text its
// standard output must hold (the run did what the scenario is about).
struct Pas {
    Programme programme;
    std::vector<std::string> arguments;
    std::string entree;
    std::string attendu;
};

// The program to run for `p`.
const std::string& cheminDe(Programme p)
{
    return p == Programme::Boutique ? boutique : comptoir;
}

// The recorded run `r` of `pas` did what it is for: the test fails otherwise.
void verifierLePas(const Pas& pas, const Resultat& r)
{
    EXPECT_EQ(r.statut, 0) << decrire(r);
    EXPECT_NE(r.sortie.find(pas.attendu), std::string::npos)
        << "the recorded run did not print \"" << pas.attendu << "\": " << decrire(r);
}

using Deroulement = std::function<void(const Lieu&, Enregistrement)>;

// The recorded runs of a scenario, one after the other.
Deroulement lesPas(std::vector<Pas> pas)
{
    return [pas](const Lieu& lieu, Enregistrement mode) {
        for (const Pas& p : pas) {
            verifierLePas(p, lancer(lieu, mode, cheminDe(p.programme), p.arguments, p.entree));
        }
    };
}

// Two sessions whose saves follow each other: a checkout of client 1234
// fills its cart and waits at its menu; meanwhile the manager adds client
// 5000 and quits (both files saved); then the checkout quits, and its save
// merges into the client file the manager has just written.
void deuxSessions(const Lieu& lieu, Enregistrement mode)
{
    auto client = demarrer(lieu, mode, boutique, {});
    ASSERT_TRUE(lanceur::ecrire(*client, ACHAT_JUSQU_AU_MENU));
    // The menu shown again once the article is in the cart.
    const lanceur::Condition auMenu = [](const lanceur::Processus& p) {
        std::size_t n = 0;
        for (std::size_t i = p.sortie.find("Vous choisissez: "); i != std::string::npos;
             i = p.sortie.find("Vous choisissez: ", i + 1)) {
            ++n;
        }
        return n >= 2;
    };
    ASSERT_EQ(lanceur::attendre(*client, std::chrono::milliseconds(20000), auMenu),
              lanceur::Attente::Atteinte)
        << client->sortie;
    const Pas responsable{Programme::Boutique, {}, AJOUT_DU_CLIENT_5000, SAUVEGARDES};
    verifierLePas(responsable, lancer(lieu, mode, boutique, {}, AJOUT_DU_CLIENT_5000));
    ASSERT_TRUE(lanceur::ecrire(*client, ACHAT_FIN));
    verifierLePas({Programme::Boutique, {}, ACHAT, "Commande n° 1 enregistrée"}, conclure(*client));
}

struct Scenario {
    const char* nom;
    std::function<void(const fs::path&)> preparer;
    Deroulement jouer;
    int commandeAnnulee = 0;       // the order the run cancels, 0 when none
    std::string fichierCopie = ""; // the data file the run keeps as a .bak first
    // The file the journal's name leads to (not the same when it is a link).
    std::string journal = JOURNAL;
};

// A scenario as GoogleTest names it in its messages.
void PrintTo(const Scenario& s, std::ostream* os)
{
    *os << s.nom;
}

const std::vector<Scenario>& scenarios()
{
    static const std::vector<Scenario> tous = {
        {"CaisseDuClientJournalEnService", boutiqueAvecUneCommande,
         lesPas({{Programme::Boutique, {}, ACHAT, "Commande n° 2 enregistrée : donnez ce numéro au retrait.\n"}})},
        {"ResponsableQuitteEtSauvegardeLesDeuxFichiersAvecCopie", boutiqueAuCatalogueCoupe,
         lesPas({{Programme::Boutique, {}, AJOUT_DU_CLIENT_5000, SAUVEGARDES}}), 0, ARTICLES},
        {"ChangementDuMotDePasse", boutiqueExemple,
         lesPas({{Programme::Boutique, {}, CHANGEMENT_DE_MOT_DE_PASSE, "\t Mot de passe modifié !\n"}})},
        {"Retirer", boutiqueAvecUneCommande,
         lesPas({{Programme::Comptoir, {"retirer", "1", "carte"}, "",
                  "Retrait de la commande n° 1 enregistré : client 1234, à encaisser 15.00.\n"}})},
        {"Prete", boutiqueAvecUneCommande,
         lesPas({{Programme::Comptoir, {"prete", "1"}, "", "Commande n° 1 prête : client 1234, à encaisser 15.00.\n"}})},
        {"AnnulerCorrigeLaCagnotte", boutiqueAvecUneCommande,
         lesPas({{Programme::Comptoir, {"annuler", "1"}, "",
                  "Commande n° 1 annulée : la cagnotte du client 1234 passe de 21.50 à 20.00 (-1.50).\n"}}),
         1},
        {"AnnulerRetrait", boutiqueAvecUneCommandeRetiree,
         lesPas({{Programme::Comptoir, {"annuler-retrait", "1"}, "",
                  "Retrait de la commande n° 1 annulé : elle est de nouveau à remettre.\n"}})},
        {"Cloture", boutiqueAvecUneCommandeRetiree,
         lesPas({{Programme::Comptoir, {"cloture"}, "", "Clôture du jour n° 1\n"}})},
        {"DeuxSessionsDontLesSauvegardesSeSuivent", boutiqueExemple, deuxSessions},
        {"PremiereCommandeQuiFaitLeJournalAuBoutDUnLien", boutiqueAuJournalPasEncoreFait,
         lesPas({{Programme::Boutique, {}, ACHAT, "Commande n° 1 enregistrée : donnez ce numéro au retrait.\n"}}),
         // The replay found this one: the file the link leads to, made by
         // the first order, had its data synced but not its folder, so a
         // power cut could leave no journal after "Commande n° 1 enregistrée".
         0, "", "journaux/commandes.txt"},
    };
    return tous;
}

// ---------------------------------------------------------------------------
// What the run went through, from its recording

// The contents each of `noms` (paths relative to racine) went through in the
// run: the start (when it was there), then the bytes of each file renamed
// onto that name, as they stood at the rename.
std::map<std::string, std::vector<std::string>> versionsDesFichiers(
    const panne::Instantane& depart, const fs::path& racine,
    const std::vector<panne::Evenement>& evenements, const std::vector<std::string>& noms)
{
    std::map<std::uint64_t, std::string> contenu; // by inode
    std::map<std::string, std::uint64_t> inodeDuNom; // by absolute path
    for (const auto& [relatif, octets] : depart.fichiers) {
        const std::uint64_t ino = depart.inodes.at(relatif);
        contenu[ino] = octets;
        inodeDuNom[(racine / relatif).string()] = ino;
    }
    std::map<std::string, std::vector<std::string>> versions;
    std::map<std::string, std::string> suivis; // absolute path -> relative name
    for (const std::string& nom : noms) {
        suivis[(racine / nom).string()] = nom;
        versions[nom];
        if (auto f = depart.fichiers.find(nom); f != depart.fichiers.end()) {
            versions[nom].push_back(f->second);
        }
    }
    for (const panne::Evenement& e : evenements) {
        if (e.sorte == "open") {
            if (e.nouveau || e.tronque) {
                contenu[e.ino].clear();
            }
            inodeDuNom[e.chemin] = e.ino;
        } else if (e.sorte == "write") {
            std::string& c = contenu[e.ino];
            const std::size_t position = static_cast<std::size_t>(e.position);
            if (c.size() < position + e.octets.size()) {
                c.resize(position + e.octets.size(), '\0');
            }
            c.replace(position, e.octets.size(), e.octets);
        } else if (e.sorte == "truncate") {
            contenu[e.ino].resize(static_cast<std::size_t>(e.longueur), '\0');
        } else if (e.sorte == "rename" || e.sorte == "link") {
            auto source = inodeDuNom.find(e.chemin);
            if (source == inodeDuNom.end()) {
                continue;
            }
            const std::uint64_t ino = source->second;
            if (e.sorte == "rename") {
                inodeDuNom.erase(source);
            }
            inodeDuNom[e.vers] = ino;
            if (auto s = suivis.find(e.vers); s != suivis.end()) {
                versions[s->second].push_back(contenu[ino]);
            }
        } else if (e.sorte == "unlink") {
            inodeDuNom.erase(e.chemin);
        }
    }
    return versions;
}

// ---------------------------------------------------------------------------
// Reading the journal

// A line of a journal, without its line end, and whether it has one.
struct Ligne {
    std::string texte;
    bool entiere;
    std::size_t fin; // just after its line end (or the journal's end)
};

// The lines of `journal`, the last one torn when it has no line end.
std::vector<Ligne> lignesDe(const std::string& journal)
{
    std::vector<Ligne> lignes;
    std::size_t debut = 0;
    while (debut < journal.size()) {
        const std::size_t fin = journal.find('\n', debut);
        if (fin == std::string::npos) {
            lignes.push_back({journal.substr(debut), false, journal.size()});
            break;
        }
        lignes.push_back({journal.substr(debut, fin - debut), true, fin + 1});
        debut = fin + 1;
    }
    return lignes;
}

// True when `texte` begins with `debut`.
bool commencePar(const std::string& texte, const std::string& debut)
{
    return texte.compare(0, debut.size(), debut) == 0;
}

// The number of the last `commande` record whose number is whole (a tab
// follows it), torn or not, as the checkout reads it back: 0 when none.
long dernierNumeroEntier(const std::string& journal)
{
    long dernier = 0;
    for (const Ligne& l : lignesDe(journal)) {
        if (!commencePar(l.texte, "commande\t")) {
            continue;
        }
        std::size_t i = std::string("commande\t").size();
        const std::size_t chiffres = i;
        while (i < l.texte.size() && l.texte[i] >= '0' && l.texte[i] <= '9') {
            ++i;
        }
        if (i > chiffres && i - chiffres < 9 && i < l.texte.size() && l.texte[i] == '\t') {
            dernier = std::stol(l.texte.substr(chiffres, i - chiffres));
        }
    }
    return dernier;
}

// Where the `occurrence`-th (from 1) record of `journal` whose line starts
// with `debut` ends (just after its line end), with the `ligne` records of
// order `numero` that follow it when `avecLignes`: npos when there is no
// such whole record.
std::size_t finDeLEnregistrement(const std::string& journal, const std::string& debut, int occurrence,
                                 bool avecLignes, long numero)
{
    const std::vector<Ligne> lignes = lignesDe(journal);
    int vues = 0;
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        if (!lignes[i].entiere || !commencePar(lignes[i].texte, debut) || ++vues < occurrence) {
            continue;
        }
        std::size_t fin = lignes[i].fin;
        const std::string ligne = "ligne\t" + std::to_string(numero) + "\t";
        for (std::size_t j = i + 1; avecLignes && j < lignes.size() && commencePar(lignes[j].texte, ligne);
             ++j) {
            if (!lignes[j].entiere) {
                return std::string::npos;
            }
            fin = lignes[j].fin;
        }
        return fin;
    }
    return std::string::npos;
}

// How many whole records of `journal` start with `debut`.
int compter(const std::string& journal, const std::string& debut)
{
    int n = 0;
    for (const Ligne& l : lignesDe(journal)) {
        n += l.entiere && commencePar(l.texte, debut) ? 1 : 0;
    }
    return n;
}

// ---------------------------------------------------------------------------
// What the screen acknowledges

// A confirmation "<debut>N<suite>" that says that a record of order (or
// closing) N is in the journal: the one whose line starts with
// "<enregistrement>N\t" (an order with its `ligne` records).
struct AccuseDuJournal {
    const char* debut;
    const char* suite;
    const char* enregistrement;
    bool avecLignes;
};

const AccuseDuJournal ACCUSES_DU_JOURNAL[] = {
    {"Commande n° ", " enregistrée : donnez ce numéro au retrait.\n", "commande\t", true},
    {"Retrait de la commande n° ", " enregistré : ", "retrait\t", false},
    {"Commande n° ", " prête : ", "prete\t", false},
    {"Commande n° ", " annulée", "annulation\t", false},
    {"Retrait de la commande n° ", " annulé : ", "annulation-retrait\t", false},
    {"Clôture du jour n° ", "\n", "cloture\tjour\t", false},
};

// A text that says that a data file has been saved: each one is the next
// file renamed onto its name.
struct AccuseDeFichier {
    const char* texte;
    const std::string* fichier;
};

const AccuseDeFichier ACCUSES_DE_FICHIER[] = {
    {"Sauvegarde des articles effectuée.\n", &ARTICLES},
    {"Sauvegarde des clients effectuée.\n", &CLIENTS},
    {" enregistrée : donnez ce numéro au retrait.\n", &CLIENTS}, // the checkout saved its kitty first
    {" passe de ", &CLIENTS},                                    // the cancellation's correction
    {"\t Mot de passe modifié !\n", &MDP},
};

// How many times `motif` stands in `texte`.
int occurrences(const std::string& texte, const std::string& motif)
{
    int n = 0;
    for (std::size_t i = texte.find(motif); i != std::string::npos; i = texte.find(motif, i + 1)) {
        ++n;
    }
    return n;
}

// Each journal confirmation of `ecran`, and its number, in order.
std::vector<std::pair<const AccuseDuJournal*, long>> accusesDuJournal(const std::string& ecran)
{
    std::vector<std::pair<std::size_t, std::pair<const AccuseDuJournal*, long>>> trouves;
    for (const AccuseDuJournal& a : ACCUSES_DU_JOURNAL) {
        const std::string debut = a.debut;
        for (std::size_t i = ecran.find(debut); i != std::string::npos; i = ecran.find(debut, i + 1)) {
            std::size_t j = i + debut.size();
            const std::size_t chiffres = j;
            while (j < ecran.size() && ecran[j] >= '0' && ecran[j] <= '9') {
                ++j;
            }
            if (j > chiffres && j - chiffres < 9 && ecran.compare(j, std::strlen(a.suite), a.suite) == 0) {
                trouves.push_back({i, {&a, std::stol(ecran.substr(chiffres, j - chiffres))}});
            }
        }
    }
    std::sort(trouves.begin(), trouves.end(),
              [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<std::pair<const AccuseDuJournal*, long>> accuses;
    for (const auto& t : trouves) {
        accuses.push_back(t.second);
    }
    return accuses;
}

// ---------------------------------------------------------------------------
// The checks of one crash state

// What a scenario's run left, for the checks.
struct Deroule {
    const Scenario* scenario;
    fs::path racine;
    fs::path travail; // where each state is written, then run
    panne::Instantane depart;
    std::string journalFinal;
    std::map<std::string, std::vector<std::string>> versions;
    // What a restart found in each content met so far (the same content
    // comes back at many points: it is run once).
    std::map<std::string, std::vector<std::string>> relances;
};

// The bytes of file `nom` in `etat`, empty when it is not there (*present
// says which).
std::string fichierDe(const panne::Instantane& etat, const std::string& nom, bool* present = nullptr)
{
    auto f = etat.fichiers.find(nom);
    if (present != nullptr) {
        *present = f != etat.fichiers.end();
    }
    return f == etat.fichiers.end() ? std::string() : f->second;
}

// The indices of `versions` that `contenu` is, in increasing order.
std::vector<std::size_t> indicesDe(const std::vector<std::string>& versions, const std::string& contenu)
{
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < versions.size(); ++i) {
        if (versions[i] == contenu) {
            indices.push_back(i);
        }
    }
    return indices;
}

// `octets` for a message: its lines, the control bytes but the line end shown.
std::string montrer(const std::string& octets)
{
    std::string m = "\"";
    for (char c : octets.substr(0, 300)) {
        if (c == '\n') {
            m += "\\n";
        } else if (c == '\t') {
            m += "\\t";
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char h[8];
            std::snprintf(h, sizeof h, "\\x%02x", static_cast<unsigned char>(c));
            m += h;
        } else {
            m += c;
        }
    }
    return m + (octets.size() > 300 ? "\"..." : "\"");
}

// The data files: each one of its versions, the acknowledged one or a later
// one; a copy whole; a cancellation's correction only with its record.
void controlerLesFichiers(const Deroule& d, const panne::EtatDePanne& etat, std::vector<std::string>& defauts)
{
    const panne::Instantane& c = etat.contenu;
    for (const auto& [nom, versions] : d.versions) {
        bool present = false;
        const std::string contenu = fichierDe(c, nom, &present);
        if (!present) {
            if (!versions.empty()) {
                defauts.push_back(nom + " is missing");
            }
            continue;
        }
        const std::vector<std::size_t> indices = indicesDe(versions, contenu);
        if (indices.empty()) {
            defauts.push_back(nom + " is none of the " + std::to_string(versions.size()) +
                              " versions the run went through: " + montrer(contenu));
            continue;
        }
        int accuses = 0;
        for (const AccuseDeFichier& a : ACCUSES_DE_FICHIER) {
            accuses += *a.fichier == nom ? occurrences(etat.ecran, a.texte) : 0;
        }
        if (indices.back() < static_cast<std::size_t>(accuses)) {
            defauts.push_back(nom + " is version " + std::to_string(indices.back()) +
                              " of the run, but the screen had acknowledged " + std::to_string(accuses) +
                              " save(s) of it: " + montrer(contenu));
        }
    }
    // A copy is the whole file it keeps, as the run found it.
    for (const auto& [nom, contenu] : c.fichiers) {
        const std::size_t bak = nom.rfind(".bak");
        if (bak == std::string::npos || nom.find('/', bak) != std::string::npos ||
            nom.find(".nouveau", bak) != std::string::npos) {
            continue;
        }
        const std::string original = nom.substr(0, bak);
        auto v = d.versions.find(original);
        if (v != d.versions.end() && (v->second.empty() || contenu != v->second.front())) {
            defauts.push_back(nom + " is not the whole " + original + " the run found: " + montrer(contenu));
        }
    }
    if (!d.scenario->fichierCopie.empty()) {
        const std::string& nom = d.scenario->fichierCopie;
        const auto& versions = d.versions.at(nom);
        bool copie = false;
        const std::string gardee = fichierDe(c, nom + ".bak", &copie);
        if (fichierDe(c, nom) != versions.front() && (!copie || gardee != versions.front())) {
            defauts.push_back(nom + " is replaced but its old content is not kept whole in " + nom + ".bak");
        }
    }
    if (d.scenario->commandeAnnulee != 0) {
        const std::string journal = fichierDe(c, d.scenario->journal);
        const std::string annulation = "annulation\t" + std::to_string(d.scenario->commandeAnnulee) + "\t";
        const int annulations = compter(journal, annulation);
        if (fichierDe(c, CLIENTS) != d.versions.at(CLIENTS).front() && annulations == 0) {
            defauts.push_back("the kitty is corrected without the annulation in the journal");
        }
        if (annulations > 1) {
            defauts.push_back("the journal holds " + std::to_string(annulations) + " annulations of the order");
        }
    }
}

// The journal: a prefix of the run's final one, no shorter than at the
// start, with every record the screen had acknowledged.
void controlerLeJournal(const Deroule& d, const panne::EtatDePanne& etat, std::vector<std::string>& defauts)
{
    const std::string& nom = d.scenario->journal;
    bool present = false;
    const std::string journal = fichierDe(etat.contenu, nom, &present);
    bool auDepartPresent = false;
    const std::size_t auDepart = fichierDe(d.depart, nom, &auDepartPresent).size();
    if (!present && auDepartPresent) {
        defauts.push_back(nom + " is missing");
        return;
    }
    if (!commencePar(d.journalFinal, journal)) {
        defauts.push_back(nom + " is not a prefix of the run's final journal: " + montrer(journal));
        return;
    }
    if (journal.size() < auDepart) {
        defauts.push_back(nom + " has lost records it held before the run (" + std::to_string(journal.size()) +
                          " bytes of " + std::to_string(auDepart) + ")");
    }
    std::map<std::pair<const AccuseDuJournal*, long>, int> vus;
    for (const auto& [accuse, numero] : accusesDuJournal(etat.ecran)) {
        const int occurrence = ++vus[{accuse, numero}];
        const std::string debut = accuse->enregistrement + std::to_string(numero) + "\t";
        const std::size_t fin =
            finDeLEnregistrement(d.journalFinal, debut, occurrence, accuse->avecLignes, numero);
        const std::string dit = std::string(accuse->debut) + std::to_string(numero) + accuse->suite;
        if (fin == std::string::npos) {
            defauts.push_back("the screen said " + montrer(dit) + " but the run's journal has no such record");
        } else if (journal.size() < fin) {
            defauts.push_back("the screen had said " + montrer(dit) + " but the journal lacks its record (" +
                              std::to_string(journal.size()) + " bytes of " + std::to_string(fin) + ")");
        }
    }
}

// The content of `etat` as one text, to know it again.
std::string cle(const panne::Instantane& etat)
{
    std::string k;
    for (const std::string& dossier : etat.dossiers) {
        k += "d " + dossier + '\0';
    }
    for (const auto& [nom, lien] : etat.liens) {
        k += "l " + nom + '\0' + lien + '\0';
    }
    for (const auto& [nom, octets] : etat.fichiers) {
        k += "f " + nom + '\0' + std::to_string(octets.size()) + '\0' + octets;
    }
    return k;
}

// `boutique-commandes verifier` in the state's folder: status 0.
void verifierLaChaine(const Lieu& lieu, const char* quand, std::vector<std::string>& defauts)
{
    const Resultat r = lancer(lieu, Enregistrement::Aucun, comptoir, {"verifier"});
    if (r.statut != 0 || r.sortie.find("Chaîne intacte : ") == std::string::npos) {
        defauts.push_back(std::string("verifier ") + quand + ": " + decrire(r));
    }
}

// The state written into a fresh folder, verifier run there, the cancelled
// order cancelled again, then the restart: a checkout numbered after the
// last whole number, and verifier again.
std::vector<std::string> relancer(const Deroule& d, const panne::Instantane& etat)
{
    std::vector<std::string> defauts;
    std::error_code ignore;
    fs::remove_all(d.travail, ignore);
    panne::ecrireEtat(etat, d.travail);
    const Lieu lieu{d.travail, {}, {}};
    verifierLaChaine(lieu, "in the crash state", defauts);

    const std::string journal = lireFichier(d.travail / JOURNAL);
    if (const int n = d.scenario->commandeAnnulee; n != 0) {
        const std::string clientsAvant = lireFichier(d.travail / CLIENTS);
        const Resultat r = lancer(lieu, Enregistrement::Aucun, comptoir, {"annuler", std::to_string(n)});
        const std::string clientsApres = lireFichier(d.travail / CLIENTS);
        const bool annulee = compter(journal, "annulation\t" + std::to_string(n) + "\t") > 0;
        if (annulee && (r.statut != 1 ||
                        r.erreur.find("La commande n° " + std::to_string(n) +
                                      " est déjà annulée : rien n'est enregistré.\n") == std::string::npos ||
                        clientsApres != clientsAvant)) {
            defauts.push_back("annuler again, the annulation in the journal: " + decrire(r) +
                              ", client.txt " + montrer(clientsApres));
        }
        if (!annulee && (r.statut != 0 || clientsApres != d.versions.at(CLIENTS).back())) {
            defauts.push_back("annuler again, no annulation in the journal: " + decrire(r) +
                              ", client.txt " + montrer(clientsApres) + " instead of " +
                              montrer(d.versions.at(CLIENTS).back()));
        }
    }

    const std::string avant = lireFichier(d.travail / JOURNAL);
    const long attendu = dernierNumeroEntier(avant) + 1;
    const Resultat achat = lancer(lieu, Enregistrement::Aucun, boutique, {}, ACHAT);
    const std::string annonce =
        "Commande n° " + std::to_string(attendu) + " enregistrée : donnez ce numéro au retrait.\n";
    if (achat.statut != 0 || achat.sortie.find(annonce) == std::string::npos) {
        defauts.push_back("the checkout after the restart did not print " + montrer(annonce) + ": " +
                          decrire(achat));
    }
    const std::string apres = lireFichier(d.travail / JOURNAL);
    if (!commencePar(apres, avant)) {
        defauts.push_back("the checkout after the restart changed the journal's earlier bytes");
    }
    verifierLaChaine(lieu, "after the restart's checkout", defauts);
    return defauts;
}

// Every fault of one crash state, each a line (empty: the state is sound).
std::vector<std::string> controler(Deroule& d, const panne::EtatDePanne& etat)
{
    std::vector<std::string> defauts;
    controlerLesFichiers(d, etat, defauts);
    controlerLeJournal(d, etat, defauts);
    const std::string k = cle(etat.contenu);
    auto deja = d.relances.find(k);
    if (deja == d.relances.end()) {
        deja = d.relances.emplace(k, relancer(d, etat.contenu)).first;
    }
    defauts.insert(defauts.end(), deja->second.begin(), deja->second.end());
    return defauts;
}

// Where a state comes from, for messages: its point, the event there, and
// the replayer's description.
std::string origine(const panne::EtatDePanne& etat, const std::vector<panne::Evenement>& evenements)
{
    std::string o = "point " + std::to_string(etat.point);
    if (etat.point == 0) {
        o += " (before the first event)";
    } else if (etat.point <= evenements.size()) {
        const panne::Evenement& e = evenements[etat.point - 1];
        o += " (after line " + std::to_string(e.ligne) + ": " + e.sorte + " pid " + std::to_string(e.pid);
        if (!e.chemin.empty()) {
            o += " " + e.chemin;
        }
        if (!e.vers.empty()) {
            o += " -> " + e.vers;
        }
        if (e.sorte == "write") {
            o += " ino " + std::to_string(e.ino) + " at " + std::to_string(e.position) + ", " +
                 std::to_string(e.octets.size()) + " bytes";
        }
        o += ")";
    }
    return o + ", state [" + etat.description + "]";
}

// What replaying a scenario found.
struct Bilan {
    std::size_t etats = 0;
    std::size_t points = 0;
    std::size_t relances = 0;
    std::size_t etatsFautifs = 0;
    std::size_t maximum = 0;              // the sample's bound a point
    std::size_t pointsEchantillonnes = 0; // points with as many states as the bound
    std::vector<std::string> defauts; // the first ones, each with its state
    // The faults of the state after the last event with every unsynced
    // change lost (the second state the replayer gives there).
    std::vector<std::string> defautsDuPireEtat;
    double secondes = 0;
};

// Runs `scenario` under the recorder in `mode`, then checks every crash
// state drawn from its recording, at most `maximum` a point.
Bilan rejouer(const Scenario& scenario, Enregistrement mode, std::size_t maximum)
{
    const auto debut = std::chrono::steady_clock::now();
    Bilan bilan;
    bilan.maximum = maximum;
    // Under /tmp, whatever TMPDIR says: the recording separates its fields
    // by spaces, and a path in it must hold none.
    const fs::path base = nouveauDossierTemporaire("boutique-panne-", "/tmp");
    struct Menage {
        fs::path p;
        ~Menage()
        {
            std::error_code ignore;
            fs::remove_all(p, ignore);
        }
    } menage{base};

    // LD_PRELOAD reads a space as the end of a path: the recorder is loaded
    // from a copy here, wherever the build is.
    fs::copy_file(enregistreur, base / "enregistreur.so");
    Deroule d;
    d.scenario = &scenario;
    d.racine = base / "boutique";
    d.travail = base / "etat";
    const Lieu lieu{d.racine, base / "enregistrement.txt", base / "enregistreur.so"};
    scenario.preparer(d.racine);
    if (testing::Test::HasFailure()) {
        return bilan;
    }
    d.depart = panne::photographier(d.racine);
    scenario.jouer(lieu, mode);
    if (testing::Test::HasFailure()) {
        return bilan;
    }
    d.journalFinal = lireFichier(d.racine / scenario.journal);

    const std::vector<panne::Evenement> evenements = panne::lireEnregistrement(lieu.enregistrement);
    std::size_t syncs = 0;
    for (const panne::Evenement& e : evenements) {
        syncs += e.sorte == "fsync" || e.sorte == "fsyncdir" ? 1 : 0;
    }
    EXPECT_FALSE(evenements.empty()) << "nothing recorded";
    if (mode == Enregistrement::SansSync) {
        EXPECT_EQ(syncs, 0u) << "PANNE_SANS_SYNC=1, yet syncs were recorded";
    } else {
        EXPECT_GT(syncs, 0u) << "the programs sync, yet no sync was recorded";
    }
    d.versions = versionsDesFichiers(d.depart, d.racine, evenements, {ARTICLES, CLIENTS, MDP});

    const std::vector<panne::EtatDePanne> etats =
        panne::etatsDePanne(d.depart, d.racine, evenements, maximum, GRAINE);
    bilan.points = evenements.size() + 1;
    std::size_t auDernierPoint = 0;
    std::map<std::size_t, std::size_t> parPoint;
    for (const panne::EtatDePanne& etat : etats) {
        if (++parPoint[etat.point] == maximum) {
            ++bilan.pointsEchantillonnes;
        }
        const std::vector<std::string> defauts = controler(d, etat);
        ++bilan.etats;
        if (etat.point == evenements.size() && ++auDernierPoint == 2) {
            bilan.defautsDuPireEtat = defauts;
        }
        if (!defauts.empty()) {
            ++bilan.etatsFautifs;
            if (bilan.defauts.size() < 6) {
                std::string texte = origine(etat, evenements) + ":";
                for (const std::string& f : defauts) {
                    texte += "\n    - " + f;
                }
                bilan.defauts.push_back(texte);
            }
        }
    }
    bilan.relances = d.relances.size();
    bilan.secondes = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    return bilan;
}

// The test's line on what it tried.
void dire(const char* nom, const Bilan& b)
{
    std::printf("[ panne    ] %s: %zu crash states tried over %zu points (%zu distinct contents restarted), "
                "%zu with faults, %.1f s; %s\n",
                nom, b.etats, b.points, b.relances, b.etatsFautifs, b.secondes,
                b.pointsEchantillonnes == 0
                    ? "every state the model allows"
                    : (std::to_string(b.pointsEchantillonnes) + " point(s) at the sample's bound of " +
                       std::to_string(b.maximum) + " states")
                          .c_str());
    std::fflush(stdout);
}

// The faults, one a line.
std::string lister(const std::vector<std::string>& defauts)
{
    std::string texte;
    for (const std::string& d : defauts) {
        texte += d + "\n";
    }
    return texte;
}

class Panne : public testing::TestWithParam<Scenario> {};

// Every crash state of the scenario is sound.
TEST_P(Panne, ChaqueEtatDePanneEstSain)
{
    const Bilan b = rejouer(GetParam(), Enregistrement::AvecSync, auPlus(MAXIMUM_PAR_POINT));
    dire(GetParam().nom, b);
    EXPECT_GT(b.etats, 0u);
    EXPECT_EQ(b.etatsFautifs, 0u) << "the first faulty states:\n" << lister(b.defauts);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Panne, testing::ValuesIn(scenarios()),
                         [](const testing::TestParamInfo<Scenario>& cas) { return std::string(cas.param.nom); });

// Without its syncs, the checkout's run is no longer safe from a power cut,
// and the replay says so: the checks find faulty states.
TEST(PanneSansSync, LaCaisseSansSesSyncsLaisseDesEtatsFautifs)
{
    const Scenario& caisse = scenarios().front();
    const Bilan b = rejouer(caisse, Enregistrement::SansSync, auPlus(MAXIMUM_SANS_SYNC));
    dire("CaisseDuClientSansSync", b);
    EXPECT_GT(b.etatsFautifs, 0u) << "no fault found in " << b.etats << " crash states without syncs";
    // Once the order is announced, a power cut that loses everything not
    // synced loses the order the client was told the number of.
    const std::string perdue = "the screen had said \"Commande n° 2 enregistrée";
    EXPECT_NE(lister(b.defautsDuPireEtat).find(perdue), std::string::npos)
        << "after the last event, everything unsynced lost:\n" << lister(b.defautsDuPireEtat);
    if (!b.defauts.empty()) {
        std::printf("[ panne    ] the first faulty state, as expected:\n%s\n", b.defauts.front().c_str());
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
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s BOUTIQUE BOUTIQUE_COMMANDES ENREGISTREUR_SO\n", argv[0]);
        return 2;
    }
    boutique = fs::absolute(argv[1]).string();
    comptoir = fs::absolute(argv[2]).string();
    enregistreur = fs::absolute(argv[3]).string();
    return RUN_ALL_TESTS();
}
