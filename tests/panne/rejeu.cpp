// The replay of a recording: a model of what a file system has made durable
// and what it may still lose, followed event by event, and the crash states
// it allows at each point. docs/tests.md says the model and its sources.
#include "rejeu.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace panne {

namespace fs = std::filesystem;

namespace {

// Throws the error every refusal of this file gives.
[[noreturn]] void echouer(const std::string& message)
{
    throw std::runtime_error(message);
}

// "line N of the recording: " for the messages about event `e`.
std::string aLaLigne(const Evenement& e)
{
    return "line " + std::to_string(e.ligne) + " of the recording: ";
}

// ---------------------------------------------------------------------------
// Reading a recording

// The value of one hex digit, or -1 when `c` is not one.
int chiffreHex(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The bytes `hex` spells, two digits each; throws naming `ligne` when it does
// not read.
std::string depuisHex(const std::string& hex, std::size_t ligne)
{
    if (hex.size() % 2 != 0) {
        echouer("line " + std::to_string(ligne) + " of the recording: odd number of hex digits");
    }
    std::string octets;
    octets.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int fort = chiffreHex(hex[i]);
        int faible = chiffreHex(hex[i + 1]);
        if (fort < 0 || faible < 0) {
            echouer("line " + std::to_string(ligne) + " of the recording: not hex: " + hex);
        }
        octets.push_back(static_cast<char>(fort * 16 + faible));
    }
    return octets;
}

// The whole decimal number `champ`; throws naming `ligne` when it is not one.
template <class Nombre>
Nombre lireNombre(const std::string& champ, std::size_t ligne)
{
    Nombre valeur{};
    const char* fin = champ.data() + champ.size();
    auto [ou, erreur] = std::from_chars(champ.data(), fin, valeur);
    if (champ.empty() || erreur != std::errc() || ou != fin) {
        echouer("line " + std::to_string(ligne) + " of the recording: not a number: '" + champ + "'");
    }
    return valeur;
}

// 0 or 1 as a flag; throws naming `ligne` on anything else.
bool lireDrapeau(const std::string& champ, std::size_t ligne)
{
    if (champ != "0" && champ != "1") {
        echouer("line " + std::to_string(ligne) + " of the recording: not 0 or 1: '" + champ + "'");
    }
    return champ == "1";
}

// The fields of `texte` between single spaces, empty ones kept.
std::vector<std::string> decouper(const std::string& texte)
{
    std::vector<std::string> champs;
    std::size_t debut = 0;
    while (true) {
        std::size_t espace = texte.find(' ', debut);
        if (espace == std::string::npos) {
            champs.push_back(texte.substr(debut));
            return champs;
        }
        champs.push_back(texte.substr(debut, espace - debut));
        debut = espace + 1;
    }
}

// The event on line `numero` of a recording; throws when it is not one.
Evenement lireEvenement(const std::string& texte, std::size_t numero)
{
    std::vector<std::string> champs = decouper(texte);
    Evenement e;
    e.sorte = champs[0];
    e.ligne = numero;
    // The number of fields each kind has, its last one being hex for
    // `write` and `ecran` (which may then be missing: no bytes).
    static const std::map<std::string, std::size_t> NOMBRE_DE_CHAMPS = {
        {"open", 7},   {"write", 5}, {"ecran", 3},  {"truncate", 4},
        {"fsync", 3},  {"fsyncdir", 3}, {"rename", 4}, {"link", 4},
        {"unlink", 3}, {"mkdir", 3}, {"close", 3}};
    auto attendu = NOMBRE_DE_CHAMPS.find(e.sorte);
    if (attendu == NOMBRE_DE_CHAMPS.end()) {
        echouer(aLaLigne(e) + "unknown event '" + e.sorte + "'");
    }
    bool avecOctets = e.sorte == "write" || e.sorte == "ecran";
    if (avecOctets && champs.size() + 1 == attendu->second) {
        champs.emplace_back();
    }
    if (champs.size() != attendu->second) {
        echouer(aLaLigne(e) + "'" + e.sorte + "' takes " + std::to_string(attendu->second - 1) +
                " fields, not " + std::to_string(champs.size() - 1));
    }
    e.pid = lireNombre<int>(champs[1], numero);
    const std::string& s = e.sorte;
    if (s == "open") {
        e.fd = lireNombre<int>(champs[2], numero);
        e.ino = lireNombre<std::uint64_t>(champs[3], numero);
        e.nouveau = lireDrapeau(champs[4], numero);
        e.tronque = lireDrapeau(champs[5], numero);
        e.chemin = champs[6];
    } else if (s == "write") {
        e.ino = lireNombre<std::uint64_t>(champs[2], numero);
        e.position = lireNombre<long long>(champs[3], numero);
        e.octets = depuisHex(champs[4], numero);
    } else if (s == "ecran") {
        e.octets = depuisHex(champs[2], numero);
    } else if (s == "truncate") {
        e.ino = lireNombre<std::uint64_t>(champs[2], numero);
        e.longueur = lireNombre<long long>(champs[3], numero);
    } else if (s == "fsync") {
        e.ino = lireNombre<std::uint64_t>(champs[2], numero);
    } else if (s == "close") {
        e.fd = lireNombre<int>(champs[2], numero);
    } else if (s == "rename" || s == "link") {
        e.chemin = champs[2];
        e.vers = champs[3];
    } else {  // fsyncdir, unlink, mkdir
        e.chemin = champs[2];
    }
    if ((s == "write" && e.position < 0) || (s == "truncate" && e.longueur < 0)) {
        echouer(aLaLigne(e) + "a negative position or length");
    }
    bool avecChemin = s == "open" || s == "fsyncdir" || s == "unlink" || s == "mkdir" ||
                      s == "rename" || s == "link";
    if (avecChemin && (e.chemin.empty() || ((s == "rename" || s == "link") && e.vers.empty()))) {
        echouer(aLaLigne(e) + "a path is empty");
    }
    return e;
}

// ---------------------------------------------------------------------------
// The model

// What a name in a folder stands for: a file (an inode of the model), a
// folder (a folder of the model) or a symbolic link (its text).
enum class Genre { Fichier, Dossier, Lien };

struct Entree {
    Genre genre = Genre::Fichier;
    std::size_t cible = 0;  // the inode or the folder
    std::string texte;      // a link's target
    bool operator==(const Entree&) const = default;
};

using Entrees = std::map<std::string, Entree>;

// One name of a folder set (to `entree`) or removed (no entree).
struct Changement {
    std::string nom;
    std::optional<Entree> entree;
};

constexpr std::size_t AUCUN = static_cast<std::size_t>(-1);

// A name operation of a folder: its changes, made at once; a rename between
// two folders is one operation in each, with the same `renommage` (from 1)
// and the other folder in `autreDossier`.
struct OperationNom {
    std::vector<Changement> changements;
    std::string texte;  // for the descriptions: "rename donnee/a donnee/b"
    std::size_t renommage = 0;
    std::size_t autreDossier = AUCUN;
};

struct Dossier {
    Entrees durable;  // as of its last fsyncdir
    Entrees actuel;   // as written
    std::vector<OperationNom> enAttente;
};

// A write (its bytes at `position`) or a truncation (to `longueur`) of an
// inode, with the bytes a crash may tear it after.
struct ChangementDonnees {
    bool troncature = false;
    long long position = 0;
    std::string octets;
    long long longueur = 0;
    std::vector<std::size_t> coupures;
};

struct Inode {
    std::string durable;  // as of its last fsync
    std::vector<ChangementDonnees> enAttente;
    std::uint64_t numero = 0;  // as the recording last gave it
};

// `contenu` after `c`, of which a write keeps its first `gardes` bytes.
void appliquer(std::string& contenu, const ChangementDonnees& c, std::size_t gardes)
{
    if (c.troncature) {
        contenu.resize(static_cast<std::size_t>(c.longueur), '\0');
        return;
    }
    if (gardes == 0) {
        return;
    }
    std::size_t debut = static_cast<std::size_t>(c.position);
    if (contenu.size() < debut + gardes) {
        contenu.resize(debut + gardes, '\0');
    }
    contenu.replace(debut, gardes, c.octets, 0, gardes);
}

// `entrees` after the operation `op`.
void appliquer(Entrees& entrees, const OperationNom& op)
{
    for (const Changement& c : op.changements) {
        if (c.entree) {
            entrees[c.nom] = *c.entree;
        } else {
            entrees.erase(c.nom);
        }
    }
}

// Draws a number below `borne` (not 0) from `tirage`: the same on every
// standard library, as the generator is.
std::size_t tirer(std::mt19937_64& tirage, std::size_t borne)
{
    return static_cast<std::size_t>(tirage() % borne);
}

// A generator for `graine` and `quoi`, the same wherever it is built.
std::mt19937_64 generateur(std::uint64_t graine, std::uint64_t quoi)
{
    std::seed_seq semence{static_cast<std::uint32_t>(graine), static_cast<std::uint32_t>(graine >> 32),
                          static_cast<std::uint32_t>(quoi), static_cast<std::uint32_t>(quoi >> 32)};
    return std::mt19937_64(semence);
}

// The byte counts, strictly between 0 and the whole, that a crash may keep of
// a write of `octets`: every one up to 64 bytes; else 1, each line end (the
// line kept without its '\n', and with it), the middle, one short of the
// whole, and three drawn with the seed.
std::vector<std::size_t> coupuresPossibles(const std::string& octets, std::mt19937_64 tirage)
{
    std::size_t longueur = octets.size();
    std::set<std::size_t> coupures;
    if (longueur <= 64) {
        for (std::size_t t = 1; t < longueur; ++t) {
            coupures.insert(t);
        }
    } else {
        coupures.insert({1, longueur / 2, longueur - 1});
        for (std::size_t i = 0; i < longueur; ++i) {
            if (octets[i] == '\n') {
                coupures.insert(i);
                coupures.insert(i + 1);
            }
        }
        for (int n = 0; n < 3; ++n) {
            coupures.insert(1 + tirer(tirage, longueur - 1));
        }
        coupures.erase(0);
        coupures.erase(longueur);
    }
    return {coupures.begin(), coupures.end()};
}

// One choice of a crash for an inode (the first `gardes` of its changes
// whole, then the next write's first `coupure` bytes, 0 for none) or a folder
// (its first `gardes` operations).
struct Choix {
    std::size_t gardes = 0;
    std::size_t coupure = 0;
};

// An inode or a folder with something unsynced, and the choices a crash has
// for it, from "all lost" (first) to "all kept" (last).
struct Composante {
    bool estInode = true;
    std::size_t id = 0;
    std::vector<Choix> choix;
};

// Two operations of a rename between folders: a crash keeps both or neither.
struct Couple {
    std::size_t composanteA, operationA, composanteB, operationB;
};

class Modele {
public:
    // The model of `depart` in `racine`, everything in it durable.
    Modele(const Instantane& depart, const fs::path& racine, std::uint64_t graine);

