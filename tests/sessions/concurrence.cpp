// A stress run of many sessions at once over one donnee/: several processes,
// each running random client and manager sessions one after the other, each
// session held open a random moment before it quits. At the end no file may
// be torn, no row that nobody deleted may be missing, and each client's kitty
// must equal its starting value plus the credits of every session that quit,
// to the cent.
//
// Prices are multiples of 0.10, so that every credit (a tenth of a line's
// price) is a whole number of cents, and kitties stay far below 10,000, so
// that a float's step stays far below a cent. Client sessions take no budget
// (no deduction at checkout), and some add a line then remove it (no credit
// at all); managers suspend and reactivate the clients, add and delete
// clients and articles of their own, never the ones the client sessions use,
// and add shared clients: numbers that several managers may add, one after
// the other or at once, with kiosks crediting them in between, and that
// nobody deletes. Now and then nobody reads a session's standard error for a
// while from its quit on, its pipe filled to capacity or not. Standard error
// may say that a client was changed by two sessions, that a save waited for
// the lock, and that a shared client already stood; nothing else.
//
// The order journal is on (an empty donnee/commandes.txt at the start): each
// client session that quits with a cart of at least one line is told the
// number of its order, and at the end the journal holds every record whole,
// each line chained on the one before it, the orders numbered 1, 2, 3, ...
// in file order, and each session's order once, with its client, its lines
// as it typed them, the amounts as the cart computes them in float, no
// deduction, the total to pay, and as what its checkout changed in the
// kitty its credit to the cent. A session that
// quits with an empty cart, or that does not quit, is told no number and
// leaves no order.
//
// With --comptoir, counters run beside the sessions: processes that read the
// journal and follow each order's life with `<comptoir> retirer N`, `prete
// N`, `annuler N` and `annuler-retrait N`, mostly as the order's state allows,
// now and then on any order they have seen, or on a number no order has. At
// the end each record of an order's life follows a whole order of its number
// and is allowed by the records before it (never cancelled twice without a
// `correction-echouee` between, never handed over twice without the
// hand-over undone between); there are as many records of a kind for an
// order as runs that went ahead and write it; each confirmation says what the
// order and the records say; each `annulation` corrects the kitty by the
// opposite of what its order's checkout changed (the ninth field of its
// `commande`); a run that refused (status 1, one line on standard error)
// wrote nothing and refused only for a reason the records gave at some
// instant of its run. Each client's kitty is then, to the cent, both its
// start plus the credits of the sessions that quit and the corrections of
// its cancelled orders, and its start plus what the journal's orders changed
// in it and those corrections (an `annulation` followed by a
// `correction-echouee` corrects nothing). Two closers run `cloture` (of the
// day mostly, of the month or year now and then) beside them: at the end
// each period's closings are numbered 1, 2, 3... once each, every line lies
// in exactly one closing of each period, each day's closing counts and sums
// the orders of its lines, and `verifier` finds the chain intact.
//
//   concurrence <boutique> [--graine N] [--processus P] [--sessions S] [--duree T]
//               [--comptoir PATH]
//
// S sessions per process; with --duree, rounds of them on fresh data with
// successive seeds, until T seconds have passed; with --comptoir, P/4
// counters (at least one) besides. Exit status 0 when all is well, 1 with
// the faults on standard error.
#include "releve_journal.h"
#include "session.h"
#include "soutien/fichiers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <poll.h>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace sessions;

