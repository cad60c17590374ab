// Edits of the cart after lines have been added: removal of one line, change
// of one line's quantity, reset. Each keeps the kitty in step with the cart.
#include "client/panier.h"

#include "donnees/tables.h"
#include "entree/ecriture.h"
#include "entree/saisie.h"

// Removes one line, not every line with that reference, and takes its price back from the kitty.
// It asks and prints nothing itself, so both the removal dialogue and the reset can use it.
void supprimer_article(std::int32_t panierRef[], std::int32_t panierQuantite[], std::int32_t& nbLignes,
                       std::int32_t refASupprimer, std::int32_t numClient,
                       const std::int32_t numClientColonne[], std::int32_t nbClients,
                       const std::int32_t ref[], const float prix[], float cagnotte[],
                       std::int32_t nbArticles)
{
    // Searches the cart rather than the catalogue, by passing panierRef and nbLignes as the table.
    // An absent reference leaves the cart and kitty untouched.
    const std::int32_t ligne = trouver_index_article(refASupprimer, panierRef, nbLignes);
    if (ligne < 0) {
        return;
    }
    // Saved before the shift, which overwrites this slot; the debit below needs the removed
    // quantity.
    const std::int32_t quantite = panierQuantite[ligne];
    // Closes the gap while keeping the order of the lines and the pairing of the two arrays.
    // Removing row 1 from 101, 105, 110 copies 110 into row 1 and leaves two lines. The bound i +
    // 1 < nbLignes means removing the last line copies nothing.
    for (std::int32_t i = ligne; i + 1 < nbLignes; ++i) {
        panierRef[i] = panierRef[i + 1];
        panierQuantite[i] = panierQuantite[i + 1];
    }
    --nbLignes;

    // Looks up the reference that was passed in, since panierRef[ligne] may now hold the following
    // line.
    const std::int32_t article = article_de_ligne(refASupprimer, ref, nbArticles);
    const std::int32_t client = ligne_du_client(numClient, numClientColonne, nbClients);
    // Without a client row or a catalogue row the line is still gone, but no amount is debited.
    if (client >= 0 && article >= 0) {
        const float prixLigne = prix[article] * static_cast<float>(quantite);
        cagnotte[client] = cagnotte_debitee(cagnotte[client], prixLigne);
    }
}

void supprimer_article_du_panier(std::int32_t panierRef[], std::int32_t panierQuantite[],
                                 std::int32_t& nbLignes, float cagnotte[], std::int32_t numClient,
                                 const std::int32_t numClientColonne[], std::int32_t nbClients,
                                 const std::int32_t ref[], const float prix[],
                                 std::int32_t nbArticles)
{
    std::int32_t ligne = -1;
    const std::int32_t reference =
        lectureCle("Entrez la référence de l'article à supprimer : ",
                   "ERREUR : Veuillez entrer une référence valide (nombre) : ",
                   "Article non trouvé dans le panier. Veuillez entrer une référence valide : ",
                   trouver_index_article, panierRef, nbLignes, Mode::LigneJetee, ligne);
    // Passes the reference, not the row just found. supprimer_article repeats the same search on
    // the unchanged cart, so it reaches the same line.
    supprimer_article(panierRef, panierQuantite, nbLignes, reference, numClient, numClientColonne,
                      nbClients, ref, prix, cagnotte, nbArticles);
    ecrireFixe("Article supprimé du panier avec succès.\n");
}

// Replaces the quantity of one line and corrects the kitty by the price difference. When several
// lines share the reference, only the row found by the search changes.
void modifier_quantite_article_panier(std::int32_t panierRef[], std::int32_t panierQuantite[],
                                      std::int32_t& nbLignes, float cagnotte[],
                                      std::int32_t numClient, const float prix[],
                                      const std::int32_t ref[], std::int32_t nbClients,
                                      const std::int32_t numClientColonne[],
                                      std::int32_t nbArticles)
{
    // Row in the cart, unlike article below, which is a row in the catalogue; the two must not be
    // swapped as indexes.
    std::int32_t ligne = -1;
    const std::int32_t reference =
        lectureCle("Entrez la référence de l'article : ",
                   "ERREUR : Veuillez entrer une référence valide (nombre) : ",
                   "Article non trouvé dans le panier. Veuillez entrer une référence valide : ",
                   trouver_index_article, panierRef, nbLignes, Mode::LigneJetee, ligne);
    const std::int32_t nouvelle =
        lectureEntier("Entrez la quantité : ", strictementPositif,
                      "ERREUR : Veuillez entrer une quantité valide (nombre) : ", Mode::LigneJetee);

    const std::int32_t article = article_de_ligne(reference, ref, nbArticles);
    const std::int32_t client = ligne_du_client(numClient, numClientColonne, nbClients);
    if (client >= 0 && article >= 0) {
        // (old - new) x unit price: a larger quantity gives a negative
        // difference, so the kitty rises.
        const float difference =
            (static_cast<float>(panierQuantite[ligne]) - static_cast<float>(nouvelle)) * prix[article];
        // Going from 5 to 2 units at 3.00 gives (5 - 2) x 3.00 = 9.00 to debit; going from 2 to 5
        // gives -9.00.
        cagnotte[client] = cagnotte_debitee(cagnotte[client], difference);
    }
    // Must come after the kitty correction, which reads the old quantity from this slot. The new
    // quantity is stored even when the client or article has no row.
    panierQuantite[ligne] = nouvelle;
    ecrireFixe("Quantité modifiée avec succès.\n");
}

// Empties the cart line by line instead of just zeroing the count, so that each line's price is
// debited from the kitty.
void reinitialiser_panier(std::int32_t panierRef[], std::int32_t panierQuantite[],
                          std::int32_t& nbLignes, float cagnotte[], std::int32_t numClient,
                          const std::int32_t numClientColonne[], std::int32_t nbClients,
                          const std::int32_t ref[], const float prix[], std::int32_t nbArticles)
{
    // Ends only because each call removes one line: the reference passed is taken from the cart
    // itself, so the search finds it. An empty cart skips the loop.
    while (nbLignes > 0) {
        // The reference is passed by value, so shifting the array inside the call does not change
        // which article is debited.
        supprimer_article(panierRef, panierQuantite, nbLignes, panierRef[0], numClient,
                          numClientColonne, nbClients, ref, prix, cagnotte, nbArticles);
    }
}
