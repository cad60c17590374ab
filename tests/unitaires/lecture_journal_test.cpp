// The journal's reader, beside its writer's tests (journal_test.cpp): its
// grammar, one line at a time: a record is whole only with
// every field in its exact form (docs/commandes.md); anything else is
// damaged. And the dates the counter takes, and the amounts' cents.
#include "donnees/lecture_journal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <cstdlib>
#include <unistd.h>

namespace {

using GenreDeLigne = LigneLue::Genre;

// A line's empreinte, as a chained line ends.
#define EMPREINTE "\t0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"

struct CasLigne {
    const char* ligne;
    GenreDeLigne genre;
};

// The example's records, then each field spoiled in the ways a hand or a
// cut may spoil it.
const CasLigne LIGNES[] = {
    {"commande\t1\t2026-12-25T11:02:03+01:00\t1234\t2\t35.00\t0.00\t35.00", GenreDeLigne::Commande},
    {"ligne\t1\t101\t10\t1.50\t15.00", GenreDeLigne::Ligne},
    {"retrait\t1\t2026-12-25T11:31:09+01:00", GenreDeLigne::Retrait},
    // the number: from 1, no sign, no leading zero, below 10^19
    {"retrait\t0\t2026-12-25T11:31:09+01:00", GenreDeLigne::Abime},
    {"retrait\t01\t2026-12-25T11:31:09+01:00", GenreDeLigne::Abime},
    {"retrait\t+1\t2026-12-25T11:31:09+01:00", GenreDeLigne::Abime},
    {"retrait\t\t2026-12-25T11:31:09+01:00", GenreDeLigne::Abime},
    {"retrait\t9999999999999999999\t2026-12-25T11:31:09+01:00", GenreDeLigne::Retrait},
    {"retrait\t10000000000000000000\t2026-12-25T11:31:09+01:00", GenreDeLigne::Abime},
    // the time: local, with its offset, to the second
    {"retrait\t1\t2026-12-25T11:31:09-05:30", GenreDeLigne::Retrait},
    {"retrait\t1\t2026-12-25T11:31:09Z", GenreDeLigne::Abime},
    {"retrait\t1\t2026-12-25T11:31:09+0100", GenreDeLigne::Abime},
    {"retrait\t1\t2026-12-25 11:31:09+01:00", GenreDeLigne::Abime},
    {"retrait\t1\t2026-12-25T24:00:00+01:00", GenreDeLigne::Abime},
    {"retrait\t1\t2026-02-29T11:31:09+01:00", GenreDeLigne::Abime},
    {"retrait\t1\t2028-02-29T11:31:09+01:00", GenreDeLigne::Retrait},
    {"retrait\t1\t2026-12-25T11:31+01:00", GenreDeLigne::Abime},
    // the integers as "%d" writes them
    {"ligne\t1\t-2147483648\t0\t1.50\t0.00", GenreDeLigne::Ligne},
    {"ligne\t1\t2147483648\t1\t1.50\t1.50", GenreDeLigne::Abime},
    {"ligne\t1\t101\t-0\t1.50\t0.00", GenreDeLigne::Abime},
    {"ligne\t1\t101\t+2\t1.50\t3.00", GenreDeLigne::Abime},
    {"ligne\t1\t0101\t2\t1.50\t3.00", GenreDeLigne::Abime},
    {"ligne\t1\t101\t-3\t1.50\t-4.50", GenreDeLigne::Ligne},
    // the amounts as "%.2f" writes them
    {"ligne\t1\t101\t0\t-0.00\t0.00", GenreDeLigne::Ligne},
    {"ligne\t1\t101\t1\tinf\t-inf", GenreDeLigne::Ligne},
    {"ligne\t1\t101\t1\tnan\t-nan", GenreDeLigne::Ligne},
    {"ligne\t1\t101\t1\tInf\t1.50", GenreDeLigne::Abime},
    {"ligne\t1\t101\t1\t1.5\t1.50", GenreDeLigne::Abime},
    {"ligne\t1\t101\t1\t1.500\t1.50", GenreDeLigne::Abime},
    {"ligne\t1\t101\t1\t01.50\t1.50", GenreDeLigne::Abime},
    {"ligne\t1\t101\t1\t.50\t0.50", GenreDeLigne::Abime},
    {"ligne\t1\t101\t1\t1,50\t1.50", GenreDeLigne::Abime},
    {"ligne\t1\t101\t1\t-\t1.50", GenreDeLigne::Abime},
    // the number of lines: 1 to 100, as a cart
    {"commande\t1\t2026-12-25T11:02:03+01:00\t1234\t100\t35.00\t0.00\t35.00", GenreDeLigne::Commande},
    {"commande\t1\t2026-12-25T11:02:03+01:00\t1234\t101\t35.00\t0.00\t35.00", GenreDeLigne::Abime},
    {"commande\t1\t2026-12-25T11:02:03+01:00\t1234\t0\t35.00\t0.00\t35.00", GenreDeLigne::Abime},
    {"commande\t1\t2026-12-25T11:02:03+01:00\t1234\t02\t35.00\t0.00\t35.00", GenreDeLigne::Abime},
    // the fields: exactly so many, one tab between, nothing around
    {"commande\t1\t2026-12-25T11:02:03+01:00\t1234\t2\t35.00\t0.00", GenreDeLigne::Abime},
    {"commande\t1\t2026-12-25T11:02:03+01:00\t1234\t2\t35.00\t0.00\t35.00\t", GenreDeLigne::Abime},
    {"commande\t1\t2026-12-25T11:02:03+01:00\t1234\t2\t35.00\t0.00\t35.00\r", GenreDeLigne::Abime},
    {"ligne\t1\t101\t10\t1.50\t\t15.00", GenreDeLigne::Abime},
    {"ligne 1 101 10 1.50 15.00", GenreDeLigne::Abime},
    {"Retrait\t1\t2026-12-25T11:31:09+01:00", GenreDeLigne::Abime},
    {" retrait\t1\t2026-12-25T11:31:09+01:00", GenreDeLigne::Abime},
    {"", GenreDeLigne::Abime},
    // a chained line's empreinte, passed over: 64 digits 0-9a-f after a tab
    {"commande\t1\t2026-12-25T11:02:03+01:00\t1234\t2\t35.00\t0.00\t35.00\t3.50" EMPREINTE, GenreDeLigne::Commande},
    {"ligne\t1\t101\t10\t1.50\t15.00" EMPREINTE, GenreDeLigne::Ligne},
    {"annulation\t2\t2026-12-25T12:00:12+01:00\t2.41" EMPREINTE, GenreDeLigne::Annulation},
    {"prete\t1\t2026-12-25T11:25:00+01:00" EMPREINTE, GenreDeLigne::Prete},
    {"ligne\t1\t101\t10\t1.50\t15.00\t0123456789ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef",
     GenreDeLigne::Abime},
    {"ligne\t1\t101\t10\t1.50\t15.00\t0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde",
     GenreDeLigne::Abime},
    {"ligne\t1\t101\t10\t1.50\t15.00" EMPREINTE EMPREINTE, GenreDeLigne::Abime},
    // a hand-over's way of payment: one of five words, or none
    {"retrait\t1\t2026-12-25T11:31:09+01:00\tcarte" EMPREINTE, GenreDeLigne::Retrait},
    {"retrait\t1\t2026-12-25T11:31:09+01:00\tnon-precise", GenreDeLigne::Retrait},
    {"retrait\t1\t2026-12-25T11:31:09+01:00" EMPREINTE, GenreDeLigne::Retrait},
    {"retrait\t1\t2026-12-25T11:31:09+01:00\tCarte" EMPREINTE, GenreDeLigne::Abime},
    {"retrait\t1\t2026-12-25T11:31:09+01:00\tbillets" EMPREINTE, GenreDeLigne::Abime},
    {"retrait\t1\t2026-12-25T11:31:09+01:00\t" EMPREINTE, GenreDeLigne::Abime},
    // a closing: its period, number, time, counts and sums
    {"cloture\tjour\t1\t2026-12-25T19:00:00+01:00\t1\t9\t3\t45.00\t0.00\t45.00\t1\t15.00\t2\t0.00"
     "\t15.00\t0.00\t0.00\t15.00\t30.00" EMPREINTE, GenreDeLigne::Cloture},
    {"cloture\tannee\t12\t2026-12-31T19:00:00+01:00\t0\t0\t0\t0.00\t0.00\t0.00\t0\t0.00\t-1\t0.00"
     "\t-15.00\t0.00\t0.00\t0.00\tinf", GenreDeLigne::Cloture},
    {"cloture\tsemaine\t1\t2026-12-25T19:00:00+01:00\t1\t9\t3\t45.00\t0.00\t45.00\t1\t15.00\t2\t0.00"
     "\t15.00\t0.00\t0.00\t15.00\t30.00" EMPREINTE, GenreDeLigne::Abime},
    {"cloture\tjour\t0\t2026-12-25T19:00:00+01:00\t1\t9\t3\t45.00\t0.00\t45.00\t1\t15.00\t2\t0.00"
     "\t15.00\t0.00\t0.00\t15.00\t30.00" EMPREINTE, GenreDeLigne::Abime},
    {"cloture\tjour\t1\t2026-12-25T19:00:00+01:00\t01\t9\t3\t45.00\t0.00\t45.00\t1\t15.00\t2\t0.00"
     "\t15.00\t0.00\t0.00\t15.00\t30.00" EMPREINTE, GenreDeLigne::Abime},
    {"cloture\tjour\t1\t2026-12-25T19:00:00+01:00\t1\t9\t3\t45.00\t0.00\t45.00\t1\t15.00\t-0\t0.00"
     "\t15.00\t0.00\t0.00\t15.00\t30.00" EMPREINTE, GenreDeLigne::Abime},
    {"cloture\tjour\t1\t2026-12-25T19:00:00+01:00\t1\t9\t3\t45.00\t0.00\t45.00\t1\t15.00\t2\t0.00"
     "\t15.00\t0.00\t0.00\t15.00" EMPREINTE, GenreDeLigne::Abime},
    {"cloture\tjour\t1\t2026-12-25T19:00:00+01:00\t1\t9\t3\t45.00\t0.00\t45.0\t1\t15.00\t2\t0.00"
     "\t15.00\t0.00\t0.00\t15.00\t30.00" EMPREINTE, GenreDeLigne::Abime},
};

class GrammaireDuJournal : public testing::TestWithParam<CasLigne> {};

TEST_P(GrammaireDuJournal, UneLigneEstEntiereSeulementDansSaFormeExacte)
{
    const CasLigne& cas = GetParam();
    LigneLue lue;
    analyserLigne(cas.ligne, std::strlen(cas.ligne), lue);
    EXPECT_EQ(static_cast<int>(lue.genre), static_cast<int>(cas.genre)) << cas.ligne;
}

INSTANTIATE_TEST_SUITE_P(Lignes, GrammaireDuJournal, testing::ValuesIn(LIGNES));

TEST(GrammaireDuJournal, LesChampsDUneCommandeSontLusTelsQuEcrits)
{
    const char* texte = "commande\t12\t2026-12-25T11:02:03+01:00\t-7\t2\t35.00\t40.10\t-5.10";
    LigneLue lue;
    analyserLigne(texte, std::strlen(texte), lue);
    ASSERT_EQ(static_cast<int>(lue.genre), static_cast<int>(GenreDeLigne::Commande));
    EXPECT_EQ(lue.numero, 12u);
    EXPECT_STREQ(lue.heure, "2026-12-25T11:02:03+01:00");
    EXPECT_EQ(lue.client, -7);
    EXPECT_EQ(lue.nbLignes, 2);
    EXPECT_STREQ(lue.montants[0].texte, "35.00");
    EXPECT_EQ(lue.montants[1].centimes, 4010);
    EXPECT_EQ(lue.montants[2].centimes, -510);
}

struct CasMontant {
    const char* texte;
    bool enCentimes;
    long long centimes;
};

// Cents are exact up to 16 digits before the point; beyond, and for the
// values that are not numbers, only the value is kept.
const CasMontant MONTANTS[] = {
    {"0.00", true, 0},
    {"-0.00", true, 0},
    {"12.50", true, 1250},
    {"-12.05", true, -1205},
    {"9999999999999999.99", true, 999999999999999999LL},
    {"10000000000000000.00", false, 0},
    {"inf", false, 0},
    {"-nan", false, 0},
};

TEST(GrammaireDuJournal, UnMontantDonneSesCentimesExacts)
{
    for (const CasMontant& cas : MONTANTS) {
        Montant m;
        ASSERT_TRUE(lireMontant(cas.texte, std::strlen(cas.texte), m)) << cas.texte;
        EXPECT_EQ(m.enCentimes, cas.enCentimes) << cas.texte;
        if (cas.enCentimes) {
            EXPECT_EQ(m.centimes, cas.centimes) << cas.texte;
        }
    }
    Montant m;
    ASSERT_TRUE(lireMontant("-inf", 4, m));
    EXPECT_TRUE(std::isinf(m.valeur) && m.valeur < 0);
    // The longest text a double's "%.2f" can take is read; one byte more is not.
    std::string long_(TAILLE_MONTANT - 4, '9');
    long_ += ".00";
    EXPECT_TRUE(lireMontant(long_.data(), long_.size(), m));
    long_.insert(0, "9");
    EXPECT_FALSE(lireMontant(long_.data(), long_.size(), m));
}

TEST(GrammaireDuJournal, UneDateEstUnJourDuCalendrier)
{
    EXPECT_TRUE(estDate("2026-12-25", 10));
    EXPECT_TRUE(estDate("2000-02-29", 10));
    EXPECT_TRUE(estDate("2024-02-29", 10));
    EXPECT_FALSE(estDate("1900-02-29", 10));
    EXPECT_FALSE(estDate("2026-04-31", 10));
    EXPECT_FALSE(estDate("2026-13-01", 10));
    EXPECT_FALSE(estDate("2026-00-10", 10));
    EXPECT_FALSE(estDate("2026-12-00", 10));
    EXPECT_FALSE(estDate("2026-1-25", 9));
    EXPECT_FALSE(estDate("25/12/2026", 10));
    EXPECT_FALSE(estDate("2026-12-25T", 11));
}

} // namespace