namespace {

constexpr int CLIENTS_KIOSQUE = 20;  // clients 1 to 20, kitty (7 * n) cents
constexpr int ARTICLES_KIOSQUE = 10; // articles 1 to 10, price (10 * n) cents
constexpr int AJOUTS_VIVANTS = 5;    // rows of its own a process keeps at most, per table
constexpr int PREMIER_PARTAGE = 21;  // clients 21 to 25, absent at first, added by managers
constexpr int CLIENTS_PARTAGES = 5;

std::string programme;

std::string cents(long long c)
{
    char texte[32];
    std::snprintf(texte, sizeof texte, "%s%lld.%02lld", c < 0 ? "-" : "", std::llabs(c) / 100,
                  std::llabs(c) % 100);
    return texte;
}

void preparer(const fs::path& travail)
{
    fs::create_directories(travail / "donnee");
    std::ofstream articles(travail / "donnee/articles.txt", std::ios::binary);
    for (int n = 1; n <= ARTICLES_KIOSQUE; ++n) {
        articles << "\t " << n << "\t  1.00\t 1.00\t " << cents(10 * n) << "\n";
    }
    std::ofstream clients(travail / "donnee/client.txt", std::ios::binary);
    for (int n = 1; n <= CLIENTS_KIOSQUE; ++n) {
        clients << n << " " << cents(7 * n) << " 0\n";
    }
    std::ofstream(travail / "donnee/mdp.txt", std::ios::binary) << "sdwurq 3";
    std::ofstream(travail / "donnee/commandes.txt", std::ios::binary); // the journal, on
}

// The shared clients that stand in client.txt now (a save replaces the file
// whole, so it is read either before or after one).
std::vector<int> partagesPresents(const fs::path& travail)
{
    std::vector<int> presents;
    std::istringstream lignes(lireFichier(travail / "donnee/client.txt"));
    for (std::string ligne; std::getline(lignes, ligne);) {
        const int numero = std::atoi(ligne.c_str());
        if (numero >= PREMIER_PARTAGE && numero < PREMIER_PARTAGE + CLIENTS_PARTAGES) {
            presents.push_back(numero);
        }
    }
    return presents;
}

// The lines a session may write on standard error here: a client changed by
// two sessions (two managers suspending one), and a save that waited for the
// lock. A kitty that goes negative, a row lost, a failed save: never.
bool ligneAdmise(const std::string& ligne)
{
    if (ligne.rfind("Conflit : donnee/client.txt, client ", 0) == 0 &&
        ligne.find(" modifié par deux sessions, la dernière l'emporte.") != std::string::npos) {
        return true;
    }
    for (const char* fichier : {"donnee/client.txt", "donnee/articles.txt"}) {
        if (ligne == std::string("Attente : ") + fichier +
                         ", une autre session enregistre dans le même dossier.") {
            return true;
        }
    }
    return false;
}

// The cart lines of a client session as it typed them, in cart order:
// reference and quantity each, as "<count> <ref> <qty> <ref> <qty> ...".
std::string enTexte(const std::vector<std::pair<int, int>>& lignes)
{
    std::string texte = std::to_string(lignes.size());
    for (auto [ref, quantite] : lignes) {
        texte += " " + std::to_string(ref) + " " + std::to_string(quantite);
    }
    return texte;
}

constexpr const char* ANNONCE = "Commande n° ";
constexpr const char* SUITE_ANNONCE =
    " enregistrée : donnez ce numéro au retrait.\nAu revoir !\n";

// The number of the order the session's screen announces just before its
// goodbye, once; 0 when there is no such announcement.
int numeroAnnonce(const std::string& ecran)
{
    const std::size_t debut = ecran.find(ANNONCE);
    if (debut == std::string::npos || occurrences(ecran, ANNONCE) != 1) {
        return 0;
    }
    const std::size_t chiffres = debut + std::strlen(ANNONCE);
    const int numero = std::atoi(ecran.c_str() + chiffres);
    const std::string attendu = std::string(ANNONCE) + std::to_string(numero) + SUITE_ANNONCE;
    return numero > 0 && ecran.compare(debut, attendu.size(), attendu) == 0 ? numero : 0;
}

// The machine's load averages, as /proc/loadavg gives them.
std::string chargeDeLaMachine()
{
    std::ifstream charge("/proc/loadavg");
    std::string une, cinq, quinze;
    charge >> une >> cinq >> quinze;
    return une + " " + cinq + " " + quinze;
}

// The last line of a screen (the prompt a session waited at), quoted.
std::string finDEcran(const std::string& ecran)
{
    std::size_t debut = ecran.size() > 1 ? ecran.rfind('\n', ecran.size() - 2) : std::string::npos;
    debut = debut == std::string::npos ? 0 : debut + 1;
    std::string fin = ecran.substr(debut);
    if (fin.size() > 120) {
        fin = "..." + fin.substr(fin.size() - 120);
    }
    for (char& c : fin) {
        c = c == '\n' ? ' ' : c;
    }
    return "\"" + fin + "\"";
}

// One process: runs `nombre` sessions and writes what they did to `bilan`,
// a line each: "credit <client> <cents>", "client+ <n>", "client- <n>",
// "article+ <ref>", "article- <ref>", "faute <text>"; for a session that
// overran its deadline "depasse <text>", its credits as "incertain <client>
// <cents>" (saved or not) and, for a manager, "gestion-incertaine"; for a client session
// that quit with lines in its cart, "commande <N> <client> <lines>" with the
// number its screen announced, or "tuee <client> <lines>" when it was
// killed before it said one (the lines as enTexte writes them).
void travailler(const fs::path& travail, int processus, int nombre, std::uint64_t graine,
                const fs::path& bilan)
{
    std::mt19937_64 hasard(graine);
    auto tirer = [&](int de, int a) {
        return std::uniform_int_distribution<int>(de, a)(hasard);
    };
    std::ofstream sortie(bilan);
    std::vector<int> clientsAMoi; // its own rows, which only this process adds or deletes
    std::vector<int> articlesAMoi;
    int suivant = 0;
    for (int s = 0; s < nombre; ++s) {
        std::string entree;
        int menus = 1;
        std::string quitter;
        std::map<int, long long> credits;
        std::vector<std::string> faits;
        std::vector<int> partages; // the shared client this session adds, at most one
        int kiosque = 0;           // the client of a client session
        std::vector<std::pair<int, int>> panier; // its cart as it stands: reference, quantity
        int maintenu = tirer(0, 3000); // microseconds held open before the quit
        if (tirer(0, 9) < 6) {
            // A kiosk for a shared client once one stands in the file: no
            // session deletes it, so it is there when the kiosk loads.
            const std::vector<int> presents = partagesPresents(travail);
            const int numero = !presents.empty() && tirer(0, 3) == 0
                                   ? presents[static_cast<std::size_t>(
                                         tirer(0, static_cast<int>(presents.size()) - 1))]
                                   : tirer(1, CLIENTS_KIOSQUE);
            entree = "2\n" + std::to_string(numero) + "\n0\n1000\n1000\n";
            long long credit = 0;
            std::set<int> refsDuPanier;
            for (int l = tirer(1, 4); l > 0; --l) {
                const int geste = tirer(0, 9);
                const int ref = tirer(1, ARTICLES_KIOSQUE);
                const int quantite = tirer(1, 3);
                if (geste == 0) {
                    entree += "6\n"; // the reset takes every credit back
                    credit = 0;
                    refsDuPanier.clear();
                    panier.clear();
                } else if (geste <= 2 && refsDuPanier.count(ref) == 0) {
                    // A line added then removed: its credit is taken back,
                    // to the cent, whatever the float arithmetic left over.
                    entree += "3\n" + std::to_string(ref) + "\n" + std::to_string(quantite) +
                              "\n4\n" + std::to_string(ref) + "\n";
                    ++menus;
                } else {
                    entree += "3\n" + std::to_string(ref) + "\n" + std::to_string(quantite) + "\n";
                    credit += ref * quantite; // a tenth of 10 * ref cents per unit
                    refsDuPanier.insert(ref);
                    panier.push_back({ref, quantite}); // a reference added again is a line more
                }
                ++menus;
            }
            quitter = "9\n";
            credits[numero] = credit;
            kiosque = numero;
        } else {
            entree = "1\npatron\n";
            quitter = "12\n";
            for (int a = tirer(1, 3); a > 0; --a) {
                const int choix = tirer(0, 5);
                const int propre = 100000 + processus * 10000 + suivant;
                if (choix == 0) {
                    entree += "9\n" + std::to_string(tirer(1, CLIENTS_KIOSQUE)) + "\n0\n";
                } else if (choix == 1 && clientsAMoi.size() < AJOUTS_VIVANTS) {
                    entree += "8\n" + std::to_string(propre) + "\n";
                    faits.push_back("client+ " + std::to_string(propre));
                    clientsAMoi.push_back(propre);
                    ++suivant;
                } else if (choix == 1 && !clientsAMoi.empty()) {
                    entree += "10\n" + std::to_string(clientsAMoi.front()) + "\n0\n";
                    faits.push_back("client- " + std::to_string(clientsAMoi.front()));
                    clientsAMoi.erase(clientsAMoi.begin());
                } else if (choix == 2 && articlesAMoi.size() < AJOUTS_VIVANTS) {
                    entree += "5\n" + std::to_string(propre) + "\n1\n1\n1\n";
                    faits.push_back("article+ " + std::to_string(propre));
                    articlesAMoi.push_back(propre);
                    ++suivant;
                } else if (choix == 2 && !articlesAMoi.empty()) {
                    entree += "6\n" + std::to_string(articlesAMoi.front()) + "\n";
                    faits.push_back("article- " + std::to_string(articlesAMoi.front()));
                    articlesAMoi.erase(articlesAMoi.begin());
                } else if (choix == 3 && partages.empty()) {
                    // A shared client, which other managers may add too (the
                    // add is refused if it stood in the file at the load).
                    const int numero = PREMIER_PARTAGE + tirer(0, CLIENTS_PARTAGES - 1);
                    entree += "8\n" + std::to_string(numero) + "\n";
                    partages.push_back(numero);
                    // Held open longer, so that kiosks and other adds of the
                    // same client come in between.
                    maintenu = tirer(0, 100000);
                } else {
                    entree += "4\n";
                }
                ++menus;
            }
        }
        // Now and then a session ends without quitting: nothing of it is saved.
        const bool quitte = tirer(0, 9) != 0;
        // Now and then nobody reads a session's standard error for a moment
        // from its quit on, its pipe filled to capacity or not: it may have
        // to wait there to write its report, and must not hold up the others.
        // Filled only where nothing comes there before the quit (a refused
        // add of a shared client does).
        const int retenue = tirer(0, 19);
        const Erreur erreur = retenue == 0 && partages.empty() ? Erreur::Remplie
                              : retenue <= 1                   ? Erreur::Retenue
                                                               : Erreur::Lue;

        Session session(programme, travail, -1, erreur);
        session.ecrire(entree);
        if (!session.attendre("Vous choisissez: ", menus)) {
            sortie << "faute session " << s << " never reached its menu\n";
            continue;
        }
        usleep(static_cast<useconds_t>(maintenu));
        if (erreur != Erreur::Lue) {
            session.ecrire(quitte ? quitter : "");
            usleep(static_cast<useconds_t>(tirer(0, 300000)));
        }
        Fin fin = session.finir(erreur == Erreur::Lue && quitte ? quitter : "");
        // No session is killed on purpose: only one that overran its deadline,
        // which a machine busy with other work can make happen. That is said,
        // with the machine's load and where the session stood, and what it
        // changed may be saved or not; any other end but a clean one is a
        // fault.
        const bool tuee = fin.delaiDepasse || WIFSIGNALED(fin.statut);
        if (fin.delaiDepasse) {
            sortie << "depasse session " << s << " overran its " << DELAI.count()
                   << " s deadline (load " << chargeDeLaMachine() << "), its screen ending with "
                   << finDEcran(fin.sortie) << "\n";
        } else if (!WIFEXITED(fin.statut) || WEXITSTATUS(fin.statut) != 0) {
            sortie << "faute session " << s << " did not end well\n";
        }
        if (occurrences(fin.sortie, ANNONCE) != 0 && (!quitte || kiosque == 0 || panier.empty())) {
            sortie << "faute session " << s << " announced an order, with no cart to check out\n";
        }
        std::istringstream lignes(fin.erreur);
        int refus = 0;
        for (std::string ligne; std::getline(lignes, ligne);) {
            if (ligne == "\t /!/ Client déjà existant. /!/" && !partages.empty() && refus == 0) {
                ++refus; // a shared client stood in the file when it loaded
            } else if (!ligneAdmise(ligne)) {
                sortie << "faute session " << s << " wrote on stderr: " << ligne << "\n";
            }
        }
        if (!quitte) {
            // What it added or deleted did not happen; its rows stay its own.
            for (const std::string& f : faits) {
                if (f.rfind("client+ ", 0) == 0) {
                    clientsAMoi.pop_back();
                } else if (f.rfind("article+ ", 0) == 0) {
                    articlesAMoi.pop_back();
                } else if (f.rfind("client- ", 0) == 0) {
                    clientsAMoi.insert(clientsAMoi.begin(), std::stoi(f.substr(8)));
                } else {
                    articlesAMoi.insert(articlesAMoi.begin(), std::stoi(f.substr(9)));
                }
            }
            continue;
        }
        if (fin.sortie.find("Au revoir !\n") == std::string::npos) {
            sortie << "faute session " << s << " did not say goodbye\n";
        }
        for (auto [numero, credit] : credits) {
            sortie << (fin.delaiDepasse ? "incertain " : "credit ") << numero << " " << credit << "\n";
        }
        if (fin.delaiDepasse && kiosque == 0) {
            sortie << "gestion-incertaine " << s << "\n";
        }
        if (kiosque != 0 && !panier.empty()) {
            const int commande = numeroAnnonce(fin.sortie);
            if (commande > 0) {
                sortie << "commande " << commande << " " << kiosque << " " << enTexte(panier)
                       << "\n";
            } else if (tuee) {
                sortie << "tuee " << kiosque << " " << enTexte(panier) << "\n";
            } else {
                sortie << "faute session " << s << " did not announce its order just before its "
                       << "goodbye\n";
            }
        }
        for (const std::string& f : faits) {
            sortie << f << "\n";
        }
        for (int numero : partages) {
            sortie << (refus > 0 ? "partage= " : "partage+ ") << numero << "\n";
        }
    }
}

long long maintenantNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// True once the write end of the pipe `arret` is closed: time to stop.
bool arrete(int arret)
{
    pollfd attente{arret, POLLIN, 0};
    return poll(&attente, 1, 0) > 0;
}

// An order's state, as the records after its `commande` make it.
enum class Etat {
    ARemettre,    // neither prepared, handed over nor cancelled
    Prete,        // prepared, waiting for its car
    Retiree,      // handed over
    RetireePrete, // handed over once prepared
    Annulee,      // cancelled, its kitty corrected
    AnnuleeEchec, // cancelled, the correction failed: `annuler` may try again
};

const char* nomDEtat(Etat e)
{
    switch (e) {
    case Etat::ARemettre:
        return "to hand over";
    case Etat::Prete:
        return "prepared";
    case Etat::Retiree:
        return "handed over";
    case Etat::RetireePrete:
        return "handed over, prepared";
    case Etat::Annulee:
        return "cancelled";
    case Etat::AnnuleeEchec:
        return "cancelled, correction failed";
    }
    return "?";
}

// The state a record of kind `sorte` leads to from `etat`; false when the
// record contradicts it (a reader ignores it).
bool apresLeRecord(Etat etat, const std::string& sorte, Etat& apres)
{
    const bool aRemettre = etat == Etat::ARemettre || etat == Etat::Prete;
    const bool retiree = etat == Etat::Retiree || etat == Etat::RetireePrete;
    if (sorte == "prete" && etat == Etat::ARemettre) {
        apres = Etat::Prete;
    } else if (sorte == "retrait" && aRemettre) {
        apres = etat == Etat::Prete ? Etat::RetireePrete : Etat::Retiree;
    } else if (sorte == "annulation-retrait" && retiree) {
        apres = etat == Etat::RetireePrete ? Etat::Prete : Etat::ARemettre;
    } else if (sorte == "annulation" && (aRemettre || etat == Etat::AnnuleeEchec)) {
        apres = Etat::Annulee;
    } else if (sorte == "correction-echouee" && etat == Etat::Annulee) {
        apres = Etat::AnnuleeEchec;
    } else {
        return false;
    }
    return true;
}

// The reason `commande` refuses an order in state `e`, as raisonDuRefus names
// it; empty when it goes ahead.
std::string refusAttendu(const std::string& commande, Etat e)
{
    const bool retiree = e == Etat::Retiree || e == Etat::RetireePrete;
    const bool annulee = e == Etat::Annulee || e == Etat::AnnuleeEchec;
    if (commande == "retirer") {
        return retiree ? "retiree" : annulee ? "annulee" : "";
    }
    if (commande == "prete") {
        return retiree ? "retiree" : annulee ? "annulee" : e == Etat::Prete ? "prete" : "";
    }
    if (commande == "annuler") {
        return retiree ? "retiree" : e == Etat::Annulee ? "deja-annulee" : "";
    }
    return retiree ? "" : annulee ? "annulee" : "pas-retiree"; // annuler-retrait
}

// The record a command writes when it goes ahead.
std::string recordDe(const std::string& commande)
{
    return commande == "retirer"   ? "retrait"
           : commande == "prete"   ? "prete"
           : commande == "annuler" ? "annulation"
                                   : "annulation-retrait";
}

// The states of each whole order the records leave it in (a record that
// contradicts the ones before it left out, as a reader does).
std::map<int, Etat> etatsDuJournal(const JournalLu& journal)
{
    std::map<int, Etat> etats;
    for (const CommandeLue& c : journal.commandes) {
        etats.emplace(c.numero, Etat::ARemettre);
    }
    for (const EvenementLu& e : journal.evenements) {
        const auto etat = etats.find(e.numero);
        Etat apres;
        if (etat != etats.end() && apresLeRecord(etat->second, e.sorte, apres)) {
            etat->second = apres;
        }
    }
    return etats;
}

// True when `texte` starts with `debut`; `reste` is then what follows.
bool commencePar(const std::string& texte, const std::string& debut, std::string& reste)
{
    if (texte.compare(0, debut.size(), debut) != 0) {
        return false;
    }
    reste = texte.substr(debut.size());
    return true;
}

// "AAAA-MM-JJ à HH:MM:SS" followed by `fin`, as "AAAA-MM-JJTHH:MM:SS";
// empty when `texte` is not that.
std::string dateHeure(const std::string& texte, const std::string& fin)
{
    const std::string a = " à ";
    if (texte.size() != 10 + a.size() + 8 + fin.size() || texte.compare(10, a.size(), a) != 0 ||
        texte.compare(texte.size() - fin.size(), fin.size(), fin) != 0) {
        return "";
    }
    return texte.substr(0, 10) + "T" + texte.substr(10 + a.size(), 8);
}

// The reason of the one line a refusal of `commande` for order `numero`
// writes: inconnue, prete, retiree (then its date and time), annulee,
// deja-annulee, pas-retiree; empty for a line that is none of those.
std::string raisonDuRefus(const std::string& commande, int numero, const std::string& ligne)
{
    const std::string n = std::to_string(numero);
    const std::string rien = commande == "retirer" ? " : aucun retrait enregistré.\n"
                                                   : " : rien n'est enregistré.\n";
    std::string reste;
    if (ligne == "Pas de commande n° " + n + " dans donnee/commandes.txt" + rien) {
        return "inconnue";
    }
    if (ligne == "La commande n° " + n + " est annulée" + rien) {
        return "annulee";
    }
    if (commande == "prete" && ligne == "La commande n° " + n + " est déjà prête" + rien) {
        return "prete";
    }
    if (commande == "annuler" && ligne == "La commande n° " + n + " est déjà annulée" + rien) {
        return "deja-annulee";
    }
    if (commande == "annuler-retrait" &&
        ligne == "La commande n° " + n + " n'a pas été retirée" + rien) {
        return "pas-retiree";
    }
    if (commande == "annuler" && commencePar(ligne, "La commande n° " + n + " a été retirée le ", reste)) {
        const std::string quand =
            dateHeure(reste, " : une annulation ne rembourse pas, rien n'est enregistré.\n");
        return quand.empty() ? "" : "retiree " + quand;
    }
    if ((commande == "retirer" || commande == "prete") &&
        commencePar(ligne, "La commande n° " + n + " a déjà été retirée, le ", reste)) {
        const std::string quand = dateHeure(reste, rien);
        return quand.empty() ? "" : "retiree " + quand;
    }
    return "";
}

// What the confirmation of `commande` for order `numero` says, as words:
// retirer and prete "<client> <to pay>"; annuler "<client> <kitty before>
// <kitty after> <correction>" ("<client> = = 0.00" when the kitty does not
// change); annuler-retrait "remettre" or "prete"; empty for any other text.
std::string confirmation(const std::string& commande, int numero, const std::string& sortie)
{
    const std::string n = std::to_string(numero);
    std::string reste;
    // "<client>, à encaisser <amount>.\n" as two words.
    auto clientEtMontant = [](const std::string& texte) -> std::string {
        const std::string milieu = ", à encaisser ";
        const std::size_t i = texte.find(milieu);
        if (i == std::string::npos || i == 0 || texte.size() < i + milieu.size() + 3 ||
            texte.compare(texte.size() - 2, 2, ".\n") != 0) {
            return "";
        }
        return texte.substr(0, i) + " " +
               texte.substr(i + milieu.size(), texte.size() - 2 - i - milieu.size());
    };
    if (commande == "retirer" &&
        commencePar(sortie, "Retrait de la commande n° " + n + " enregistré : client ", reste)) {
        return clientEtMontant(reste);
    }
    if (commande == "prete" && commencePar(sortie, "Commande n° " + n + " prête : client ", reste)) {
        return clientEtMontant(reste);
    }
    if (commande == "annuler-retrait") {
        const std::string debut = "Retrait de la commande n° " + n + " annulé : elle est de nouveau ";
        return sortie == debut + "à remettre.\n"        ? "remettre"
               : sortie == debut + "prête, à remettre.\n" ? "prete"
                                                          : "";
    }
    if (commande == "annuler" &&
        commencePar(sortie, "Commande n° " + n + " annulée : la cagnotte du client ", reste)) {
        std::istringstream mots(reste);
        std::string client, passe, de, avant, a, apres, correction;
        if (reste.size() > 2 && reste.compare(reste.size() - 2, 2, ".\n") == 0 &&
            (mots >> client >> passe >> de >> avant >> a >> apres >> correction) && passe == "passe" &&
            de == "de" && a == "à" && correction.size() > 3 && correction.front() == '(' &&
            correction.compare(correction.size() - 2, 2, ").") == 0 &&
            reste == client + " passe de " + avant + " à " + apres + " " + correction + "\n") {
            return client + " " + avant + " " + apres + " " +
                   correction.substr(1, correction.size() - 3);
        }
        const std::string fin = " ne change pas.\n";
        if (reste.size() > fin.size() && reste.compare(reste.size() - fin.size(), fin.size(), fin) == 0) {
            return reste.substr(0, reste.size() - fin.size()) + " = = 0.00";
        }
    }
    return "";
}

// True for a line a counter's run may write on standard error beside its
// outcome: a wait for the lock of the journal or of the client file.
bool attenteAdmise(const std::string& ligne)
{
    for (const char* fichier : {"donnee/commandes.txt", "donnee/client.txt"}) {
        if (ligne == std::string("Attente : ") + fichier +
                         ", une autre session enregistre dans le même dossier.") {
            return true;
        }
    }
    return false;
}

constexpr const char* COMMANDES_DU_COMPTOIR[] = {"retirer", "prete", "annuler", "annuler-retrait"};

// One counter: until `arret` says to stop, reads the journal and runs the
// counter on an order it has seen there whole: mostly what the order's state
// allows (`retirer` one to hand over, the newest half the time, where other
// counters are likeliest to try it too; `prete` one not prepared; `annuler`
// one not handed over; `annuler-retrait` one handed over), now and then any
// of the four commands on any order, or on a number no order has. Writes
// each run to `bilan`, a line each:
// "run <command> <N> <vue|absente> <status> <start ns> <end ns> <words>",
// the words what confirmation or raisonDuRefus make of what it wrote, and
// "faute <text>" for a run that did not end with status 0 and its
// confirmation, or 1 and one line of refusal, on standard error (beside
// waits for a lock).
void compter(const fs::path& travail, const std::string& comptoir, std::uint64_t graine,
             const fs::path& bilan, int arret)
{
    std::mt19937_64 hasard(graine);
    auto tirer = [&](int de, int a) {
        return std::uniform_int_distribution<int>(de, a)(hasard);
    };
    std::ofstream sortie(bilan);
    while (!arrete(arret)) {
        const JournalLu journal = lireJournal(lireFichier(travail / "donnee/commandes.txt"));
        std::vector<int> toutes, aRemettre, nonPretes, retirees;
        for (auto [numero, etat] : etatsDuJournal(journal)) {
            toutes.push_back(numero);
            if (etat == Etat::ARemettre || etat == Etat::Prete) {
                aRemettre.push_back(numero);
            }
            if (etat == Etat::ARemettre) {
                nonPretes.push_back(numero);
            }
            if (etat == Etat::Retiree || etat == Etat::RetireePrete) {
                retirees.push_back(numero);
            }
        }
        auto auHasard = [&](const std::vector<int>& parmi) {
            return parmi[static_cast<std::size_t>(tirer(0, static_cast<int>(parmi.size()) - 1))];
        };
        auto neufOuAuHasard = [&](const std::vector<int>& parmi) {
            return tirer(0, 1) == 0 ? parmi.back() : auHasard(parmi);
        };
        const int choix = tirer(0, 19);
        std::string commande = COMMANDES_DU_COMPTOIR[tirer(0, 3)];
        int numero = 0;
        std::string sorte = "vue";
        if (choix == 0) {
            numero = 1000000 + tirer(0, 999999);
            sorte = "absente";
        } else if (choix <= 7 && !aRemettre.empty()) {
            commande = "retirer";
            numero = neufOuAuHasard(aRemettre);
        } else if (choix <= 10 && !nonPretes.empty()) {
            commande = "prete";
            numero = neufOuAuHasard(nonPretes);
        } else if (choix <= 13 && !aRemettre.empty()) {
            commande = "annuler";
            numero = neufOuAuHasard(aRemettre);
        } else if (choix <= 15 && !retirees.empty()) {
            commande = "annuler-retrait";
            numero = auHasard(retirees);
        } else if (!toutes.empty()) {
            numero = auHasard(toutes);
        } else {
            usleep(static_cast<useconds_t>(tirer(0, 20000)));
            continue;
        }

        lanceur::Lancement l;
        l.commande = {comptoir, commande, std::to_string(numero)};
        l.dossier = travail.string();
        l.entree = "/dev/null";
        l.echeance = DELAI;
        lanceur::Processus run;
        const long long debut = maintenantNs();
        try {
            lanceur::demarrer(run, l);
        } catch (const std::exception& e) {
            sortie << "faute the counter does not start: " << e.what() << "\n";
            return;
        }
        lanceur::terminer(run);
        const long long fin = maintenantNs();
        const bool sorti = run.fini && !run.bloque && WIFEXITED(run.statut);
        const int statut = sorti ? WEXITSTATUS(run.statut) : -1;
        const std::string quoi = commande + " " + std::to_string(numero) + " (" + sorte + ")";
        std::string erreur; // standard error but the waits
        std::istringstream lignes(run.erreur);
        for (std::string ligne; std::getline(lignes, ligne);) {
            if (!attenteAdmise(ligne)) {
                erreur += ligne + "\n";
            }
        }
        std::string mots;
        if (statut == 0) {
            mots = confirmation(commande, numero, run.sortie);
            if (mots.empty() || !erreur.empty()) {
                sortie << "faute " << quoi << " went ahead, saying \"" << run.sortie
                       << "\", standard error: " << run.erreur << "\n";
                mots = "?";
            }
        } else if (statut == 1) {
            mots = raisonDuRefus(commande, numero, erreur);
            if (mots.empty() || !run.sortie.empty()) {
                sortie << "faute " << quoi << " refused without one line of refusal on standard "
                       << "error: " << run.erreur << ", standard output: " << run.sortie << "\n";
                mots = "?";
            }
        } else {
            sortie << "faute " << quoi << ": " << lanceur::decrire(run) << ", standard error: "
                   << run.erreur << "\n";
            mots = "?";
        }
        sortie << "run " << commande << " " << numero << " " << sorte << " " << statut << " "
               << debut << " " << fin << " " << mots << "\n";
        usleep(static_cast<useconds_t>(tirer(0, 20000)));
    }
}

// One closer: until `arret` says to stop, closes a period now and then
// (`cloture`, mostly the day's, sometimes the month's or the year's), as
// two counters at the till might at the same moment. Writes each run to
// `bilan`: "cloture <periode> <number printed>", or "faute <text>" for a
// run that did not end with status 0 and its report.
void cloturer(const fs::path& travail, const std::string& comptoir, std::uint64_t graine,
              const fs::path& bilan, int arret)
{
    std::mt19937_64 hasard(graine);
    std::ofstream sortie(bilan);
    while (!arrete(arret)) {
        const int choix = std::uniform_int_distribution<int>(0, 9)(hasard);
        const std::string periode = choix < 7 ? "jour" : choix < 9 ? "mois" : "annee";
        lanceur::Lancement l;
        l.commande = {comptoir, "cloture", periode};
        l.dossier = travail.string();
        l.entree = "/dev/null";
        l.echeance = DELAI;
        lanceur::Processus run;
        try {
            lanceur::demarrer(run, l);
        } catch (const std::exception& e) {
            sortie << "faute the counter does not start: " << e.what() << "\n";
            return;
        }
        lanceur::terminer(run);
        const bool sorti = run.fini && !run.bloque && WIFEXITED(run.statut) && WEXITSTATUS(run.statut) == 0;
        const std::string titre = periode == "annee" ? "Clôture de l'année n° " : "Clôture du " + periode + " n° ";
        std::string premiere = run.sortie.substr(0, run.sortie.find('\n'));
        std::string numero;
        if (!sorti || !commencePar(premiere, titre, numero)) {
            sortie << "faute cloture " << periode << ": " << lanceur::decrire(run) << ", standard output: "
                   << run.sortie << ", standard error: " << run.erreur << "\n";
        } else {
            sortie << "cloture " << periode << " " << numero << "\n";
        }
        usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, 50000)(hasard)));
    }
}