    // Follows event number `index` (from 0) of the recording.
    void suivre(const Evenement& e, std::size_t index);

    // The crash states at `point`, as etatsDePanne() gives them.
    std::vector<EtatDePanne> etats(std::size_t point, std::size_t maximum) const;

private:
    std::optional<std::string> relatif(const std::string& chemin) const;
    std::size_t nouveauDossier();
    std::size_t nouvelInode(std::uint64_t numero, std::string contenu);
    std::size_t dossierDepart(const std::string& chemin);
    std::optional<std::size_t> dossierA(const std::string& chemin) const;
    std::pair<std::size_t, std::string> place(const std::string& chemin, const Evenement& e) const;
    const Entree* entree(const std::pair<std::size_t, std::string>& p) const;
    void ajouterNom(std::size_t dossier, OperationNom op);
    void rendreDurable(std::size_t dossier, std::size_t combien);
    void ouvrir(const Evenement& e);
    void renommer(const Evenement& e);
    void lier(const Evenement& e);

    std::vector<Composante> composantes(std::vector<Couple>& couples) const;
    Instantane construire(const std::vector<Composante>& c, const std::vector<std::size_t>& indices) const;
    std::string decrire(const std::vector<Composante>& c, const std::vector<std::size_t>& indices,
                        const std::map<std::size_t, std::string>& fichiers,
                        const std::map<std::size_t, std::string>& dossiers) const;
    void parcourir(std::size_t dossier, const std::string& prefixe,
                   const std::vector<const Entrees*>& entrees,
                   const std::vector<const std::string*>& contenus, std::set<std::size_t>& vus,
                   Instantane& etat) const;
    std::map<std::size_t, std::string> nomsActuels(bool inodes) const;

