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
//   concurrence <boutique> [--graine N] [--processus P] [--sessions S] [--duree T]
//
// S sessions per process; with --duree, rounds of them on fresh data with
// successive seeds, until T seconds have passed. Exit status 0 when all is
// well, 1 with the faults on standard error.
#include "session.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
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
}

std::string lireFichier(const fs::path& chemin)
{
    std::ifstream f(chemin, std::ios::binary);
    std::ostringstream contenu;
    contenu << f.rdbuf();
    return contenu.str();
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

// One process: runs `nombre` sessions and writes what they did to `bilan`,
// a line each: "credit <client> <cents>", "client+ <n>", "client- <n>",
// "article+ <ref>", "article- <ref>", "faute <text>".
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
            std::set<int> panier;
            for (int l = tirer(1, 4); l > 0; --l) {
                const int geste = tirer(0, 9);
                const int ref = tirer(1, ARTICLES_KIOSQUE);
                const int quantite = tirer(1, 3);
                if (geste == 0) {
                    entree += "6\n"; // the reset takes every credit back
                    credit = 0;
                    panier.clear();
                } else if (geste <= 2 && panier.count(ref) == 0) {
                    // A line added then removed: its credit is taken back,
                    // to the cent, whatever the float arithmetic left over.
                    entree += "3\n" + std::to_string(ref) + "\n" + std::to_string(quantite) +
                              "\n4\n" + std::to_string(ref) + "\n";
                    ++menus;
                } else {
                    entree += "3\n" + std::to_string(ref) + "\n" + std::to_string(quantite) + "\n";
                    credit += ref * quantite; // a tenth of 10 * ref cents per unit
                    panier.insert(ref);
                }
                ++menus;
            }
            quitter = "9\n";
            credits[numero] = credit;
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
        if (fin.delaiDepasse || !WIFEXITED(fin.statut) || WEXITSTATUS(fin.statut) != 0) {
            sortie << "faute session " << s << " did not end well\n";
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
            sortie << "credit " << numero << " " << credit << "\n";
        }
        for (const std::string& f : faits) {
            sortie << f << "\n";
        }
        for (int numero : partages) {
            sortie << (refus > 0 ? "partage= " : "partage+ ") << numero << "\n";
        }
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

// One round: `processus` processes of `nombre` sessions on fresh data.
// Returns the number of faults, each written on standard error; adds to
// `doublesAjouts` the adds of a shared client that another session had
// added since the adding session loaded the file.
int manche(int processus, int nombre, std::uint64_t graine, int& doublesAjouts)
{
    char modele[] = "/tmp/boutique-concurrence-XXXXXX";
    if (mkdtemp(modele) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path travail = modele;
    preparer(travail);
    std::vector<pid_t> enfants;
    for (int p = 0; p < processus; ++p) {
        pid_t pid = fork();
        if (pid == 0) {
            travailler(travail, p, nombre, graine * 1000 + static_cast<std::uint64_t>(p),
                       travail / ("bilan-" + std::to_string(p)));
            std::_Exit(0);
        }
        enfants.push_back(pid);
    }
    int fautes = 0;
    auto faute = [&](const std::string& texte) {
        std::fprintf(stderr, "seed %llu: %s\n", static_cast<unsigned long long>(graine),
                     texte.c_str());
        ++fautes;
    };
    for (pid_t pid : enfants) {
        int statut = 0;
        waitpid(pid, &statut, 0);
        if (!WIFEXITED(statut) || WEXITSTATUS(statut) != 0) {
            faute("a process of sessions failed");
        }
    }

    std::map<int, long long> attendu;
    for (int n = 1; n <= CLIENTS_KIOSQUE; ++n) {
        attendu[n] = 7 * n;
    }
    std::set<int> clientsVivants, articlesVivants;
    std::map<int, int> ajoutsPartages; // shared client -> adds not refused
    std::set<int> partagesAjoutes;     // the shared clients that should stand
    for (int p = 0; p < processus; ++p) {
        std::ifstream bilan(travail / ("bilan-" + std::to_string(p)));
        for (std::string ligne; std::getline(bilan, ligne);) {
            std::istringstream mots(ligne);
            std::string quoi;
            mots >> quoi;
            long long a = 0, b = 0;
            if (quoi == "faute") {
                faute(ligne);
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

    std::vector<std::pair<int, long long>> rangs;
    if (!lireClients(lireFichier(travail / "donnee/client.txt"), rangs)) {
        faute("client.txt is not a file a save writes");
    }
    for (auto [numero, credit] : attendu) {
        if (numero > CLIENTS_KIOSQUE && partagesAjoutes.count(numero) == 0) {
            faute("client " + std::to_string(numero) + " credited, though no add of it was saved");
        }
    }
    std::map<int, int> vus;
    for (auto [numero, kitty] : rangs) {
        ++vus[numero];
        const bool partage = numero >= PREMIER_PARTAGE && numero < PREMIER_PARTAGE + CLIENTS_PARTAGES;
        // A shared client starts at 0.00: its kitty is the credits of every
        // kiosk for it that quit, whichever manager's add was saved last.
        if ((numero <= CLIENTS_KIOSQUE || partage) && kitty != attendu[numero]) {
            faute("client " + std::to_string(numero) + ": kitty " + cents(kitty) + ", expected " +
                  cents(attendu[numero]));
        }
        if (partage && partagesAjoutes.count(numero) == 0) {
            faute("client " + std::to_string(numero) + " stands, though no add of it was saved");
        }
        if (numero > CLIENTS_KIOSQUE && !partage && clientsVivants.count(numero) == 0) {
            faute("client " + std::to_string(numero) + " should be deleted");
        }
    }
    for (int n = 1; n <= CLIENTS_KIOSQUE; ++n) {
        if (vus[n] != 1) {
            faute("client " + std::to_string(n) + " stands " + std::to_string(vus[n]) + " times");
        }
    }
    for (auto [numero, ajouts] : ajoutsPartages) {
        doublesAjouts += ajouts > 1 ? ajouts - 1 : 0;
    }
    std::set<int> doiventSeTenir = clientsVivants;
    doiventSeTenir.insert(partagesAjoutes.begin(), partagesAjoutes.end());
    for (int n : doiventSeTenir) {
        if (vus[n] != 1) {
            faute("client " + std::to_string(n) + " stands " + std::to_string(vus[n]) + " times");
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
        faute("articles.txt does not hold the articles it should:\n" + articles);
    }
    if (lireFichier(travail / "donnee/mdp.txt") != "sdwurq 3") {
        faute("mdp.txt changed");
    }
    for (const auto& entree : fs::directory_iterator(travail / "donnee")) {
        std::string nom = entree.path().filename().string();
        if (nom != "articles.txt" && nom != "client.txt" && nom != "mdp.txt") {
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

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s <boutique> [--graine N] [--processus P] [--sessions S] [--duree T]\n",
                     argv[0]);
        return 2;
    }
    programme = fs::absolute(argv[1]).string();
    std::uint64_t graine = 1;
    int processus = 8;
    int nombre = 40;
    int duree = 0;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const long valeur = std::strtol(argv[i + 1], nullptr, 10);
        if (option == "--graine") {
            graine = static_cast<std::uint64_t>(valeur);
        } else if (option == "--processus") {
            processus = static_cast<int>(valeur);
        } else if (option == "--sessions") {
            nombre = static_cast<int>(valeur);
        } else if (option == "--duree") {
            duree = static_cast<int>(valeur);
        }
    }
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(duree);
    int manches = 0;
    int fautes = 0;
    int doublesAjouts = 0;
    do {
        fautes += manche(processus, nombre, graine + static_cast<std::uint64_t>(manches),
                         doublesAjouts);
        ++manches;
    } while (fautes == 0 && std::chrono::steady_clock::now() < fin);
    std::printf("%d round(s) of %d processes x %d sessions, %d double add(s) of a shared "
                "client: %s\n",
                manches, processus, nombre, doublesAjouts, fautes == 0 ? "ok" : "FAULTS");
    return fautes == 0 ? 0 : 1;
}
