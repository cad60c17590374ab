// A save keeps the file's owner and group where the system allows it, else
// at least its group, else takes the group's rights away; the same for a new
// .bak and for mdp.txt. The users of a shared folder are simulated by a
// child process that takes their ids, which only root may do: these tests
// are skipped otherwise.
//
// The folder is that of a shop run by users 1001 and 1002, both of group
// 2000: donnee/ is root:2000 0770, each file is in group 2000, 0660.
#include "aide.h"
#include "donnees/fichiers.h"
#include "donnees/mdp.h"

#include <gtest/gtest.h>

#include <functional>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uid_t UTILISATEUR_1 = 1001;
constexpr uid_t UTILISATEUR_2 = 1002;
constexpr gid_t GROUPE_BOUTIQUE = 2000;
constexpr gid_t GROUPE_ETRANGER = 3000;

struct Identite {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groupes;
};

class Proprietaires : public testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0) {
            GTEST_SKIP() << "only root can take the ids of the shop's users";
        }
        chmod(dossier.chemin().c_str(), 0755);
        mkdir("donnee", 0770);
        ASSERT_EQ(chown("donnee", 0, GROUPE_BOUTIQUE), 0);
        ASSERT_EQ(chmod("donnee", 0770), 0);
    }

    static void poser(const char* chemin, const std::string& contenu, uid_t uid, gid_t gid,
                      mode_t mode)
    {
        ecrireFichier(chemin, contenu);
        ASSERT_EQ(chown(chemin, uid, gid), 0);
        ASSERT_EQ(chmod(chemin, mode), 0);
    }

    // Owner, group and mode of `chemin`, as "uid:gid 0mode".
    static std::string droits(const char* chemin)
    {
        struct stat etat;
        if (stat(chemin, &etat) != 0) {
            return "(missing)";
        }
        char texte[64];
        std::snprintf(texte, sizeof texte, "%u:%u 0%o", static_cast<unsigned>(etat.st_uid),
                      static_cast<unsigned>(etat.st_gid),
                      static_cast<unsigned>(etat.st_mode & 07777));
        return texte;
    }

    // Saves one client as `qui` (root when nullptr); true when it was saved.
    static bool sauverClients(const Identite* qui, bool conserver)
    {
        auto sauver = [conserver] {
            const std::int32_t num[] = {7};
            const float cagnotte[] = {1.25f};
            const std::int32_t etat[] = {0};
            testing::internal::CaptureStderr();
            bool fait = remplacerClients(num, cagnotte, etat, 1, conserver);
            testing::internal::GetCapturedStderr();
            return fait ? 0 : 1;
        };
        return enTantQue(qui, sauver) == 0;
    }

    // Runs `essai` in a child process with the ids of `qui` (root's when
    // nullptr); returns its status.
    static int enTantQue(const Identite* qui, const std::function<int()>& essai)
    {
        int statut = dansUnEnfant([&] {
            if (qui != nullptr &&
                (setgroups(qui->groupes.size(), qui->groupes.data()) != 0 ||
                 setgid(qui->gid) != 0 || setuid(qui->uid) != 0)) {
                return 99;
            }
            return essai();
        });
        EXPECT_NE(statut, 99) << "could not take the user's ids";
        return statut;
    }

    // Sets the password "zebre" as `qui`; true when it was saved.
    static bool changerMotDePasse(const Identite* qui)
    {
        return enTantQue(qui, [] {
                   std::string nouveau = "zebre";
                   testing::internal::CaptureStderr();
                   std::int32_t fait = enregistrerMotDePasse(nouveau.data(), nouveau.size(), 1);
                   testing::internal::GetCapturedStderr();
                   return fait == 0 ? 0 : 1;
               }) == 0;
    }

    // Logs in with "zebre" as `qui`: decodageMDP's result.
    static std::int32_t connexion(const Identite* qui)
    {
        int statut = enTantQue(qui, [] {
            std::string saisi = "zebre";
            return decodageMDP(saisi.data(), saisi.size()) + 10;
        });
        return statut - 10;
    }

    DossierTemporaire dossier;
};

