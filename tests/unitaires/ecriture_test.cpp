// The program's output function writes "%d", "%s" and "%.2f" as snprintf
// does, into the buffer of standard output, which goes out only when it is
// full (64 KiB at a time), when the console is about to wait for input, or
// when it is written out.
#include "aide.h"
#include "entree/console.h"
#include "entree/ecriture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <cstdio>
#include <string>
#include <type_traits>
#include <unistd.h>

namespace {

std::string snprintfDe(const char* format, auto... arguments)
{
    char texte[1 << 12];
    const int n = std::snprintf(texte, sizeof texte, format, arguments...);
    return std::string(texte, static_cast<std::size_t>(n));
}

// formater's text; the format is taken apart by the compiler at the call, as
// in the program.
template <typename... Arguments>
std::string formaterDe(Format<std::type_identity_t<Arguments>...> format, Arguments... arguments)
{
    char texte[1 << 12];
    const std::size_t n = formater(texte, sizeof texte, format, arguments...);
    EXPECT_EQ(std::strlen(texte), n);
    return std::string(texte, n);
}

// Standard output sent to a temporary file while the guard lives.
class SortieCapturee {
public:
    SortieCapturee()
    {
        viderSortie();
        ancienne_ = dup(STDOUT_FILENO);
        fichier_ = descripteurSur("");
        dup2(fichier_, STDOUT_FILENO);
    }
    ~SortieCapturee()
    {
        viderSortie();
        dup2(ancienne_, STDOUT_FILENO);
        close(ancienne_);
        close(fichier_);
    }
    SortieCapturee(const SortieCapturee&) = delete;
    SortieCapturee& operator=(const SortieCapturee&) = delete;

