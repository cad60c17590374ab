/*
 * Builds the fixtures of the journal tests and drives the counter program for them. The record
 * builders give text whose lines all end in a placeholder, so a test composes a journal from them
 * and chains it afterwards. Child processes get their environment from `environnement`, and
 * `conclure` turns an ended process into a `Resultat`; `lancerComptoir` does both in one call,
 * while `demarrerComptoir` leaves the second step to its caller so that several counters can run
 * side by side.
 */
#include "journal_outils.h"
#include "soutien/fichiers.h"

#include <cstdlib>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace journal {

// Both stay empty until the test's `main` fills them from its arguments, which must happen before
// a program is launched.
std::string boutique;
std::string comptoir;

const std::string ARTICLES = "\t 101\t  2.00\t 3.00\t 1.50\n"
                             "\t 205\t  0.50\t 1.00\t 10.00\n"
                             "\t 310\t  12.50\t 40.00\t 24.90\n"
                             "\t 412\t  0.25\t 0.30\t 3.20\n"
                             "\t 520\t  5.00\t 8.00\t 7.45\n";
const std::string CLIENTS = "1234 20.00 0\n2001 3.30 0\n3105 45.10 1\n4007 0.00 0\n";
const std::string MDP = "sdwurq 3";

const std::string ACHAT_JUSQU_AU_MENU = "2\n1234\n0\n100\n100\n3\n101\n10\n";
const std::string ACHAT_FIN = "9\n";
// Must stay below its two parts: within one source file, globals are initialised in the order they
// are defined.
const std::string ACHAT = ACHAT_JUSQU_AU_MENU + ACHAT_FIN;
// Ten of article 101 at 1.50 make 15.00, and the credit of 1.50 takes client 1234 from 20.00 to
// 21.50; the other clients keep their lines from CLIENTS.
const std::string CLIENTS_APRES_ACHAT = "1234 21.50 0\n2001 3.30 0\n3105 45.10 1\n4007 0.00 0\n";

Dossier::Dossier()
{
    chemin_ = nouveauDossierTemporaire("boutique-journal-");
}

Dossier::~Dossier()
{
    std::error_code ignore;
    // A test may have taken rights off donnee/, and a folder that cannot be read or searched
    // cannot be emptied. Errors, such as there being no donnee/ here, go to `ignore`, since a
    // destructor must not throw.
    fs::permissions(chemin_ / "donnee", fs::perms::owner_all, ignore);
    fs::remove_all(chemin_, ignore);
}

void preparerBoutique(const fs::path& boutiqueDossier)
{
    fs::create_directories(boutiqueDossier / "donnee");
    ecrireFichier(boutiqueDossier / "donnee/articles.txt", ARTICLES);
    ecrireFichier(boutiqueDossier / "donnee/client.txt", CLIENTS);
    ecrireFichier(boutiqueDossier / "donnee/mdp.txt", MDP);
    fs::permissions(boutiqueDossier / "donnee/mdp.txt", fs::perms::owner_read | fs::perms::owner_write);
}

namespace {

// One record's line: its fields, one tab between, the placeholder of its
// empreinte and the line end.
std::string enregistrement(const std::vector<std::string>& champs)
{
    std::string r;
    for (const std::string& c : champs) {
        // The tab follows the last field too, so the placeholder is a field of its own: {"prete",
        // "3", "H"} gives "prete\t3\tH\t#\n".
        r += c + "\t";
    }
    return r + EMPREINTE_A_CALCULER + "\n";
}

} // namespace

std::string commande(int n, const std::string& heure, int client, int lignes,
                     const std::string& total, const std::string& deduction,
                     const std::string& aPayer)
{
    return enregistrement({"commande", std::to_string(n), heure, std::to_string(client),
                           std::to_string(lignes), total, deduction, aPayer});
}

std::string commande9(int n, const std::string& heure, int client, int lignes,
                      const std::string& total, const std::string& deduction,
                      const std::string& aPayer, const std::string& cagnotte)
{
    return enregistrement({"commande", std::to_string(n), heure, std::to_string(client),
                           std::to_string(lignes), total, deduction, aPayer, cagnotte});
}

std::string ligne(int n, int reference, int quantite, const std::string& unitaire,
                  const std::string& prix)
{
    return enregistrement({"ligne", std::to_string(n), std::to_string(reference),
                           std::to_string(quantite), unitaire, prix});
}

std::string retrait(int n, const std::string& heure, const std::string& moyen)
{
    return enregistrement({"retrait", std::to_string(n), heure, moyen});
}

std::string prete(int n, const std::string& heure)
{
    return enregistrement({"prete", std::to_string(n), heure});
}

std::string annulation(int n, const std::string& heure, const std::string& correction)
{
    return enregistrement({"annulation", std::to_string(n), heure, correction});
}

std::string correctionEchouee(int n, const std::string& heure)
{
    return enregistrement({"correction-echouee", std::to_string(n), heure});
}

std::string annulationRetrait(int n, const std::string& heure)
{
    return enregistrement({"annulation-retrait", std::to_string(n), heure});
}

std::string commandeSimple(int n, const std::string& heure, int client, const std::string& montant)
{
    // With quantity 1 and no deduction, the one amount serves as total, sum to pay, unit price and
    // line price, so the two records agree.
    return commande(n, heure, client, 1, montant, "0.00", montant) +
           ligne(n, 101, 1, montant, montant);
}

