// The Caesar cipher and the password file.
#include "aide.h"
#include "donnees/mdp.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// Checks the letter shift on its own, then the password file that relies on it. The file holds the
// shifted password, a space and the shift, so "vhfuhw 3" stands for "secret". Checking an entry
// gives 0 for a match, -2 for a mismatch and -1 when the file gives no usable password and shift.
// The helpers take their strings by value because the functions under test receive a writable
// buffer.
std::string chiffre(std::string texte, std::int32_t decalage)
{
    chiffrementCesar(texte.data(), texte.size(), decalage);
    return texte;
}

// Only ASCII letters move, each within its own case, and the shift wraps at 26: 27 acts as 1 and
// 55 as 3. The two bytes of an accented letter stay as they are.
TEST(Cesar, TableDeCas)
{
    struct {
        const char* clair;
        std::int32_t decalage;
        const char* attendu;
    } cas[] = {
        {"abcxyz", 3, "defabc"},
        {"ABCXYZ", 3, "DEFABC"},
        {"Patron", 1, "Qbuspo"},
        {"secret", 0, "secret"},
        {"secret", 26, "secret"},
        {"secret", 27, "tfdsfu"},
        {"secret", 52 + 3, "vhfuhw"},
        // INT32_MAX = 26 * 82595524 + 23: no overflow, a moves 23 places.
        {"aZ", INT_MAX, "xW"},
        {"1234 !?-_", 5, "1234 !?-_"},
        {"\xC3\xA9t\xC3\xA9", 1, "\xC3\xA9u\xC3\xA9"},
        // A negative shift is used as it is: the remainder takes the sign of
        // the sum, and 'a' - 1 is not a letter.
        {"ba", -1, "a`"},
        {"BA", -2, "@?"},
        {"z", -1, "y"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(chiffre(c.clair, c.decalage), c.attendu)
            << "\"" << c.clair << "\" shifted by " << c.decalage;
    }
}

// Deciphering also shifts forward, so the same shift does not give the text back; undoing 4 takes
// 22, as 4 + 22 = 26.
TEST(Cesar, DechiffrerEstLaMemeTransformation)
{
    std::string texte = "Boutique";
    dechiffrerCesar(texte.data(), texte.size(), 4);
    EXPECT_EQ(texte, chiffre("Boutique", 4));
}

class FichierMDP : public testing::Test {
protected:
    void SetUp() override { mkdir("donnee", 0700); }

    std::int32_t verifier(std::string saisi) { return decodageMDP(saisi.data(), saisi.size()); }

    DossierTemporaire dossier;
};

// The match is exact in length and case, and typing the stored text itself is refused.
TEST_F(FichierMDP, DecodageExactSeulement)
{
    ecrireFichier("donnee/mdp.txt", "vhfuhw 3");
    EXPECT_EQ(verifier("secret"), 0);
    EXPECT_EQ(verifier("secre"), -2);
    EXPECT_EQ(verifier("secrets"), -2);
    EXPECT_EQ(verifier("Secret"), -2);
    EXPECT_EQ(verifier("vhfuhw"), -2);
}

// Spaces and line ends around the fields are skipped, text after the shift is ignored, and 29
// works as 3. A word of 20 letters is read and merely differs (-2), while 21 letters or a shift
// too large for 32 bits make the file unusable (-1).
TEST_F(FichierMDP, FichiersEcritsALaMain)
{
    struct {
        const char* contenu;
        std::int32_t attendu;
    } cas[] = {
        {"  vhfuhw \n\n  3\n", 0},
        {"vhfuhw 3 et la suite", 0},
        {"vhfuhw 29", 0},
        {"vhfuhw", -1},
        {"vhfuhw x", -1},
        {"", -1},
        {"vhfuhw 99999999999", -1},
        {"abcdefghijklmnopqrstu 3", -1},
        {"vhfuhwvhfuhwvhfuhwvh 3", -2},
    };
    for (const auto& c : cas) {
        ecrireFichier("donnee/mdp.txt", c.contenu);
        EXPECT_EQ(verifier("secret"), c.attendu) << "file \"" << c.contenu << "\"";
    }
}

TEST_F(FichierMDP, FichierAbsentOuIlLisible)
{
    EXPECT_EQ(verifier("secret"), -1);
    // A folder in the file's place must give the same result as no file.
    mkdir("donnee/mdp.txt", 0700);
    EXPECT_EQ(verifier("secret"), -1);
}

TEST_F(FichierMDP, MotDePasseAvecOctetNul)
{
    // The length is given because a string built from the literal alone would stop at the NUL.
    std::string nouveau("ab\0c", 4);
    std::string confirmation = nouveau;
    ASSERT_EQ(verifModifMDP(nouveau.data(), nouveau.size(), confirmation.data(),
                            confirmation.size(), 1),
              0);
    EXPECT_EQ(lireFichier("donnee/mdp.txt"), std::string("bc\0d 1", 6));
    EXPECT_EQ(verifier(std::string("ab\0c", 4)), 0);
    // Would match if the comparison stopped at the first NUL.
    EXPECT_EQ(verifier("ab"), -2);
}

TEST_F(FichierMDP, EnregistrementJamaisLisibleParLesAutres)
{
    // The owner and the file's group keep their rights, others lose theirs.
    ecrireFichier("donnee/mdp.txt", "ancien 0");
    // Set by chmod so that the umask has no say in the starting rights; 0644 less the others' bits
    // gives 0640.
    chmod("donnee/mdp.txt", 0644);
    std::string nouveau = "Zebre";
    // A shift of 30 moves letters by 4, Z to D, but is stored as 30, not reduced.
    ASSERT_EQ(enregistrerMotDePasse(nouveau.data(), nouveau.size(), 30), 0);
    EXPECT_EQ(lireFichier("donnee/mdp.txt"), "Difvi 30");
    struct stat etat;
    ASSERT_EQ(stat("donnee/mdp.txt", &etat), 0);
    EXPECT_EQ(etat.st_mode & 0777, 0640u);
}

TEST_F(FichierMDP, ConfirmationDifferenteNeTouchePasLeFichier)
{
    ecrireFichier("donnee/mdp.txt", "vhfuhw 3");
    // The two differ only in the case of the first letter, which is enough for a refusal.
    std::string a = "nouveau";
    std::string b = "Nouveau";
    testing::internal::CaptureStderr();
    EXPECT_EQ(verifModifMDP(a.data(), a.size(), b.data(), b.size(), 2), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\tLes mot de passe ne sont pas identiques !\n");
    EXPECT_EQ(lireFichier("donnee/mdp.txt"), "vhfuhw 3");
}

} // namespace