    // What standard output has received so far, the buffer left alone.
    std::string recu() const
    {
        lseek(fichier_, 0, SEEK_SET);
        return resteDe(fichier_);
    }

private:
    int ancienne_;
    int fichier_;
};

TEST(Ecriture, EntiersCommeSnprintf)
{
    const int cas[] = {0, 1, -1, 7, -7, 9, 10, -10, 42, 99, 100, 12345, -12345, 1000000000,
                       -1000000000, INT_MAX, INT_MAX - 1, INT_MIN, INT_MIN + 1};
    for (int v : cas) {
        EXPECT_EQ(formaterDe("%d", v), snprintfDe("%d", v));
        EXPECT_EQ(formaterDe("<%d>", v), snprintfDe("<%d>", v));
    }
}

TEST(Ecriture, TextesVidesEtLongsCommeSnprintf)
{
    const std::string long3000(3000, 'x');
    const std::string accents = "Réf   Qté   Poids";
    const char* cas[] = {"", "a", accents.c_str(), long3000.c_str()};
    for (const char* t : cas) {
        EXPECT_EQ(formaterDe("%s", t), snprintfDe("%s", t));
        EXPECT_EQ(formaterDe("[%s][%s]", t, ""), snprintfDe("[%s][%s]", t, ""));
    }
}

TEST(Ecriture, FormatsDesEcransCommeSnprintf)
{
    const double a = static_cast<double>(1.25f), b = static_cast<double>(-0.005f);
    EXPECT_EQ(formaterDe("%d\t %d\t %.2f\t %.2f\t %.2f\t %.2f\t %.2f\t %.2f\n", 101, -3, a, b, a, b, a, b),
              snprintfDe("%d\t %d\t %.2f\t %.2f\t %.2f\t %.2f\t %.2f\t %.2f\n", 101, -3, a, b, a, b, a, b));
    EXPECT_EQ(formaterDe("Attention : %s", "Dépassement\n"), snprintfDe("Attention : %s", "Dépassement\n"));
    EXPECT_EQ(formaterDe("Aucune conversion.\n"), snprintfDe("Aucune conversion.\n"));
    EXPECT_EQ(formaterDe("%.2f%d%s", a, 5, "z"), snprintfDe("%.2f%d%s", a, 5, "z"));
}

TEST(Ecriture, TexteTropLongCoupeCommeSnprintf)
{
    // Every room from none to far more than the text, so that the text is
    // cut, just fits, and is written in place (when the room holds its
    // longest text) alike.
    constexpr const char* format = "Le client %d a %.2f euros %s\n";
    const std::string entier = snprintfDe(format, -12, 3.5, "ici");
    for (std::size_t capacite = 0; capacite <= entier.size() + 64; ++capacite) {
        char obtenu[128];
        char attendu[128];
        std::memset(obtenu, '#', sizeof obtenu);
        std::memset(attendu, '#', sizeof attendu);
        const std::size_t n = formater(obtenu, capacite, format, -12, 3.5, "ici");
        std::snprintf(attendu, capacite, format, -12, 3.5, "ici");
        EXPECT_EQ(n, entier.size());
        EXPECT_EQ(std::string(obtenu, sizeof obtenu), std::string(attendu, sizeof attendu)) << capacite;
    }
}

TEST(Ecriture, RienNEstEcritAvantQueLaSortieSoitVidee)
{
    SortieCapturee capture;
    ecrire("Prix total à payer: %.2f euros\n", 3.0);
    ecrireFixe("Au revoir !\n");
    ecrireChaine("fin");
    EXPECT_EQ(capture.recu(), "");
    viderSortie();
    EXPECT_EQ(capture.recu(), "Prix total à payer: 3.00 euros\nAu revoir !\nfin");
}

TEST(Ecriture, UnTamponPleinPartSeulEnEntier)
{
    SortieCapturee capture;
    const std::string bloc(1000, 'b');
    for (int i = 0; i < 65; ++i) {
        ecrireChaine(bloc.c_str());
    }
    EXPECT_EQ(capture.recu().size(), 0u);
    for (int i = 0; i < 2; ++i) {
        ecrireChaine(bloc.c_str());
    }
    EXPECT_EQ(capture.recu().size(), 65536u);
    viderSortie();
    EXPECT_EQ(capture.recu(), std::string(67000, 'b'));
}

TEST(Ecriture, UnFormatPresDuBoutDuTamponLeRemplitJusquAuDernierOctet)
{
    // A row whose longest text does not fit the room left is written piece by
    // piece, one that surely fits in place: either way the buffer still goes
    // out full, and the row follows whole.
    const std::string ligne = "101\t 3\t 1.25\t -0.00\t Réf|\n";
    for (std::size_t place = 0; place <= 2000; place += place < 40 ? 1 : 100) {
        SortieCapturee capture;
        const std::string debut(65536 - place, 'b');
        ecrireChaine(debut.c_str());
        ecrire("%d\t %d\t %.2f\t %.2f\t %s|\n", 101, 3, 1.25, static_cast<double>(-0.001f), "Réf");
        const std::string tout = debut + ligne;
        EXPECT_EQ(capture.recu(), tout.size() > 65536 ? tout.substr(0, 65536) : "") << place;
        viderSortie();
        EXPECT_EQ(capture.recu(), tout) << place;
    }
}

TEST(Ecriture, UnTexteDePlusieursTamponsArriveEntier)
{
    SortieCapturee capture;
    std::string long200k(200000, 'z');
    for (std::size_t i = 0; i < long200k.size(); i += 997) {
        long200k[i] = static_cast<char>('a' + i % 26);
    }
    ecrire("<%s|%d>", long200k.c_str(), 7);
    EXPECT_EQ(capture.recu().size(), 3u * 65536);
    viderSortie();
    EXPECT_EQ(capture.recu(), "<" + long200k + "|7>");
}

TEST(Ecriture, LaSortieEstVideeAvantQueLaConsoleAttendeUneReponse)
{
    SortieCapturee capture;
    int fd = descripteurSur("12\n");
    reinitialiserConsole(fd);
    ecrire("Entrez la quantité : ");
    std::int32_t valeur = 0;
    EXPECT_TRUE(saisirEntier(valeur));
    EXPECT_EQ(valeur, 12);
    EXPECT_EQ(capture.recu(), "Entrez la quantité : ");
    close(fd);
}

} // namespace