// Reads "%d %.2f %d" lines exactly as a save writes them; false on any other
// byte (a torn or foreign file). A kitty of 0 cents may be written "-0.00":
// a session alone on a client at 0.00 that added a line and removed it
// writes its kitty as it stands, a few units of its last place below zero
// (docs/fusion.md), and cancellations bring kitties back to 0.00.
bool lireClients(const std::string& texte, std::vector<std::pair<int, long long>>& rangs)
{
    std::istringstream lignes(texte);
    std::string reconstruit;
    for (std::string ligne; std::getline(lignes, ligne);) {
        int numero = 0, etat = 0;
        long long entier = 0;
        int decimales = 0;
        char signe[2] = "";
        if (std::sscanf(ligne.c_str(), "%d %1[-]", &numero, signe) < 1) {
            return false;
        }
        const char* kitty = std::strchr(ligne.c_str(), ' ');
        bool negatif = kitty != nullptr && kitty[1] == '-';
        if (kitty == nullptr ||
            std::sscanf(kitty + (negatif ? 2 : 1), "%lld.%2d %d", &entier, &decimales, &etat) != 3) {
            return false;
        }
        long long c = (entier * 100 + decimales) * (negatif ? -1 : 1);
        rangs.push_back({numero, c});
        reconstruit += std::to_string(numero) + " " + (c == 0 && negatif ? "-0.00" : cents(c)) +
                       " " + std::to_string(etat) + "\n";
        if (etat != 0 && etat != 1) {
            return false;
        }
    }
    return reconstruit == texte;
}