    std::string racine_;
    std::uint64_t graine_;
    std::vector<Inode> inodes_;
    std::vector<Dossier> dossiers_;  // the first is racine
    std::map<std::uint64_t, std::size_t> parNumero_;
    std::size_t renommages_ = 0;
    std::string ecran_;
};

Modele::Modele(const Instantane& depart, const fs::path& racine, std::uint64_t graine)
    : racine_(racine.lexically_normal().generic_string()), graine_(graine)
{
    while (racine_.size() > 1 && racine_.back() == '/') {
        racine_.pop_back();
    }
    nouveauDossier();
    for (const std::string& d : depart.dossiers) {
        dossierDepart(d);
    }
    for (const auto& [chemin, octets] : depart.fichiers) {
        fs::path p(chemin);
        std::size_t dossier = dossierDepart(p.parent_path().generic_string());
        auto numero = depart.inodes.find(chemin);
        std::size_t id;
        if (numero != depart.inodes.end() && parNumero_.count(numero->second) != 0) {
            id = parNumero_[numero->second];  // a hard link to a file already seen
        } else {
            id = nouvelInode(numero == depart.inodes.end() ? 0 : numero->second, octets);
            if (numero != depart.inodes.end()) {
                parNumero_[numero->second] = id;
            }
        }
        Entree e{Genre::Fichier, id, {}};
        dossiers_[dossier].durable[p.filename().string()] = e;
        dossiers_[dossier].actuel[p.filename().string()] = e;
    }
    for (const auto& [chemin, cible] : depart.liens) {
        fs::path p(chemin);
        std::size_t dossier = dossierDepart(p.parent_path().generic_string());
        Entree e{Genre::Lien, 0, cible};
        dossiers_[dossier].durable[p.filename().string()] = e;
        dossiers_[dossier].actuel[p.filename().string()] = e;
    }
}

// The path of `chemin` relative to racine ("" for racine itself), or none
// when it is outside.
std::optional<std::string> Modele::relatif(const std::string& chemin) const
{
    std::string c = fs::path(chemin).lexically_normal().generic_string();
    while (c.size() > 1 && c.back() == '/') {
        c.pop_back();
    }
    if (c == racine_) {
        return std::string();
    }
    std::string debut = racine_ == "/" ? "/" : racine_ + "/";
    if (c.size() > debut.size() && c.compare(0, debut.size(), debut) == 0) {
        return c.substr(debut.size());
    }
    return std::nullopt;
}

// A new empty folder of the model; returns its number.
std::size_t Modele::nouveauDossier()
{
    dossiers_.emplace_back();
    return dossiers_.size() - 1;
}

// A new inode holding `contenu`, durable; returns its number.
std::size_t Modele::nouvelInode(std::uint64_t numero, std::string contenu)
{
    Inode i;
    i.durable = std::move(contenu);
    i.numero = numero;
    inodes_.push_back(std::move(i));
    return inodes_.size() - 1;
}

// The folder `chemin` of the start ("" = racine), made durable with the
// folders above it when it is not there yet.
std::size_t Modele::dossierDepart(const std::string& chemin)
{
    std::size_t dossier = 0;
    for (const fs::path& nom : fs::path(chemin)) {
        std::string n = nom.string();
        if (n.empty() || n == ".") {
            continue;
        }
        auto trouve = dossiers_[dossier].actuel.find(n);
        if (trouve != dossiers_[dossier].actuel.end() && trouve->second.genre == Genre::Dossier) {
            dossier = trouve->second.cible;
            continue;
        }
        std::size_t nouveau = nouveauDossier();
        Entree e{Genre::Dossier, nouveau, {}};
        dossiers_[dossier].durable[n] = e;
        dossiers_[dossier].actuel[n] = e;
        dossier = nouveau;
    }
    return dossier;
}

// The folder at `chemin` relative to racine, as written; none when a name on
// the way is missing or not a folder.
std::optional<std::size_t> Modele::dossierA(const std::string& chemin) const
{
    std::size_t dossier = 0;
    for (const fs::path& nom : fs::path(chemin)) {
        auto trouve = dossiers_[dossier].actuel.find(nom.string());
        if (trouve == dossiers_[dossier].actuel.end() || trouve->second.genre != Genre::Dossier) {
            return std::nullopt;
        }
        dossier = trouve->second.cible;
    }
    return dossier;
}

// The folder that holds `chemin` (relative to racine, not racine itself) as
// written, and its last name; throws when that folder is not in the model.
std::pair<std::size_t, std::string> Modele::place(const std::string& chemin, const Evenement& e) const
{
    fs::path p(chemin);
    std::optional<std::size_t> dossier = dossierA(p.parent_path().generic_string());
    if (!dossier) {
        echouer(aLaLigne(e) + "the folder of " + chemin + " is not there");
    }
    return {*dossier, p.filename().string()};
}

// What the name `p` stands for as written; null when it is not there.
const Entree* Modele::entree(const std::pair<std::size_t, std::string>& p) const
{
    const Entrees& actuel = dossiers_[p.first].actuel;
    auto trouve = actuel.find(p.second);
    return trouve == actuel.end() ? nullptr : &trouve->second;
}

// Makes `op` an unsynced operation of `dossier`, done as written.
void Modele::ajouterNom(std::size_t dossier, OperationNom op)
{
    appliquer(dossiers_[dossier].actuel, op);
    dossiers_[dossier].enAttente.push_back(std::move(op));
}

// Makes the first `combien` unsynced operations of `dossier` durable, and
// with each rename between folders among them, the other folder's
// operations up to its half of it.
void Modele::rendreDurable(std::size_t dossier, std::size_t combien)
{
    Dossier& d = dossiers_[dossier];
    std::vector<OperationNom> faites(d.enAttente.begin(), d.enAttente.begin() + static_cast<std::ptrdiff_t>(combien));
    d.enAttente.erase(d.enAttente.begin(), d.enAttente.begin() + static_cast<std::ptrdiff_t>(combien));
    for (const OperationNom& op : faites) {
        appliquer(d.durable, op);
    }
    for (const OperationNom& op : faites) {
        if (op.renommage == 0) {
            continue;
        }
        const std::vector<OperationNom>& autres = dossiers_[op.autreDossier].enAttente;
        for (std::size_t i = 0; i < autres.size(); ++i) {
            if (autres[i].renommage == op.renommage) {
                rendreDurable(op.autreDossier, i + 1);
                break;
            }
        }
    }
}

// An open that may write: a creation when the name is new, a truncation
// with O_TRUNC; either way the recording's inode number is this file's.
void Modele::ouvrir(const Evenement& e)
{
    std::optional<std::string> chemin = relatif(e.chemin);
    bool parUnLien = false;
    std::pair<std::size_t, std::string> p;
    const Entree* x = nullptr;
    for (int sauts = 0;; ++sauts) {
        if (!chemin) {
            // Outside racine, or led out of it by a link: that inode number
            // is another file's now.
            parNumero_.erase(e.ino);
            return;
        }
        if (chemin->empty()) {
            echouer(aLaLigne(e) + "open of the folder replayed itself");
        }
        p = place(*chemin, e);
        x = entree(p);
        if (x == nullptr || x->genre != Genre::Lien) {
            break;
        }
        if (sauts == 8) {
            echouer(aLaLigne(e) + "too many links from " + e.chemin);
        }
        // A link is followed, relative to the folder that holds it.
        fs::path cible(x->texte);
        if (cible.is_relative()) {
            cible = fs::path(racine_) / fs::path(*chemin).parent_path() / cible;
        }
        chemin = relatif(cible.generic_string());
        parUnLien = true;
    }
    std::size_t id;
    if (x == nullptr) {
        if (!e.nouveau && !parUnLien) {
            echouer(aLaLigne(e) + "open of " + *chemin + ", which the model does not have");
        }
        id = nouvelInode(e.ino, {});
        OperationNom op;
        op.changements.push_back({p.second, Entree{Genre::Fichier, id, {}}});
        op.texte = "create " + *chemin;
        ajouterNom(p.first, std::move(op));
    } else {
        if (x->genre != Genre::Fichier) {
            echouer(aLaLigne(e) + "open of " + *chemin + ", a folder in the model");
        }
        id = x->cible;
        if (inodes_[id].numero != 0 && inodes_[id].numero != e.ino) {
            echouer(aLaLigne(e) + "open of " + *chemin + " gives inode " + std::to_string(e.ino) +
                    ", where the model has inode " + std::to_string(inodes_[id].numero));
        }
        inodes_[id].numero = e.ino;
        if (e.tronque) {
            ChangementDonnees c;
            c.troncature = true;
            inodes_[id].enAttente.push_back(c);
        }
    }
    parNumero_[e.ino] = id;
}

// A rename: within a folder, one operation; between two, one in each, kept
// or lost together; out of racine, the removal of its source.
void Modele::renommer(const Evenement& e)
{
    std::optional<std::string> de = relatif(e.chemin);
    std::optional<std::string> vers = relatif(e.vers);
    if (!de && !vers) {
        return;
    }
    if (!de) {
        echouer(aLaLigne(e) + "rename from outside the folder replayed: " + e.chemin);
    }
    auto source = place(*de, e);
    const Entree* x = entree(source);
    if (x == nullptr) {
        echouer(aLaLigne(e) + "rename of " + *de + ", which the model does not have");
    }
    Entree deplacee = *x;
    if (!vers) {
        OperationNom op;
        op.changements.push_back({source.second, std::nullopt});
        op.texte = "rename " + *de + " out of the folder replayed";
        ajouterNom(source.first, std::move(op));
        return;
    }
    auto cible = place(*vers, e);
    const Entree* y = entree(cible);
    if (y != nullptr && *y == deplacee) {
        return;  // two names of one file: rename() does nothing
    }
    std::string texte = "rename " + *de + " " + *vers;
    if (source.first == cible.first) {
        OperationNom op;
        op.changements.push_back({source.second, std::nullopt});
        op.changements.push_back({cible.second, deplacee});
        op.texte = texte;
        ajouterNom(source.first, std::move(op));
        return;
    }
    std::size_t renommage = ++renommages_;
    OperationNom depart;
    depart.changements.push_back({source.second, std::nullopt});
    depart.texte = texte;
    depart.renommage = renommage;
    depart.autreDossier = cible.first;
    OperationNom arrivee;
    arrivee.changements.push_back({cible.second, deplacee});
    arrivee.texte = texte;
    arrivee.renommage = renommage;
    arrivee.autreDossier = source.first;
    ajouterNom(source.first, std::move(depart));
    ajouterNom(cible.first, std::move(arrivee));
}

// A hard link: an operation of the new name's folder only.
void Modele::lier(const Evenement& e)
{
    std::optional<std::string> de = relatif(e.chemin);
    std::optional<std::string> vers = relatif(e.vers);
    if (!vers) {
        return;
    }
    if (!de) {
        echouer(aLaLigne(e) + "link from outside the folder replayed: " + e.chemin);
    }
    const Entree* x = entree(place(*de, e));
    if (x == nullptr) {
        echouer(aLaLigne(e) + "link of " + *de + ", which the model does not have");
    }
    auto cible = place(*vers, e);
    OperationNom op;
    op.changements.push_back({cible.second, *x});
    op.texte = "link " + *de + " " + *vers;
    ajouterNom(cible.first, std::move(op));
}

// Changes the model as event `e` (number `index`, from 0) did: an unsynced
// change of a file or a folder, or what a sync makes durable.
void Modele::suivre(const Evenement& e, std::size_t index)
{
    const std::string& s = e.sorte;
    if (s == "ecran") {
        ecran_ += e.octets;
    } else if (s == "open") {
        ouvrir(e);
    } else if (s == "write" || s == "truncate") {
        auto trouve = parNumero_.find(e.ino);
        if (trouve == parNumero_.end() || (s == "write" && e.octets.empty())) {
            return;  // a file outside racine, or nothing written
        }
        ChangementDonnees c;
        c.troncature = s == "truncate";
        c.position = e.position;
        c.octets = e.octets;
        c.longueur = e.longueur;
        if (!c.troncature) {
            c.coupures = coupuresPossibles(e.octets, generateur(graine_, index));
        }
        inodes_[trouve->second].enAttente.push_back(std::move(c));
    } else if (s == "fsync") {
        auto trouve = parNumero_.find(e.ino);
        if (trouve == parNumero_.end()) {
            return;
        }
        Inode& i = inodes_[trouve->second];
        for (const ChangementDonnees& c : i.enAttente) {
            appliquer(i.durable, c, c.octets.size());
        }
        i.enAttente.clear();
    } else if (s == "fsyncdir") {
        std::optional<std::string> chemin = relatif(e.chemin);
        if (!chemin) {
            return;
        }
        std::optional<std::size_t> dossier = dossierA(*chemin);
        if (!dossier) {
            echouer(aLaLigne(e) + "fsyncdir of " + *chemin + ", not a folder in the model");
        }
        rendreDurable(*dossier, dossiers_[*dossier].enAttente.size());
    } else if (s == "rename") {
        renommer(e);
    } else if (s == "link") {
        lier(e);
    } else if (s == "unlink" || s == "mkdir") {
        std::optional<std::string> chemin = relatif(e.chemin);
        if (!chemin) {
            return;
        }
        if (chemin->empty()) {
            echouer(aLaLigne(e) + s + " of the folder replayed itself");
        }
        auto p = place(*chemin, e);
        bool present = entree(p) != nullptr;
        OperationNom op;
        op.texte = s + " " + *chemin;
        if (s == "unlink") {
            if (!present) {
                echouer(aLaLigne(e) + "unlink of " + *chemin + ", which the model does not have");
            }
            op.changements.push_back({p.second, std::nullopt});
        } else {
            if (present) {
                echouer(aLaLigne(e) + "mkdir of " + *chemin + ", which the model already has");
            }
            op.changements.push_back({p.second, Entree{Genre::Dossier, nouveauDossier(), {}}});
        }
        ajouterNom(p.first, std::move(op));
    }
    // close: nothing for the model.
}

// Every inode and folder with something unsynced, with its choices; and in
// `couples`, the renames between folders that tie two of them.
std::vector<Composante> Modele::composantes(std::vector<Couple>& couples) const
{
    std::vector<Composante> resultat;
    for (std::size_t id = 0; id < inodes_.size(); ++id) {
        const std::vector<ChangementDonnees>& enAttente = inodes_[id].enAttente;
        if (enAttente.empty()) {
            continue;
        }
        Composante c{true, id, {}};
        for (std::size_t j = 0; j <= enAttente.size(); ++j) {
            c.choix.push_back({j, 0});
            if (j < enAttente.size() && !enAttente[j].troncature) {
                for (std::size_t coupure : enAttente[j].coupures) {
                    c.choix.push_back({j, coupure});
                }
            }
        }
        resultat.push_back(std::move(c));
    }
    std::map<std::size_t, std::pair<std::size_t, std::size_t>> moities;  // renommage -> first half
    for (std::size_t id = 0; id < dossiers_.size(); ++id) {
        const std::vector<OperationNom>& enAttente = dossiers_[id].enAttente;
        if (enAttente.empty()) {
            continue;
        }
        Composante c{false, id, {}};
        for (std::size_t k = 0; k <= enAttente.size(); ++k) {
            c.choix.push_back({k, 0});
        }
        for (std::size_t k = 0; k < enAttente.size(); ++k) {
            std::size_t r = enAttente[k].renommage;
            if (r == 0) {
                continue;
            }
            auto autre = moities.find(r);
            if (autre == moities.end()) {
                moities[r] = {resultat.size(), k};
            } else {
                couples.push_back({autre->second.first, autre->second.second, resultat.size(), k});
            }
        }
        resultat.push_back(std::move(c));
    }
    return resultat;
}

// The first path each inode (inodes) or folder (else) has as written.
std::map<std::size_t, std::string> Modele::nomsActuels(bool inodes) const
{
    std::map<std::size_t, std::string> noms;
    std::set<std::size_t> vus;
    std::function<void(std::size_t, const std::string&)> visiter = [&](std::size_t dossier,
                                                                      const std::string& prefixe) {
        if (!vus.insert(dossier).second) {
            return;
        }
        if (!inodes) {
            noms.emplace(dossier, prefixe.empty() ? std::string(".") : prefixe);
        }
        for (const auto& [nom, e] : dossiers_[dossier].actuel) {
            std::string chemin = prefixe.empty() ? nom : prefixe + "/" + nom;
            if (e.genre == Genre::Dossier) {
                visiter(e.cible, chemin);
            } else if (e.genre == Genre::Fichier && inodes) {
                noms.emplace(e.cible, chemin);
            }
        }
    };
    visiter(0, "");
    return noms;
}

// Adds to `etat` what `dossier` holds under `prefixe`, by the entries and
// contents a crash kept; a folder met twice is given once.
void Modele::parcourir(std::size_t dossier, const std::string& prefixe,
                       const std::vector<const Entrees*>& entrees,
                       const std::vector<const std::string*>& contenus, std::set<std::size_t>& vus,
                       Instantane& etat) const
{
    if (!vus.insert(dossier).second) {
        return;
    }
    for (const auto& [nom, e] : *entrees[dossier]) {
        std::string chemin = prefixe.empty() ? nom : prefixe + "/" + nom;
        switch (e.genre) {
        case Genre::Fichier:
            etat.fichiers[chemin] = *contenus[e.cible];
            etat.inodes[chemin] = inodes_[e.cible].numero;
            break;
        case Genre::Dossier:
            etat.dossiers.insert(chemin);
            parcourir(e.cible, chemin, entrees, contenus, vus, etat);
            break;
        case Genre::Lien:
            etat.liens[chemin] = e.texte;
            break;
        }
    }
}

// The folder after a crash that made the choices `indices` (one for each of
// `c`); what has nothing unsynced is as durable.
Instantane Modele::construire(const std::vector<Composante>& c, const std::vector<std::size_t>& indices) const
{
    // Only what has something unsynced is copied and changed; the rest is
    // read where it is.
    std::vector<const std::string*> contenus;
    contenus.reserve(inodes_.size());
    for (const Inode& i : inodes_) {
        contenus.push_back(&i.durable);
    }
    std::vector<const Entrees*> entrees;
    entrees.reserve(dossiers_.size());
    for (const Dossier& d : dossiers_) {
        entrees.push_back(&d.durable);
    }
    std::vector<std::string> contenusChanges;
    std::vector<Entrees> entreesChangees;
    contenusChanges.reserve(c.size());
    entreesChangees.reserve(c.size());
    for (std::size_t n = 0; n < c.size(); ++n) {
        Choix choix = c[n].choix[indices[n]];
        if (c[n].estInode) {
            const Inode& i = inodes_[c[n].id];
            std::string& contenu = contenusChanges.emplace_back(i.durable);
            for (std::size_t j = 0; j < choix.gardes; ++j) {
                appliquer(contenu, i.enAttente[j], i.enAttente[j].octets.size());
            }
            if (choix.coupure != 0) {
                appliquer(contenu, i.enAttente[choix.gardes], choix.coupure);
            }
            contenus[c[n].id] = &contenu;
        } else {
            const Dossier& d = dossiers_[c[n].id];
            Entrees& e = entreesChangees.emplace_back(d.durable);
            for (std::size_t k = 0; k < choix.gardes; ++k) {
                appliquer(e, d.enAttente[k]);
            }
            entrees[c[n].id] = &e;
        }
    }
    Instantane etat;
    std::set<std::size_t> vus;
    parcourir(0, "", entrees, contenus, vus, etat);
    return etat;
}

// What the choices `indices` kept and lost, in words, each file and folder
// named by its path in `fichiers` and `dossiers` (those of nomsActuels()).
std::string Modele::decrire(const std::vector<Composante>& c, const std::vector<std::size_t>& indices,
                            const std::map<std::size_t, std::string>& fichiers,
                            const std::map<std::size_t, std::string>& dossiers) const
{
    bool tout = true;
    bool rien = true;
    for (std::size_t n = 0; n < c.size(); ++n) {
        tout = tout && indices[n] + 1 == c[n].choix.size();
        rien = rien && indices[n] == 0;
    }
    if (tout) {
        return "everything as written";
    }
    if (rien) {
        return "everything unsynced lost";
    }
    std::string texte;
    for (std::size_t n = 0; n < c.size(); ++n) {
        Choix choix = c[n].choix[indices[n]];
        std::string partie;
        if (c[n].estInode) {
            const Inode& i = inodes_[c[n].id];
            auto nom = fichiers.find(c[n].id);
            partie = nom != fichiers.end() ? nom->second
                                           : "inode " + std::to_string(i.numero) + " (no name left)";
            partie += ": " + std::to_string(choix.gardes) + " of " + std::to_string(i.enAttente.size()) +
                      " unsynced changes kept";
            if (choix.coupure != 0) {
                partie += ", the next write torn after " + std::to_string(choix.coupure) + " of " +
                          std::to_string(i.enAttente[choix.gardes].octets.size()) + " bytes";
            }
        } else {
            const std::vector<OperationNom>& enAttente = dossiers_[c[n].id].enAttente;
            auto nom = dossiers.find(c[n].id);
            partie = "folder " + (nom != dossiers.end() ? nom->second : std::string("(removed)")) + ": " +
                     std::to_string(choix.gardes) + " of " + std::to_string(enAttente.size()) +
                     " unsynced name operations kept";
            if (choix.gardes < enAttente.size()) {
                partie += ", lost from '" + enAttente[choix.gardes].texte + "'";
            }
        }
        texte += (texte.empty() ? "" : "; ") + partie;
    }
    return texte;
}

// A text that two states share exactly when they hold the same things.
std::string empreinte(const Instantane& etat)
{
    std::string texte;
    auto ajouter = [&texte](char genre, const std::string& a, const std::string& b) {
        texte += genre + std::to_string(a.size()) + ':' + a + std::to_string(b.size()) + ':' + b;
    };
    for (const auto& [chemin, octets] : etat.fichiers) {
        ajouter('f', chemin, octets);
    }
    for (const std::string& chemin : etat.dossiers) {
        ajouter('d', chemin, {});
    }
    for (const auto& [chemin, cible] : etat.liens) {
        ajouter('l', chemin, cible);
    }
    return texte;
}

// The crash states at `point`: everything as written, everything unsynced
// lost, then the others, all of them when there are few, a sample beyond
// `maximum`, each given once.
std::vector<EtatDePanne> Modele::etats(std::size_t point, std::size_t maximum) const
{
    maximum = std::max<std::size_t>(maximum, 2);
    std::vector<Couple> couples;
    std::vector<Composante> c = composantes(couples);
    auto coherents = [&](const std::vector<std::size_t>& indices) {
        for (const Couple& k : couples) {
            bool a = c[k.composanteA].choix[indices[k.composanteA]].gardes > k.operationA;
            bool b = c[k.composanteB].choix[indices[k.composanteB]].gardes > k.operationB;
            if (a != b) {
                return false;
            }
        }
        return true;
    };

    std::vector<EtatDePanne> resultat;
    std::vector<std::vector<std::size_t>> choisis;  // the indices of each state, beside it
    std::set<std::string> vus;
    auto essayer = [&](const std::vector<std::size_t>& indices) {
        Instantane etat = construire(c, indices);
        if (vus.insert(empreinte(etat)).second) {
            resultat.push_back({point, std::move(etat), ecran_, {}});
            choisis.push_back(indices);
        }
    };

    std::vector<std::size_t> tout(c.size());
    for (std::size_t n = 0; n < c.size(); ++n) {
        tout[n] = c[n].choix.size() - 1;
    }
    essayer(tout);
    essayer(std::vector<std::size_t>(c.size(), 0));
    const std::size_t extremes = resultat.size();  // 1 when both are the same

    // How many ways there are, counted up to a bound past which they are
    // drawn instead.
    std::size_t seuil = std::max<std::size_t>(4 * maximum, 256);
    std::size_t produit = 1;
    for (const Composante& k : c) {
        produit = produit > seuil / k.choix.size() ? seuil + 1 : produit * k.choix.size();
    }
    std::mt19937_64 tirage = generateur(graine_, point);
    if (produit <= seuil) {
        std::vector<std::size_t> indices(c.size(), 0);
        while (true) {
            if (coherents(indices)) {
                essayer(indices);
            }
            std::size_t n = 0;
            while (n < c.size() && ++indices[n] == c[n].choix.size()) {
                indices[n] = 0;
                ++n;
            }
            if (n == c.size()) {
                break;
            }
        }
        if (resultat.size() > maximum) {
            // The extremes, and a draw among the others, in their order.
            std::vector<std::size_t> autres;
            for (std::size_t i = extremes; i < resultat.size(); ++i) {
                autres.push_back(i);
            }
            for (std::size_t i = 0; i < maximum - extremes; ++i) {
                std::swap(autres[i], autres[i + tirer(tirage, autres.size() - i)]);
            }
            autres.resize(maximum - extremes);
            std::sort(autres.begin(), autres.end());
            auto finExtremes = static_cast<std::ptrdiff_t>(extremes);
            std::vector<EtatDePanne> garde(std::make_move_iterator(resultat.begin()),
                                           std::make_move_iterator(resultat.begin() + finExtremes));
            std::vector<std::vector<std::size_t>> indicesGardes(choisis.begin(), choisis.begin() + finExtremes);
            for (std::size_t i : autres) {
                garde.push_back(std::move(resultat[i]));
                indicesGardes.push_back(choisis[i]);
            }
            resultat = std::move(garde);
            choisis = std::move(indicesGardes);
        }
    } else {
        std::vector<std::size_t> indices(c.size());
        for (std::size_t essai = 0; essai < 50 * maximum && resultat.size() < maximum; ++essai) {
            for (std::size_t n = 0; n < c.size(); ++n) {
                indices[n] = tirer(tirage, c[n].choix.size());
            }
            if (coherents(indices)) {
                essayer(indices);
            }
        }
    }
    std::map<std::size_t, std::string> fichiers = nomsActuels(true);
    std::map<std::size_t, std::string> dossiers = nomsActuels(false);
    for (std::size_t i = 0; i < resultat.size(); ++i) {
        resultat[i].description = decrire(c, choisis[i], fichiers, dossiers);
    }
    return resultat;
}

// The bytes of the file `chemin`; throws when it cannot be read.
std::string lireOctets(const fs::path& chemin)
{
    std::ifstream entree(chemin, std::ios::binary);
    std::ostringstream octets;
    octets << entree.rdbuf();
    if (!entree || entree.bad()) {
        echouer("cannot read " + chemin.string());
    }
    return octets.str();
}

}  // namespace

