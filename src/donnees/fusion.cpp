#include "donnees/fusion.h"

#include "donnees/centimes.h"

namespace {

constexpr std::int32_t AUCUNE = -1;

// True when the fields of `a` and `b` hold the same bits.
bool memesChamps(const Genre& genre, const Ligne& a, const Ligne& b)
{
    for (int f = 0; f < genre.nbChamps; ++f) {
        if (a.champ[f] != b.champ[f]) {
            return false;
        }
    }
    return true;
}

// How many rows of `lignes` hold `cle`.
std::int32_t nombreDeCle(const Lignes& lignes, std::int32_t cle)
{
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < lignes.nb; ++i) {
        n += lignes.ligne[i].cle == cle ? 1 : 0;
    }
    return n;
}

// The three versions of one row, and how it was paired.
struct Versions {
    const Ligne& charge; // as loaded (for a row added on both sides: a new row's values)
    const Ligne& actuel; // this session's at its quit
    const Ligne& disque; // the file's now
};

// A kitty changed on both sides: the file's value plus this session's change
// in whole cents; the change of a value that cannot be counted in cents is
// added as it is. A negative result that this session's spending brings is
// reported.
std::uint32_t fusionnerCagnotte(const Genre& genre, const Versions& v, int f, const char* suffixe,
                                Rapport& rapport)
{
    const float charge = reelDe(v.charge.champ[f]);
    const float actuel = reelDe(v.actuel.champ[f]);
    const float disque = reelDe(v.disque.champ[f]);
    std::int64_t cCharge = 0, cActuel = 0, cDisque = 0;
    float somme;
    double variation;
    if (enCentimes(charge, cCharge) && enCentimes(actuel, cActuel) && enCentimes(disque, cDisque)) {
        const std::int64_t changement = cActuel - cCharge;
        if (changement == 0) {
            return v.disque.champ[f];
        }
        somme = depuisCentimes(cDisque + changement);
        variation = static_cast<double>(changement) / 100.0;
    } else {
        variation = static_cast<double>(actuel) - static_cast<double>(charge);
        somme = static_cast<float>(static_cast<double>(disque) + variation);
    }
    // Only this session's spending, on top of the others' changes, makes a
    // negative kitty worth a report: a credit never does.
    if (somme < 0.0f && variation < 0.0) {
        noter(rapport,
              "Attention : %s, %s %d%s : cagnotte négative (%.2f) : cette session y a pris %.2f, "
              "et elle est passée de %.2f à %.2f dans le fichier depuis son chargement.\n",
              genre.fichier, genre.nomCle, v.charge.cle, suffixe, static_cast<double>(somme),
              -variation, static_cast<double>(charge), static_cast<double>(disque));
    }
    return bitsDe(somme);
}

// A row of the file and this session's version of the row it pairs with,
// merged as fusion.h says. `ajoutee`: a row added on both sides.
Ligne fusionnerLigne(const Genre& genre, const Versions& v, bool ajoutee, const char* suffixe,
                     Rapport& rapport)
{
    if (genre.ligneEntiere) {
        const bool change = !memesChamps(genre, v.actuel, v.charge);
        const bool changeAilleurs = !memesChamps(genre, v.disque, v.charge);
        if (!change) {
            return v.disque;
        }
        if (changeAilleurs && !memesChamps(genre, v.actuel, v.disque)) {
            noter(rapport, "Conflit : %s, %s %d%s modifié par deux sessions, la dernière l'emporte.\n",
                  genre.fichier, genre.nomCle, v.charge.cle, suffixe);
        }
        return v.actuel;
    }
    Ligne fusion = v.disque;
    bool conflit = false;
    for (int f = 0; f < genre.nbChamps; ++f) {
        const bool change = v.actuel.champ[f] != v.charge.champ[f];
        const bool changeAilleurs = v.disque.champ[f] != v.charge.champ[f];
        if (!change) {
            continue;
        }
        if (!changeAilleurs) {
            fusion.champ[f] = v.actuel.champ[f];
        } else if (f == genre.champCagnotte) {
            fusion.champ[f] = fusionnerCagnotte(genre, v, f, suffixe, rapport);
        } else {
            conflit = conflit || v.actuel.champ[f] != v.disque.champ[f];
            fusion.champ[f] = v.actuel.champ[f];
        }
    }
    if (conflit && ajoutee) {
        noter(rapport,
              "Conflit : %s, %s %d ajouté par deux sessions avec deux états, celui de la dernière "
              "l'emporte.\n",
              genre.fichier, genre.nomCle, v.charge.cle);
    } else if (conflit) {
        noter(rapport, "Conflit : %s, %s %d%s modifié par deux sessions, la dernière l'emporte.\n",
              genre.fichier, genre.nomCle, v.charge.cle, suffixe);
    }
    return fusion;
}

