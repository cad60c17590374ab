// The kiosk launcher, boutique-kiosque (paquet/boutique-kiosque), run as a
// shop runs it: `sh boutique-kiosque DOSSIER` on a pseudo-terminal, with the
// real program (BOUTIQUE) serving one customer after another in a scratch
// copy of the sample data, the order journal on (an empty
// donnee/commandes.txt), and a pause of 0.2 s between two sessions.
//
// The program reads ahead, so the answers of several sessions cannot be
// written at once: the test reads the terminal until an awaited text shows,
// and types a session's answers only once that session's first prompt is on
// the screen. Every wait has a deadline: a launcher that hangs fails the
// test, it never holds it.
//
// The terminal turns each "\n" the programs write into "\r\n" (ONLCR) and
// echoes what is typed (Ctrl-C as "^C"); the texts awaited are written in
// that form.
//
// Not checked: the line a failed session leaves in the system's log
// (logger -t boutique-kiosque): a test cannot read the system's log
// reliably (there may be no log daemon, and the log is the whole machine's).
#include "lanceur.h"
#include "soutien/chaine.h"
#include "soutien/fichiers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using horloge = std::chrono::steady_clock;

namespace {

std::string script;    // the launcher, run with sh
std::string programme; // boutique, as BOUTIQUE names it to the launcher

// The longest any one awaited thing may take: several times what it takes
// in the sanitizer's build, where each session starts slower.
constexpr std::chrono::milliseconds DELAI{20000};

// ---- The texts expected (docs and the program's screens) ------------------

// Each session starts on the choice of interface; its first prompt ends it.
const std::string ACCUEIL = "Choix de l'interface";
const std::string PREMIERE_INVITE = "Vous choisissez l'interface n°: ";
// The client menu's prompt.
const std::string INVITE_MENU = "Vous choisissez: ";
const std::string AU_REVOIR = "Au revoir !\r\n";
const std::string COMMANDE_RATEE = "Commande non enregistrée : signalez-le au comptoir.\r\n";
// The first words of the line the program writes on standard error then.
const std::string COMMANDE_RATEE_ERREUR =
    "Commande du client 1234 non enregistrée dans donnee/commandes.txt : ";
const std::string ATTENTION_STATUT_1 =
    "Attention : la session s'est terminée sur une erreur (statut 1) : prévenez le personnel.\r\n";

// The customer's message once an order is in the journal.
std::string commandeEnregistree(int numero)
{
    return "Commande n° " + std::to_string(numero) +
           " enregistrée : donnez ce numéro au retrait.\r\n";
}

// The launcher's refusals, on its standard error.
const std::string USAGE = "Utilisation : boutique-kiosque DOSSIER\nAide : boutique-kiosque --help\n";
const std::string PAS_UN_TERMINAL =
    "boutique-kiosque : l'entrée n'est pas un terminal : rien n'est lancé.\n";

std::string pasUneBoutique(const std::string& dossier)
{
    return "boutique-kiosque : " + dossier +
           "/donnee n'existe pas : ce n'est pas le dossier d'une boutique.\n";
}

// Client 1234 (a kitty of 20.00, not suspended), no budget, a car of 100 l
// and 100 kg, ten articles 101 (1.50 each: 15.00, a credit of 1.50), then
// the checkout.
const std::string DEBUT_DE_SESSION = "2\n1234\n0\n100\n100\n";
const std::string ACHAT_ET_CAISSE = "3\n101\n10\n9\n";
const std::string SESSION_COMPLETE = DEBUT_DE_SESSION + ACHAT_ET_CAISSE;

// The sample's client file once client 1234 has made that checkout n times.
std::string clientsApres(int achats)
{
    char cagnotte[16];
    std::snprintf(cagnotte, sizeof cagnotte, "%.2f", 20.00 + 1.50 * achats);
    return "1234 " + std::string(cagnotte) + " 0\n2001 3.30 0\n3105 45.10 1\n4007 0.00 0\n";
}

// The journal's records of that checkout as order `numero`, made at `heure`,
// their empreintes still to be computed (soutien/chaine.h).
std::string commandeDuClient1234(int numero, const std::string& heure)
{
    const std::string n = std::to_string(numero);
    return "commande\t" + n + "\t" + heure + "\t1234\t1\t15.00\t0.00\t15.00\t1.50\t#\n" +
           "ligne\t" + n + "\t101\t10\t1.50\t15.00\t#\n";
}

// ---- A scratch shop --------------------------------------------------------

// A new folder holding a copy of the sample data as donnee/, with the order
// journal on (an empty donnee/commandes.txt). The caller removes it.
fs::path nouvelleBoutique()
{
    const fs::path dossier = nouveauDossierTemporaire("boutique-kiosque-");
    fs::copy(BOUTIQUE_EXEMPLE, dossier / "donnee", fs::copy_options::recursive);
    ecrireFichier(dossier / "donnee" / "commandes.txt", "");
    return dossier;
}

// The names in `dossier`, sorted.
std::vector<std::string> noms(const fs::path& dossier)
{
    std::vector<std::string> liste;
    std::error_code erreur;
    for (const auto& entree : fs::directory_iterator(dossier, erreur)) {
        liste.push_back(entree.path().filename().string());
    }
    std::sort(liste.begin(), liste.end());
    return liste;
}

const std::vector<std::string> FICHIERS_DE_LA_BOUTIQUE{"articles.txt", "client.txt",
                                                       "commandes.txt", "mdp.txt"};

// The time now as the journal writes it under TZ=UTC0: to the second, with
// the offset +00:00. Two of these bound an order's time.
std::string heureUtc()
{
    const std::time_t maintenant = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&maintenant, &tm);
    char texte[40];
    std::strftime(texte, sizeof texte, "%Y-%m-%dT%H:%M:%S+00:00", &tm);
    return texte;
}

