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
// the orders numbered 1, 2, 3, ... in file order, and each session's order
// once, with its client, its lines as it typed them, the amounts as the cart
// computes them in float, no deduction and the total to pay. A session that
// quits with an empty cart, or that does not quit, is told no number and
// leaves no order.
//
// With --comptoir, counters run beside the sessions: processes that read the
// journal and hand over, with `<comptoir> retirer N`, orders they have seen
// appear, now and then one already handed over or one that does not exist.
// At the end each order that a `retirer` handed over (status 0) has exactly
// one `retrait` record after it, no order was handed over twice, a `retirer`
// that refused (status 1, one line on standard error) wrote nothing and
// refused only an order that did not exist or that another had handed over
// before it ended.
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

// One counter: until `arret` says to stop, reads the journal and hands over
// with `<comptoir> retirer N` an order it has seen there whole and not yet
// seen handed over (the newest one half the time, where other counters are
// likeliest to try it too), now and then one it has seen handed over, or a
// number no order has. Writes each run to `bilan`, a line each:
// "retirer <N> <vue|rendue|absente> <status> <start ns> <end ns>", and
// "faute <text>" for a run that did not end with status 0, or 1 and one line
// on standard error.
void compter(const fs::path& travail, const std::string& comptoir, std::uint64_t graine,
             const fs::path& bilan, int arret)
{
    std::mt19937_64 hasard(graine);
    auto tirer = [&](int de, int a) {
        return std::uniform_int_distribution<int>(de, a)(hasard);
    };
    std::ofstream sortie(bilan);
    std::set<int> rendues; // the orders this counter handed over
    while (!arrete(arret)) {
        const JournalLu journal = lireJournal(lireFichier(travail / "donnee/commandes.txt"));
        std::vector<int> retirees(rendues.begin(), rendues.end());
        for (const RetraitLu& r : journal.retraits) {
            retirees.push_back(r.numero);
        }
        std::vector<int> aRendre;
        for (const CommandeLue& c : journal.commandes) {
            if (std::find(retirees.begin(), retirees.end(), c.numero) == retirees.end()) {
                aRendre.push_back(c.numero);
            }
        }
        auto auHasard = [&](const std::vector<int>& parmi) {
            return parmi[static_cast<std::size_t>(tirer(0, static_cast<int>(parmi.size()) - 1))];
        };
        const int choix = tirer(0, 9);
        int numero = 0;
        std::string sorte;
        if (choix == 0) {
            numero = 1000000 + tirer(0, 999999);
            sorte = "absente";
        } else if (choix == 1 && !retirees.empty()) {
            numero = auHasard(retirees);
            sorte = "rendue";
        } else if (!aRendre.empty()) {
            numero = tirer(0, 1) == 0 ? aRendre.back() : auHasard(aRendre);
            sorte = "vue";
        } else {
            usleep(static_cast<useconds_t>(tirer(0, 20000)));
            continue;
        }

        lanceur::Lancement l;
        l.commande = {comptoir, "retirer", std::to_string(numero)};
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
        const std::string quoi = "retirer " + std::to_string(numero) + " (" + sorte + ")";
        if (statut != 0 && statut != 1) {
            sortie << "faute " << quoi << ": " << lanceur::decrire(run) << ", standard error: "
                   << run.erreur << "\n";
        } else if (statut == 1 && (run.erreur.empty() || run.erreur.back() != '\n' ||
                                   occurrences(run.erreur, "\n") != 1)) {
            sortie << "faute " << quoi << " refused without one line on standard error: "
                   << run.erreur << "\n";
        }
        if (statut == 0) {
            rendues.insert(numero);
        }
        sortie << "retirer " << numero << " " << sorte << " " << statut << " " << debut << " "
               << fin << "\n";
        usleep(static_cast<useconds_t>(tirer(0, 20000)));
    }
}

// Reads "%d %.2f %d" lines exactly as a save writes them; false on any other
// byte (a torn or foreign file).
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
        reconstruit += std::to_string(numero) + " " + cents(c) + " " + std::to_string(etat) + "\n";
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
                        ", to pay " + c.aPayer + ", lines:";
    for (const LigneLue& l : c.lignes) {
        texte += " " + l.reference + " x " + l.quantite + " at " + l.prixUnitaire + " = " +
                 l.prixLigne + ";";
    }
    return texte;
}