// Reports that `ligne` of this session found no room in the table.
void signalerNonEcrite(const Genre& genre, const Ligne& ligne, Rapport& rapport)
{
    noter(rapport, "Tableau plein : %s, %s %d non enregistré.\n", genre.fichier, genre.nomCle,
          ligne.cle);
}

// Appends `ligne` to `resultat`. Returns false, reported, when the table is
// full.
bool ajouter(const Genre& genre, const Ligne& ligne, Lignes& resultat, Rapport& rapport)
{
    if (resultat.nb >= CAPACITE) {
        signalerNonEcrite(genre, ligne, rapport);
        return false;
    }
    resultat.ligne[resultat.nb] = ligne;
    ++resultat.nb;
    return true;
}

// The three versions of the whole table and its kind, as fusionner
// receives them.
struct TroisVersions {
    const Genre& genre;
    const Lignes& charge;         // as loaded
    const Lignes& actuel;         // at quit
    const std::int32_t* origine;  // the loaded row of each row of actuel, AUCUNE for a new one
    const Lignes& disque;         // the file now
    bool disqueComplet;           // the read of the file reached its clean end
};

// The pairs of the rows of this session with the rows of the file:
// partenaire[l] is the row of the file loaded row l pairs with (AUCUNE when
// none), parContenu[l] whether that pair was made by identical fields,
// remplace[a] the row of the file that row a of this session, added here,
// pairs with because others added its key too (AUCUNE when none), and
// pris[d] whether row d of the file is taken.
struct Paires {
    std::int32_t partenaire[CAPACITE];
    bool parContenu[CAPACITE];
    std::int32_t remplace[CAPACITE];
    bool pris[CAPACITE];
};

// What became of this session's rows once merged: gardee[l] whether loaded
// row l is still in this session's table, ajoutEcrit[a] whether row a,
// added by this session, was written.
struct Suites {
    bool gardee[CAPACITE];
    bool ajoutEcrit[CAPACITE];
};

// Pairs each loaded row with a row of the file of the same key: first with
// one whose fields are the same, then, among those left, in order. Sets
// partenaire, parContenu and pris; no row added by this session is paired
// yet.
void apparierLesChargees(const TroisVersions& t, Paires& p)
{
    for (std::int32_t d = 0; d < CAPACITE; ++d) {
        p.pris[d] = false;
    }
    for (std::int32_t l = 0; l < t.charge.nb; ++l) {
        p.partenaire[l] = AUCUNE;
        p.parContenu[l] = false;
        for (std::int32_t d = 0; d < t.disque.nb; ++d) {
            if (!p.pris[d] && t.disque.ligne[d].cle == t.charge.ligne[l].cle &&
                memesChamps(t.genre, t.disque.ligne[d], t.charge.ligne[l])) {
                p.partenaire[l] = d;
                p.parContenu[l] = true;
                p.pris[d] = true;
                break;
            }
        }
    }
    for (std::int32_t l = 0; l < t.charge.nb; ++l) {
        for (std::int32_t d = 0; d < t.disque.nb && p.partenaire[l] == AUCUNE; ++d) {
            if (!p.pris[d] && t.disque.ligne[d].cle == t.charge.ligne[l].cle) {
                p.partenaire[l] = d;
                p.pris[d] = true;
            }
        }
    }
}