// The time field of each `commande` record of `journal`, in file order.
std::vector<std::string> heuresDesCommandes(const std::string& journal)
{
    std::vector<std::string> heures;
    std::size_t debut = 0;
    while (debut < journal.size()) {
        std::size_t fin = journal.find('\n', debut);
        if (fin == std::string::npos) {
            fin = journal.size();
        }
        const std::string ligne = journal.substr(debut, fin - debut);
        if (ligne.rfind("commande\t", 0) == 0) {
            const std::size_t apresNumero = ligne.find('\t', std::strlen("commande\t"));
            const std::size_t finHeure =
                apresNumero == std::string::npos ? std::string::npos : ligne.find('\t', apresNumero + 1);
            heures.push_back(finHeure == std::string::npos
                                 ? ""
                                 : ligne.substr(apresNumero + 1, finHeure - apresNumero - 1));
        }
        debut = fin + 1;
    }
    return heures;
}

// `heure` is an order's time as the journal writes it under TZ=UTC0, within
// the session that ran from `avant` to `apres` (heureUtc).
testing::AssertionResult faiteDansLaSession(const std::string& heure, const std::string& avant,
                                            const std::string& apres)
{
    static const std::regex forme("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\+00:00");
    if (std::regex_match(heure, forme) && avant <= heure && heure <= apres) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "order made at \"" << heure << "\", its session ran from "
                                       << avant << " to " << apres;
}

// ---- Processes --------------------------------------------------------------

struct EtatProcessus {
    pid_t pid = -1;
    char etat = '?'; // as /proc/<pid>/stat gives it: 'Z' for a zombie
    pid_t groupe = -1;
};