// An order as a client session typed it: its client and its cart lines
// (reference, quantity).
struct CommandeAttendue {
    int client = 0;
    std::vector<std::pair<int, int>> lignes;
};

// Reads "<client> <count> <ref> <qty> ..." as travailler writes it.
bool lireAttendue(std::istringstream& mots, CommandeAttendue& attendue)
{
    std::size_t nombre = 0;
    if (!(mots >> attendue.client >> nombre)) {
        return false;
    }
    for (std::size_t i = 0; i < nombre; ++i) {
        int ref = 0, quantite = 0;
        if (!(mots >> ref >> quantite)) {
            return false;
        }
        attendue.lignes.push_back({ref, quantite});
    }
    return true;
}

std::string deuxDecimales(float valeur)
{
    char texte[64];
    std::snprintf(texte, sizeof texte, "%.2f", static_cast<double>(valeur));
    return texte;
}

// An order's fields but its number and time, for comparing and reporting.
std::string resume(const CommandeLue& c)
{
    std::string texte = "client " + c.client + ", total " + c.total + ", deduction " + c.deduction +
                        ", to pay " + c.aPayer + ", kitty changed by " + c.cagnotte + ", lines:";
    for (const LigneLue& l : c.lignes) {
        texte += " " + l.reference + " x " + l.quantite + " at " + l.prixUnitaire + " = " +
                 l.prixLigne + ";";
    }
    return texte;
}

