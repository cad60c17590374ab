#include "donnees/fusion.h"

#include "entree/console.h"

namespace {

constexpr std::int32_t AUCUNE = -1;

// How many rows before row i of `lignes` hold its key.
std::int32_t rangDeCle(const Lignes& lignes, std::int32_t i)
{
    std::int32_t rang = 0;
    for (std::int32_t j = 0; j < i; ++j) {
        if (lignes.ligne[j].cle == lignes.ligne[i].cle) {
            ++rang;
        }
    }
    return rang;
}

// The row of `lignes` that holds `cle` for the (rang + 1)-th time, AUCUNE
// when there is none.
std::int32_t ligneDeRang(const Lignes& lignes, std::int32_t cle, std::int32_t rang)
{
    for (std::int32_t j = 0; j < lignes.nb; ++j) {
        if (lignes.ligne[j].cle == cle) {
            if (rang == 0) {
                return j;
            }
            --rang;
        }
    }
    return AUCUNE;
}

bool memesChamps(const Genre& genre, const Ligne& a, const Ligne& b)
{
    for (int f = 0; f < genre.nbChamps; ++f) {
        if (a.champ[f] != b.champ[f]) {
            return false;
        }
    }
    return true;
}

// A row of the file and this session's version of the loaded row it pairs
// with, merged field by field.
Ligne fusionnerLigne(const Genre& genre, const Ligne& charge, const Ligne& actuel,
                     const Ligne& disque)
{
    Ligne fusion = disque;
    bool conflit = false;
    for (int f = 0; f < genre.nbChamps; ++f) {
        const bool change = actuel.champ[f] != charge.champ[f];
        const bool changeAilleurs = disque.champ[f] != charge.champ[f];
        if (!change) {
            continue;
        }
        if (!changeAilleurs) {
            fusion.champ[f] = actuel.champ[f];
        } else if (f == genre.champCagnotte) {
            const double variation = static_cast<double>(reelDe(actuel.champ[f])) -
                                     static_cast<double>(reelDe(charge.champ[f]));
            const float somme =
                static_cast<float>(static_cast<double>(reelDe(disque.champ[f])) + variation);
            fusion.champ[f] = bitsDe(somme);
            // Only this session's spending, on top of the others' changes,
            // makes a negative kitty worth a report: a credit never does.
            if (somme < 0.0f && variation < 0.0) {
                ecrireErreur("Attention : %s, %s %d : cagnotte négative (%.2f), dépensée par "
                             "plusieurs sessions.\n",
                             genre.fichier, genre.nomCle, charge.cle, static_cast<double>(somme));
            }
        } else {
            conflit = conflit || actuel.champ[f] != disque.champ[f];
            fusion.champ[f] = actuel.champ[f];
        }
    }
    if (conflit) {
        ecrireErreur("Conflit : %s, %s %d modifié par deux sessions, la dernière l'emporte.\n",
                     genre.fichier, genre.nomCle, charge.cle);
    }
    return fusion;
}

void signalerNonEcrite(const Genre& genre, const Ligne& ligne)
{
    ecrireErreur("Tableau plein : %s, %s %d non enregistré.\n", genre.fichier, genre.nomCle,
                 ligne.cle);
}

// Appends `ligne` to `resultat`, or reports that it is not written when the
// table is full.
void ajouter(const Genre& genre, const Ligne& ligne, Lignes& resultat)
{
    if (resultat.nb >= CAPACITE) {
        signalerNonEcrite(genre, ligne);
        return;
    }
    resultat.ligne[resultat.nb] = ligne;
    ++resultat.nb;
}

} // namespace

void fusionner(const Genre& genre, const Lignes& charge, const Lignes& actuel,
               const std::int32_t origine[], const Lignes& disque, bool disqueComplet,
               Lignes& resultat)
{
    // The row of the file each loaded row pairs with, and the rows of the
    // file already accounted for (paired, or taken by a key this session
    // added as well).
    std::int32_t partenaire[CAPACITE];
    bool pris[CAPACITE] = {};
    for (std::int32_t l = 0; l < charge.nb; ++l) {
        partenaire[l] = ligneDeRang(disque, charge.ligne[l].cle, rangDeCle(charge, l));
        if (partenaire[l] != AUCUNE) {
            pris[partenaire[l]] = true;
        }
    }

    // A row this session added whose key others added too takes the place
    // of the first such row of the file.
    std::int32_t remplace[CAPACITE];
    for (std::int32_t a = 0; a < actuel.nb; ++a) {
        remplace[a] = AUCUNE;
        if (origine[a] != AUCUNE) {
            continue;
        }
        for (std::int32_t d = 0; d < disque.nb; ++d) {
            if (!pris[d] && disque.ligne[d].cle == actuel.ligne[a].cle) {
                remplace[a] = d;
                pris[d] = true;
                break;
            }
        }
    }

    // The rows that will be written whatever happens, so that the new rows
    // of this session know how many of them still fit.
    std::int32_t gardees = 0;
    for (std::int32_t a = 0; a < actuel.nb; ++a) {
        const bool survit = origine[a] == AUCUNE ? remplace[a] != AUCUNE
                                                 : partenaire[origine[a]] != AUCUNE || !disqueComplet;
        gardees += survit ? 1 : 0;
    }
    for (std::int32_t d = 0; d < disque.nb; ++d) {
        gardees += pris[d] ? 0 : 1;
    }
    std::int32_t place = CAPACITE - gardees;

    resultat.nb = 0;
    bool garde[CAPACITE] = {};
    for (std::int32_t a = 0; a < actuel.nb; ++a) {
        const Ligne& ligne = actuel.ligne[a];
        const std::int32_t l = origine[a];
        if (l == AUCUNE) {
            if (remplace[a] != AUCUNE) {
                if (!memesChamps(genre, ligne, disque.ligne[remplace[a]])) {
                    ecrireErreur(
                        "Conflit : %s, %s %d ajouté par deux sessions, le dernier ajout l'emporte.\n",
                        genre.fichier, genre.nomCle, ligne.cle);
                }
                ajouter(genre, ligne, resultat);
            } else if (place > 0) {
                --place;
                ajouter(genre, ligne, resultat);
            } else {
                signalerNonEcrite(genre, ligne);
            }
            continue;
        }
        garde[l] = true;
        const std::int32_t d = partenaire[l];
        if (d != AUCUNE) {
            ajouter(genre, fusionnerLigne(genre, charge.ligne[l], ligne, disque.ligne[d]), resultat);
        } else if (!disqueComplet) {
            ajouter(genre, ligne, resultat);
        } else if (!memesChamps(genre, ligne, charge.ligne[l])) {
            ecrireErreur("Conflit : %s, %s %d supprimé par une autre session, il reste supprimé.\n",
                         genre.fichier, genre.nomCle, ligne.cle);
        }
    }

    // The rows this session deleted: gone, even when others changed them.
    for (std::int32_t l = 0; l < charge.nb; ++l) {
        const std::int32_t d = partenaire[l];
        if (!garde[l] && d != AUCUNE && !memesChamps(genre, charge.ligne[l], disque.ligne[d])) {
            ecrireErreur("Conflit : %s, %s %d modifié par une autre session, il reste supprimé.\n",
                         genre.fichier, genre.nomCle, charge.ligne[l].cle);
        }
    }

    // The rows others added, in the file's order.
    for (std::int32_t d = 0; d < disque.nb; ++d) {
        if (!pris[d]) {
            ajouter(genre, disque.ligne[d], resultat);
        }
    }
}
