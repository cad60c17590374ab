// What the journal tests share: the two programs, scratch shop folders, the
// journal's records as its grammar writes them (docs/commandes.md), each
// line with its empreinte to come, and the counter run to its end with what
// it wrote.
#pragma once

#include "soutien/chaine.h"
#include "soutien/fichiers.h"

#include "lanceur.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace journal {

// The programs under test, from the command line.
extern std::string boutique;
extern std::string comptoir;

// The sample shop of the other session tests: client 1234 has 20.00 in its
// kitty, article 101 costs 1.50.
extern const std::string ARTICLES;
extern const std::string CLIENTS;
extern const std::string MDP;

// A checkout of client 1234, without a budget: article 101, quantity 10,
// then the quit choice. Its order: one line of 15.00.
extern const std::string ACHAT;
// The same session, stopped at its menu with its cart filled (the prompt
// shown twice); ACHAT_FIN quits it.
extern const std::string ACHAT_JUSQU_AU_MENU;
extern const std::string ACHAT_FIN;
// client.txt once that checkout has credited 1.50.
extern const std::string CLIENTS_APRES_ACHAT;

// A new folder under /tmp, removed with all it holds when the guard goes.
class Dossier {
public:
    Dossier();
    ~Dossier();
    Dossier(const Dossier&) = delete;
    Dossier& operator=(const Dossier&) = delete;
    const std::filesystem::path& chemin() const { return chemin_; }

private:
    std::filesystem::path chemin_;
};

// Makes `boutique`/donnee with the sample shop's three files.
void preparerBoutique(const std::filesystem::path& boutique);


// The records as the programs write them, each with its line end. Each
// line ends with the placeholder "\t#" for its empreinte (soutien/chaine.h):
// a journal of them is written, and expected, through `enchainer`.
// `commande` has the eight fields of an order written before the journal
// recorded the kitty's change; `commande9` the ninth, that change.
std::string commande(int n, const std::string& heure, int client, int lignes,
                     const std::string& total, const std::string& deduction,
                     const std::string& aPayer);
std::string commande9(int n, const std::string& heure, int client, int lignes,
                      const std::string& total, const std::string& deduction,
                      const std::string& aPayer, const std::string& cagnotte);
std::string ligne(int n, int reference, int quantite, const std::string& unitaire,
                  const std::string& prix);
// `moyen`: how the order was paid, as `retirer N` alone records it by default.
std::string retrait(int n, const std::string& heure, const std::string& moyen = "non-precise");
std::string prete(int n, const std::string& heure);
std::string annulation(int n, const std::string& heure, const std::string& correction);
std::string correctionEchouee(int n, const std::string& heure);
std::string annulationRetrait(int n, const std::string& heure);

// An order of one line of `montant` (reference 101, quantity 1), no deduction.
std::string commandeSimple(int n, const std::string& heure, int client, const std::string& montant);

// `texte` as the programs wrote it before the chain: the placeholder taken
// off each line's end, and a `retrait` left with its three fields.
std::string avantLaChaine(const std::string& texte);

// The number in "Commande n° N enregistrée : donnez ce numéro au retrait.",
// the line a checkout ends with; -1 when the output has no such line.
int numeroAnnonce(const std::string& sortie);

struct Resultat {
    int statut = -1; // the exit status; 128 + the signal that ended it
    bool bloque = false;
    std::string sortie;
    std::string erreur;
};

// In the child about to run a program: TZ=CET-1, and what faketime needs
// under the sanitizer. Then, with `utilisateur` >= 0, that user's ids (status
// 125 when they cannot be taken).
void environnement(int utilisateur);

// The counter started in `travail` with `arguments`, not waited for.
std::unique_ptr<lanceur::Processus> demarrerComptoir(const std::filesystem::path& travail,
                                                      const std::vector<std::string>& arguments,
                                                      int utilisateur = -1,
                                                      const std::string& programme = comptoir);
Resultat conclure(lanceur::Processus& p);

// The counter run to its end; `preparer`, when given, runs in the child too.
Resultat lancerComptoir(const std::filesystem::path& travail,
                        const std::vector<std::string>& arguments,
                        const std::function<void()>& preparer = {});

// faketime's path, empty when it is missing.
std::string faketime();

} // namespace journal