// What the order of `attendue` must hold: each line's unit price as the
// articles file gives it and its price as the cart computes it (unit price x
// quantity, in float), the total as the checkout adds the lines up, no
// deduction (the sessions take no budget), the total to pay, and what its
// checkout changed in the kitty: its credit, a tenth of each line's price,
// a whole number of cents here (nobody deletes the clients of the kiosks).
CommandeLue voulue(const CommandeAttendue& attendue)
{
    CommandeLue c;
    c.client = std::to_string(attendue.client);
    long long credit = 0;
    for (auto [ref, quantite] : attendue.lignes) {
        credit += static_cast<long long>(ref) * quantite; // a tenth of 10 * ref cents per unit
    }
    c.cagnotte = cents(credit);
    float total = 0.0f;
    for (auto [ref, quantite] : attendue.lignes) {
        const float prix = std::strtof(cents(10 * ref).c_str(), nullptr);
        const float q = static_cast<float>(quantite);
        total = std::fmaf(prix, q, total);
        c.lignes.push_back(LigneLue{std::to_string(ref), std::to_string(quantite),
                                    deuxDecimales(prix), deuxDecimales(prix * q)});
    }
    c.total = deuxDecimales(total);
    c.deduction = "0.00";
    c.aPayer = c.total;
    return c;
}

using Faute = std::function<void(const std::string&)>;

// The journal against the orders the sessions were told (`annoncees`, by
// number) and the carts of sessions killed before they were told one
// (`tuees`): numbered 1, 2, 3, ... in file order, every record whole and
// chained on the line before it (its empreinte as the chain's rule gives
// it), each announced order whole with what its session typed, and no other
// order.
// No session is killed on purpose: one killed at a deadline is a fault of
// its own, and may have left its order whole, cut short or absent; a cut
// one is then only noted, a whole one must be that session's.
void verifierCommandes(const JournalLu& journal, const std::map<int, CommandeAttendue>& annoncees,
                       std::vector<CommandeAttendue> tuees, const Faute& faute,
                       const Faute& note)
{
    for (std::size_t i = 0; i < journal.numeros.size(); ++i) {
        if (journal.numeros[i] != static_cast<int>(i) + 1) {
            faute("the journal's orders are not numbered 1, 2, 3, ...: order " +
                  std::to_string(journal.numeros[i]) + " comes in place " + std::to_string(i + 1));
            break;
        }
    }
    for (const std::string& defaut : journal.defauts) {
        (tuees.empty() ? faute : note)("journal, " + defaut);
    }
    for (std::size_t ligne : journal.sansEmpreinte) {
        (tuees.empty() ? faute : note)("journal, line " + std::to_string(ligne) +
                                       ": a record without its empreinte");
    }
    for (std::size_t ligne : journal.ruptures) {
        faute("journal, line " + std::to_string(ligne) +
              ": its empreinte is not the one the chain gives it");
    }
    std::set<int> entieres;
    for (const CommandeLue& c : journal.commandes) {
        entieres.insert(c.numero);
        const auto annoncee = annoncees.find(c.numero);
        if (annoncee != annoncees.end()) {
            if (resume(c) != resume(voulue(annoncee->second))) {
                faute("order " + std::to_string(c.numero) + " holds " + resume(c) +
                      "\n  its session typed " + resume(voulue(annoncee->second)));
            }
            continue;
        }
        const auto tuee = std::find_if(tuees.begin(), tuees.end(), [&](const CommandeAttendue& t) {
            return resume(voulue(t)) == resume(c);
        });
        if (tuee == tuees.end()) {
            faute("order " + std::to_string(c.numero) + " was announced to no session: " +
                  resume(c));
        } else {
            tuees.erase(tuee);
        }
    }
    for (const auto& [numero, attendue] : annoncees) {
        if (entieres.count(numero) == 0) {
            faute("order " + std::to_string(numero) + ", announced to client " +
                  std::to_string(attendue.client) + ", is not whole in the journal");
        }
    }
}

// What the rounds did, for the last line.
struct Compte {
    int clotures = 0;      // closings in the journals
    int depassees = 0;     // sessions that overran their deadline
    int doublesAjouts = 0; // adds of a shared client that another session had added since
    int commandes = 0;     // whole orders in the journals
    int retraits = 0;      // hand-overs recorded
    int pretes = 0;        // orders prepared
    int annulations = 0;   // orders cancelled
    int retraitsAnnules = 0; // hand-overs undone
    int refus = 0;         // counter runs that refused
};

// A run of the counter, as compter writes it.
struct Passage {
    std::string commande;
    int numero = 0;
    std::string sorte; // vue or absente
    int statut = -1;
    long long debut = 0, fin = 0;
    std::vector<std::string> mots; // what it said, as confirmation or raisonDuRefus make it
};

// An amount as "%.2f" writes it, in cents; false for any other text.
bool enCentimes(const std::string& t, long long& c)
{
    const std::size_t signe = !t.empty() && t[0] == '-' ? 1 : 0;
    const std::size_t point = t.find('.');
    if (point == std::string::npos || point == signe || point + 3 != t.size() || point > 15 ||
        t.find_first_not_of("0123456789", signe) != point ||
        t.find_first_not_of("0123456789", point + 1) != std::string::npos) {
        return false;
    }
    c = std::stoll(t.substr(signe, point - signe)) * 100 + std::stoll(t.substr(point + 1));
    c = signe != 0 ? -c : c;
    return true;
}

// The opposite of an amount, as "%.2f" writes it; empty for no amount.
std::string oppose(const std::string& montant)
{
    long long c = 0;
    return enCentimes(montant, c) ? cents(-c) : "";
}

std::string joindre(const std::vector<std::string>& mots)
{
    std::string texte;
    for (const std::string& m : mots) {
        texte += (texte.empty() ? "" : " ") + m;
    }
    return texte;
}

