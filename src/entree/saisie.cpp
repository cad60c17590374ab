/*
 * Prints prompts, converts the answers and asks again after a refusal. The typed readers print
 * their prompt, then pass their test and texts to one template loop, whose type parameter follows
 * from the test's signature and selects the conversion. The key lookup wraps a second loop around
 * that one, while the hidden word and the single read call the console functions directly.
 */
#include "entree/saisie.h"

#include "entree/console.h"
#include "entree/ecriture.h"

namespace {

bool saisir(std::int32_t& valeur)
{
    return saisirEntier(valeur);
}

bool saisir(float& valeur)
{
    return saisirReel(valeur);
}

bool saisir(double& valeur)
{
    return saisirDouble(valeur);
}

// The validated read, for each conversion. The prompt, when there is one, has
// been printed by the caller. On a refusal, after the discard: `reafficher`
// (when given) shows its screen again, then the error text is printed, then
// `redemande` (when given) repeats the prompt.
template <typename T>
T lectureValidee(bool (*accepte)(T), const char* erreur, Mode mode, SurRefus surRefus,
                 void (*reafficher)() = nullptr, const char* redemande = nullptr)
{
    for (;;) {
        T valeur{};
        bool lu = saisir(valeur);
        if (lu && (accepte == nullptr || accepte(valeur))) {
            if (mode == Mode::LigneJetee) {
                viderLigne();
            }
            return valeur;
        }
        // A failed read has no value to step over, so its line goes whatever surRefus says. A
        // refused value is already consumed, so Garder can go on just after it: with
        // strictementPositif, "-3 5" refuses -3, then accepts 5.
        if (!lu || surRefus == SurRefus::Vider) {
            viderLigne();
        }
        if (reafficher != nullptr) {
            reafficher();
        }
        ecrireChaine(erreur);
        if (redemande != nullptr) {
            ecrireChaine(redemande);
        }
    }
}

} // namespace

bool zeroOuUn(std::int32_t valeur)
{
    return valeur == 0 || valeur == 1;
}

bool positifOuNul(std::int32_t valeur)
{
    return valeur >= 0;
}

bool strictementPositif(std::int32_t valeur)
{
    return valeur > 0;
}

// A NaN is refused too, since it compares false with 0.
bool reelStrictementPositif(float valeur)
{
    return valeur > 0;
}

bool doubleStrictementPositif(double valeur)
{
    return valeur > 0;
}

std::int32_t lectureEntier(const char* invite, TestEntier accepte, const char* erreur, Mode mode,
                           SurRefus surRefus)
{
    ecrireChaine(invite);
    return lectureValidee(accepte, erreur, mode, surRefus);
}

float lectureReel(const char* invite, TestReel accepte, const char* erreur, Mode mode)
{
    ecrireChaine(invite);
    return lectureValidee(accepte, erreur, mode, SurRefus::Vider);
}

double lectureDouble(const char* invite, TestDouble accepte, const char* erreur, Mode mode)
{
    ecrireChaine(invite);
    return lectureValidee(accepte, erreur, mode, SurRefus::Vider);
}

std::int32_t lectureCle(const char* invite, const char* erreurLecture, const char* erreurAbsente,
                        Recherche trouver, const std::int32_t colonne[], std::int32_t nb, Mode mode,
                        std::int32_t& indice)
{
    std::int32_t cle = lectureEntier(invite, nullptr, erreurLecture, mode);
    indice = trouver(cle, colonne, nb);
    // The absence text serves as the prompt of the next read, and `mode` no longer applies. If the
    // line was kept, its remainder is tried first: for "7 12" with 7 absent, 12 is looked up next.
    // On return indice is never negative.
    while (indice < 0) {
        cle = lectureEntier(erreurAbsente, nullptr, erreurLecture, Mode::LigneGardee);
        indice = trouver(cle, colonne, nb);
    }
    return cle;
}

bool lectureUniqueEntier(const char* invite, std::int32_t& valeur)
{
    ecrireChaine(invite);
    return saisirEntier(valeur);
}

std::size_t lectureMotBorne(char mot[], std::size_t longueurMax, const char* erreur)
{
    for (;;) {
        // The size passed includes the terminator. The length returned may exceed what `mot` can
        // hold, which is how a word too long is recognised.
        std::size_t longueur = saisirMotMasque(mot, longueurMax + 1);
        if (longueur <= longueurMax) {
            return longueur;
        }
        viderLigne();
        ecrireChaine(erreur);
    }
}

std::int32_t lectureEntierRedemandee(const char* invite, TestEntier accepte, const char* erreur)
{
    ecrireChaine(invite);
    return lectureValidee(accepte, erreur, Mode::LigneGardee, SurRefus::Vider, nullptr, invite);
}

std::int32_t lectureMenu(void (*afficherMenu)(), const char* invite, TestEntier accepte,
                         const char* erreur)
{
    afficherMenu();
    ecrireChaine(invite);
    // No prompt to repeat is passed, so after a refusal the error text, printed below the menu,
    // stands in for it.
    return lectureValidee(accepte, erreur, Mode::LigneGardee, SurRefus::Vider, afficherMenu);
}