// Pairs each row this session added with the first row of the file of the
// same key that nothing took yet: others added that key too. Sets remplace
// and pris.
void apparierLesAjouts(const TroisVersions& t, Paires& p)
{
    for (std::int32_t a = 0; a < t.actuel.nb; ++a) {
        p.remplace[a] = AUCUNE;
        if (t.origine[a] != AUCUNE) {
            continue;
        }
        for (std::int32_t d = 0; d < t.disque.nb; ++d) {
            if (!p.pris[d] && t.disque.ligne[d].cle == t.actuel.ligne[a].cle) {
                p.remplace[a] = d;
                p.pris[d] = true;
                break;
            }
        }
    }
}

// The room left for the new rows of this session that pair with nothing:
// CAPACITE less the rows that will be written whatever happens (this
// session's rows that pair with a row of the file or that the read of the
// file did not reach, and the rows others added).
std::int32_t compterLaPlace(const TroisVersions& t, const Paires& p)
{
    std::int32_t gardees = 0;
    for (std::int32_t a = 0; a < t.actuel.nb; ++a) {
        const bool survit = t.origine[a] == AUCUNE
                                ? p.remplace[a] != AUCUNE
                                : p.partenaire[t.origine[a]] != AUCUNE || !t.disqueComplet;
        gardees += survit ? 1 : 0;
    }
    for (std::int32_t d = 0; d < t.disque.nb; ++d) {
        gardees += p.pris[d] ? 0 : 1;
    }
    return CAPACITE - gardees;
}

// How a key is named in a report about loaded row l: "(en double)" when the
// key stands more than once and the row was not paired by its fields, ""
// otherwise.
const char* suffixeDe(const TroisVersions& t, const Paires& p, std::int32_t l)
{
    const std::int32_t cle = t.charge.ligne[l].cle;
    const bool repetee = nombreDeCle(t.charge, cle) > 1 || nombreDeCle(t.disque, cle) > 1;
    return repetee && !p.parContenu[l] ? " (en double)" : "";
}

// Row a of this session, which it added: merged with the row of the file
// others added with its key, when there is one, else appended while `place`
// lasts (taking one), else reported as not written. Returns whether it was
// written.
bool fusionnerUnAjout(const TroisVersions& t, const Paires& p, std::int32_t a,
                      std::int32_t& place, Lignes& resultat, Rapport& rapport)
{
    const Genre& genre = t.genre;
    const Ligne& ligne = t.actuel.ligne[a];
    if (p.remplace[a] != AUCUNE) {
        const Ligne& autre = t.disque.ligne[p.remplace[a]];
        Ligne fusion = ligne;
        if (genre.avecDepart) {
            Ligne depart{ligne.cle, {genre.depart[0], genre.depart[1], genre.depart[2]}};
            fusion = fusionnerLigne(genre, Versions{depart, ligne, autre}, true, "", rapport);
        } else if (!memesChamps(genre, ligne, autre)) {
            noter(rapport,
                  "Conflit : %s, %s %d ajouté par deux sessions, le dernier ajout "
                  "l'emporte.\n",
                  genre.fichier, genre.nomCle, ligne.cle);
        }
        return ajouter(genre, fusion, resultat, rapport);
    }
    if (place > 0) {
        --place;
        return ajouter(genre, ligne, resultat, rapport);
    }
    signalerNonEcrite(genre, ligne, rapport);
    return false;
}

// Row a of this session, which comes from loaded row l: merged with the row
// of the file it pairs with; kept as it is when the read of the file did not
// reach it; otherwise others deleted it, and it stays deleted, reported when
// this session changed it. Returns false only when it was to be written and
// found no room.
bool fusionnerUneChargee(const TroisVersions& t, const Paires& p, std::int32_t a,
                         std::int32_t l, Lignes& resultat, Rapport& rapport)
{
    const Genre& genre = t.genre;
    const Ligne& ligne = t.actuel.ligne[a];
    const std::int32_t d = p.partenaire[l];
    if (d != AUCUNE) {
        return ajouter(genre,
                       fusionnerLigne(genre, Versions{t.charge.ligne[l], ligne, t.disque.ligne[d]},
                                      false, suffixeDe(t, p, l), rapport),
                       resultat, rapport);
    }
    if (!t.disqueComplet) {
        return ajouter(genre, ligne, resultat, rapport);
    }
    if (!memesChamps(genre, ligne, t.charge.ligne[l])) {
        noter(rapport, "Conflit : %s, %s %d%s supprimé par une autre session, il reste supprimé.\n",
              genre.fichier, genre.nomCle, ligne.cle, suffixeDe(t, p, l));
    }
    return true;
}

