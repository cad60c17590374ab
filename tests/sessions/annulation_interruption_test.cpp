// `boutique-commandes annuler N` killed with SIGKILL at random instants of
// its run, then run again to its end: the journal never holds a torn record
// and gains one `annulation` at most, the client's kitty is never corrected
// twice nor without its `annulation`, and the run after the kill corrects it
// when the kill came before the record, and refuses ("déjà annulée") when
// the record stands. The one instant that loses something is counted and
// said: a kill after the record and before the client file's save leaves
// the order cancelled and its kitty as it was.
#include "journal_outils.h"
#include "releve_journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace journal;

namespace {

// The sanitizer build starts each run several times more slowly: fewer
// rounds keep the test within seconds there too.
#ifdef __SANITIZE_ADDRESS__
constexpr int MANCHES = 100;
#else
constexpr int MANCHES = 300;
#endif

const std::string HEURE = "2026-12-25T10:00:00+01:00";

// Three orders of the sample shop, the second prepared. What each checkout
// changed in the kitty is its credit (10 % of its lines) less its deduction:
//   1: client 1234, 10 x 1.50 = 15.00, no deduction: +1.50;
//   2: client 2001, 2 x 10.00 = 20.00, 3.00 taken from the kitty: 2.00 - 3.00 = -1.00;
//   3: client 3105 (suspended: no matter), 1 x 24.90: +2.49.
// The client file holds the kitties after them (the sample shop's).
// ENREGISTREMENTS has the placeholders of the empreintes; JOURNAL, the
// journal written in donnee/, the empreintes themselves.
const std::string ENREGISTREMENTS = commande9(1, HEURE, 1234, 1, "15.00", "0.00", "15.00", "1.50") +
                                    ligne(1, 101, 10, "1.50", "15.00") +
                                    commande9(2, HEURE, 2001, 1, "20.00", "3.00", "17.00", "-1.00") +
                                    ligne(2, 205, 2, "10.00", "20.00") + prete(2, HEURE) +
                                    commande9(3, HEURE, 3105, 1, "24.90", "0.00", "24.90", "2.49") +
                                    ligne(3, 310, 1, "24.90", "24.90");
const std::string JOURNAL = enchainer(ENREGISTREMENTS);

// For each order: its client, the correction its cancellation records, the
// kitty before and after as the counter says them, and the client file once
// the kitty is set back.
struct Cas {
    int numero;
    int client;
    std::string correction;
    std::string avant, apres;
    std::string clientsCorriges;
};

const Cas CAS[] = {
    {1, 1234, "-1.50", "20.00", "18.50", "1234 18.50 0\n2001 3.30 0\n3105 45.10 1\n4007 0.00 0\n"},
    {2, 2001, "1.00", "3.30", "4.30", "1234 20.00 0\n2001 4.30 0\n3105 45.10 1\n4007 0.00 0\n"},
    {3, 3105, "-2.49", "45.10", "42.61", "1234 20.00 0\n2001 3.30 0\n3105 42.61 1\n4007 0.00 0\n"},
};

// True when `journal` is JOURNAL followed by one whole `annulation` record
// of order `n` with `correction`, its empreinte and line end included.
bool annulationEntiere(const std::string& journal, int n, const std::string& correction)
{
    if (journal.compare(0, JOURNAL.size(), JOURNAL) != 0) {
        return false;
    }
    const sessions::JournalLu j = sessions::lireJournal(journal.substr(JOURNAL.size()));
    return j.defauts.empty() && j.commandes.empty() && j.evenements.size() == 1 &&
           j.evenements[0].sorte == "annulation" && j.evenements[0].numero == n &&
           j.evenements[0].correction == correction &&
           journal == enchainer(ENREGISTREMENTS + annulation(n, j.evenements[0].heure, correction));
}

// The files of donnee/ but the shop's four, each but the new file that a
// save killed by `tue` may leave (client.txt-<pid>.nouveau): false on any other.
bool autresFichiersAdmis(const fs::path& donnee, pid_t tue, int& laisses)
{
    const std::string nouveau = "client.txt-" + std::to_string(tue) + ".nouveau";
    for (const auto& entree : fs::directory_iterator(donnee)) {
        const std::string nom = entree.path().filename().string();
        if (nom == nouveau) {
            ++laisses;
        } else if (nom != "articles.txt" && nom != "client.txt" && nom != "mdp.txt" &&
                   nom != "commandes.txt") {
            ADD_FAILURE() << "unexpected file donnee/" << nom;
            return false;
        }
    }
    return true;
}

TEST(AnnulationsInterrompues, UneCagnotteNEstJamaisCorrigeeDeuxFoisNiSansSonAnnulation)
{
    // A normal run's duration, the median of five: the kills are drawn
    // within it, from its exec on.
    std::vector<long long> durees;
    for (int i = 0; i < 5; ++i) {
        Dossier dossier;
        preparerBoutique(dossier.chemin());
        ecrireFichier(dossier.chemin() / "donnee/commandes.txt", JOURNAL);
        auto p = demarrerComptoir(dossier.chemin(), {"annuler", "1"});
        const Resultat r = conclure(*p);
        ASSERT_EQ(r.statut, 0) << r.erreur;
        durees.push_back(
            std::chrono::duration_cast<std::chrono::microseconds>(p->fin - p->debut).count());
    }
    std::sort(durees.begin(), durees.end());
    const long long duree = std::max(1LL, durees[2]);

    std::mt19937 hasard(22);
    int avantLAnnulation = 0, sansCorrection = 0, corrigees = 0, finiesAvant = 0, laisses = 0;
    for (int manche = 0; manche < MANCHES; ++manche) {
        const Cas& cas = CAS[manche % 3];
        SCOPED_TRACE("round " + std::to_string(manche) + ", annuler " + std::to_string(cas.numero));
        Dossier dossier;
        const fs::path& travail = dossier.chemin();
        const fs::path journalFichier = travail / "donnee/commandes.txt";
        const fs::path clientsFichier = travail / "donnee/client.txt";
        preparerBoutique(travail);
        ecrireFichier(journalFichier, JOURNAL);

        auto tue = demarrerComptoir(travail, {"annuler", std::to_string(cas.numero)});
        usleep(static_cast<useconds_t>(std::uniform_int_distribution<long long>(0, duree)(hasard)));
        lanceur::signaler(*tue, SIGKILL);
        const Resultat r = conclure(*tue);
        ASSERT_FALSE(r.bloque);
        finiesAvant += r.statut == 0 ? 1 : 0;
        ASSERT_TRUE(r.statut == 0 || r.statut == 128 + SIGKILL) << r.statut << " " << r.erreur;

        // Right after the kill: the journal as it was, or with one whole
        // annulation more; the client file as it was, or corrected, and
        // corrected only once the annulation stands.
        const std::string apresTue = lireFichier(journalFichier);
        const std::string clientsApresTue = lireFichier(clientsFichier);
        ASSERT_EQ(apresTue.substr(0, JOURNAL.size()), JOURNAL) << "an earlier record was harmed";
        const bool annulee = apresTue.size() > JOURNAL.size();
        if (annulee) {
            ASSERT_TRUE(annulationEntiere(apresTue, cas.numero, cas.correction)) << apresTue;
        }
        const bool corrigee = clientsApresTue == cas.clientsCorriges;
        ASSERT_TRUE(corrigee || clientsApresTue == CLIENTS) << clientsApresTue;
        ASSERT_TRUE(annulee || !corrigee) << "the kitty was corrected with no annulation recorded";
        ASSERT_TRUE(autresFichiersAdmis(travail / "donnee", tue->pid, laisses));

        // The run after it, to its end.
        const Resultat reprise = lancerComptoir(travail, {"annuler", std::to_string(cas.numero)});
        EXPECT_FALSE(reprise.bloque);
        const std::string apres = lireFichier(journalFichier);
        if (!annulee) {
            ++avantLAnnulation;
            EXPECT_EQ(reprise.statut, 0);
            EXPECT_EQ(reprise.sortie, "Commande n° " + std::to_string(cas.numero) +
                                          " annulée : la cagnotte du client " +
                                          std::to_string(cas.client) + " passe de " + cas.avant +
                                          " à " + cas.apres + " (" + cas.correction + ").\n");
            EXPECT_EQ(reprise.erreur, "");
            EXPECT_EQ(apres.substr(0, JOURNAL.size()), JOURNAL);
            EXPECT_TRUE(annulationEntiere(apres, cas.numero, cas.correction)) << apres;
            EXPECT_EQ(lireFichier(clientsFichier), cas.clientsCorriges);
        } else {
            (corrigee ? corrigees : sansCorrection) += 1;
            EXPECT_EQ(reprise.statut, 1);
            EXPECT_EQ(reprise.sortie, "");
            EXPECT_EQ(reprise.erreur, "La commande n° " + std::to_string(cas.numero) +
                                          " est déjà annulée : rien n'est enregistré.\n");
            EXPECT_EQ(apres, apresTue);
            EXPECT_EQ(lireFichier(clientsFichier), clientsApresTue);
        }
        // Whole to the end, the one annulation included, and every line
        // chained.
        const sessions::JournalLu j = sessions::lireJournal(apres);
        EXPECT_TRUE(j.defauts.empty()) << apres;
        EXPECT_EQ(j.sansEmpreinte, std::vector<std::size_t>{}) << apres;
        EXPECT_EQ(j.ruptures, std::vector<std::size_t>{}) << apres;
        EXPECT_EQ(j.commandes.size(), 3u);
        EXPECT_EQ(std::count_if(j.evenements.begin(), j.evenements.end(),
                                [](const sessions::EvenementLu& e) { return e.sorte == "annulation"; }),
                  1);
        int encore = 0;
        EXPECT_TRUE(autresFichiersAdmis(travail / "donnee", tue->pid, encore));
        if (testing::Test::HasFailure()) {
            return;
        }
    }
    std::printf("%d annuler killed at random instants of their %lld us: %d before the annulation "
                "record (the run after corrected the kitty), %d cancelled and corrected, %d "
                "cancelled without their correction (the run after refused, déjà annulée); %d "
                "had ended before the signal; %d new file(s) of a killed save left in donnee/\n",
                MANCHES, duree, avantLAnnulation, corrigees, sansCorrection, finiesAvant, laisses);
}

} // namespace