// The records of each order's life against the counters' runs, and what
// the cancellations did to the kitties:
// - every record after a whole order of its number, and allowed by the
//   records before it (prepared only when to hand over and not prepared,
//   handed over only when to hand over, a hand-over undone only after one,
//   cancelled only when not handed over, or again once its correction
//   failed; never cancelled twice without a `correction-echouee` between);
// - each `retrait` paid `non-precise`, as `retirer N` alone records it;
// - as many records of a kind for an order as the runs that went ahead and
//   write it (a `correction-echouee` for none: no save fails here), each
//   confirmation as the order and the records have it (the client and the
//   amount to collect, the kitty's correction the opposite of what the
//   checkout changed, its two kitties that far apart, the state a hand-over
//   undone goes back to);
// - each `annulation`'s correction the opposite of its order's `<cagnotte>`;
//   added to `corrections`, by client, unless a `correction-echouee` follows it;
// - a refusal only for a reason the records give at some instant of its run:
//   the state after the records written by the runs that ended before it
//   started, and before those of the runs that started after it ended (the
//   n-th record of a kind for an order is written between the n-th start and
//   the n-th end of the runs that wrote them); "no such order" only for a
//   number no whole order has, "handed over on <date>" with the time of the
//   last `retrait` then.
void verifierVie(const JournalLu& journal, const std::vector<Passage>& passages,
                 std::map<int, long long>& corrections, const Faute& faute, Compte& compte)
{
    std::map<int, const CommandeLue*> commandes;
    for (const CommandeLue& c : journal.commandes) {
        commandes.emplace(c.numero, &c);
    }
    // Each order's records that its state allowed, and the states: etats[k]
    // after its k first records.
    std::map<int, std::vector<const EvenementLu*>> records;
    std::map<int, std::vector<Etat>> etats;
    for (const auto& [numero, c] : commandes) {
        etats[numero] = {Etat::ARemettre};
    }
    for (const EvenementLu& e : journal.evenements) {
        const std::string ou = "journal, line " + std::to_string(e.ligne) + ": a " + e.sorte +
                               " of order " + std::to_string(e.numero);
        // The counters run `retirer N` alone: the way it was paid is not told.
        if (e.sorte == "retrait" && e.moyen != "non-precise") {
            faute(ou + " paid \"" + e.moyen + "\", where retirer was told no way");
        }
        const auto c = commandes.find(e.numero);
        if (c == commandes.end() || c->second->ligne > e.ligne) {
            faute(ou + ", with no whole order of that number before it");
            continue;
        }
        std::vector<Etat>& suite = etats[e.numero];
        Etat apres;
        if (!apresLeRecord(suite.back(), e.sorte, apres)) {
            faute(ou + ", " + nomDEtat(suite.back()) + ": the records before it do not allow it");
            continue;
        }
        records[e.numero].push_back(&e);
        suite.push_back(apres);
        compte.pretes += e.sorte == "prete" ? 1 : 0;
        compte.annulations += e.sorte == "annulation" ? 1 : 0;
        compte.retraitsAnnules += e.sorte == "annulation-retrait" ? 1 : 0;
    }
    for (const auto& [numero, liste] : records) {
        const CommandeLue& c = *commandes[numero];
        for (std::size_t i = 0; i < liste.size(); ++i) {
            const EvenementLu& e = *liste[i];
            long long correction = 0;
            if (e.sorte != "annulation") {
                continue;
            }
            if (oppose(c.cagnotte).empty() || e.correction != oppose(c.cagnotte) ||
                !enCentimes(e.correction, correction)) {
                faute("journal, line " + std::to_string(e.ligne) + ": the annulation of order " +
                      std::to_string(numero) + " corrects the kitty by " + e.correction +
                      ", its checkout changed it by " + c.cagnotte);
                continue;
            }
            // After an annulation the records allow only a correction-echouee.
            if (i + 1 == liste.size() || liste[i + 1]->sorte != "correction-echouee") {
                corrections[std::stoi(c.client)] += correction;
            }
        }
    }

    // The runs that went ahead, by order and by the record they write; the
    // instants between which each record was written.
    std::map<std::pair<int, std::string>, std::vector<const Passage*>> faits;
    std::map<std::pair<int, std::string>, std::size_t> ecrits;
    for (const Passage& p : passages) {
        if (p.statut == 0) {
            faits[{p.numero, recordDe(p.commande)}].push_back(&p);
            ecrits[{p.numero, recordDe(p.commande)}] += 0;
        }
    }
    for (const auto& [numero, liste] : records) {
        for (const EvenementLu* e : liste) {
            ++ecrits[{numero, e->sorte}];
        }
    }
    std::set<int> bornables; // the orders whose records all have their runs
    for (const auto& [numero, c] : commandes) {
        bornables.insert(numero);
    }
    for (const auto& [cle, nombre] : ecrits) {
        const std::size_t runs = faits.count(cle) != 0 ? faits[cle].size() : 0;
        if (runs != nombre) {
            faute("order " + std::to_string(cle.first) + ": " + std::to_string(nombre) + " " +
                  cle.second + " record(s), for " + std::to_string(runs) +
                  " counter run(s) that went ahead and write one");
            bornables.erase(cle.first);
        }
    }
    std::map<int, std::vector<std::pair<long long, long long>>> bornes; // by record, in file order
    for (int numero : bornables) {
        std::map<std::string, std::size_t> rang;
        for (const EvenementLu* e : records[numero]) {
            std::vector<long long> debuts, fins;
            for (const Passage* p : faits[{numero, e->sorte}]) {
                debuts.push_back(p->debut);
                fins.push_back(p->fin);
            }
            std::sort(debuts.begin(), debuts.end());
            std::sort(fins.begin(), fins.end());
            const std::size_t i = rang[e->sorte]++;
            bornes[numero].push_back({debuts[i], fins[i]});
        }
    }

    std::map<int, std::multiset<std::string>> retours; // where undone hand-overs went back, said
    for (const Passage& p : passages) {
        if (p.mots.empty() || p.mots[0] == "?") {
            continue; // a fault of its own already
        }
        const std::string quoi = p.commande + " " + std::to_string(p.numero);
        const auto trouvee = commandes.find(p.numero);
        if (p.statut == 1 && p.mots[0] == "inconnue") {
            if (trouvee != commandes.end()) {
                faute(quoi + " said there was no such order, though it stood whole");
            }
            continue;
        }
        if (trouvee == commandes.end()) {
            faute(quoi + " said \"" + joindre(p.mots) + "\" of an order that is not whole");
            continue;
        }
        const CommandeLue& c = *trouvee->second;
        if (p.statut == 0) {
            const std::vector<std::string> montant{c.client, c.aPayer};
            long long avant = 0, apres = 0, correction = 0;
            if ((p.commande == "retirer" || p.commande == "prete") && p.mots != montant) {
                faute(quoi + " said client and amount " + joindre(p.mots) + ", the order has " +
                      joindre(montant));
            } else if (p.commande == "annuler" &&
                       (p.mots.size() != 4 || p.mots[0] != c.client || p.mots[3] != oppose(c.cagnotte) ||
                        (p.mots[1] != "=" &&
                         !(enCentimes(p.mots[1], avant) && enCentimes(p.mots[2], apres) &&
                           enCentimes(p.mots[3], correction) && apres - avant == correction)))) {
                faute(quoi + " said client, kitty before and after, and correction " +
                      joindre(p.mots) + ", for an order of client " + c.client +
                      " whose checkout changed the kitty by " + c.cagnotte);
            } else if (p.commande == "annuler-retrait") {
                retours[p.numero].insert(p.mots[0]);
            }
            continue;
        }
        if (bornables.count(p.numero) == 0) {
            continue; // its records and its runs differ: a fault already
        }
        // The records it may have seen: all those written before it started,
        // none of those written after it ended.
        const std::vector<std::pair<long long, long long>>& quand = bornes[p.numero];
        std::size_t de = 0, a = quand.size();
        for (std::size_t j = 0; j < quand.size(); ++j) {
            if (quand[j].second < p.debut) {
                de = j + 1;
            }
            if (quand[j].first > p.fin && a == quand.size()) {
                a = j;
            }
        }
        const std::vector<Etat>& suite = etats[p.numero];
        const std::vector<const EvenementLu*>& liste = records[p.numero];
        bool justifie = false;
        std::string vus;
        for (std::size_t k = de; k <= a && k < suite.size(); ++k) {
            std::string dernierRetrait;
            for (std::size_t j = 0; j < k; ++j) {
                dernierRetrait = liste[j]->sorte == "retrait" ? liste[j]->heure.substr(0, 19)
                                                              : dernierRetrait;
            }
            const std::string raison = refusAttendu(p.commande, suite[k]);
            justifie = justifie || (raison == p.mots[0] &&
                                    (raison != "retiree" ||
                                     (p.mots.size() == 2 && p.mots[1] == dernierRetrait)));
            vus += std::string(vus.empty() ? "" : ", ") + nomDEtat(suite[k]);
        }
        if (!justifie) {
            faute(quoi + " refused (" + joindre(p.mots) + ") while the records made the order: " +
                  vus);
        }
    }
    for (const auto& [numero, liste] : records) {
        std::multiset<std::string> attendus;
        for (std::size_t j = 0; j < liste.size(); ++j) {
            if (liste[j]->sorte == "annulation-retrait") {
                attendus.insert(etats[numero][j] == Etat::RetireePrete ? "prete" : "remettre");
            }
        }
        if (bornables.count(numero) != 0 && attendus != retours[numero]) {
            faute("order " + std::to_string(numero) +
                  ": the hand-overs undone did not say the state the records go back to");
        }
    }
}

// True when `ecart` is the sum of some of `incertains` (none included): the
// credits of sessions that overran their deadline, each saved or not.
bool atteignable(long long ecart, const std::vector<long long>& incertains)
{
    std::set<long long> sommes{0};
    for (long long credit : incertains) {
        std::set<long long> plus = sommes;
        for (long long somme : sommes) {
            plus.insert(somme + credit);
        }
        sommes = std::move(plus);
    }
    return sommes.count(ecart) != 0;
}