// What /proc says of `pid`; etat '?' when it is gone.
EtatProcessus etatDe(pid_t pid)
{
    EtatProcessus e;
    e.pid = pid;
    const std::string stat = lireFichier("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t finDuNom = stat.rfind(')');
    if (finDuNom == std::string::npos) {
        return e;
    }
    int parent = 0;
    int groupe = 0;
    if (std::sscanf(stat.c_str() + finDuNom + 1, " %c %d %d", &e.etat, &parent, &groupe) != 3) {
        e.etat = '?';
        return e;
    }
    e.groupe = groupe;
    return e;
}

// True while `pid` runs: there, and not a zombie (a dead process not reaped
// yet, by a parent or by whatever adopts orphans here).
bool enVie(pid_t pid)
{
    const char etat = etatDe(pid).etat;
    return etat != '?' && etat != 'Z' && etat != 'X';
}

// The processes running on the machine, this test excepted.
std::vector<pid_t> tousLesProcessus()
{
    std::vector<pid_t> liste;
    std::error_code erreur;
    for (const auto& entree : fs::directory_iterator("/proc", erreur)) {
        const std::string nom = entree.path().filename().string();
        if (nom.empty() || nom.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const pid_t pid = static_cast<pid_t>(std::stol(nom));
        if (pid != getpid() && enVie(pid)) {
            liste.push_back(pid);
        }
    }
    return liste;
}

// The running processes of process group `groupe`, and those whose working
// directory is `dossier`: what a kiosk started there left running.
std::vector<pid_t> processusRestants(pid_t groupe, const fs::path& dossier)
{
    std::vector<pid_t> restants;
    for (pid_t pid : tousLesProcessus()) {
        std::error_code erreur;
        const fs::path cwd = fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", erreur);
        if (etatDe(pid).groupe == groupe || (!erreur && cwd == dossier)) {
            restants.push_back(pid);
        }
    }
    return restants;
}

// The running process of group `groupe` that is the program: the session
// under way. -1 when there is none.
pid_t sessionEnCours(pid_t groupe)
{
    std::error_code erreur;
    const fs::path attendu = fs::canonical(programme, erreur);
    for (pid_t pid : tousLesProcessus()) {
        std::error_code autre;
        if (etatDe(pid).groupe == groupe &&
            fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", autre) == attendu) {
            return pid;
        }
    }
    return -1;
}

// The process ids, for a message: " 12 34", or " none".
std::string enTexte(const std::vector<pid_t>& pids)
{
    std::string texte;
    for (pid_t pid : pids) {
        texte += " " + std::to_string(pid);
    }
    return texte.empty() ? " none" : texte;
}

// ---- A launcher on a pseudo-terminal ---------------------------------------

// The environment the launcher gets: this test's, with the program to start,
// a short pause, and the time zone UTC (orders' times in +00:00).
void preparerEnvironnement()
{
    setenv("BOUTIQUE", programme.c_str(), 1);
    setenv("BOUTIQUE_KIOSQUE_PAUSE", "0.2", 1);
    setenv("TZ", "UTC0", 1);
}

// The launcher starts with the signals' default actions and none blocked,
// whatever this test inherited (a background job of a shell has Ctrl-C
// ignored): what it ignores, it ignores by itself.
void signauxParDefaut()
{
    for (int signal : {SIGINT, SIGQUIT, SIGTSTP, SIGHUP, SIGTERM, SIGPIPE, SIGTTIN, SIGTTOU,
                       SIGCHLD}) {
        std::signal(signal, SIG_DFL);
    }
    sigset_t aucun;
    sigemptyset(&aucun);
    sigprocmask(SIG_SETMASK, &aucun, nullptr);
}

enum class Place {
    // The launcher is the terminal's session leader and its controlling
    // process, as forkpty starts it: a hang-up is told to it.
    ChefDeSession,
    // The launcher runs in a process group of its own, in the terminal's
    // foreground, under a session leader that waits for it, as a shell with
    // job control runs a command. Its group is then not orphaned, so that a
    // stop signal from the terminal (Ctrl-Z) would stop it (the system
    // discards those in an orphaned group, such as the one forkpty makes).
    SousUnChef,
};

// A launcher started on a new pseudo-terminal, and what the terminal showed.
struct Kiosque {
    fs::path boutique;      // the scratch shop, removed at the end
    int maitre = -1;        // the terminal's master side
    int erreurs = -1;       // the launcher's standard error, when kept apart
    pid_t chef = -1;        // what forkpty started: the launcher, or its leader
    pid_t lanceur = -1;     // the launcher's shell, also its process group
    bool fini = false;      // `chef` has ended and was reaped
    int statut = -1;        // as waitpid gave it
    bool ferme = false;     // no process holds the terminal any more
    std::string ecran;      // everything the terminal has shown
    std::size_t suite = 0;  // where the next awaited text is looked for
    std::string erreur;     // the standard error kept apart

    Kiosque() = default;
    Kiosque(const Kiosque&) = delete;
    Kiosque& operator=(const Kiosque&) = delete;
    // Kills what is still running of it, and removes the shop.
    ~Kiosque()
    {
        if (lanceur > 0 && !processusRestants(lanceur, boutique).empty()) {
            kill(-lanceur, SIGKILL);
        }
        if (chef > 0 && !fini) {
            kill(chef, SIGKILL);
            waitpid(chef, nullptr, 0);
        }
        for (int fd : {maitre, erreurs}) {
            if (fd >= 0) {
                close(fd);
            }
        }
        if (!boutique.empty()) {
            std::error_code ignore;
            fs::remove_all(boutique, ignore);
        }
    }
};

// Starts `sh <launcher> <arguments>` on a new pseudo-terminal, in the
// working directory `repertoire` (this test's own when empty), its standard
// error on the terminal too unless `erreurApart`. Throws when it cannot.
void demarrer(Kiosque& k, const std::vector<std::string>& arguments, Place place,
              bool erreurApart = false, const fs::path& repertoire = {})
{
    std::vector<std::string> mots{"sh", script};
    mots.insert(mots.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& mot : mots) {
        argv.push_back(mot.data());
    }
    argv.push_back(nullptr);
    const std::string dossier = repertoire.string();

    int tubeErreur[2] = {-1, -1};
    int tubePid[2] = {-1, -1};
    if ((erreurApart && pipe2(tubeErreur, O_CLOEXEC) != 0) || pipe2(tubePid, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    const pid_t pid = forkpty(&k.maitre, nullptr, nullptr, nullptr);
    if (pid < 0) {
        throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
    }
    if (pid == 0) {
        signauxParDefaut();
        preparerEnvironnement();
        if (erreurApart) {
            dup2(tubeErreur[1], 2);
        }
        if (!dossier.empty() && chdir(dossier.c_str()) != 0) {
            _exit(126);
        }
        if (place == Place::ChefDeSession) {
            pid_t soi = getpid();
            ssize_t ignore = write(tubePid[1], &soi, sizeof soi);
            (void)ignore;
            execv("/bin/sh", argv.data());
            _exit(127);
        }
        // The leader: the launcher in a group of its own, given the terminal
        // before it runs; then its end is waited for and passed on.
        int depart[2];
        if (pipe(depart) != 0) {
            _exit(126);
        }
        const pid_t lanceur = fork();
        if (lanceur == 0) {
            setpgid(0, 0);
            close(depart[1]);
            char c;
            if (read(depart[0], &c, 1) != 1) {
                _exit(126);
            }
            close(depart[0]);
            execv("/bin/sh", argv.data());
            _exit(127);
        }
        if (lanceur < 0 || (setpgid(lanceur, lanceur) != 0 && errno != EACCES) ||
            tcsetpgrp(0, lanceur) != 0) {
            _exit(126); // no report: the test says the launcher did not start
        }
        ssize_t ignore = write(depart[1], "x", 1);
        ignore = write(tubePid[1], &lanceur, sizeof lanceur);
        (void)ignore;
        int statut = 0;
        while (waitpid(lanceur, &statut, 0) < 0 && errno == EINTR) {
        }
        _exit(WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut));
    }
    k.chef = pid;
    fcntl(k.maitre, F_SETFD, FD_CLOEXEC);
    close(tubePid[1]);
    if (erreurApart) {
        close(tubeErreur[1]);
        k.erreurs = tubeErreur[0];
    }
    pollfd p{tubePid[0], POLLIN, 0};
    pid_t lanceur = -1;
    if (poll(&p, 1, static_cast<int>(DELAI.count())) == 1 &&
        read(tubePid[0], &lanceur, sizeof lanceur) == static_cast<ssize_t>(sizeof lanceur)) {
        k.lanceur = lanceur;
    }
    close(tubePid[0]);
    if (k.lanceur < 0) {
        throw std::runtime_error("the launcher did not start");
    }
}

// Reads what the terminal and the standard error kept apart have to give,
// waiting at most `attente` for something; notes when the terminal is
// closed on its other side (every process holding it gone).
void lire(Kiosque& k, std::chrono::milliseconds attente)
{
    pollfd p[2] = {{k.ferme ? -1 : k.maitre, POLLIN, 0}, {k.erreurs, POLLIN, 0}};
    if (poll(p, 2, static_cast<int>(std::max<long long>(attente.count(), 0))) <= 0) {
        return;
    }
    char morceau[4096];
    if (p[0].revents != 0) {
        const ssize_t n = read(k.maitre, morceau, sizeof morceau);
        if (n > 0) {
            k.ecran.append(morceau, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            k.ferme = true; // EIO: the slave side is closed everywhere
        }
    }
    if (p[1].revents != 0) {
        const ssize_t n = read(k.erreurs, morceau, sizeof morceau);
        if (n > 0) {
            k.erreur.append(morceau, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            close(k.erreurs);
            k.erreurs = -1;
        }
    }
}

// Waits at most DELAI for the terminal to show `texte` after what earlier
// waits took; what follows it is where the next wait looks.
testing::AssertionResult attendre(Kiosque& k, const std::string& texte)
{
    const auto echeance = horloge::now() + DELAI;
    for (;;) {
        const std::size_t ou = k.ecran.find(texte, k.suite);
        if (ou != std::string::npos) {
            k.suite = ou + texte.size();
            return testing::AssertionSuccess();
        }
        const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(echeance - horloge::now());
        if (k.ferme || reste <= 0ms) {
            return testing::AssertionFailure()
                   << "the terminal did not show \"" << texte << "\" within " << DELAI.count()
                   << " ms" << (k.ferme ? " (it was closed)" : "")
                   << "; after the previous step it showed:\n" << k.ecran.substr(k.suite);
        }
        lire(k, reste);
    }
}

// Types `texte` on the terminal.
testing::AssertionResult taper(Kiosque& k, const std::string& texte)
{
    std::size_t fait = 0;
    while (fait < texte.size()) {
        const ssize_t n = write(k.maitre, texte.data() + fait, texte.size() - fait);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return testing::AssertionFailure() << "cannot type on the terminal: " << std::strerror(errno);
        }
        fait += static_cast<std::size_t>(n);
    }
    return testing::AssertionSuccess();
}

// Waits at most DELAI for the process forkpty started to end, reading the
// terminal meanwhile so that nothing stalls on a full terminal.
bool attendreFin(Kiosque& k)
{
    const auto echeance = horloge::now() + DELAI;
    while (!k.fini && horloge::now() < echeance) {
        int statut = 0;
        if (waitpid(k.chef, &statut, WNOHANG) == k.chef) {
            k.fini = true;
            k.statut = statut;
            break;
        }
        lire(k, 10ms);
    }
    return k.fini;
}

// Reads the terminal and the standard error kept apart until both are
// closed on their other side, at most DELAI.
bool lireJusquAuBout(Kiosque& k)
{
    const auto echeance = horloge::now() + DELAI;
    while ((!k.ferme || k.erreurs >= 0) && horloge::now() < echeance) {
        lire(k, std::chrono::duration_cast<std::chrono::milliseconds>(echeance - horloge::now()));
    }
    return k.ferme && k.erreurs < 0;
}

// "exit status N" or "killed by signal N", for a message.
std::string decrire(int statut)
{
    if (WIFEXITED(statut)) {
        return "exit status " + std::to_string(WEXITSTATUS(statut));
    }
    if (WIFSIGNALED(statut)) {
        return "killed by signal " + std::to_string(WTERMSIG(statut));
    }
    return "status " + std::to_string(statut);
}

// The process ended by itself with the exit status `attendu`.
testing::AssertionResult finiAvecLeStatut(int statut, int attendu)
{
    if (WIFEXITED(statut) && WEXITSTATUS(statut) == attendu) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << decrire(statut) << ", expected exit status " << attendu;
}

// Waits for the next session's welcome and first prompt, then types its
// answers.
testing::AssertionResult servir(Kiosque& k, const std::string& reponses)
{
    if (auto vu = attendre(k, ACCUEIL); !vu) {
        return vu;
    }
    if (auto vu = attendre(k, PREMIERE_INVITE); !vu) {
        return vu;
    }
    return taper(k, reponses);
}

// What the terminal showed from `depuis` up to where the last wait ended.
std::string montreDepuis(const Kiosque& k, std::size_t depuis)
{
    return depuis <= k.suite ? k.ecran.substr(depuis, k.suite - depuis) : "";
}

// ---- Customers served one after another --------------------------------------

// Three checkouts in a row, the second one's order not saved (the journal a
// folder at that time): the first and the third are in the journal, the
// second is said on the screen for the staff, and the kiosk goes on each
// time with the next session's welcome, with nothing of its own between two
// sessions that went well.
TEST(Kiosque, TroisClientsDeSuiteUnEnregistrementRateEstSignaleEtLeKiosqueContinue)
{
    Kiosque k;
    k.boutique = nouvelleBoutique();
    const fs::path journal = k.boutique / "donnee" / "commandes.txt";
    const fs::path journalDeCote = k.boutique / "commandes-de-cote.txt";
    demarrer(k, {k.boutique.string()}, Place::ChefDeSession);

    // The first customer: order 1.
    const std::string avant1 = heureUtc();
    ASSERT_TRUE(servir(k, SESSION_COMPLETE));
    ASSERT_TRUE(attendre(k, commandeEnregistree(1)));
    ASSERT_TRUE(attendre(k, AU_REVOIR));
    const std::string apres1 = heureUtc();

    // Between the sessions, the journal moved aside and a folder in its place.
    fs::rename(journal, journalDeCote);
    fs::create_directory(journal);
    std::size_t finDeSession = k.suite;
    ASSERT_TRUE(attendre(k, ACCUEIL));
    EXPECT_EQ(montreDepuis(k, finDeSession), ACCUEIL)
        << "a session that went well is followed at once by the next one's welcome";

    // The second customer: the order cannot be written.
    ASSERT_TRUE(attendre(k, PREMIERE_INVITE));
    const std::size_t debutSession2 = k.suite;
    ASSERT_TRUE(taper(k, SESSION_COMPLETE));
    ASSERT_TRUE(attendre(k, COMMANDE_RATEE));
    ASSERT_TRUE(attendre(k, AU_REVOIR));
    ASSERT_TRUE(attendre(k, ATTENTION_STATUT_1));
    const std::size_t attention = k.suite - ATTENTION_STATUT_1.size();
    EXPECT_EQ(k.ecran.substr(attention - 4, 4), "\r\n\r\n")
        << "a blank line goes before the warning; the terminal showed:\n"
        << montreDepuis(k, debutSession2);
    EXPECT_NE(montreDepuis(k, debutSession2).find(COMMANDE_RATEE_ERREUR), std::string::npos)
        << montreDepuis(k, debutSession2);

    // The journal a file again, with order 1, before the third session.
    fs::remove(journal);
    fs::rename(journalDeCote, journal);
    finDeSession = k.suite;
    ASSERT_TRUE(attendre(k, ACCUEIL));
    EXPECT_EQ(montreDepuis(k, finDeSession), ACCUEIL)
        << "the warning is followed by the next session's welcome";

    // The third customer: order 2.
    ASSERT_TRUE(attendre(k, PREMIERE_INVITE));
    const std::string avant3 = heureUtc();
    ASSERT_TRUE(taper(k, SESSION_COMPLETE));
    ASSERT_TRUE(attendre(k, commandeEnregistree(2)));
    ASSERT_TRUE(attendre(k, AU_REVOIR));
    const std::string apres3 = heureUtc();
    finDeSession = k.suite;
    ASSERT_TRUE(attendre(k, ACCUEIL));
    EXPECT_EQ(montreDepuis(k, finDeSession), ACCUEIL);
    ASSERT_TRUE(attendre(k, PREMIERE_INVITE));

    // A hang-up ends it, the fourth session waiting for its customer.
    close(k.maitre);
    k.maitre = -1;
    k.ferme = true;
    ASSERT_TRUE(attendreFin(k)) << "the kiosk did not end within " << DELAI.count() << " ms of a hang-up";
    EXPECT_TRUE(finiAvecLeStatut(k.statut, 0));

    // Each checkout saved the client file (the second's too: the order is
    // written after it); the journal holds the orders of the first and the
    // third, chained one after the other.
    const fs::path donnee = k.boutique / "donnee";
    EXPECT_EQ(lireFichier(donnee / "client.txt"), clientsApres(3));
    EXPECT_EQ(lireFichier(donnee / "articles.txt"), lireFichier(fs::path(BOUTIQUE_EXEMPLE) / "articles.txt"));
    EXPECT_EQ(lireFichier(donnee / "mdp.txt"), lireFichier(fs::path(BOUTIQUE_EXEMPLE) / "mdp.txt"));
    EXPECT_EQ(noms(donnee), FICHIERS_DE_LA_BOUTIQUE);
    const std::string ecrit = lireFichier(journal);
    std::vector<std::string> heures = heuresDesCommandes(ecrit);
    ASSERT_EQ(heures.size(), 2u) << ecrit;
    EXPECT_TRUE(faiteDansLaSession(heures[0], avant1, apres1));
    EXPECT_TRUE(faiteDansLaSession(heures[1], avant3, apres3));
    EXPECT_EQ(ecrit, enchainer(commandeDuClient1234(1, heures[0]) + commandeDuClient1234(2, heures[1])));
}

// ---- Keys that would end or stop a program ---------------------------------

// Ctrl-C, Ctrl-\ and Ctrl-Z typed in the middle of a session: the terminal
// echoes them and nothing else happens: the session goes on to its
// checkout as without them, and the kiosk starts the next one. Each key is
// typed once the echo of the one before has shown: a key that signals
// empties what the terminal had not yet passed on, both ways.
TEST(Kiosque, CtrlCCtrlAntislashEtCtrlZNeChangentRienALaSession)
{
    struct Touche {
        std::string code;
        std::string echo;
    };
    const std::vector<Touche> touches{{"\x03", "^C"}, {"\x1c", "^\\"}, {"\x1a", "^Z"}};

    Kiosque k;
    k.boutique = nouvelleBoutique();
    demarrer(k, {k.boutique.string()}, Place::SousUnChef);

    const std::string avant = heureUtc();
    ASSERT_TRUE(servir(k, DEBUT_DE_SESSION));
    ASSERT_TRUE(attendre(k, INVITE_MENU));
    const std::size_t debutDesTouches = k.suite;
    for (const Touche& touche : touches) {
        ASSERT_TRUE(taper(k, touche.code));
        ASSERT_TRUE(attendre(k, touche.echo));
    }
    ASSERT_TRUE(taper(k, ACHAT_ET_CAISSE));
    ASSERT_TRUE(attendre(k, commandeEnregistree(1)));
    ASSERT_TRUE(attendre(k, AU_REVOIR));
    const std::string apres = heureUtc();
    const std::size_t finDeSession = k.suite;
    ASSERT_TRUE(attendre(k, ACCUEIL));
    EXPECT_EQ(montreDepuis(k, finDeSession), ACCUEIL)
        << "the session ended as one that went well";
    EXPECT_EQ(montreDepuis(k, debutDesTouches).find("Attention"), std::string::npos);
    EXPECT_TRUE(enVie(k.lanceur)) << "the kiosk has ended";

    const fs::path donnee = k.boutique / "donnee";
    EXPECT_EQ(lireFichier(donnee / "client.txt"), clientsApres(1));
    const std::string ecrit = lireFichier(donnee / "commandes.txt");
    std::vector<std::string> heures = heuresDesCommandes(ecrit);
    ASSERT_EQ(heures.size(), 1u) << ecrit;
    EXPECT_TRUE(faiteDansLaSession(heures[0], avant, apres));
    EXPECT_EQ(ecrit, enchainer(commandeDuClient1234(1, heures[0])));
}

// ---- Stopping the kiosk --------------------------------------------------------

// How the kiosk is told to stop in the middle of a session.
enum class Arret {
    Raccrochage, // its terminal hangs up (the master side closed)
    Term,        // SIGTERM sent to it
};

struct CasDArret {
    const char* nom;
    Arret arret;
};

// A case shows as its name.
void PrintTo(const CasDArret& cas, std::ostream* os)
{
    *os << cas.nom;
}

class ArretDuKiosque : public testing::TestWithParam<CasDArret> {};

// Either way the kiosk ends with status 0 within the deadline, no other
// session starts, and the unfinished session saved nothing. The session
// under way has ended by the time the kiosk has: the kiosk waits for it
// (a kiosk that left it behind could end while a customer still sees the
// screen of a session that saves), so nothing of it is running then.
TEST_P(ArretDuKiosque, FinitAuStatut0AvecLaSessionEnCoursSansEnLaisser)
{
    Kiosque k;
    k.boutique = nouvelleBoutique();
    demarrer(k, {k.boutique.string()}, Place::ChefDeSession);
    ASSERT_TRUE(servir(k, DEBUT_DE_SESSION + "3\n101\n10\n"));
    ASSERT_TRUE(attendre(k, "Contenu du panier : 101 "));
    ASSERT_TRUE(attendre(k, INVITE_MENU));
    const pid_t session = sessionEnCours(k.lanceur);
    ASSERT_GT(session, 0) << "no process of the program in the kiosk's process group";
    const std::size_t avantLArret = k.suite;

    if (GetParam().arret == Arret::Raccrochage) {
        close(k.maitre);
        k.maitre = -1;
        k.ferme = true;
    } else {
        ASSERT_EQ(kill(k.lanceur, SIGTERM), 0) << std::strerror(errno);
        EXPECT_TRUE(lireJusquAuBout(k)) << "the terminal is still held " << DELAI.count()
                                        << " ms after TERM";
        const std::string apres = k.ecran.substr(avantLArret);
        EXPECT_EQ(apres.find(ACCUEIL), std::string::npos) << "another session started:\n" << apres;
        EXPECT_EQ(apres.find("Attention"), std::string::npos) << apres;
    }
    ASSERT_TRUE(attendreFin(k)) << "the kiosk did not end within " << DELAI.count() << " ms";
    EXPECT_TRUE(finiAvecLeStatut(k.statut, 0));
    EXPECT_FALSE(enVie(session)) << "the session's process " << session << " is still running";
    const std::vector<pid_t> restants = processusRestants(k.lanceur, k.boutique);
    EXPECT_TRUE(restants.empty()) << "still running:" << enTexte(restants);

    const fs::path donnee = k.boutique / "donnee";
    EXPECT_EQ(lireFichier(donnee / "client.txt"), clientsApres(0));
    EXPECT_EQ(lireFichier(donnee / "commandes.txt"), "");
    EXPECT_EQ(noms(donnee), FICHIERS_DE_LA_BOUTIQUE);
}

INSTANTIATE_TEST_SUITE_P(Kiosque, ArretDuKiosque,
                         testing::Values(CasDArret{"Raccrochage", Arret::Raccrochage},
                                         CasDArret{"Term", Arret::Term}),
                         [](const testing::TestParamInfo<CasDArret>& cas) { return cas.param.nom; });

// ---- What the kiosk refuses to start --------------------------------------------

// In the arguments and the message, where the shop folder goes.
const std::string BOUTIQUE = "<boutique>";
// A folder without donnee/, by its absolute path, then by a path relative to
// the launcher's working directory.
const std::string SANS_DONNEE = "<sans-donnee>";
const std::string SANS_DONNEE_RELATIF = "sans-donnee";

struct CasDeRefus {
    const char* nom;
    std::vector<std::string> arguments;
    bool surUnTerminal; // otherwise standard input is /dev/null
    int statut;
    std::string erreur; // standard error, whole
};

// `texte` with each `quoi` replaced by `par`.
std::string remplacer(std::string texte, const std::string& quoi, const std::string& par)
{
    for (std::size_t ou = texte.find(quoi); ou != std::string::npos; ou = texte.find(quoi, ou + par.size())) {
        texte.replace(ou, quoi.size(), par);
    }
    return texte;
}

// A case shows as its name.
void PrintTo(const CasDeRefus& cas, std::ostream* os)
{
    *os << cas.nom;
}

class RefusDuKiosque : public testing::TestWithParam<CasDeRefus> {};

// Each refusal: its status, its exact standard error, nothing on standard
// output (no session started: a session would show its welcome), nothing
// left running and the shop's files as they were. Each runs on a terminal
// but the one that proves the terminal is needed, so that the refusal can
// only come from what the case gets wrong.
TEST_P(RefusDuKiosque, StatutEtMessageSansSession)
{
    const CasDeRefus& cas = GetParam();
    Kiosque k;
    k.boutique = nouvelleBoutique();
    const fs::path sansDonnee = k.boutique / "sans-donnee";
    fs::create_directory(sansDonnee);
    std::vector<std::string> arguments;
    for (const std::string& argument : cas.arguments) {
        arguments.push_back(remplacer(remplacer(argument, BOUTIQUE, k.boutique.string()), SANS_DONNEE,
                                      sansDonnee.string()));
    }
    const std::string erreurAttendue = remplacer(cas.erreur, SANS_DONNEE, sansDonnee.string());

    std::string sortie;
    std::string erreur;
    int statut = -1;
    if (cas.surUnTerminal) {
        demarrer(k, arguments, Place::ChefDeSession, true, k.boutique);
        EXPECT_TRUE(lireJusquAuBout(k)) << "the terminal is still held after " << DELAI.count() << " ms";
        ASSERT_TRUE(attendreFin(k)) << "the launcher did not end within " << DELAI.count() << " ms";
        sortie = k.ecran;
        erreur = k.erreur;
        statut = k.statut;
    } else {
        lanceur::Lancement l;
        l.commande = {"/bin/sh", script};
        l.commande.insert(l.commande.end(), arguments.begin(), arguments.end());
        l.dossier = k.boutique.string();
        l.entree = "/dev/null";
        l.preparer = [] {
            signauxParDefaut();
            preparerEnvironnement();
        };
        l.echeance = DELAI;
        lanceur::Processus p;
        lanceur::demarrer(p, l);
        lanceur::terminer(p);
        ASSERT_FALSE(p.bloque) << lanceur::decrire(p);
        sortie = p.sortie;
        erreur = p.erreur;
        statut = p.statut;
        k.lanceur = p.pid;
    }
    EXPECT_TRUE(finiAvecLeStatut(statut, cas.statut));
    EXPECT_EQ(erreur, erreurAttendue);
    EXPECT_EQ(sortie, "");
    const std::vector<pid_t> restants = processusRestants(k.lanceur, k.boutique);
    EXPECT_TRUE(restants.empty()) << "still running:" << enTexte(restants);
    const fs::path donnee = k.boutique / "donnee";
    EXPECT_EQ(lireFichier(donnee / "client.txt"), clientsApres(0));
    EXPECT_EQ(lireFichier(donnee / "commandes.txt"), "");
    EXPECT_EQ(noms(donnee), FICHIERS_DE_LA_BOUTIQUE);
}

INSTANTIATE_TEST_SUITE_P(
    Kiosque, RefusDuKiosque,
    testing::Values(
        CasDeRefus{"EntreePasUnTerminal", {BOUTIQUE}, false, 1, PAS_UN_TERMINAL},
        CasDeRefus{"DossierSansDonnee", {SANS_DONNEE}, true, 1, pasUneBoutique(SANS_DONNEE)},
        CasDeRefus{"DossierRelatifSansDonneeNommeTelQuel", {SANS_DONNEE_RELATIF}, true, 1,
                   pasUneBoutique(SANS_DONNEE_RELATIF)},
        CasDeRefus{"AucunArgument", {}, true, 2, USAGE},
        CasDeRefus{"DeuxArguments", {BOUTIQUE, BOUTIQUE}, true, 2, USAGE},
        CasDeRefus{"OptionInconnue", {"-x"}, true, 2, "boutique-kiosque : option inconnue : -x\n" + USAGE},
        CasDeRefus{"OptionInconnueDevantUnDossier", {"-x", BOUTIQUE}, true, 2,
                   "boutique-kiosque : option inconnue : -x\n" + USAGE}),
    [](const testing::TestParamInfo<CasDeRefus>& cas) { return cas.param.nom; });

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // ctest lists the tests with --gtest_list_tests alone: only a run needs
    // the launcher and the program.
    if (argc == 1 && GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s BOUTIQUE_KIOSQUE BOUTIQUE\n", argv[0]);
        return 2;
    }
    script = fs::absolute(argv[1]).string();
    programme = fs::absolute(argv[2]).string();
    return RUN_ALL_TESTS();
}
