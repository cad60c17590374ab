#include "donnees/fusion.h"

#include "donnees/centimes.h"

namespace {

constexpr std::int32_t AUCUNE = -1;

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

// The pairs of the loaded rows with the rows of the file: partenaire[l] is
// the row of the file loaded row l pairs with (AUCUNE when none), pris[d]
// whether row d of the file is taken, parContenu[l] whether the pair was
// made by identical fields.
struct Paires {
    std::int32_t partenaire[CAPACITE];
    bool parContenu[CAPACITE];
    bool pris[CAPACITE];
};

void apparier(const Genre& genre, const Lignes& charge, const Lignes& disque, Paires& p)
{
    for (std::int32_t d = 0; d < CAPACITE; ++d) {
        p.pris[d] = false;
    }
    for (std::int32_t l = 0; l < charge.nb; ++l) {
        p.partenaire[l] = AUCUNE;
        p.parContenu[l] = false;
        for (std::int32_t d = 0; d < disque.nb; ++d) {
            if (!p.pris[d] && disque.ligne[d].cle == charge.ligne[l].cle &&
                memesChamps(genre, disque.ligne[d], charge.ligne[l])) {
                p.partenaire[l] = d;
                p.parContenu[l] = true;
                p.pris[d] = true;
                break;
            }
        }
    }
    for (std::int32_t l = 0; l < charge.nb; ++l) {
        for (std::int32_t d = 0; d < disque.nb && p.partenaire[l] == AUCUNE; ++d) {
            if (!p.pris[d] && disque.ligne[d].cle == charge.ligne[l].cle) {
                p.partenaire[l] = d;
                p.pris[d] = true;
            }
        }
    }
}

} // namespace

std::int32_t fusionner(const Genre& genre, const Lignes& charge, const Lignes& actuel,
                       const std::int32_t origine[], const Lignes& disque, bool disqueComplet,
                       Lignes& resultat, Rapport& rapport)
{
    Paires paires;
    apparier(genre, charge, disque, paires);

    // How a key is named in a report about loaded row l: "(en double)" when
    // the key stands more than once and the row was not paired by its fields.
    auto suffixe = [&](std::int32_t l) {
        const std::int32_t cle = charge.ligne[l].cle;
        const bool repetee = nombreDeCle(charge, cle) > 1 || nombreDeCle(disque, cle) > 1;
        return repetee && !paires.parContenu[l] ? " (en double)" : "";
    };

    // A row this session added whose key others added too pairs with the
    // first such row of the file.
    std::int32_t remplace[CAPACITE];
    for (std::int32_t a = 0; a < actuel.nb; ++a) {
        remplace[a] = AUCUNE;
        if (origine[a] != AUCUNE) {
            continue;
        }
        for (std::int32_t d = 0; d < disque.nb; ++d) {
            if (!paires.pris[d] && disque.ligne[d].cle == actuel.ligne[a].cle) {
                remplace[a] = d;
                paires.pris[d] = true;
                break;
            }
        }
    }

    // The rows that will be written whatever happens, so that the new rows
    // of this session know how many of them still fit.
    std::int32_t gardees = 0;
    for (std::int32_t a = 0; a < actuel.nb; ++a) {
        const bool survit = origine[a] == AUCUNE
                                ? remplace[a] != AUCUNE
                                : paires.partenaire[origine[a]] != AUCUNE || !disqueComplet;
        gardees += survit ? 1 : 0;
    }
    for (std::int32_t d = 0; d < disque.nb; ++d) {
        gardees += paires.pris[d] ? 0 : 1;
    }
    std::int32_t place = CAPACITE - gardees;

    std::int32_t omises = 0;
    resultat.nb = 0;
    bool garde[CAPACITE] = {};
    bool ajoutEcrit[CAPACITE] = {};
    for (std::int32_t a = 0; a < actuel.nb; ++a) {
        const Ligne& ligne = actuel.ligne[a];
        const std::int32_t l = origine[a];
        if (l == AUCUNE) {
            if (remplace[a] != AUCUNE) {
                const Ligne& autre = disque.ligne[remplace[a]];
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
                ajoutEcrit[a] = ajouter(genre, fusion, resultat, rapport);
            } else if (place > 0) {
                --place;
                ajoutEcrit[a] = ajouter(genre, ligne, resultat, rapport);
            } else {
                signalerNonEcrite(genre, ligne, rapport);
            }
            omises += ajoutEcrit[a] ? 0 : 1;
            continue;
        }
        garde[l] = true;
        const std::int32_t d = paires.partenaire[l];
        bool ecrite = true;
        if (d != AUCUNE) {
            ecrite = ajouter(genre,
                             fusionnerLigne(genre, Versions{charge.ligne[l], ligne, disque.ligne[d]},
                                            false, suffixe(l), rapport),
                             resultat, rapport);
        } else if (!disqueComplet) {
            ecrite = ajouter(genre, ligne, resultat, rapport);
        } else if (!memesChamps(genre, ligne, charge.ligne[l])) {
            noter(rapport, "Conflit : %s, %s %d%s supprimé par une autre session, il reste supprimé.\n",
                  genre.fichier, genre.nomCle, ligne.cle, suffixe(l));
        }
        omises += ecrite ? 0 : 1;
    }

    // The rows this session deleted: gone, even when others changed them;
    // a row of that key this session added takes their place.
    for (std::int32_t l = 0; l < charge.nb; ++l) {
        const std::int32_t d = paires.partenaire[l];
        if (garde[l] || d == AUCUNE || memesChamps(genre, charge.ligne[l], disque.ligne[d])) {
            continue;
        }
        bool remplacee = false;
        for (std::int32_t a = 0; a < actuel.nb; ++a) {
            remplacee = remplacee || (ajoutEcrit[a] && actuel.ligne[a].cle == charge.ligne[l].cle);
        }
        if (remplacee) {
            noter(rapport,
                  "Conflit : %s, %s %d%s modifié par une autre session, remplacé par celui que "
                  "cette session a ajouté.\n",
                  genre.fichier, genre.nomCle, charge.ligne[l].cle, suffixe(l));
        } else {
            noter(rapport, "Conflit : %s, %s %d%s modifié par une autre session, il reste supprimé.\n",
                  genre.fichier, genre.nomCle, charge.ligne[l].cle, suffixe(l));
        }
    }

    // The rows others added, in the file's order.
    for (std::int32_t d = 0; d < disque.nb; ++d) {
        if (!paires.pris[d]) {
            ajouter(genre, disque.ligne[d], resultat, rapport);
        }
    }
    return omises;
}