// The closings of the journal `texte`, checked: in each period, numbered 1,
// 2, 3... in file order, each covering the lines from the one after the
// previous closing of its period (the first line for the first) to the line
// just before itself, so that every line lies in exactly one closing of each
// period; and each day's closing counts and sums the whole orders of its
// lines. `printes`, the numbers the closers printed, each once in the file.
void verifierClotures(const std::string& texte, const JournalLu& journal,
                      const std::map<std::string, std::vector<std::string>>& printes, const Faute& faute,
                      int& clotures)
{
    std::map<std::string, std::vector<std::string>> numeros;
    std::map<std::string, std::size_t> finPrecedente; // line of the previous closing of the period
    std::size_t ligne = 0;
    std::istringstream lignes(texte);
    for (std::string l; std::getline(lignes, l);) {
        ++ligne;
        if (l.rfind("cloture\t", 0) != 0) {
            continue;
        }
        std::vector<std::string> champs;
        std::istringstream decoupe(l);
        for (std::string champ; std::getline(decoupe, champ, '\t');) {
            champs.push_back(champ);
        }
        if (champs.size() != 20) {
            faute("line " + std::to_string(ligne) + ": a closing of " + std::to_string(champs.size()) + " fields");
            continue;
        }
        ++clotures;
        const std::string& periode = champs[1];
        numeros[periode].push_back(champs[2]);
        const std::size_t de = std::stoul(champs[4]), a = std::stoul(champs[5]);
        const std::size_t debut = finPrecedente[periode] + 1;
        const bool vide = debut == ligne;
        if (vide ? (de != 0 || a != 0) : (de != debut || a != ligne - 1)) {
            faute("line " + std::to_string(ligne) + ": the " + periode + " closing covers " + champs[4] + " to " +
                  champs[5] + ", not " + (vide ? "nothing" : std::to_string(debut) + " to " + std::to_string(ligne - 1)));
        }
        if (periode == "jour" && !vide) {
            long long total = 0;
            int commandes = 0;
            for (const CommandeLue& c : journal.commandes) {
                long long centimes = 0;
                if (c.ligne >= debut && c.ligne < ligne && enCentimes(c.total, centimes)) {
                    ++commandes;
                    total += centimes;
                }
            }
            long long ecrit = 0;
            if (std::to_string(commandes) != champs[6] || !enCentimes(champs[7], ecrit) || ecrit != total) {
                faute("line " + std::to_string(ligne) + ": the day's closing counts " + champs[6] + " orders of " +
                      champs[7] + ", its lines hold " + std::to_string(commandes) + " of " + cents(total));
            }
        }
        finPrecedente[periode] = ligne;
    }
    for (const auto& [periode, liste] : numeros) {
        for (std::size_t i = 0; i < liste.size(); ++i) {
            if (liste[i] != std::to_string(i + 1)) {
                faute("the " + std::to_string(i + 1) + "th " + periode + " closing is numbered " + liste[i]);
            }
        }
    }
    for (const auto& [periode, liste] : printes) {
        std::multiset<std::string> dansLeJournal(numeros[periode].begin(), numeros[periode].end());
        for (const std::string& n : liste) {
            if (dansLeJournal.count(n) != 1) {
                faute("the " + periode + " closing printed as number " + n + " stands " +
                      std::to_string(dansLeJournal.count(n)) + " times in the journal");
            }
        }
    }
}

// One round: `processus` processes of `nombre` sessions on fresh data, and
// with a `comptoir`, counters beside them. Returns the number of faults,
// each written on standard error, and adds to `compte` what it did.
int manche(int processus, int nombre, std::uint64_t graine, const std::string& comptoir,
           Compte& compte)
{
    const fs::path travail = nouveauDossierTemporaire("boutique-concurrence-");
    preparer(travail);
    // The counters stop once the sessions are over: the write end of this
    // pipe, which only this process keeps open, is then closed.
    int arret[2];
    if (pipe2(arret, O_CLOEXEC) != 0) {
        std::perror("pipe2");
        return 1;
    }
    std::vector<pid_t> enfants;
    for (int p = 0; p < processus; ++p) {
        pid_t pid = fork();
        if (pid == 0) {
            close(arret[0]);
            close(arret[1]);
            travailler(travail, p, nombre, graine * 1000 + static_cast<std::uint64_t>(p),
                       travail / ("bilan-" + std::to_string(p)));
            std::_Exit(0);
        }
        enfants.push_back(pid);
    }
    const int comptoirs = comptoir.empty() ? 0 : std::max(1, processus / 4);
    std::vector<pid_t> compteurs;
    for (int c = 0; c < comptoirs; ++c) {
        pid_t pid = fork();
        if (pid == 0) {
            close(arret[1]);
            compter(travail, comptoir, graine * 1000 + 500 + static_cast<std::uint64_t>(c),
                    travail / ("comptoir-" + std::to_string(c)), arret[0]);
            std::_Exit(0);
        }
        compteurs.push_back(pid);
    }
    // Two closers beside the counters, so that closings meet each other.
    for (int c = 0; comptoirs > 0 && c < 2; ++c) {
        pid_t pid = fork();
        if (pid == 0) {
            close(arret[1]);
            cloturer(travail, comptoir, graine * 1000 + 700 + static_cast<std::uint64_t>(c),
                     travail / ("cloture-" + std::to_string(c)), arret[0]);
            std::_Exit(0);
        }
        compteurs.push_back(pid);
    }
    int fautes = 0;
    auto faute = [&](const std::string& texte) {
        std::fprintf(stderr, "seed %llu: %s\n", static_cast<unsigned long long>(graine),
                     texte.c_str());
        ++fautes;
    };
    auto note = [&](const std::string& texte) {
        std::fprintf(stderr, "seed %llu: (after a killed session) %s\n",
                     static_cast<unsigned long long>(graine), texte.c_str());
    };
    for (pid_t pid : enfants) {
        int statut = 0;
        waitpid(pid, &statut, 0);
        if (!WIFEXITED(statut) || WEXITSTATUS(statut) != 0) {
            faute("a process of sessions failed");
        }
    }
    close(arret[1]);
    for (pid_t pid : compteurs) {
        int statut = 0;
        waitpid(pid, &statut, 0);
        if (!WIFEXITED(statut) || WEXITSTATUS(statut) != 0) {
            faute("a counter failed");
        }
    }
    close(arret[0]);

    std::map<int, long long> attendu;
    for (int n = 1; n <= CLIENTS_KIOSQUE; ++n) {
        attendu[n] = 7 * n;
    }
    std::set<int> clientsVivants, articlesVivants;
    std::map<int, int> ajoutsPartages; // shared client -> adds not refused
    std::set<int> partagesAjoutes;     // the shared clients that should stand
    std::map<int, CommandeAttendue> annoncees;
    std::vector<CommandeAttendue> tuees;
    // The credits of sessions that overran their deadline, saved or not; and
    // whether a manager's session did (its adds and deletes then may or may
    // not stand).
    std::map<int, std::vector<long long>> incertains;
    bool gestionIncertaine = false;
    for (int p = 0; p < processus; ++p) {
        std::ifstream bilan(travail / ("bilan-" + std::to_string(p)));
        for (std::string ligne; std::getline(bilan, ligne);) {
            std::istringstream mots(ligne);
            std::string quoi;
            mots >> quoi;
            long long a = 0, b = 0;
            CommandeAttendue attendue;
            if (quoi == "faute") {
                faute(ligne);
            } else if (quoi == "depasse") {
                note(ligne);
                ++compte.depassees;
            } else if (quoi == "incertain" && (mots >> a >> b)) {
                incertains[static_cast<int>(a)].push_back(b);
            } else if (quoi == "gestion-incertaine") {
                gestionIncertaine = true;
            } else if (quoi == "commande" && (mots >> a) && lireAttendue(mots, attendue)) {
                if (!annoncees.emplace(static_cast<int>(a), attendue).second) {
                    faute("order " + std::to_string(a) + " announced to two sessions");
                }
            } else if (quoi == "tuee" && lireAttendue(mots, attendue)) {
                tuees.push_back(attendue);
            } else if (quoi == "credit" && (mots >> a >> b)) {
                attendu[static_cast<int>(a)] += b;
            } else if (mots >> a) {
                if (quoi == "client+") {
                    clientsVivants.insert(static_cast<int>(a));
                } else if (quoi == "client-") {
                    clientsVivants.erase(static_cast<int>(a));
                } else if (quoi == "article+") {
                    articlesVivants.insert(static_cast<int>(a));
                } else if (quoi == "article-") {
                    articlesVivants.erase(static_cast<int>(a));
                } else if (quoi == "partage+" || quoi == "partage=") {
                    partagesAjoutes.insert(static_cast<int>(a));
                    ajoutsPartages[static_cast<int>(a)] += quoi == "partage+" ? 1 : 0;
                }
            }
        }
    }

    std::vector<Passage> passages;
    for (int c = 0; c < comptoirs; ++c) {
        std::ifstream bilan(travail / ("comptoir-" + std::to_string(c)));
        for (std::string ligne; std::getline(bilan, ligne);) {
            std::istringstream mots(ligne);
            std::string quoi;
            Passage p;
            if ((mots >> quoi) && quoi == "faute") {
                faute("counter " + std::to_string(c) + ": " + ligne.substr(6));
            } else if (quoi == "run" && (mots >> p.commande >> p.numero >> p.sorte >> p.statut >>
                                         p.debut >> p.fin)) {
                for (std::string mot; mots >> mot;) {
                    p.mots.push_back(mot);
                }
                passages.push_back(p);
                compte.refus += p.statut == 1 ? 1 : 0;
            }
        }
    }
    std::map<std::string, std::vector<std::string>> printes; // by period, the numbers the closers printed
    for (int c = 0; comptoirs > 0 && c < 2; ++c) {
        std::ifstream bilan(travail / ("cloture-" + std::to_string(c)));
        for (std::string ligne; std::getline(bilan, ligne);) {
            std::istringstream mots(ligne);
            std::string quoi, periode, numero;
            if ((mots >> quoi) && quoi == "faute") {
                faute("closer " + std::to_string(c) + ": " + ligne.substr(6));
            } else if (quoi == "cloture" && (mots >> periode >> numero)) {
                printes[periode].push_back(numero);
            }
        }
    }
    const std::string texteJournal = lireFichier(travail / "donnee/commandes.txt");
    const JournalLu journal = lireJournal(texteJournal);
    verifierCommandes(journal, annoncees, tuees, faute, note);
    if (comptoirs > 0) {
        verifierClotures(texteJournal, journal, printes, faute, compte.clotures);
        // Every line written by the sessions, the counters and the closers
        // is chained: the chain holds to the end.
        lanceur::Lancement l;
        l.commande = {comptoir, "verifier"};
        l.dossier = travail.string();
        l.entree = "/dev/null";
        l.echeance = DELAI;
        lanceur::Processus run;
        lanceur::demarrer(run, l);
        lanceur::terminer(run);
        const std::string derniere =
            run.sortie.substr(run.sortie.rfind('\n', run.sortie.size() - 2) + 1);
        if (!run.fini || !WIFEXITED(run.statut) || WEXITSTATUS(run.statut) != 0 ||
            derniere.rfind("Chaîne intacte : ", 0) != 0) {
            faute("the journal's chain does not hold: " + run.sortie + run.erreur);
        }
    }
    // What the cancellations changed in the kitties, by client.
    std::map<int, long long> corrections;
    verifierVie(journal, passages, corrections, faute, compte);
    compte.commandes += static_cast<int>(journal.commandes.size());
    compte.retraits += static_cast<int>(journal.retraits.size());
    // The kitties the journal accounts for: the start, what each whole
    // order's checkout changed (its `<cagnotte>`), what the cancellations
    // corrected.
    std::map<int, long long> selonLeJournal;
    for (int n = 1; n <= CLIENTS_KIOSQUE; ++n) {
        selonLeJournal[n] = 7 * n;
    }
    for (const CommandeLue& c : journal.commandes) {
        long long change = 0;
        if (!enCentimes(c.cagnotte, change)) {
            faute("order " + std::to_string(c.numero) + " does not say what it changed in the kitty: " +
                  c.cagnotte);
        }
        selonLeJournal[std::stoi(c.client)] += change;
    }
    for (auto [client, correction] : corrections) {
        attendu[client] += correction;
        selonLeJournal[client] += correction;
    }

    // What a manager's session that overran did may or may not stand: the
    // rows' presence is then only noted.
    const Faute fauteDeGestion = gestionIncertaine ? Faute(note) : Faute(faute);
    std::vector<std::pair<int, long long>> rangs;
    if (!lireClients(lireFichier(travail / "donnee/client.txt"), rangs)) {
        faute("client.txt is not a file a save writes");
    }
    for (auto [numero, credit] : attendu) {
        if (numero > CLIENTS_KIOSQUE && partagesAjoutes.count(numero) == 0) {
            fauteDeGestion("client " + std::to_string(numero) + " credited, though no add of it was saved");
        }
    }
    std::map<int, int> vus;
    for (auto [numero, kitty] : rangs) {
        ++vus[numero];
        const bool partage = numero >= PREMIER_PARTAGE && numero < PREMIER_PARTAGE + CLIENTS_PARTAGES;
        // A shared client starts at 0.00: its kitty is the credits of every
        // kiosk for it that quit, whichever manager's add was saved last.
        // Both less the orders cancelled whose kitty was corrected.
        if ((numero <= CLIENTS_KIOSQUE || partage) &&
            !atteignable(kitty - attendu[numero], incertains[numero])) {
            faute("client " + std::to_string(numero) + ": kitty " + cents(kitty) + ", expected " +
                  cents(attendu[numero]) + " from the sessions' credits");
        }
        if ((numero <= CLIENTS_KIOSQUE || partage) &&
            !atteignable(kitty - selonLeJournal[numero], incertains[numero])) {
            faute("client " + std::to_string(numero) + ": kitty " + cents(kitty) + ", expected " +
                  cents(selonLeJournal[numero]) + " from the journal's orders and cancellations");
        }
        if (partage && partagesAjoutes.count(numero) == 0) {
            fauteDeGestion("client " + std::to_string(numero) + " stands, though no add of it was saved");
        }
        if (numero > CLIENTS_KIOSQUE && !partage && clientsVivants.count(numero) == 0) {
            fauteDeGestion("client " + std::to_string(numero) + " should be deleted");
        }
    }
    for (int n = 1; n <= CLIENTS_KIOSQUE; ++n) {
        if (vus[n] != 1) {
            faute("client " + std::to_string(n) + " stands " + std::to_string(vus[n]) + " times");
        }
    }
    for (auto [numero, ajouts] : ajoutsPartages) {
        compte.doublesAjouts += ajouts > 1 ? ajouts - 1 : 0;
    }
    std::set<int> doiventSeTenir = clientsVivants;
    doiventSeTenir.insert(partagesAjoutes.begin(), partagesAjoutes.end());
    for (int n : doiventSeTenir) {
        if (vus[n] != 1) {
            fauteDeGestion("client " + std::to_string(n) + " stands " + std::to_string(vus[n]) + " times");
        }
    }

    std::string articles = lireFichier(travail / "donnee/articles.txt");
    std::string attenduArticles;
    for (int n = 1; n <= ARTICLES_KIOSQUE; ++n) {
        attenduArticles += "\t " + std::to_string(n) + "\t  1.00\t 1.00\t " + cents(10 * n) + "\n";
    }
    std::set<int> refsVues;
    std::istringstream lignes(articles);
    std::string reconstruit;
    for (std::string ligne; std::getline(lignes, ligne);) {
        int ref = std::atoi(ligne.c_str());
        if (ref > ARTICLES_KIOSQUE) {
            refsVues.insert(ref);
            reconstruit += "\t " + std::to_string(ref) + "\t  1.00\t 1.00\t 1.00\n";
        }
    }
    if (articles.compare(0, attenduArticles.size(), attenduArticles) != 0 ||
        articles.substr(attenduArticles.size()) != reconstruit || refsVues != articlesVivants) {
        fauteDeGestion("articles.txt does not hold the articles it should:\n" + articles);
    }
    if (lireFichier(travail / "donnee/mdp.txt") != "sdwurq 3") {
        faute("mdp.txt changed");
    }


    for (const auto& entree : fs::directory_iterator(travail / "donnee")) {
        std::string nom = entree.path().filename().string();
        if (nom != "articles.txt" && nom != "client.txt" && nom != "mdp.txt" &&
            nom != "commandes.txt") {
            faute("unexpected file donnee/" + nom);
        }
    }
    if (fautes == 0) {
        fs::remove_all(travail);
    } else {
        std::fprintf(stderr, "seed %llu: left in %s\n", static_cast<unsigned long long>(graine),
                     travail.c_str());
    }
    return fautes;
}