namespace {

// A closing record of `periode` numbered `numero`, with its line end.
std::string cloture(const std::string& periode, int numero)
{
    return "cloture\t" + periode + "\t" + std::to_string(numero) +
           "\t2026-12-25T19:00:00+01:00\t0\t0\t0\t0.00\t0.00\t0.00\t0\t0.00\t0\t0.00\t0.00\t0.00\t0.00"
           "\t0.00\t0.00" EMPREINTE "\n";
}

// The last whole closing of a period is found from the end of the file,
// wherever it lies, past other closings, damaged ones, and lines longer
// than the blocks it reads.
TEST(GrammaireDuJournal, LaDerniereClotureDUnePeriodeSeLitDepuisLaFin)
{
    const std::string retrait = "retrait\t1\t2026-12-25T11:31:09+01:00\tcarte" EMPREINTE "\n";
    std::string tronquee = cloture("jour", 9);
    tronquee.resize(tronquee.size() - 10);
    std::string loin = cloture("jour", 3);
    for (int i = 0; i < 2000; ++i) {
        loin += retrait;
    }
    const struct {
        const char* nom;
        std::string journal;
        bool trouvee;
        std::uint64_t numero;
        std::size_t fin; // the offset just after its line end
    } cas[] = {
        {"aucune clôture", retrait, false, 0, 0},
        {"la dernière ligne", retrait + cloture("jour", 2), true, 2, retrait.size() + cloture("jour", 2).size()},
        {"la première ligne", cloture("jour", 7) + retrait, true, 7, cloture("jour", 7).size()},
        {"avant celles des autres périodes",
         cloture("jour", 4) + cloture("mois", 1) + cloture("annee", 1), true, 4, cloture("jour", 4).size()},
        {"une clôture abîmée ne compte pas", cloture("jour", 5) + tronquee + "\n", true, 5,
         cloture("jour", 5).size()},
        {"une clôture coupée par la fin du fichier ne compte pas", cloture("jour", 5) + cloture("jour", 6).substr(0, 50),
         true, 5, cloture("jour", 5).size()},
        {"loin de la fin, sur plusieurs blocs", loin, true, 3, cloture("jour", 3).size()},
        {"après une ligne plus longue qu'un bloc",
         cloture("jour", 8) + std::string(70000, 'x') + "\n" + retrait, true, 8, cloture("jour", 8).size()},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        char modele[] = "/tmp/boutique-cloture-XXXXXX";
        const int fd = mkstemp(modele);
        ASSERT_GE(fd, 0);
        unlink(modele);
        ASSERT_EQ(write(fd, c.journal.data(), c.journal.size()), static_cast<ssize_t>(c.journal.size()));
        std::uint64_t numero = 0;
        off_t fin = 0;
        int erreur = 0;
        EXPECT_EQ(derniereCloture(fd, static_cast<off_t>(c.journal.size()), Periode::Jour, numero, fin, &erreur),
                  c.trouvee);
        EXPECT_EQ(erreur, 0);
        if (c.trouvee) {
            EXPECT_EQ(numero, c.numero);
            EXPECT_EQ(fin, static_cast<off_t>(c.fin));
        }
        close(fd);
    }
}

} // namespace