const Identite MEMBRE_1 = {UTILISATEUR_1, UTILISATEUR_1, {GROUPE_BOUTIQUE}};
const Identite MEMBRE_2 = {UTILISATEUR_2, UTILISATEUR_2, {GROUPE_BOUTIQUE}};

TEST_F(Proprietaires, UnMembreSauveLAutreLePeutEncore)
{
    poser(FICHIER_CLIENTS, "1 0.00 0\n", UTILISATEUR_2, GROUPE_BOUTIQUE, 0660);
    ASSERT_TRUE(sauverClients(&MEMBRE_1, false));
    // 1001 cannot give the file to 1002, but keeps it in the shop's group.
    EXPECT_EQ(droits(FICHIER_CLIENTS), "1001:2000 0660");
    EXPECT_TRUE(sauverClients(&MEMBRE_2, false)) << "the other member can no longer save";
    EXPECT_EQ(droits(FICHIER_CLIENTS), "1002:2000 0660");
    EXPECT_EQ(lireFichier(FICHIER_CLIENTS), "7 1.25 0\n");
}

TEST_F(Proprietaires, LeBakDUnMembreResteAuGroupe)
{
    poser(FICHIER_CLIENTS, "1 0.00 0\n2 x\n", UTILISATEUR_2, GROUPE_BOUTIQUE, 0660);
    ASSERT_TRUE(sauverClients(&MEMBRE_1, true));
    EXPECT_EQ(droits("donnee/client.txt.bak"), "1001:2000 0660");
    EXPECT_EQ(droits(FICHIER_CLIENTS), "1001:2000 0660");
}

TEST_F(Proprietaires, RootNePrendRien)
{
    poser(FICHIER_CLIENTS, "1 0.00 0\n2 x\n", UTILISATEUR_1, GROUPE_BOUTIQUE, 0640);
    poser(FICHIER_MDP, "vhfuhw 3", UTILISATEUR_1, GROUPE_BOUTIQUE, 0600);
    ASSERT_TRUE(sauverClients(nullptr, true));
    EXPECT_EQ(droits(FICHIER_CLIENTS), "1001:2000 0640");
    EXPECT_EQ(droits("donnee/client.txt.bak"), "1001:2000 0640");
    std::string nouveau = "zebre";
    ASSERT_EQ(enregistrerMotDePasse(nouveau.data(), nouveau.size(), 1), 0);
    EXPECT_EQ(droits(FICHIER_MDP), "1001:2000 0600");
}

TEST_F(Proprietaires, UnMembreChangeLeMotDePasseLAutreSeConnecteEncore)
{
    poser(FICHIER_MDP, "vhfuhw 3", UTILISATEUR_1, GROUPE_BOUTIQUE, 0660);
    ASSERT_TRUE(changerMotDePasse(&MEMBRE_2));
    EXPECT_EQ(droits(FICHIER_MDP), "1002:2000 0660");
    EXPECT_EQ(connexion(&MEMBRE_1), 0) << "the other member can no longer log in";
}

TEST_F(Proprietaires, GroupeQuiNePeutEtreGardeSansDroits)
{
    // 1001 owns the file but is not in its group: the new file and the .bak
    // are in 1001's own group, which gets no rights on them.
    const Identite seul = {UTILISATEUR_1, UTILISATEUR_1, {}};
    ASSERT_EQ(chown("donnee", UTILISATEUR_1, GROUPE_ETRANGER), 0);
    poser(FICHIER_CLIENTS, "1 0.00 0\n2 x\n", UTILISATEUR_1, GROUPE_ETRANGER, 0664);
    ASSERT_TRUE(sauverClients(&seul, true));
    EXPECT_EQ(droits(FICHIER_CLIENTS), "1001:1001 0604");
    EXPECT_EQ(droits("donnee/client.txt.bak"), "1001:1001 0604");
}

} // namespace