// The usage on standard error; returns the status for it.
int usage(const char* nom)
{
    std::fprintf(stderr,
                 "usage: %s <boutique> [--graine N] [--processus P] [--sessions S] [--duree T] "
                 "[--comptoir PATH]\n",
                 nom);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        return usage(argv[0]);
    }
    programme = fs::absolute(argv[1]).string();
    std::uint64_t graine = 1;
    int processus = 8;
    int nombre = 40;
    int duree = 0;
    std::string comptoir; // empty: no counters
    for (int i = 2; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 >= argc) {
            return usage(argv[0]);
        }
        const long valeur = std::strtol(argv[i + 1], nullptr, 10);
        if (option == "--graine") {
            graine = static_cast<std::uint64_t>(valeur);
        } else if (option == "--processus") {
            processus = static_cast<int>(valeur);
        } else if (option == "--sessions") {
            nombre = static_cast<int>(valeur);
        } else if (option == "--duree") {
            duree = static_cast<int>(valeur);
        } else if (option == "--comptoir") {
            comptoir = fs::absolute(argv[i + 1]).string();
        } else {
            // A mistyped option must not pass for a run without it.
            return usage(argv[0]);
        }
    }
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(duree);
    int manches = 0;
    int fautes = 0;
    Compte compte;
    do {
        fautes += manche(processus, nombre, graine + static_cast<std::uint64_t>(manches), comptoir,
                         compte);
        ++manches;
    } while (fautes == 0 && std::chrono::steady_clock::now() < fin);
    std::printf("%d round(s) of %d processes x %d sessions, %d double add(s) of a shared "
                "client, %d order(s)",
                manches, processus, nombre, compte.doublesAjouts, compte.commandes);
    if (compte.depassees > 0) {
        std::printf(", %d session(s) over their deadline (a busy machine)", compte.depassees);
    }
    if (!comptoir.empty()) {
        std::printf(", %d handed over, %d prepared, %d cancelled, %d hand-over(s) undone, %d "
                    "counter run(s) refused, %d closing(s), the chain checked",
                    compte.retraits, compte.pretes, compte.annulations, compte.retraitsAnnules,
                    compte.refus, compte.clotures);
    }
    std::printf(": %s\n", fautes == 0 ? "ok" : "FAULTS");
    return fautes == 0 ? 0 : 1;
}
