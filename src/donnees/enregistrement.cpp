#include "donnees/enregistrement.h"

#include "donnees/fichiers.h"
#include "donnees/fusion.h"
#include "donnees/rapport.h"
#include "donnees/remplacement.h"
#include "donnees/verrou.h"
#include "entree/console.h"
#include "entree/ecriture.h"

#include <cstring>
#include <sys/stat.h>

namespace {

void numeroterOrigines(std::int32_t origine[], std::int32_t nbCharges)
{
    for (std::int32_t i = 0; i < CAPACITE; ++i) {
        origine[i] = i < nbCharges ? i : -1;
    }
}

void retirerOrigine(std::int32_t origine[], std::int32_t supprimee)
{
    if (supprimee < 0) {
        return;
    }
    for (std::int32_t i = supprimee; i + 1 < CAPACITE; ++i) {
        origine[i] = origine[i + 1];
    }
    origine[CAPACITE - 1] = -1;
}

// True when the two folders are one, whatever paths lead to them.
bool memeDossier(const char* a, const char* b)
{
    struct stat ea, eb;
    return stat(a, &ea) == 0 && stat(b, &eb) == 0 && ea.st_dev == eb.st_dev &&
           ea.st_ino == eb.st_ino;
}

// Records `commande` in the journal `journal`, under the lock held by the
// caller or taken here, noting what is to be said. Returns its number, 0
// when it could not be written.
std::int32_t inscrire(const Cible& journal, const Commande& commande, bool clientsEnregistres,
                      Rapport& rapport)
{
    int erreur = 0;
    const std::int32_t numero = inscrireCommande(journal, commande, &erreur);
    if (numero == 0) {
        noter(rapport, "Commande du client %d non enregistrée dans %s : %s.\n", commande.client,
              journal.chemin, texteErreurJournal(erreur));
    } else if (!clientsEnregistres) {
        noter(rapport,
              "Attention : commande n° %d enregistrée, mais la cagnotte du client %d n'a pas été "
              "enregistrée dans %s.\n",
              numero, commande.client, FICHIER_CLIENTS);
    }
    return numero;
}

// The save of a table of kind `sorte`, as the header says; with `commande`,
// the order of the client's quit is recorded right after the client file,
// its number in *numero.
BilanDeSauvegarde enregistrer(Sorte sorte, const Genre& genre, const Lignes& charge, const Lignes& actuel,
                  const std::int32_t origine[], const Commande* commande = nullptr,
                  std::int32_t* numero = nullptr)
{
    const char* chemin = cheminDe(sorte);
    viderSortie();
    Cible cible;
    resoudre(cible, chemin);
    Verrou verrou;
    if (prendreVerrou(verrou, cible)) {
        retirerNouveauxAbandonnes(cible);
    }

    Rapport rapport;
    commencerRapport(rapport, chemin);
    Lignes disque;
    const Relecture lecture = relire(sorte, disque);
    bool disqueComplet = lecture.complete;
    if (disqueComplet && disque.nb == 0 && charge.nb > 0) {
        disqueComplet = false;
        noter(rapport,
              "Attention : %s trouvé vide, compté comme illisible : les lignes de cette session y "
              "sont réécrites.\n",
              chemin);
    }
    Lignes fusion;
    BilanDeSauvegarde bilan;
    bilan.nonEcrites =
        fusionner(genre, charge, actuel, origine, disque, disqueComplet, fusion, rapport);
    bilan.fait = sauvegarder(sorte, cible, fusion, lecture.conserverAncien, rapport);

    // The order goes in the same hold when the journal lies in the same
    // folder; otherwise in a hold of its own once this one is over, never
    // two locks at once.
    Cible journal;
    bool memeVerrou = false;
    if (commande != nullptr) {
        resoudre(journal, FICHIER_COMMANDES);
        memeVerrou = verrou.fd >= 0 && memeDossier(journal.dossier, cible.dossier);
        if (memeVerrou) {
            *numero = inscrire(journal, *commande, bilan.fait, rapport);
        }
    }
    rendreVerrou(verrou);
    if (commande != nullptr && !memeVerrou) {
        Verrou verrouJournal;
        prendreVerrou(verrouJournal, journal);
        *numero = inscrire(journal, *commande, bilan.fait, rapport);
        rendreVerrou(verrouJournal);
    }
    publierRapport(rapport);
    return bilan;
}

} // namespace

void commencerSuivi(SuiviArticles& suivi, const TableArticles& articles)
{
    suivi.charge = articles;
    numeroterOrigines(suivi.origine, articles.nbArticles);
}

void commencerSuivi(SuiviClients& suivi, const TableClients& clients)
{
    suivi.charge = clients;
    numeroterOrigines(suivi.origine, clients.nbClients);
}

void suivreSuppression(SuiviArticles& suivi, std::int32_t supprimee)
{
    retirerOrigine(suivi.origine, supprimee);
}

void suivreSuppression(SuiviClients& suivi, std::int32_t supprimee)
{
    retirerOrigine(suivi.origine, supprimee);
}

bool toutEnregistre(const BilanDeSauvegarde& bilan)
{
    return bilan.fait && bilan.nonEcrites == 0;
}

BilanDeSauvegarde enregistrerArticles(const SuiviArticles& suivi, const TableArticles& articles)
{
    Lignes charge, actuel;
    versLignes(suivi.charge, charge);
    versLignes(articles, actuel);
    return enregistrer(Sorte::Articles, GENRE_ARTICLES, charge, actuel, suivi.origine);
}

BilanDeSauvegarde enregistrerClients(const SuiviClients& suivi, const TableClients& clients,
                         const Commande* commande, std::int32_t* numero)
{
    Lignes charge, actuel;
    versLignes(suivi.charge, charge);
    versLignes(clients, actuel);
    return enregistrer(Sorte::Clients, GENRE_CLIENTS, charge, actuel, suivi.origine, commande,
                       numero);
}