bool memeContenu(const Instantane& a, const Instantane& b)
{
    return a.fichiers == b.fichiers && a.dossiers == b.dossiers && a.liens == b.liens;
}

Instantane photographier(const fs::path& racine)
{
    Instantane etat;
    for (auto it = fs::recursive_directory_iterator(racine); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& chemin = it->path();
        std::string relatif = chemin.lexically_relative(racine).generic_string();
        struct stat info {};
        if (lstat(chemin.c_str(), &info) != 0) {
            echouer("cannot stat " + chemin.string());
        }
        if (S_ISDIR(info.st_mode)) {
            etat.dossiers.insert(relatif);
        } else if (S_ISREG(info.st_mode)) {
            etat.fichiers[relatif] = lireOctets(chemin);
            etat.inodes[relatif] = static_cast<std::uint64_t>(info.st_ino);
        } else if (S_ISLNK(info.st_mode)) {
            etat.liens[relatif] = fs::read_symlink(chemin).string();
        }
    }
    return etat;
}

void ecrireEtat(const Instantane& etat, const fs::path& dossier)
{
    fs::create_directories(dossier);
    for (const std::string& d : etat.dossiers) {
        fs::create_directories(dossier / d);
    }
    for (const auto& [chemin, octets] : etat.fichiers) {
        fs::path p = dossier / chemin;
        fs::create_directories(p.parent_path());
        std::ofstream sortie(p, std::ios::binary | std::ios::trunc);
        sortie.write(octets.data(), static_cast<std::streamsize>(octets.size()));
        sortie.close();
        if (!sortie) {
            echouer("cannot write " + p.string());
        }
    }
    for (const auto& [chemin, cible] : etat.liens) {
        fs::path p = dossier / chemin;
        fs::create_directories(p.parent_path());
        fs::create_symlink(cible, p);
    }
}

std::vector<Evenement> lireEnregistrement(const fs::path& fichier)
{
    std::ifstream entree(fichier, std::ios::binary);
    if (!entree) {
        echouer("cannot read the recording " + fichier.string());
    }
    std::vector<Evenement> evenements;
    std::string ligne;
    std::size_t numero = 0;
    while (std::getline(entree, ligne)) {
        ++numero;
        evenements.push_back(lireEvenement(ligne, numero));
    }
    if (entree.bad()) {
        echouer("cannot read the recording " + fichier.string());
    }
    return evenements;
}

std::vector<EtatDePanne> etatsDePanne(const Instantane& depart, const fs::path& racine,
                                      const std::vector<Evenement>& evenements,
                                      std::size_t maximum, std::uint64_t graine)
{
    Modele modele(depart, racine, graine);
    std::vector<EtatDePanne> etats = modele.etats(0, maximum);
    for (std::size_t i = 0; i < evenements.size(); ++i) {
        modele.suivre(evenements[i], i);
        std::vector<EtatDePanne> ici = modele.etats(i + 1, maximum);
        etats.insert(etats.end(), std::make_move_iterator(ici.begin()), std::make_move_iterator(ici.end()));
    }
    return etats;
}

}  // namespace panne
