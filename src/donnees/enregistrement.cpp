#include "donnees/enregistrement.h"

#include "donnees/centimes.h"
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

// Each of the first nbCharges rows its own origin, every other row new.
void numeroterOrigines(std::int32_t origine[], std::int32_t nbCharges)
{
    for (std::int32_t i = 0; i < CAPACITE; ++i) {
        origine[i] = i < nbCharges ? i : -1;
    }
}

// The origins once row `supprimee` is deleted (none when it is below 0).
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
    bool fragmentLaisse = false;
    const std::int32_t numero = inscrireCommande(journal, commande, &erreur, &fragmentLaisse);
    if (numero == 0) {
        noter(rapport, "Commande du client %d non enregistrée dans %s : %s.\n", commande.client,
              journal.chemin, texteErreurJournal(erreur));
        if (fragmentLaisse) {
            noter(rapport, TEXTE_FRAGMENT_LAISSE, journal.chemin);
        }
    } else if (!clientsEnregistres) {
        noter(rapport,
              "Attention : commande n° %d enregistrée, mais la cagnotte du client %d n'a pas été "
              "enregistrée dans %s.\n",
              numero, commande.client, FICHIER_CLIENTS);
    }
    return numero;
}

// The row of the first client numbered `client` in `lignes`, -1 when none.
std::int32_t rangDuClient(const Lignes& lignes, std::int32_t client)
{
    for (std::int32_t i = 0; i < lignes.nb; ++i) {
        if (lignes.ligne[i].cle == client) {
            return i;
        }
    }
    return -1;
}

// The kitty's field of the first row of `lignes` with key `cle`, in whole
// cents as the file writes it. False when there is none, or it cannot be
// counted so.
bool cagnotteDe(const Genre& genre, const Lignes& lignes, std::int32_t cle, std::int64_t& centimes)
{
    const std::int32_t rang = rangDuClient(lignes, cle);
    return rang >= 0 && enCentimes(reelDe(lignes.ligne[rang].champ[genre.champCagnotte]), centimes);
}

// What the save changed in client `client`'s kitty in the file, in whole
// cents: what it wrote for the client's row less what the file held for it
// just before, under the lock. 0 when the file was not written, or either
// row is missing (a client deleted meanwhile).
std::int64_t variationDeCagnotte(const Genre& genre, std::int32_t client, const Lignes& avant,
                                 const Lignes& ecrites, bool fait)
{
    std::int64_t ecrit = 0, tenu = 0;
    if (!fait || !cagnotteDe(genre, ecrites, client, ecrit) || !cagnotteDe(genre, avant, client, tenu)) {
        return 0;
    }
    return ecrit - tenu;
}

// The save of a table of `genre` whose rows are `actuel` now, as the header
// says; with `commande`, the order of the client's quit is recorded right
// after the client file, its number in *numero.
BilanDeSauvegarde enregistrer(const Genre& genre, const Suivi& suivi, const Lignes& actuel,
                              const Commande* commande = nullptr, std::int32_t* numero = nullptr)
{
    const char* chemin = genre.fichier;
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
    const Relecture lecture = relire(genre, disque);
    bool disqueComplet = lecture.complete;
    if (disqueComplet && disque.nb == 0 && suivi.charge.nb > 0) {
        disqueComplet = false;
        noter(rapport,
              "Attention : %s trouvé vide, compté comme illisible : les lignes de cette session y "
              "sont réécrites.\n",
              chemin);
    }
    Lignes fusion;
    BilanDeSauvegarde bilan;
    bilan.nonEcrites = fusionner(genre, suivi.charge, actuel, suivi.origine, disque, disqueComplet,
                                 fusion, rapport);
    bilan.fait = sauvegarder(genre, cible, fusion, lecture.conserverAncien, rapport);

    // The order goes in the same hold when the journal lies in the same
    // folder; otherwise in a hold of its own once this one is over, never
    // two locks at once.
    Cible journal;
    bool memeVerrou = false;
    Commande aInscrire;
    if (commande != nullptr) {
        aInscrire = *commande;
        aInscrire.variationCagnotte =
            variationDeCagnotte(genre, commande->client, disque, fusion, bilan.fait);
        resoudre(journal, FICHIER_COMMANDES);
        memeVerrou = verrou.fd >= 0 && memeDossier(journal.dossier, cible.dossier);
        if (memeVerrou) {
            *numero = inscrire(journal, aInscrire, bilan.fait, rapport);
        }
    }
    rendreVerrou(verrou);
    if (commande != nullptr && !memeVerrou) {
        Verrou verrouJournal;
        prendreVerrou(verrouJournal, journal);
        *numero = inscrire(journal, aInscrire, bilan.fait, rapport);
        rendreVerrou(verrouJournal);
    }
    publierRapport(rapport);
    return bilan;
}

} // namespace