// Appends this session's rows to `resultat`, in its order, each merged with
// the row of the file it pairs with, and notes in `suites` what became of
// them. Returns how many of them were left out for want of room.
std::int32_t fusionnerLaSession(const TroisVersions& t, const Paires& p, std::int32_t place,
                                Lignes& resultat, Suites& suites, Rapport& rapport)
{
    for (std::int32_t i = 0; i < CAPACITE; ++i) {
        suites.gardee[i] = false;
        suites.ajoutEcrit[i] = false;
    }
    std::int32_t omises = 0;
    for (std::int32_t a = 0; a < t.actuel.nb; ++a) {
        const std::int32_t l = t.origine[a];
        bool ecrite;
        if (l == AUCUNE) {
            ecrite = fusionnerUnAjout(t, p, a, place, resultat, rapport);
            suites.ajoutEcrit[a] = ecrite;
        } else {
            suites.gardee[l] = true;
            ecrite = fusionnerUneChargee(t, p, a, l, resultat, rapport);
        }
        omises += ecrite ? 0 : 1;
    }
    return omises;
}

// Reports the rows this session deleted that others changed: they are gone
// all the same, replaced by a row of that key this session added when one
// was written.
void signalerLesSuppressions(const TroisVersions& t, const Paires& p, const Suites& suites,
                             Rapport& rapport)
{
    const Genre& genre = t.genre;
    for (std::int32_t l = 0; l < t.charge.nb; ++l) {
        const std::int32_t d = p.partenaire[l];
        if (suites.gardee[l] || d == AUCUNE ||
            memesChamps(genre, t.charge.ligne[l], t.disque.ligne[d])) {
            continue;
        }
        bool remplacee = false;
        for (std::int32_t a = 0; a < t.actuel.nb; ++a) {
            remplacee = remplacee ||
                        (suites.ajoutEcrit[a] && t.actuel.ligne[a].cle == t.charge.ligne[l].cle);
        }
        if (remplacee) {
            noter(rapport,
                  "Conflit : %s, %s %d%s modifié par une autre session, remplacé par celui que "
                  "cette session a ajouté.\n",
                  genre.fichier, genre.nomCle, t.charge.ligne[l].cle, suffixeDe(t, p, l));
        } else {
            noter(rapport, "Conflit : %s, %s %d%s modifié par une autre session, il reste supprimé.\n",
                  genre.fichier, genre.nomCle, t.charge.ligne[l].cle, suffixeDe(t, p, l));
        }
    }
}

// Appends the rows of the file that pair with nothing, the rows others
// added, in the file's order.
void ajouterCeuxDesAutres(const TroisVersions& t, const Paires& p, Lignes& resultat,
                          Rapport& rapport)
{
    for (std::int32_t d = 0; d < t.disque.nb; ++d) {
        if (!p.pris[d]) {
            ajouter(t.genre, t.disque.ligne[d], resultat, rapport);
        }
    }
}

} // namespace

std::int32_t fusionner(const Genre& genre, const Lignes& charge, const Lignes& actuel,
                       const std::int32_t origine[], const Lignes& disque, bool disqueComplet,
                       Lignes& resultat, Rapport& rapport)
{
    const TroisVersions versions{genre, charge, actuel, origine, disque, disqueComplet};
    Paires paires;
    apparierLesChargees(versions, paires);
    apparierLesAjouts(versions, paires);
    const std::int32_t place = compterLaPlace(versions, paires);
    resultat.nb = 0;
    Suites suites;
    const std::int32_t omises =
        fusionnerLaSession(versions, paires, place, resultat, suites, rapport);
    signalerLesSuppressions(versions, paires, suites, rapport);
    ajouterCeuxDesAutres(versions, paires, resultat, rapport);
    return omises;
}