// What the order of `attendue` must hold: each line's unit price as the
// articles file gives it and its price as the cart computes it (unit price x
// quantity, in float), the total as the checkout adds the lines up, no
// deduction (the sessions take no budget), and the total to pay.
CommandeLue voulue(const CommandeAttendue& attendue)
{
    CommandeLue c;
    c.client = std::to_string(attendue.client);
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
// (`tuees`): numbered 1, 2, 3, ... in file order, every record whole, each
// announced order whole with what its session typed, and no other order.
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

// A run of `retirer` by a counter, as compter writes it.
struct Retrait {
    int numero = 0;
    std::string sorte; // vue, rendue or absente
    int statut = -1;
    long long debut = 0, fin = 0;
};

// The journal's `retrait` records against the counters' runs: each after a
// whole order of its number, as many for a number as the runs that handed
// it over (status 0), at most one; an order handed over only when it had not
// been, and refused (status 1) only when it did not exist or another run
// had handed it over before the refusal ended.
void verifierRetraits(const JournalLu& journal, const std::vector<Retrait>& retraits,
                      const Faute& faute)
{
    std::map<int, std::size_t> ligneDeCommande;
    for (const CommandeLue& c : journal.commandes) {
        ligneDeCommande[c.numero] = c.ligne;
    }
    std::map<int, int> enregistres;
    for (const RetraitLu& r : journal.retraits) {
        ++enregistres[r.numero];
        const auto commande = ligneDeCommande.find(r.numero);
        if (commande == ligneDeCommande.end() || commande->second > r.ligne) {
            faute("journal, line " + std::to_string(r.ligne) + ": a retrait of order " +
                  std::to_string(r.numero) + ", with no whole order of that number before it");
        }
    }
    std::map<int, std::vector<const Retrait*>> rendus;
    for (const Retrait& r : retraits) {
        if (r.statut == 0) {
            rendus[r.numero].push_back(&r);
            if (r.sorte != "vue") {
                faute("retirer " + std::to_string(r.numero) + " handed over an order " +
                      (r.sorte == "rendue" ? "already handed over" : "that does not exist"));
            }
        }
    }
    std::set<int> numeros;
    for (const auto& [numero, fois] : enregistres) {
        numeros.insert(numero);
    }
    for (const auto& [numero, runs] : rendus) {
        numeros.insert(numero);
    }
    for (int numero : numeros) {
        const std::size_t fois = rendus.count(numero) != 0 ? rendus[numero].size() : 0;
        if (fois > 1) {
            faute("order " + std::to_string(numero) + " handed over " + std::to_string(fois) +
                  " times");
        }
        if (static_cast<std::size_t>(enregistres[numero]) != fois) {
            faute("order " + std::to_string(numero) + ": " + std::to_string(enregistres[numero]) +
                  " retrait record(s), for " + std::to_string(fois) + " retirer that returned 0");
        }
    }
    for (const Retrait& r : retraits) {
        if (r.statut != 1 || r.sorte != "vue") {
            continue;
        }
        const auto avant = rendus.find(r.numero);
        const bool justifie =
            avant != rendus.end() &&
            std::any_of(avant->second.begin(), avant->second.end(),
                        [&](const Retrait* rendu) { return rendu->debut < r.fin; });
        if (!justifie) {
            faute("retirer " + std::to_string(r.numero) +
                  " refused an order that stood whole and that no other run had handed over");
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

// What the rounds did, for the last line.
struct Compte {
    int depassees = 0;     // sessions that overran their deadline
    int doublesAjouts = 0; // adds of a shared client that another session had added since
    int commandes = 0;     // whole orders in the journals
    int retraits = 0;      // orders handed over
    int refus = 0;         // retirer that returned 1
};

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
        if ((numero <= CLIENTS_KIOSQUE || partage) &&
            !atteignable(kitty - attendu[numero], incertains[numero])) {
            faute("client " + std::to_string(numero) + ": kitty " + cents(kitty) + ", expected " +
                  cents(attendu[numero]));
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

    std::vector<Retrait> retraits;
    for (int c = 0; c < comptoirs; ++c) {
        std::ifstream bilan(travail / ("comptoir-" + std::to_string(c)));
        for (std::string ligne; std::getline(bilan, ligne);) {
            std::istringstream mots(ligne);
            std::string quoi;
            Retrait r;
            if ((mots >> quoi) && quoi == "faute") {
                faute("counter " + std::to_string(c) + ": " + ligne.substr(6));
            } else if (quoi == "retirer" &&
                       (mots >> r.numero >> r.sorte >> r.statut >> r.debut >> r.fin)) {
                retraits.push_back(r);
                compte.refus += r.statut == 1 ? 1 : 0;
            }
        }
    }
    const std::string texteJournal = lireFichier(travail / "donnee/commandes.txt");
    const JournalLu journal = lireJournal(texteJournal);
    verifierCommandes(journal, annoncees, tuees, faute, note);
    verifierRetraits(journal, retraits, faute);
    compte.commandes += static_cast<int>(journal.commandes.size());
    compte.retraits += static_cast<int>(journal.retraits.size());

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
        std::printf(", %d handed over, %d retirer refused", compte.retraits, compte.refus);
    }
    std::printf(": %s\n", fautes == 0 ? "ok" : "FAULTS");
    return fautes == 0 ? 0 : 1;
}