void commencerSuivi(Suivi& suivi, const TableArticles& articles)
{
    versLignes(articles.ref, articles.poids, articles.volume, articles.prix, articles.nbArticles,
               suivi.charge);
    numeroterOrigines(suivi.origine, articles.nbArticles);
}

void commencerSuivi(Suivi& suivi, const TableClients& clients)
{
    versLignes(clients.numClient, clients.cagnotte, clients.etat, clients.nbClients, suivi.charge);
    numeroterOrigines(suivi.origine, clients.nbClients);
}

void suivreSuppression(Suivi& suivi, std::int32_t supprimee)
{
    retirerOrigine(suivi.origine, supprimee);
}

bool toutEnregistre(const BilanDeSauvegarde& bilan)
{
    return bilan.fait && bilan.nonEcrites == 0;
}

BilanDeSauvegarde sauvegardArticles(const std::int32_t ref[], const float poids[],
                                    const float volume[], const float prix[],
                                    std::int32_t nbArticles, const Suivi& suivi)
{
    Lignes actuel;
    versLignes(ref, poids, volume, prix, nbArticles, actuel);
    return enregistrer(GENRE_ARTICLES, suivi, actuel);
}

BilanDeSauvegarde sauvegarde_clients(const std::int32_t numClient[], const float cagnotte[],
                                     const std::int32_t etat[], std::int32_t nbClients,
                                     const Suivi& suivi, const Commande* commande,
                                     std::int32_t* numero)
{
    Lignes actuel;
    versLignes(numClient, cagnotte, etat, nbClients, actuel);
    return enregistrer(GENRE_CLIENTS, suivi, actuel, commande, numero);
}

namespace {

// `kitty` changed by `centimes` cents, as the merge adds a change: in whole
// cents from the value as the file writes it; as doubles when it cannot be
// counted so.
float plusCentimes(float kitty, std::int64_t centimes)
{
    std::int64_t c = 0;
    if (enCentimes(kitty, c)) {
        return depuisCentimes(c + centimes);
    }
    return static_cast<float>(static_cast<double>(kitty) + static_cast<double>(centimes) / 100.0);
}

} // namespace

bool clientsLisibles(std::int32_t client, bool* present)
{
    Lignes lignes;
    const Relecture lecture = relire(GENRE_CLIENTS, lignes);
    if (present != nullptr) {
        *present = rangDuClient(lignes, client) >= 0;
    }
    return lecture.complete;
}

CorrectionDeCagnotte corrigerCagnotte(std::int32_t client, std::int64_t centimes)
{
    CorrectionDeCagnotte c{CorrectionDeCagnotte::Issue::Faite, 0, 0.0f, 0.0f};
    viderSortie();
    Cible cible;
    resoudre(cible, FICHIER_CLIENTS);
    Verrou verrou;
    if (prendreVerrou(verrou, cible)) {
        retirerNouveauxAbandonnes(cible);
    }
    Rapport rapport;
    commencerRapport(rapport, FICHIER_CLIENTS);
    Lignes lignes;
    const Relecture lecture = relire(GENRE_CLIENTS, lignes);
    const std::int32_t rang = rangDuClient(lignes, client);
    if (!lecture.complete) {
        c.issue = CorrectionDeCagnotte::Issue::Illisible;
    } else if (rang < 0) {
        c.issue = CorrectionDeCagnotte::Issue::ClientAbsent;
    } else {
        std::uint32_t& champ = lignes.ligne[rang].champ[GENRE_CLIENTS.champCagnotte];
        c.avant = reelDe(champ);
        c.apres = plusCentimes(c.avant, centimes);
        champ = bitsDe(c.apres);
        if (!sauvegarder(GENRE_CLIENTS, cible, lignes, false, rapport, &c.erreur)) {
            c.issue = CorrectionDeCagnotte::Issue::Echec;
        }
    }
    rendreVerrou(verrou);
    // The failure is the counter's to say, in words of its own.
    commencerRapport(rapport, FICHIER_CLIENTS);
    return c;
}