// Goes line by line; a line without the placeholder is copied unchanged, and a last line without a
// line end stays without one.
std::string avantLaChaine(const std::string& texte)
{
    const std::string marque = std::string("\t") + EMPREINTE_A_CALCULER;
    std::string resultat;
    std::size_t debut = 0;
    while (debut < texte.size()) {
        std::size_t fin = texte.find('\n', debut);
        const bool terminee = fin != std::string::npos;
        std::string l = texte.substr(debut, terminee ? fin - debut : std::string::npos);
        // The mark includes its tab, so no empty field is left behind. The size test comes first
        // because the subtraction would wrap round on a shorter line.
        if (l.size() >= marque.size() && l.compare(l.size() - marque.size(), marque.size(), marque) == 0) {
            l.resize(l.size() - marque.size());
            // Done after the placeholder is gone, so that the last tab is the one before the
            // payment way. Matching at position 0 leaves "annulation-retrait" records alone.
            if (l.rfind("retrait\t", 0) == 0) {
                l.resize(l.rfind('\t')); // the payment way
            }
        }
        resultat += l + (terminee ? "\n" : "");
        debut = terminee ? fin + 1 : texte.size();
    }
    return resultat;
}

int numeroAnnonce(const std::string& sortie)
{
    const std::string debut = "Commande n° ";
    const std::string fin = " enregistrée : donnez ce numéro au retrait.\n";
    // A candidate that fails the checks is passed over and the search resumes one byte further;
    // the first full match wins.
    for (std::size_t i = sortie.find(debut); i != std::string::npos;
         i = sortie.find(debut, i + 1)) {
        const std::size_t chiffres = i + debut.size();
        std::size_t j = chiffres;
        while (j < sortie.size() && sortie[j] >= '0' && sortie[j] <= '9') {
            ++j;
        }
        // At least one digit and at most eight, so `std::stoi` cannot overflow. The text after the
        // number must match up to its line end, so a cut-off announcement does not count.
        if (j > chiffres && j - chiffres < 9 && sortie.compare(j, fin.size(), fin) == 0) {
            return std::stoi(sortie.substr(chiffres, j - chiffres));
        }
    }
    return -1;
}

void environnement(int utilisateur)
{
    // POSIX counts zones westward, so "CET-1" is one hour ahead of UTC, with no summer time: local
    // times are at +01:00 all year.
    setenv("TZ", "CET-1", 1);
    setenv("FAKETIME_DONT_FAKE_MONOTONIC", "1", 1);
    std::string asan = "verify_asan_link_order=0";
    if (const char* avant = getenv("ASAN_OPTIONS"); avant != nullptr && *avant != '\0') {
        // Options already set are kept, with this one joined by a colon: "a=1" becomes
        // "a=1:verify_asan_link_order=0".
        asan = std::string(avant) + ":" + asan;
    }
    setenv("ASAN_OPTIONS", asan.c_str(), 1);
    if (utilisateur >= 0) {
        const gid_t groupe = static_cast<gid_t>(utilisateur);
        // The user id goes last: once root is given up, the process may no longer change its
        // groups. The group id taken has the same number as the user id.
        if (setgroups(1, &groupe) != 0 || setgid(groupe) != 0 ||
            setuid(static_cast<uid_t>(utilisateur)) != 0) {
            // `_exit` skips the exit handlers and buffered output inherited from the test process.
            // Callers look for 125 to skip a test.
            _exit(125);
        }
    }
}

// The caller owns the process returned and passes it to `conclure` for its result.
std::unique_ptr<lanceur::Processus> demarrerComptoir(const fs::path& travail,
                                                      const std::vector<std::string>& arguments,
                                                      int utilisateur, const std::string& programme)
{
    lanceur::Lancement l;
    l.commande.push_back(programme);
    l.commande.insert(l.commande.end(), arguments.begin(), arguments.end());
    l.dossier = travail.string();
    l.entree = "/dev/null";
    l.echeance = std::chrono::milliseconds(30000);
    l.preparer = [utilisateur]() { environnement(utilisateur); };
    auto p = std::make_unique<lanceur::Processus>();
    lanceur::demarrer(*p, l);
    return p;
}

Resultat conclure(lanceur::Processus& p)
{
    lanceur::terminer(p);
    Resultat r;
    r.bloque = p.bloque;
    // An exit with 1 gives 1, and an end by signal 9 gives 137; otherwise `statut` keeps its -1.
    if (WIFEXITED(p.statut)) {
        r.statut = WEXITSTATUS(p.statut);
    } else if (WIFSIGNALED(p.statut)) {
        r.statut = 128 + WTERMSIG(p.statut);
    }
    r.sortie = p.sortie;
    r.erreur = p.erreur;
    return r;
}

Resultat lancerComptoir(const fs::path& travail, const std::vector<std::string>& arguments,
                        const std::function<void()>& preparer)
{
    lanceur::Lancement l;
    l.commande.push_back(comptoir);
    l.commande.insert(l.commande.end(), arguments.begin(), arguments.end());
    l.dossier = travail.string();
    l.entree = "/dev/null";
    l.echeance = std::chrono::milliseconds(30000);
    l.preparer = [preparer]() {
        // Runs before the caller's `preparer`, which can therefore override these variables; -1
        // keeps the current user.
        environnement(-1);
        // Calling an empty `std::function` would throw, and the default argument is empty.
        if (preparer) {
            preparer();
        }
    };
    lanceur::Processus p;
    lanceur::demarrer(p, l);
    return conclure(p);
}

std::string faketime()
{
    // Tried in order; the first path this user may execute is returned.
    for (const char* chemin : {"/usr/bin/faketime", "/usr/local/bin/faketime"}) {
        if (access(chemin, X_OK) == 0) {
            return chemin;
        }
    }
    return "";
}

} // namespace journal
