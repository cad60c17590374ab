/*
 * Asks the manager for article values and applies them to a catalogue held as four parallel
 * arrays, where one index is one article, and a row count. The operations that change the table
 * run their dialogue first, so the answers are used up even when the request is then refused. They
 * look the reference up next, and write to the arrays only after the checks have passed. Adding
 * and deleting also update the caller's count, which bounds the searches and the shifting loop.
 */
#include "responsable/catalogue.h"

#include "donnees/tables.h"
#include "entree/console.h"
#include "entree/ecriture.h"
#include "entree/saisie.h"

void affichUnArticle(const std::int32_t ref[], const float poids[], const float volume[],
                     const float prix[], std::int32_t nbArticles)
{
    const std::int32_t cherchee =
        lectureEntier("\tQuelle est la référence de l'article à rechercher ?\n", strictementPositif,
                      "\tEntrez une référence valide\n", Mode::LigneGardee);

    ecrire("\t Ref\t Poids\t Volume\t Prix\n");
    const std::int32_t i = trouver_index_article(cherchee, ref, nbArticles);
    // Row 0 is a valid find, so the test is on the sign.
    if (i >= 0) {
        ecrire("\t %d\t %.2f\t %.2f\t  %.2f\n\n", ref[i], static_cast<double>(poids[i]),
               static_cast<double>(volume[i]), static_cast<double>(prix[i]));
    } else {
        ecrire("\t Article introuvable\n");
    }
}

void affichAjoutArticle(std::int32_t& ref, float& poids, float& volume, float& prix)
{
    // With the rest of the line kept, typing 12 5 2 9 here answers all four questions: reference
    // 12, weight 5, volume 2, price 9.
    ref = lectureEntier("\t Entrez la ref du nouveau produit\n", strictementPositif,
                        "\t Veuillez entrer une référence valide.\n", Mode::LigneGardee);
    poids = lectureReel("\t Entrez le poids du nouveau produit\n", reelStrictementPositif,
                        "\t Veuillez entrer un poids valide.\n", Mode::LigneGardee);
    volume = lectureReel("\t Entrez le volume du nouveau produit\n", reelStrictementPositif,
                         "\t Veuillez entrer un volume valide.\n", Mode::LigneGardee);
    prix = lectureReel("\t Entrez le prix du nouveau produit\n", reelStrictementPositif,
                       "\t Veuillez entrer un prix valide.\n", Mode::LigneGardee);
}

std::int32_t ajouterArticle(std::int32_t ref[], float poids[], float volume[], float prix[],
                            std::int32_t& nbArticles, std::int32_t capacite)
{
    // Both the number of rows in use and the index of the new one. A count of -1 gives 0; used as
    // it stands, it would index before the start of the arrays.
    const std::int32_t nouvelle = nbArticles > 0 ? nbArticles : 0;

    std::int32_t nouvelleRef = 0;
    float nouveauPoids = 0;
    float nouveauVolume = 0;
    float nouveauPrix = 0;
    affichAjoutArticle(nouvelleRef, nouveauPoids, nouveauVolume, nouveauPrix);

    // Valid rows go from 0 to capacite - 1. This test comes before the search for a duplicate, so
    // a full table gives -2 even for a reference it already holds.
    if (nouvelle >= capacite) {
        ecrireErreur("Tableau plein !");
        return -2;
    }
    if (trouver_index_article(nouvelleRef, ref, nouvelle) >= 0) {
        ecrireErreur("\t /!/ Article déjà existant. /!/ \n");
        return -1;
    }
    ref[nouvelle] = nouvelleRef;
    poids[nouvelle] = nouveauPoids;
    volume[nouvelle] = nouveauVolume;
    prix[nouvelle] = nouveauPrix;
    // Set from `nouvelle`, not incremented: from -1 an increment would give 0 and leave the new
    // row outside the count.
    nbArticles = nouvelle + 1;
    return 0;
}

void affichSupprimerArticle(std::int32_t& ref)
{
    ref = lectureEntier("\t Quelle est la référence de l'article que vous voulez supprimer ?\n",
                        strictementPositif, "\t Veuillez entrer une référence valide.\n",
                        Mode::LigneGardee);
}

void rechercheRefArticle(const std::int32_t ref[], std::int32_t refCherchee, std::int32_t& indice,
                         std::int32_t nb)
{
    indice = trouver_index_article(refCherchee, ref, nb);
    // The failure is reported here, so the callers just test the sign and leave.
    if (indice < 0) {
        ecrireErreur("\t Article non trouvé.\n");
    }
}

std::int32_t supprimerArticle(std::int32_t ref[], float poids[], float volume[], float prix[],
                              std::int32_t& nbArticles)
{
    std::int32_t aSupprimer = 0;
    affichSupprimerArticle(aSupprimer);

    std::int32_t indice = -1;
    rechercheRefArticle(ref, aSupprimer, indice, nbArticles);
    if (indice < 0) {
        return -1;
    }
    // Goes upwards so that a row is read before it is overwritten. With 4 rows and index 1, row 2
    // goes to 1, then row 3 to 2; when the last row is deleted nothing is copied. Testing i + 1
    // keeps the read inside the table.
    for (std::int32_t i = indice; i + 1 < nbArticles; ++i) {
        ref[i] = ref[i + 1];
        poids[i] = poids[i + 1];
        volume[i] = volume[i + 1];
        prix[i] = prix[i + 1];
    }
    --nbArticles;
    // The position before the shift: the article that followed, if there was one, now stands
    // there.
    return indice;
}

void affichModifierArticle(std::int32_t& ref, float& poids, float& volume, float& prix)
{
    ref = lectureEntier("\t Quelle est la référence de l'article que vous voulez modifier ?\n",
                        strictementPositif, "\t Veuillez entrer une référence correcte !\n",
                        Mode::LigneGardee);
    poids = lectureReel("\t Quel est le nouveau poids à entrer ?\n", reelStrictementPositif,
                        "\t Veuillez entrer un poids correct !\n", Mode::LigneGardee);
    volume = lectureReel("\t Quel est le nouveau volume à entrer ?\n", reelStrictementPositif,
                         "\t Veuillez entrer un volume correct !\n", Mode::LigneGardee);
    prix = lectureReel("\t Quel est le nouveau prix à entrer ?\n", reelStrictementPositif,
                       "\t Veuillez entrer un prix correct !\n", Mode::LigneGardee);
}

void modifierArticle(std::int32_t ref[], float poids[], float volume[], float prix[],
                     std::int32_t nbArticles)
{
    std::int32_t aModifier = 0;
    float nouveauPoids = 0;
    float nouveauVolume = 0;
    float nouveauPrix = 0;
    // The new values are read before the reference is looked up; leaving earlier would let values
    // typed ahead on the line answer the next question.
    affichModifierArticle(aModifier, nouveauPoids, nouveauVolume, nouveauPrix);

    std::int32_t indice = -1;
    rechercheRefArticle(ref, aModifier, indice, nbArticles);
    if (indice < 0) {
        return;
    }
    // Changed in place: the row keeps its index and the count does not move.
    poids[indice] = nouveauPoids;
    volume[indice] = nouveauVolume;
    prix[indice] = nouveauPrix;
}
