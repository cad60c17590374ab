// The merge of a save that other sessions may have preceded: the three
// versions of a table (as loaded, at quit, in the file now) by key and field.
#include "donnees/enregistrement.h"
#include "donnees/fusion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

const Genre& CLIENTS = GENRE_CLIENTS;
const Genre& ARTICLES = GENRE_ARTICLES;

// The tables hold their fields as 32-bit patterns. Copying the bytes keeps the exact value,
// including the sign of a zero and the payload of a NaN, which a numeric conversion would lose.
std::uint32_t bits(float f)
{
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// A client row in readable form: cagnotte goes to champ[0] as float bits, etat to champ[1] as an
// integer, and champ[2] stays 0.
struct Client {
    std::int32_t numero;
    float cagnotte;
    std::int32_t etat;
};

Lignes clients(const std::vector<Client>& rangs)
{
    Lignes l{};
    // A failed EXPECT lets the function go on, and an ASSERT cannot be used in a function that
    // returns a value. The check in the loop is therefore what keeps an oversized list from
    // writing past the array.
    EXPECT_LE(rangs.size(), static_cast<std::size_t>(CAPACITE));
    for (const Client& c : rangs) {
        if (l.nb == CAPACITE) {
            break;
        }
        l.ligne[l.nb++] = Ligne{c.numero, {bits(c.cagnotte), static_cast<std::uint32_t>(c.etat), 0}};
    }
    return l;
}

// A table as text, one "numero cagnotte etat" a row, for readable failures.
std::string texte(const Lignes& l)
{
    std::string t;
    for (std::int32_t i = 0; i < l.nb; ++i) {
        float cagnotte;
        std::memcpy(&cagnotte, &l.ligne[i].champ[0], sizeof cagnotte);
        char rang[64];
        // Two decimals hide the last bits of a float, so expected texts can be written by hand;
        // the sign of a negative zero still shows, as "-0.00".
        std::snprintf(rang, sizeof rang, "%d %.2f %d\n", l.ligne[i].cle,
                      static_cast<double>(cagnotte), static_cast<std::int32_t>(l.ligne[i].champ[1]));
        t += rang;
    }
    return t;
}

// One merge to check. attendu is the merged table in the form given by texte, row order included,
// and an empty erreur means that the merge must report nothing.
struct Cas {
    const char* nom;
    std::vector<Client> charge;
    std::vector<Client> actuel;
    std::vector<std::int32_t> origine; // empty: each current row is the loaded row of its index
    std::vector<Client> disque;
    bool disqueComplet;
    std::string attendu;
    std::string erreur;
};

// Builds the three tables and the origins, runs the merge on a fresh report, then compares both
// the report and the merged rows as text. The trace names the case, since many cases share these
// two checks.
void verifier(const Cas& c)
{
    SCOPED_TRACE(c.nom);
    Lignes charge = clients(c.charge);
    Lignes actuel = clients(c.actuel);
    Lignes disque = clients(c.disque);
    std::int32_t origine[CAPACITE];
    // Each slot is filled, -1 standing for a row this session added. With three loaded rows, {0,
    // 2} becomes 0, 2, -1, -1 and so on, so loaded row 1 has no current row and counts as deleted;
    // an empty list gives 0, 1, 2, then -1.
    for (std::int32_t i = 0; i < CAPACITE; ++i) {
        origine[i] = i < static_cast<std::int32_t>(c.origine.size()) ? c.origine[i]
                     : c.origine.empty() && i < charge.nb ? i
                                                           : -1;
    }
    Lignes resultat{};
    Rapport rapport;
    commencerRapport(rapport, CLIENTS.fichier);
    fusionner(CLIENTS, charge, actuel, origine, disque, c.disqueComplet, resultat, rapport);
    // The text is taken by its length rather than up to a terminating zero, so what an empty
    // report holds beyond rempli does not matter.
    EXPECT_EQ(std::string(rapport.texte, rapport.rempli), c.erreur);
    EXPECT_EQ(texte(resultat), c.attendu);
}

TEST(Fusion, SansAutreSessionLaTableDeLaSessionTelleQuelle)
{
    // Key 2 stands twice on purpose. In the second case the origins {0, 2, 3, -1} say that the row
    // left with key 2 is the second one, with its state changed, and that the first was deleted;
    // the key alone could not tell.
    const std::vector<Client> charge{{1, 1.0f, 0}, {2, 2.0f, 1}, {2, 3.0f, 0}, {3, 4.0f, 7}};
    const Cas cas[] = {
        {"rien de changé", charge, charge, {}, charge, true,
         "1 1.00 0\n2 2.00 1\n2 3.00 0\n3 4.00 7\n", ""},
        {"changée, supprimée, ajoutée", charge, {{1, 1.0f, 0}, {2, 3.0f, 1}, {3, 4.5f, 7}, {9, 0.0f, 0}},
         {0, 2, 3, -1}, charge, true, "1 1.00 0\n2 3.00 1\n3 4.50 7\n9 0.00 0\n", ""},
        {"fichier absent au chargement et maintenant", {}, {{5, 0.0f, 0}}, {-1}, {}, false,
         "5 0.00 0\n", ""},
        {"lecture arrêtée tôt au chargement et maintenant", {{1, 1.0f, 0}}, {{1, 2.0f, 0}}, {},
         {{1, 1.0f, 0}}, false, "1 2.00 0\n", ""},
    };
    for (const Cas& c : cas) {
        verifier(c);
    }
}

TEST(Fusion, LaCagnotteChangeeDesDeuxCotesCompteChaqueVariation)
{
    // The session's own variation is added to what the file holds now: 22.00 + (21.50 - 20.00) =
    // 23.50. The same sum may go below zero, 2.00 + (2.00 - 10.00) = -6.00, and is then written as
    // it is and reported, not cut to 0.
    const Cas cas[] = {
        {"deux crédits", {{1234, 20.0f, 0}}, {{1234, 21.5f, 0}}, {}, {{1234, 22.0f, 0}}, true,
         "1234 23.50 0\n", ""},
        {"un crédit ici, une dépense ailleurs", {{1234, 20.0f, 0}}, {{1234, 21.5f, 0}}, {},
         {{1234, 8.0f, 0}}, true, "1234 9.50 0\n", ""},
        {"dépensée deux fois", {{1234, 10.0f, 0}}, {{1234, 2.0f, 0}}, {}, {{1234, 2.0f, 0}}, true,
         "1234 -6.00 0\n",
         "Attention : donnee/client.txt, client 1234 : cagnotte négative (-6.00) : cette session "
         "y a pris 8.00, et elle est passée de 10.00 à 2.00 dans le fichier depuis son "
         "chargement.\n"},
        {"dépensée ici après une remise à zéro ailleurs", {{1234, 20.0f, 0}}, {{1234, 8.0f, 0}}, {},
         {{1234, 0.0f, 0}}, true, "1234 -12.00 0\n",
         "Attention : donnee/client.txt, client 1234 : cagnotte négative (-12.00) : cette session "
         "y a pris 12.00, et elle est passée de 20.00 à 0.00 dans le fichier depuis son "
         "chargement.\n"},
        {"changée ailleurs seulement", {{1234, 10.0f, 0}}, {{1234, 10.0f, 0}}, {},
         {{1234, 12.0f, 0}}, true, "1234 12.00 0\n", ""},
    };
    for (const Cas& c : cas) {
        verifier(c);
    }
}

// A kitty left negative is reported by the save whose own spending, added to
// the others' changes, leaves it so: a credit never brings the report.
TEST(Fusion, SeuleUneDepenseDeCetteSessionSignaleUneCagnotteNegative)
{
    // Both results are negative, -4.00 + 1.50 = -2.50 and -6.00 + 1.00 = -5.00, yet the report
    // stays empty because this session's variation is positive in each.
    const Cas cas[] = {
        {"deux crédits sur une cagnotte déjà négative", {{1234, -5.0f, 0}}, {{1234, -3.5f, 0}}, {},
         {{1234, -4.0f, 0}}, true, "1234 -2.50 0\n", ""},
        {"un crédit ici, dépensée deux fois ailleurs", {{1234, 10.0f, 0}}, {{1234, 11.0f, 0}}, {},
         {{1234, -6.0f, 0}}, true, "1234 -5.00 0\n", ""},
    };
    for (const Cas& c : cas) {
        verifier(c);
    }
}

TEST(Fusion, ChampParChampLaSuspensionEtLeCreditTiennentTousDeux)
{
    // A field changed on one side takes that side's value, so a credit here and a suspension
    // elsewhere both hold. A state cannot be summed like a kitty: with 0 loaded, 1 here and 5 in
    // the file, this session's 1 is written and the conflict reported, while the same new state on
    // both sides is no conflict.
    const Cas cas[] = {
        {"suspendu ailleurs, crédité ici", {{1234, 20.0f, 0}}, {{1234, 21.5f, 0}}, {},
         {{1234, 20.0f, 1}}, true, "1234 21.50 1\n", ""},
        {"état changé des deux côtés autrement", {{1234, 20.0f, 0}}, {{1234, 20.0f, 1}}, {},
         {{1234, 20.0f, 5}}, true, "1234 20.00 1\n",
         "Conflit : donnee/client.txt, client 1234 modifié par deux sessions, la dernière "
         "l'emporte.\n"},
        {"état changé des deux côtés pareil", {{1234, 20.0f, 0}}, {{1234, 20.0f, 1}}, {},
         {{1234, 20.0f, 1}}, true, "1234 20.00 1\n", ""},
    };
    for (const Cas& c : cas) {
        verifier(c);
    }
}

TEST(Fusion, UneLigneSupprimeeDUnCoteEtChangeeDeLAutreResteSupprimee)
{
    const std::vector<Client> charge{{1, 1.0f, 0}, {2, 2.0f, 0}, {3, 3.0f, 0}};
    // A deletion wins from either side, and is reported when the other side had changed the row,
    // since that change is lost. If the other side left the row intact or deleted it too, nothing
    // is lost and the report stays empty.
    const Cas cas[] = {
        {"supprimée ailleurs, créditée ici", charge, {{1, 1.0f, 0}, {2, 2.5f, 0}, {3, 3.0f, 0}}, {},
         {{1, 1.0f, 0}, {3, 3.0f, 0}}, true, "1 1.00 0\n3 3.00 0\n",
         "Conflit : donnee/client.txt, client 2 supprimé par une autre session, il reste "
         "supprimé.\n"},
        {"supprimée ailleurs, intacte ici", charge, charge, {}, {{1, 1.0f, 0}, {3, 3.0f, 0}}, true,
         "1 1.00 0\n3 3.00 0\n", ""},
        {"supprimée ici, suspendue ailleurs", charge, {{1, 1.0f, 0}, {3, 3.0f, 0}}, {0, 2},
         {{1, 1.0f, 0}, {2, 2.0f, 1}, {3, 3.0f, 0}}, true, "1 1.00 0\n3 3.00 0\n",
         "Conflit : donnee/client.txt, client 2 modifié par une autre session, il reste "
         "supprimé.\n"},
        {"supprimée ici, intacte ailleurs", charge, {{1, 1.0f, 0}, {3, 3.0f, 0}}, {0, 2}, charge,
         true, "1 1.00 0\n3 3.00 0\n", ""},
        {"supprimée des deux côtés", charge, {{1, 1.0f, 0}, {3, 3.0f, 0}}, {0, 2},
         {{1, 1.0f, 0}, {3, 3.0f, 0}}, true, "1 1.00 0\n3 3.00 0\n", ""},
    };
    for (const Cas& c : cas) {
        verifier(c);
    }
}

TEST(Fusion, LesLignesAjouteesAilleursSuiventDansLOrdreDuFichier)
{
    // This session's rows come first, in its own order, which the origins {1, 0, -1} show to be
    // swapped. Client 7 heads the file but was not loaded, so it follows client 8, added here, and
    // comes before client 6 as in the file. An addition with the same key on both sides gives a
    // single row.
    const Cas cas[] = {
        {"ajouts des deux côtés", {{1, 1.0f, 0}, {2, 2.0f, 0}},
         {{2, 2.0f, 0}, {1, 1.0f, 0}, {8, 0.0f, 0}}, {1, 0, -1},
         {{7, 0.0f, 0}, {1, 1.0f, 0}, {6, 0.0f, 1}, {2, 2.0f, 0}}, true,
         "2 2.00 0\n1 1.00 0\n8 0.00 0\n7 0.00 0\n6 0.00 1\n", ""},
        {"même ajout des deux côtés", {{1, 1.0f, 0}}, {{1, 1.0f, 0}, {5, 0.0f, 0}}, {0, -1},
         {{1, 1.0f, 0}, {5, 0.0f, 0}}, true, "1 1.00 0\n5 0.00 0\n", ""},
    };
    for (const Cas& c : cas) {
        verifier(c);
    }
}

// A client added by two sessions is merged as though this session had loaded
// the other's row with a new row's values: kitty 0.00, state 0.
TEST(Fusion, UnClientAjouteDesDeuxCotesGardeCeQuiEstArriveEntreTemps)
{
    // With 0.00 and 0 as the common starting point, a kitty of 1.50 in the file is a change made
    // elsewhere and is kept. States 5 and 1 both differ from 0 and from each other, so this
    // session's 5 is written and a conflict reported.
    const Cas cas[] = {
        {"crédité entre les deux ajouts", {}, {{5000, 0.0f, 0}}, {-1}, {{5000, 1.5f, 0}}, true,
         "5000 1.50 0\n", ""},
        {"suspendu entre les deux ajouts", {}, {{5000, 0.0f, 0}}, {-1}, {{5000, 0.0f, 1}}, true,
         "5000 0.00 1\n", ""},
        {"suspendu ici seulement", {}, {{5000, 0.0f, 1}}, {-1}, {{5000, 1.5f, 0}}, true,
         "5000 1.50 1\n", ""},
        {"deux états différents", {}, {{5000, 0.0f, 5}}, {-1}, {{5000, 1.5f, 1}}, true,
         "5000 1.50 5\n",
         "Conflit : donnee/client.txt, client 5000 ajouté par deux sessions avec deux états, "
         "celui de la dernière l'emporte.\n"},
    };
    for (const Cas& c : cas) {
        verifier(c);
    }
}

// Adding then removing a cart line leaves a kitty a few units of its last
// place off: that is no change, and leaves what the file holds.
TEST(Fusion, UnBruitDeFlottantNEstPasUneDepense)
{
    // Two steps towards zero put the value about 0.0000005 below 3.3. Its bits do differ from the
    // loaded ones, so comparing bits is not enough here: taken as a spending, the gap would turn
    // the file's 0.00 into a tiny negative kitty.
    const float bruit = std::nextafterf(std::nextafterf(3.3f, 0.0f), 0.0f);
    const Cas cas[] = {
        {"bruit ici, vidée ailleurs", {{2001, 3.3f, 0}}, {{2001, bruit, 0}}, {}, {{2001, 0.0f, 0}},
         true, "2001 0.00 0\n", ""},
        {"bruit ici, créditée ailleurs", {{2001, 3.3f, 0}}, {{2001, bruit, 0}}, {},
         {{2001, 4.3f, 0}}, true, "2001 4.30 0\n", ""},
        {"vidée ici, un bruit ailleurs : jamais -0.00", {{2001, 3.45f, 0}}, {{2001, 0.0f, 0}}, {},
         {{2001, 3.45f - 0.0000001f, 0}}, true, "2001 0.00 0\n", ""},
    };
    for (const Cas& c : cas) {
        verifier(c);
    }
}

// A key that stands more than once: its rows pair with the file's by their
// fields first, then in order, so the files end as they would with distinct
// keys; a row paired only by its place is named "(en double)".
TEST(Fusion, UneCleRepeteeNeDeplaceJamaisUnChangementSurUneAutreLigne)
{
    // The two rows of client 1234 differ by their kitty, 20.00 and 5.00. When the file keeps just
    // the 5.00 row, equal fields pair it with the third loaded row, so the row deleted elsewhere
    // is the first. Pairing by order alone would put this session's 1.50 credit on the wrong row
    // and give 6.50.
    const std::vector<Client> charge{{1234, 20.0f, 0}, {2001, 3.3f, 0}, {1234, 5.0f, 0}};
    const Cas cas[] = {
        {"créditée ici, la première supprimée ailleurs", charge,
         {{1234, 21.5f, 0}, {2001, 3.3f, 0}, {1234, 5.0f, 0}}, {},
         {{2001, 3.3f, 0}, {1234, 5.0f, 0}}, true, "2001 3.30 0\n1234 5.00 0\n",
         "Conflit : donnee/client.txt, client 1234 (en double) supprimé par une autre session, il "
         "reste supprimé.\n"},
        {"supprimée ici, la première créditée ailleurs", charge,
         {{2001, 3.3f, 0}, {1234, 5.0f, 0}}, {1, 2},
         {{1234, 21.5f, 0}, {2001, 3.3f, 0}, {1234, 5.0f, 0}}, true, "2001 3.30 0\n1234 5.00 0\n",
         "Conflit : donnee/client.txt, client 1234 (en double) modifié par une autre session, il "
         "reste supprimé.\n"},
        {"la première créditée des deux côtés", charge,
         {{1234, 21.5f, 0}, {2001, 3.3f, 0}, {1234, 5.0f, 0}}, {},
         {{1234, 22.0f, 0}, {2001, 3.3f, 0}, {1234, 5.0f, 0}}, true,
         "1234 23.50 0\n2001 3.30 0\n1234 5.00 0\n", ""},
    };
    for (const Cas& c : cas) {
        verifier(c);
    }
}

// A client deleted then added again here (to clear its kitty) after another
// session credited it: the file holds the new row, and the report says so.
TEST(Fusion, UnClientSupprimePuisRajouteIciEstRemplace)
{
    // The origin -1 makes the new 1234 row an addition and leaves loaded row 0 deleted. Had it
    // been tied to row 0, the kitty would have been merged as a variation, 21.50 + (0.00 - 20.00)
    // = 1.50, and the reset would not have held.
    verifier({"remis à zéro ici, crédité ailleurs", {{1234, 20.0f, 0}, {2001, 3.3f, 0}},
              {{2001, 3.3f, 0}, {1234, 0.0f, 0}}, {1, -1}, {{1234, 21.5f, 0}, {2001, 3.3f, 0}}, true,
              "2001 3.30 0\n1234 0.00 0\n",
              "Conflit : donnee/client.txt, client 1234 modifié par une autre session, remplacé par "
              "celui que cette session a ajouté.\n"});
}

TEST(Fusion, LaKiemeLigneDUneCleRepeteeVaAvecLaKieme)
{
    // The file's first row still equals the first loaded one and pairs with it; the other, whose
    // state changed, pairs with the loaded row that remains. The credit thus lands on the first
    // row, 1.00 + 0.50, and the state 1 on the second.
    verifier({"la seconde changée ailleurs", {{5, 1.0f, 0}, {5, 2.0f, 0}},
              {{5, 1.5f, 0}, {5, 2.0f, 0}}, {}, {{5, 1.0f, 0}, {5, 2.0f, 1}}, true,
              "5 1.50 0\n5 2.00 1\n", ""});
}

TEST(Fusion, CeQueLaLectureDuFichierNAPasAtteintCompteCommeInchange)
{
    const std::vector<Client> charge{{1, 1.0f, 0}, {2, 2.0f, 0}, {3, 3.0f, 0}};
    // With disqueComplet false, a loaded row missing from disque is not taken for a deletion: it
    // keeps this session's values. Rows that were read still count, so client 1 takes the file's
    // state 1. With true, clients 2 and 3 would be dropped as deleted elsewhere.
    const Cas cas[] = {
        {"fichier disparu", charge, {{1, 1.0f, 0}, {2, 2.5f, 0}, {3, 3.0f, 0}}, {}, {}, false,
         "1 1.00 0\n2 2.50 0\n3 3.00 0\n", ""},
        {"lecture arrêtée après la première ligne", charge, charge, {}, {{1, 1.0f, 1}}, false,
         "1 1.00 1\n2 2.00 0\n3 3.00 0\n", ""},
    };
    for (const Cas& c : cas) {
        verifier(c);
    }
}

TEST(Fusion, UneValeurNeChangeQueSiSesBitsChangent)
{
    const float nan = std::nanf("");
    // A NaN is unequal to itself, so a comparison of floats would see a change here, and adding
    // its variation would turn the file's 3.00 into NaN.
    verifier({"NaN laissé tel quel", {{1, nan, 0}}, {{1, nan, 0}}, {}, {{1, 3.0f, 0}}, true,
              "1 3.00 0\n", ""});
    // The reverse case: the two zeros are equal as floats but differ in their sign bit, so this
    // counts as a change. The file still holds the loaded value, and the session's own value is
    // written, sign included.
    verifier({"moins zéro n'est pas zéro", {{1, 0.0f, 0}}, {{1, -0.0f, 0}}, {}, {{1, 0.0f, 0}},
              true, "1 -0.00 0\n", ""});
}

TEST(Fusion, AuDelaDeCentLignesLesAjoutsDeCetteSessionNeSontPasEcrits)
{
    std::vector<Client> charge;
    // Keys 1 to 99 leave one free place in a table of 100. Each side then adds a client of its
    // own, 500 here and 400 in the file, which makes 101 rows for 100 places.
    for (int i = 1; i <= 99; ++i) {
        charge.push_back({i, 0.0f, 0});
    }
    std::vector<Client> actuel = charge;
    actuel.push_back({500, 0.0f, 0});
    std::vector<std::int32_t> origine;
    for (int i = 0; i < 99; ++i) {
        origine.push_back(i);
    }
    origine.push_back(-1);
    std::vector<Client> disque = charge;
    disque.push_back({400, 0.0f, 0});
    // The file's addition keeps its place, so the result equals what the file already holds, and
    // this session's client 500 is the one left out and named in the report.
    std::string attendu = texte(clients(disque));
    verifier({"99 lignes, un ajout de chaque côté", charge, actuel, origine, disque, true, attendu,
              "Tableau plein : donnee/client.txt, client 500 non enregistré.\n"});

    // Room made by a deletion of this session is room for its addition.
    actuel.erase(actuel.begin());
    // Origins go by row index, so the two lists must lose the same entry; otherwise each remaining
    // row would be tied to the loaded row before its own.
    origine.erase(origine.begin());
    // The 98 rows left, then 500 and 400, make exactly 100. Client 500 now comes ahead of 400
    // because this session's rows precede those added elsewhere. Client 1 is still in the file but
    // unchanged there, so its deletion is not reported.
    std::vector<Client> attenduLignes(charge.begin() + 1, charge.end());
    attenduLignes.push_back({500, 0.0f, 0});
    attenduLignes.push_back({400, 0.0f, 0});
    verifier({"une suppression fait une place", charge, actuel, origine, disque, true,
              texte(clients(attenduLignes)), ""});
}

// The modify dialogue types an article's three figures together: changed on
// both sides, the article takes this session's whole row.
TEST(Fusion, UnArticleChangeDesDeuxCotesPrendLaLigneEntiereDeLaDerniere)
{
    // The tables are filled by hand because the clients and texte helpers treat the second field
    // as an integer state and leave the third out, while an article has three float fields.
    Lignes charge{}, actuel{}, disque{}, resultat{};
    charge.nb = actuel.nb = disque.nb = 1;
    charge.ligne[0] = Ligne{101, {bits(1.0f), bits(2.0f), bits(3.0f)}};
    actuel.ligne[0] = Ligne{101, {bits(1.0f), bits(2.5f), bits(4.0f)}};
    // Against the loaded row, this session changed the second and third figures and the file the
    // first and third. A merge by field would give 5.0, 2.5, 4.0, a mix that neither session
    // typed; the result must be 1.0, 2.5, 4.0.
    disque.ligne[0] = Ligne{101, {bits(5.0f), bits(2.0f), bits(3.5f)}};
    std::int32_t origine[CAPACITE];
    for (std::int32_t i = 0; i < CAPACITE; ++i) {
        origine[i] = i == 0 ? 0 : -1;
    }
    Rapport rapport;
    commencerRapport(rapport, ARTICLES.fichier);
    fusionner(ARTICLES, charge, actuel, origine, disque, true, resultat, rapport);
    EXPECT_EQ(std::string(rapport.texte, rapport.rempli),
              "Conflit : donnee/articles.txt, article 101 modifié par deux sessions, la dernière "
              "l'emporte.\n");
    // An ASSERT, so that the test ends here if the merge gave no row, rather than going on to
    // compare the fields of an unfilled one.
    ASSERT_EQ(resultat.nb, 1);
    EXPECT_EQ(resultat.ligne[0].champ[0], bits(1.0f));
    EXPECT_EQ(resultat.ligne[0].champ[1], bits(2.5f));
    EXPECT_EQ(resultat.ligne[0].champ[2], bits(4.0f));

    // The same row typed on both sides: nothing to report.
    disque.ligne[0] = actuel.ligne[0];
    // The report is started again because the first merge left its conflict line in it, and the
    // check below expects an empty one.
    commencerRapport(rapport, ARTICLES.fichier);
    fusionner(ARTICLES, charge, actuel, origine, disque, true, resultat, rapport);
    EXPECT_EQ(rapport.rempli, 0u);
    EXPECT_EQ(resultat.ligne[0].champ[0], bits(1.0f));
}

} // namespace
