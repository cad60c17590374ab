// Fuzz target of the console reader.
//
// The input is a small program followed by the bytes to read:
//   byte 0      the reader: below 0x80 the console on standard input (its
//               own window); from 0x80 a stream over a file descriptor with a
//               window of FENETRE_MINIMALE - 1 + (byte & 0x3f) bytes, read
//               from a directory (a read error at once) when bit 0x40 is set;
//   byte 1      the number of steps, 1 + byte % 32;
//   then        one byte per step: a conversion or a reading rule and its
//               settings;
//   the rest    the bytes to read.
// Every step is run on the reader and on the grammar model (modele.h); their
// outcomes (value, refusal, end of input), what each step printed and where
// the reading stands must agree. What is left at the end is read word by
// word on both sides and compared too.
#include "entree/console.h"
#include "entree/ecriture.h"
#include "entree/flux.h"
#include "entree/saisie.h"
#include "modele.h"
#include "pilote.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

using modele::Issue;
using modele::Texte;

namespace {

// Thrown by finRemplacee and caught around the console calls, where it becomes finReelle or stops
// the loop on the leftover words. It carries no data, since the end of input itself is the whole
// outcome.
struct FinAtteinte {};

[[noreturn]] void finRemplacee()
{
    // Throwing leaves the reading function from the middle of its read and gives control back to
    // the step that called it, so one process can go on to the next input after an end of input.
    throw FinAtteinte{};
}

const char* nomIssue(Issue i)
{
    return i == Issue::Valeur ? "valeur" : i == Issue::Echec ? "echec" : "fin";
}

const char* nomLu(Lu l)
{
    return l == Lu::Valeur ? "valeur" : l == Lu::Echec ? "echec" : "fin";
}

// Turns the reader's outcome into the model's type, so that essayerFlux can compare the two
// directly.
Issue issueDe(Lu l)
{
    return l == Lu::Valeur ? Issue::Valeur : l == Lu::Echec ? Issue::Echec : Issue::Fin;
}

// The descriptor lives as long as the process: the callers create one file each and refill it for
// every input.
int nouveauMemfd(const char* nom)
{
    int fd = memfd_create(nom, MFD_CLOEXEC);
    VERIFIER(fd >= 0, "memfd_create: %s", std::strerror(errno));
    return fd;
}

// Puts `n` bytes in the file of fd and goes back to its start.
void remplir(int fd, const std::uint8_t* octets, std::size_t n)
{
    // Emptying the file first matters when this input is shorter than the last one; otherwise the
    // old tail would still be there to read.
    VERIFIER(ftruncate(fd, 0) == 0, "ftruncate");
    std::size_t fait = 0;
    while (fait < n) {
        // pwrite may write less than asked, hence the loop, and it leaves the file offset alone.
        // With n at zero the loop is skipped and the file stays empty.
        ssize_t e = pwrite(fd, octets + fait, n - fait, static_cast<off_t>(fait));
        VERIFIER(e > 0, "pwrite");
        fait += static_cast<std::size_t>(e);
    }
    // The previous run left the offset where its reads stopped. Reads start from that offset, and
    // essayerFlux also computes its position from it, so it must be zero here.
    VERIFIER(lseek(fd, 0, SEEK_SET) == 0, "lseek");
}

// Standard output of the steps: what the console writes out, received by a
// memory file put in the place of file descriptor 1 between commencer() and
// terminer().
struct CaptureSortie {
    // Made by the first commencer() and then reused; terminer() leaves it open.
    int fd = -1;
    // Copy of the real standard output, valid only between commencer() and terminer(), which
    // closes it. The two calls must therefore come in pairs.
    int ancienne = -1;

    void commencer()
    {
        if (fd < 0) {
            fd = nouveauMemfd("sortie");
        }
        // Text written before the capture has to leave the buffer while descriptor 1 is still the
        // real output; later it would land in the memory file and count as output of the steps.
        viderSortie();
        VERIFIER(ftruncate(fd, 0) == 0, "ftruncate");
        VERIFIER(lseek(fd, 0, SEEK_SET) == 0, "lseek");
        ancienne = dup(STDOUT_FILENO);
        VERIFIER(ancienne >= 0 && dup2(fd, STDOUT_FILENO) >= 0, "dup2");
    }

    std::string terminer()
    {
        // Flushed while descriptor 1 is still the memory file. After the dup2 below, the last text
        // of the steps would go to the real output and be lacking from the result.
        viderSortie();
        dup2(ancienne, STDOUT_FILENO);
        close(ancienne);
        // The end offset gives the size; the pread then reads from offset 0, whatever the current
        // offset is.
        off_t n = lseek(fd, 0, SEEK_END);
        std::string s(static_cast<std::size_t>(n), '\0');
        if (n > 0) {
            VERIFIER(pread(fd, s.data(), s.size(), 0) == n, "pread");
        }
        return s;
    }
};

CaptureSortie capture;
int entreeFd = -1;
int dossierFd = -1;

// ---- Settings of the steps ------------------------------------------------

constexpr std::size_t CAPACITES[16] = {0, 1, 2, 3, 4, 5, 6, 8, 12, 16, 21, 32, 64, 100, 200, 4096};
// Number of bytes checked past the end of a buffer. Test buffers are sized with this margin, so a
// write just past the capacity hits a byte that is checked, not some other object.
constexpr std::size_t GARDE = 64;
// Filled into a buffer before a read, so that a byte which should not have been touched can be
// recognised afterwards.
constexpr unsigned char MOTIF = 0xa5;

// Acceptance tests: the program's, and the model's own.
const TestEntier TESTS_ENTIERS[4] = {nullptr, zeroOuUn, positifOuNul, strictementPositif};

// Must stay in step with TESTS_ENTIERS: the same index has to select the same rule on both sides.
// Index 0, where the program gets a null test, accepts every value.
bool accepteEntier(int test, std::int32_t v)
{
    switch (test) {
    case 1:
        return v == 0 || v == 1;
    case 2:
        return v >= 0;
    case 3:
        return v > 0;
    default:
        return true;
    }
}

// The lookup step searches only the first nb keys, with nb from 0 to 7, so the last entry, -1, is
// never within the searched part.
constexpr std::int32_t CLES[8] = {1, 2, 3, 5, 8, 13, 21, -1};

// Linear search giving the first matching index, or -1 when the key is absent. It is both the
// callback handed to lectureCle and the model's own lookup, and nb at zero finds nothing.
std::int32_t chercher(std::int32_t cle, const std::int32_t colonne[], std::int32_t nb)
{
    for (std::int32_t i = 0; i < nb; ++i) {
        if (colonne[i] == cle) {
            return i;
        }
    }
    return -1;
}

void afficherMenu()
{
    ecrireFixe("[menu]");
}

// ---- The model of the reading rules --------------------------------------

// The validated read: returns false at end of input.
template <typename T, typename Conversion, typename Test>
bool lectureValidee(Texte& t, std::string& sortie, Conversion convertir, Test accepte, bool jetee,
                    bool garder, const std::string& erreur, const char* menu,
                    const std::string* redemande, T& valeur)
{
    for (;;) {
        T v{};
        Issue r = convertir(t, v);
        // At the end of input `valeur` is left as it was, so callers must not compare it. Messages
        // already added to `sortie` for earlier refusals stay there, as they were printed.
        if (r == Issue::Fin) {
            return false;
        }
        // The acceptance test runs only on a converted value. On acceptance, the rest of the line
        // is dropped only if `jetee` asks for it; otherwise the next step starts right after the
        // value.
        if (r == Issue::Valeur && accepte(v)) {
            if (jetee) {
                modele::viderLigne(t);
            }
            valeur = v;
            return true;
        }
        // `garder` only spares the line of a value that was read but refused by the test; a failed
        // conversion drops the line in any case. With a zero-or-one test and the line "5 1",
        // keeping the line gives one message and then the value 1, while dropping it loses the 1
        // as well.
        if (r != Issue::Valeur || !garder) {
            modele::viderLigne(t);
        }
        // The order menu, error, prompt is part of what is checked, because `sortie` is compared
        // byte for byte with the captured output.
        if (menu != nullptr) {
            sortie += menu;
        }
        sortie += erreur;
        if (redemande != nullptr) {
            sortie += *redemande;
        }
    }
}

Issue entierModele(Texte& t, std::int32_t& v)
{
    return modele::entier(t, v);
}

// The wrapper gives the two-parameter form that lectureValidee calls; modele::reel can also take a
// third argument, which is left at its default here.
Issue reelModele(Texte& t, float& v)
{
    return modele::reel(t, v);
}

Issue doubleModele(Texte& t, double& v)
{
    return modele::reelDouble(t, v);
}

// A word read into a buffer of `capacite` bytes: what must be stored, and the
// rest of the buffer untouched (beyond the capacity only, when `reprises`: the
// words refused before may have left bytes behind the terminator).
void verifierMot(const char* ou, const unsigned char* tampon, std::size_t capacite,
                 const std::string& attendu, std::size_t longueur, bool reprises = false)
{
    // The length reported is that of the whole word, even when the buffer could hold only part of
    // it. A capacity of 4 and the word "abcdef" must give 6.
    VERIFIER(longueur == attendu.size(), "%s: longueur %zu au lieu de %zu pour %s", ou, longueur,
             attendu.size(), montrer(attendu).c_str());
    std::size_t garde = 0;
    if (capacite > 0) {
        // One byte is kept for the terminator: with capacity 4 and "abcdef", n is 3, so "abc" is
        // stored and the terminator is at index 3. A capacity of 0 skips this block, and then not
        // a single byte may have changed.
        std::size_t n = std::min(attendu.size(), capacite - 1);
        VERIFIER(std::memcmp(tampon, attendu.data(), n) == 0, "%s: mot range faux", ou);
        VERIFIER(tampon[n] == '\0', "%s: pas de terminateur apres %zu octets", ou, n);
        garde = reprises ? capacite : n + 1;
    }
    // The scan goes GARDE bytes past the capacity, so the caller's buffer must be at least that
    // long and must have been filled with MOTIF before the read.
    for (std::size_t i = garde; i < capacite + GARDE; ++i) {
        VERIFIER(tampon[i] == MOTIF, "%s: octet %zu du tampon de %zu ecrit", ou, i, capacite);
    }
}

// ---- The console ----------------------------------------------------------

struct Etape {
    // Texts of one step, marked with its number so that a difference in the output points to the
    // step and to the kind of text. Step 3 has "<3>", "!3!" and "?3?".
    std::string invite, erreur, absente;
};

// The number n between two marks, as "<n>". (Built with snprintf: GCC 12 at
// -O3 warns wrongly on the concatenation of temporary strings.)
std::string entoure(char avant, std::size_t n, char apres)
{
    char texte[32];
    std::snprintf(texte, sizeof texte, "%c%zu%c", avant, n, apres);
    return texte;
}

// Runs one step on the console and on the model. Returns false once the end
// of input has been met (on both sides).
bool etapeConsole(std::size_t numero, std::uint8_t code, Texte& t, std::string& attendu)
{
    // One byte holds both choices. For example, 75 is 14 * 5 + 5, so genre 5 with setting 5,
    // binary 101: test 1, rest of the line dropped, line emptied on refusal.
    int genre = code % 14;
    int p = code / 14; // 0 to 18
    Etape e{entoure('<', numero, '>'), entoure('!', numero, '!'), entoure('?', numero, '?')};
    // Each side records its end of input separately. Values are compared only when neither has
    // ended, and a disagreement about the end is reported once, after the switch.
    bool finReelle = false;
    bool finModele = false;
    // Room for the largest capacity, 4096, plus the guard. Being static it keeps the bytes of
    // earlier steps, so the cases that use it fill it with MOTIF first.
    static unsigned char tampon[4096 + GARDE];

    auto ecart = [&](const char* quoi, const std::string& detail) {
        echecVerification("etape %zu (genre %d, reglage %d) %s : %s", numero, genre, p, quoi,
                          detail.c_str());
    };

    switch (genre) {
    case 0: { // %d
        std::int32_t v = 0, m = 0;
        bool lu = false;
        try {
            lu = saisirEntier(v);
        } catch (const FinAtteinte&) {
            finReelle = true;
        }
        // The model runs even if the real read ended by exception, since its own end of input is
        // needed for the check after the switch.
        Issue r = modele::entier(t, m);
        finModele = r == Issue::Fin;
        if (!finReelle && !finModele && (lu != (r == Issue::Valeur) || (lu && v != m))) {
            ecart("saisirEntier", std::string(lu ? "valeur " + std::to_string(v) : "echec") +
                                      " au lieu de " + nomIssue(r) + " " + std::to_string(m));
        }
        break;
    }
    case 1: { // %f
        float v = 0, m = 0;
        bool lu = false;
        try {
            lu = saisirReel(v);
        } catch (const FinAtteinte&) {
            finReelle = true;
        }
        Issue r = modele::reel(t, m);
        finModele = r == Issue::Fin;
        // Floating values go through memeReel because a plain != would find two NaNs different and
        // would take 0 and -0 for equal.
        if (!finReelle && !finModele &&
            (lu != (r == Issue::Valeur) || (lu && !modele::memeReel(v, m)))) {
            // %a prints the value in hexadecimal without rounding, so two neighbouring floats can
            // be told apart in the message.
            ecart("saisirReel", modele::format("%s %a au lieu de %s %a", lu ? "valeur" : "echec",
                                               static_cast<double>(v), nomIssue(r),
                                               static_cast<double>(m)));
        }
        break;
    }
    case 2: { // %lf
        double v = 0, m = 0;
        bool lu = false;
        try {
            lu = saisirDouble(v);
        } catch (const FinAtteinte&) {
            finReelle = true;
        }
        Issue r = modele::reelDouble(t, m);
        finModele = r == Issue::Fin;
        if (!finReelle && !finModele &&
            (lu != (r == Issue::Valeur) || (lu && !modele::memeReel(v, m)))) {
            ecart("saisirDouble", modele::format("%s %a au lieu de %s %a", lu ? "valeur" : "echec",
                                                 v, nomIssue(r), m));
        }
        break;
    }
    case 3:
    case 12: { // %s, shown or hidden
        // Settings 16 to 18 wrap round to the first three capacities: 0, 1 and 2.
        std::size_t capacite = CAPACITES[p % 16];
        std::memset(tampon, MOTIF, sizeof tampon);
        std::size_t n = 0;
        try {
            // The hidden read differs from the shown one only on the console side: the model and
            // the buffer checks are the same, and nothing is added to the expected output for
            // either.
            n = genre == 3 ? saisirMot(reinterpret_cast<char*>(tampon), capacite)
                           : saisirMotMasque(reinterpret_cast<char*>(tampon), capacite);
        } catch (const FinAtteinte&) {
            finReelle = true;
        }
        std::string m;
        finModele = modele::mot(t, m) == Issue::Fin;
        if (!finReelle && !finModele) {
            verifierMot("saisirMot", tampon, capacite, m, n);
        }
        break;
    }
    case 4: { // viderLigne never ends the run
        // There is no catch here, so an end of input raised by this call would escape from the
        // step. Both flags stay false, and the run goes on even when no text is left.
        viderLigne();
        modele::viderLigne(t);
        break;
    }
    case 5: { // validated integer read
        // Bits 0 and 1 of the setting choose the test, bit 2 the mode and bit 3 what a refusal
        // does. Bit 4 is ignored, so settings 16 to 18 repeat 0 to 2.
        int test = p & 3;
        Mode mode = (p >> 2) & 1 ? Mode::LigneJetee : Mode::LigneGardee;
        SurRefus refus = (p >> 3) & 1 ? SurRefus::Garder : SurRefus::Vider;
        std::int32_t v = 0, m = 0;
        try {
            v = lectureEntier(e.invite.c_str(), TESTS_ENTIERS[test], e.erreur.c_str(), mode, refus);
        } catch (const FinAtteinte&) {
            finReelle = true;
        }
        // The prompt is expected once and even if the input has already ended, because it is
        // printed before the read. Refusals add only the error text.
        attendu += e.invite;
        finModele = !lectureValidee(
            t, attendu, entierModele, [&](std::int32_t x) { return accepteEntier(test, x); },
            mode == Mode::LigneJetee, refus == SurRefus::Garder, e.erreur, nullptr, nullptr, m);
        if (!finReelle && !finModele && v != m) {
            ecart("lectureEntier", std::to_string(v) + " au lieu de " + std::to_string(m));
        }
        break;
    }
    case 6: { // validated float read
        bool test = p & 1;
        Mode mode = (p >> 1) & 1 ? Mode::LigneJetee : Mode::LigneGardee;
        float v = 0, m = 0;
        try {
            v = lectureReel(e.invite.c_str(), test ? reelStrictementPositif : nullptr,
                            e.erreur.c_str(), mode);
        } catch (const FinAtteinte&) {
            finReelle = true;
        }
        attendu += e.invite;
        // A refused real has no setting to keep its line: `garder` is false, so the rest of the
        // line goes after a refusal of either kind.
        finModele = !lectureValidee(
            t, attendu, reelModele, [&](float x) { return !test || x > 0; },
            mode == Mode::LigneJetee, false, e.erreur, nullptr, nullptr, m);
        if (!finReelle && !finModele && !modele::memeReel(v, m)) {
            ecart("lectureReel", modele::format("%a au lieu de %a", static_cast<double>(v),
                                                static_cast<double>(m)));
        }
        break;
    }
    case 7: { // validated double read
        bool test = p & 1;
        Mode mode = (p >> 1) & 1 ? Mode::LigneJetee : Mode::LigneGardee;
        double v = 0, m = 0;
        try {
            v = lectureDouble(e.invite.c_str(), test ? doubleStrictementPositif : nullptr,
                              e.erreur.c_str(), mode);
        } catch (const FinAtteinte&) {
            finReelle = true;
        }
        attendu += e.invite;
        finModele = !lectureValidee(
            t, attendu, doubleModele, [&](double x) { return !test || x > 0; },
            mode == Mode::LigneJetee, false, e.erreur, nullptr, nullptr, m);
        if (!finReelle && !finModele && !modele::memeReel(v, m)) {
            ecart("lectureDouble", modele::format("%a au lieu de %a", v, m));
        }
        break;
    }
    case 8:
    case 9: { // the read that repeats its prompt, and the menu read
        int test = p & 3;
        std::int32_t v = 0, m = 0;
        try {
            v = genre == 8 ? lectureEntierRedemandee(e.invite.c_str(), TESTS_ENTIERS[test],
                                                     e.erreur.c_str())
                           : lectureMenu(afficherMenu, e.invite.c_str(), TESTS_ENTIERS[test],
                                         e.erreur.c_str());
        } catch (const FinAtteinte&) {
            finReelle = true;
        }
        if (genre == 9) {
            attendu += "[menu]";
        }
        attendu += e.invite;
        // Both reads drop the line on refusal and keep it on acceptance, but they repeat different
        // texts. After one refusal at step 4, genre 8 must have printed "<4>!4!<4>" and genre 9
        // "[menu]<4>[menu]!4!", without a second prompt.
        finModele = !lectureValidee(
            t, attendu, entierModele, [&](std::int32_t x) { return accepteEntier(test, x); }, false,
            false, e.erreur, genre == 9 ? "[menu]" : nullptr, genre == 8 ? &e.invite : nullptr, m);
        if (!finReelle && !finModele && v != m) {
            ecart(genre == 8 ? "lectureEntierRedemandee" : "lectureMenu",
                  std::to_string(v) + " au lieu de " + std::to_string(m));
        }
        break;
    }
    case 10: { // lookup read
        std::int32_t nb = p & 7;
        Mode mode = (p >> 3) & 1 ? Mode::LigneJetee : Mode::LigneGardee;
        // The index starts at -7, which is neither a position nor the -1 of an absent key, so an
        // index left unwritten shows up in the comparison.
        std::int32_t v = 0, indice = -7, m = 0;
        try {
            v = lectureCle(e.invite.c_str(), e.erreur.c_str(), e.absente.c_str(), chercher, CLES, nb,
                           mode, indice);
        } catch (const FinAtteinte&) {
            finReelle = true;
        }
        attendu += e.invite;
        auto toutes = [](std::int32_t) { return true; };
        finModele = !lectureValidee(t, attendu, entierModele, toutes, mode == Mode::LigneJetee,
                                    false, e.erreur, nullptr, nullptr, m);
        // An absent key brings its own message and a new read, without the prompt, and these later
        // reads keep their line whatever the mode. With three keys, LigneJetee and the lines "4 9"
        // then "2 8", 4 is absent and its line is gone, then 2 is found at index 1 and " 8" is
        // left. With nb at zero the loop runs until the end of input.
        while (!finModele && chercher(m, CLES, nb) < 0) {
            attendu += e.absente;
            finModele = !lectureValidee(t, attendu, entierModele, toutes, false, false, e.erreur,
                                        nullptr, nullptr, m);
        }
        if (!finReelle && !finModele && (v != m || indice != chercher(m, CLES, nb))) {
            ecart("lectureCle", std::to_string(v) + " (indice " + std::to_string(indice) +
                                    ") au lieu de " + std::to_string(m));
        }
        break;
    }
    case 11: { // single read
        std::int32_t v = 0, m = 0;
        bool lu = false;
        try {
            lu = lectureUniqueEntier(e.invite.c_str(), v);
        } catch (const FinAtteinte&) {
            finReelle = true;
        }
        attendu += e.invite;
        // A single attempt: a failed conversion is returned to the caller with no message, no new
        // read and no dropping of the line in the model.
        Issue r = modele::entier(t, m);
        finModele = r == Issue::Fin;
        if (!finReelle && !finModele && (lu != (r == Issue::Valeur) || (lu && v != m))) {
            ecart("lectureUniqueEntier", std::string(lu ? std::to_string(v) : "echec") +
                                             " au lieu de " + nomIssue(r));
        }
        break;
    }
    case 13: { // bounded word
        // Settings 0 to 14 give that length, 15 gives 20, and 16 to 18 start again at 0. The
        // buffer handed over must hold max + 1 bytes.
        std::size_t max = p % 16 == 15 ? 20 : p % 16;
        std::memset(tampon, MOTIF, sizeof tampon);
        std::size_t n = 0;
        try {
            n = lectureMotBorne(reinterpret_cast<char*>(tampon), max, e.erreur.c_str());
        } catch (const FinAtteinte&) {
            finReelle = true;
        }
        std::string m;
        for (;;) {
            if (modele::mot(t, m) == Issue::Fin) {
                finModele = true;
                break;
            }
            // A word of exactly `max` bytes is accepted. A longer one costs the rest of its line
            // and one error message, and then another word is read, until one fits or the input
            // ends.
            if (m.size() <= max) {
                break;
            }
            modele::viderLigne(t);
            attendu += e.erreur;
        }
        if (!finReelle && !finModele) {
            // The last argument is true because a refused word may have left bytes after the
            // terminator of the accepted one; only the bytes beyond max + 1 must still hold the
            // pattern.
            verifierMot("lectureMotBorne", tampon, max + 1, m, n, true);
        }
        break;
    }
    default:
        break;
    }
    // Checked before returning, so past this point both flags are equal and returning either of
    // them describes both sides.
    if (finReelle != finModele) {
        ecart("fin de saisie", finReelle ? "atteinte alors que la lecture devait aboutir"
                                         : "manquee : la lecture a abouti au-dela du texte");
    }
    return !finReelle;
}

void essayerConsole(const std::uint8_t* pas, std::size_t nbPas, const std::uint8_t* texte,
                    std::size_t taille)
{
    remplir(entreeFd, texte, taille);
    // The file must be filled and rewound before the console is attached to it. The model gets the
    // same bytes, with the window size of the console.
    reinitialiserConsole(entreeFd);
    Texte t(texte, taille, modele::FENETRE_CONSOLE);
    std::string attendu;
    capture.commencer();
    bool enCours = true;
    for (std::size_t i = 0; i < nbPas && enCours; ++i) {
        enCours = etapeConsole(i, pas[i], t, attendu);
    }
    // What is left, word by word.
    static char mot[1 << 16];
    // The console's position is not compared after each step as it is for a stream. Reading the
    // remaining words does it instead: a step that took too much or too little text makes a later
    // word differ. The loop is skipped when a step has already met the end.
    while (enCours) {
        std::size_t n = 0;
        try {
            n = saisirMot(mot, sizeof mot);
        } catch (const FinAtteinte&) {
            enCours = false;
        }
        std::string m;
        bool finModele = modele::mot(t, m) == Issue::Fin;
        if (enCours != !finModele) {
            // Puts the real standard output back before the failure is reported.
            capture.terminer();
            echecVerification("reste : fin de saisie %s (mot du modele %s)",
                              enCours ? "manquee" : "trop tot", montrer(m).c_str());
        }
        // Words longer than the buffer are cut at sizeof mot - 1 bytes, so only that part is
        // compared, while the length is checked in full.
        if (enCours && (n != m.size() || std::memcmp(mot, m.data(), std::min(n, sizeof mot - 1)) != 0)) {
            capture.terminer();
            echecVerification("reste : mot %s au lieu de %s",
                              montrer(std::string(mot, std::min(n, sizeof mot - 1))).c_str(),
                              montrer(m).c_str());
        }
    }
    // The output is compared only once, after the last read, so it covers the steps and the
    // leftover words together. Those words add nothing to `attendu`, so reading them must print
    // nothing.
    std::string sortie = capture.terminer();
    VERIFIER(sortie == attendu, "sortie %s au lieu de %s", montrer(sortie, 400).c_str(),
             montrer(attendu, 400).c_str());
}

// ---- A stream with a small window -----------------------------------------

void essayerFlux(std::size_t fenetre, bool erreurDeLecture, const std::uint8_t* pas,
                 std::size_t nbPas, const std::uint8_t* texte, std::size_t taille)
{
    // The largest window is FENETRE_MINIMALE - 1 + 63 bytes and the capacity is one more, which
    // leaves exactly GARDE bytes behind it.
    static char tampon[FENETRE_MINIMALE + 63 + GARDE];
    std::size_t capacite = fenetre + 1;
    std::memset(tampon, MOTIF, sizeof tampon);
    int fd = entreeFd;
    // Reading a directory fails with EISDIR, and the model gets an empty text instead. Both sides
    // must therefore report the end at once, and the position must stay at 0.
    if (erreurDeLecture) {
        fd = dossierFd;
        taille = 0;
    } else {
        remplir(entreeFd, texte, taille);
    }
    Flux flux;
    ouvrirFlux(flux, fd, tampon, capacite);
    Texte t(texte, taille, fenetre);

    // Checks the bounds of the window and the guard bytes, then gives the number of bytes
    // consumed. If the descriptor has delivered 40 bytes and 12 of them are still waiting in the
    // window, the position is 28.
    auto position = [&]() -> std::size_t {
        VERIFIER(flux.debut <= flux.fin && flux.fin <= capacite - 1,
                 "fenetre hors bornes : debut %zu fin %zu capacite %zu", flux.debut, flux.fin,
                 capacite);
        for (std::size_t i = capacite; i < sizeof tampon; ++i) {
            VERIFIER(static_cast<unsigned char>(tampon[i]) == MOTIF,
                     "octet %zu ecrit au-dela de la fenetre de %zu", i, capacite);
        }
        if (erreurDeLecture) {
            // The error is demanded only once the stream is marked exhausted, since steps that
            // have not yet tried to read have nothing to record.
            VERIFIER(flux.fin == 0 && (!flux.epuise || flux.erreur == EISDIR),
                     "erreur de lecture non gardee");
            return 0;
        }
        off_t livre = lseek(fd, 0, SEEK_CUR);
        return static_cast<std::size_t>(livre) - octetsEnAvance(flux);
    };

    static char mot[4096 + GARDE];
    // The bound is inclusive: the turn with i equal to nbPas is the reading of the rest, and it
    // repeats itself by stepping i back until a word read no longer gives a value.
    for (std::size_t i = 0; i <= nbPas; ++i) {
        // After the steps, the rest is read word by word.
        int genre = i < nbPas ? pas[i] % 8 : 4;
        int p = i < nbPas ? pas[i] / 8 : 15;
        Issue attendue = Issue::Valeur;
        Lu lu = Lu::Valeur;
        std::string detail;
        switch (genre) {
        case 0:
        case 7: {
            std::int32_t v = 0, m = 0;
            lu = lireEntier(flux, v);
            attendue = modele::entier(t, m);
            if (lu == Lu::Valeur && attendue == Issue::Valeur && v != m) {
                detail = std::to_string(v) + " au lieu de " + std::to_string(m);
            }
            break;
        }
        case 1:
        case 2: {
            float v = 0, m = 0;
            lu = lireReel(flux, v, genre == 2);
            // Genres 1 and 2 differ only in this flag, which has to be the same on both sides.
            attendue = modele::reel(t, m, genre == 2);
            if (lu == Lu::Valeur && attendue == Issue::Valeur && !modele::memeReel(v, m)) {
                detail = modele::format("%a au lieu de %a", static_cast<double>(v),
                                        static_cast<double>(m));
            }
            break;
        }
        case 3: {
            double v = 0, m = 0;
            lu = lireDouble(flux, v);
            attendue = modele::reelDouble(t, m);
            if (lu == Lu::Valeur && attendue == Issue::Valeur && !modele::memeReel(v, m)) {
                detail = modele::format("%a au lieu de %a", v, m);
            }
            break;
        }
        case 4: {
            // The leftover words use the full 4096 bytes whatever p is. `mot` is GARDE bytes
            // longer, as verifierMot needs.
            std::size_t c = i < nbPas ? CAPACITES[p % 16] : 4096;
            std::memset(mot, MOTIF, sizeof mot);
            std::size_t n = 0;
            lu = lireMot(flux, mot, c, n);
            std::string m;
            attendue = modele::mot(t, m);
            if (lu == Lu::Valeur && attendue == Issue::Valeur) {
                verifierMot("lireMot", reinterpret_cast<unsigned char*>(mot), c, m, n);
            }
            break;
        }
        // Neither this step nor genre 6 has an outcome: lu and attendue keep their initial Valeur,
        // and the position check below is what judges how much text was taken.
        case 5:
            viderLigne(flux);
            modele::viderLigne(t);
            break;
        case 6: {
            bool r = resteQueDesBlancs(flux);
            bool m = modele::resteQueDesBlancs(t);
            if (r != m) {
                detail = r ? "vrai au lieu de faux" : "faux au lieu de vrai";
            }
            break;
        }
        default:
            break;
        }
        // The outcomes are compared first, because `detail` is filled for the conversions only
        // when both sides have a value; a value against a refusal is caught here.
        VERIFIER(issueDe(lu) == attendue, "flux (fenetre %zu) etape %zu genre %d : %s au lieu de %s",
                 fenetre, i, genre, nomLu(lu), nomIssue(attendue));
        VERIFIER(detail.empty(), "flux (fenetre %zu) etape %zu genre %d : %s", fenetre, i, genre,
                 detail.c_str());
        std::size_t pos = position();
        // Checked after each step, so a wrong amount of text read is reported at the step that
        // caused it, even when its value was right.
        VERIFIER(pos == t.pos, "flux (fenetre %zu) etape %zu genre %d : lu jusqu'a %zu au lieu de %zu",
                 fenetre, i, genre, pos, t.pos);
        if (i == nbPas && lu == Lu::Valeur) {
            --i; // one more word
        }
    }
}

void preparer()
{
    // The fuzzer calls the entry point many times in one process; the descriptors and the handler
    // are set up on the first call only.
    static bool pret = false;
    if (pret) {
        return;
    }
    pret = true;
    entreeFd = nouveauMemfd("entree");
    dossierFd = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    VERIFIER(dossierFd >= 0, "open /");
    // The console must never take the fuzzer's own standard input for a
    // terminal.
    int nul = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nul >= 0) {
        dup2(nul, STDIN_FILENO);
        close(nul);
    }
    // Has to be in place before any console read, because the steps know the end of input only
    // through the exception it throws.
    remplacerFinDeSaisie(finRemplacee);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille)
{
    preparer();
    // Both header bytes are needed; shorter inputs are ignored without being an error.
    if (taille < 2) {
        return 0;
    }
    std::size_t nbPas = 1 + donnees[1] % 32;
    // A short input gets fewer steps instead of being refused. With 5 bytes in all and a second
    // byte of 9, the 10 steps asked for become 3 and the text to read is empty.
    if (2 + nbPas > taille) {
        nbPas = taille - 2;
    }
    const std::uint8_t* pas = donnees + 2;
    const std::uint8_t* texte = pas + nbPas;
    std::size_t longueur = taille - 2 - nbPas;
    if (donnees[0] < 0x80) {
        essayerConsole(pas, nbPas, texte, longueur);
    } else {
        // For example, 0xc5 has bit 0x40 set and 5 in its low bits: a read error with a window of
        // FENETRE_MINIMALE + 4 bytes.
        essayerFlux(FENETRE_MINIMALE - 1 + (donnees[0] & 0x3f), (donnees[0] & 0x40) != 0, pas, nbPas,
                    texte, longueur);
    }
    return 0;
}

// ---- Generated inputs for the plain driver --------------------------------

std::string entreeGeneree(std::mt19937_64& alea)
{
    // Mostly values and spellings on either side of a limit: 2147483647 and 2147483648 around the
    // largest 32-bit integer, exponents with no digits such as "1e+", and texts that only begin
    // like a number.
    static const char* const jetons[] = {
        "0", "1", "2", "-1", "+2", "3", "5", "8", "13", "21", "42", "007", "-0", "+", "-", ".",
        "-.", "+.5", ".5", "5.", "2.5", "2,5", "1e5", "1e5x", "1e", "1ex", "1e+", "1e-3", "1E+2",
        "1e 5", "inf", "-inf", "nan", "-nan", "infinity", "nan(1)", "0x1p3", "0x10",
        "2147483647", "2147483648", "-2147483648", "-2147483649", "99999999999",
        "00000000000000000000012", "3.4028235e38", "3.4028236e38", "1e39", "1e300", "1e309",
        "1e-50", "1e-400", "4.9e-324", "1.17549435e-38", "0.000000000000000000000000000001",
        "abc", "x", "e5", "E", "é", "mot", "secret", "patron", "aaaaaaaaaaaaaaaaaaaaaa",
        "\x01", "\xff", "--5", "+-5", "5-", "1.2.3", "1..2"};
    // Repeated entries are weights: a space or a newline comes up more often than the rarer
    // blanks.
    static const char* const blancs[] = {" ", " ", " ", "\n", "\n", "\r\n", "\t", "\v", "\f",
                                         "\r", "  ", "\n\n", " \n"};
    std::uniform_int_distribution<int> octet(0, 255);
    std::string s;
    bool flux = alea() % 3 == 0;
    if (flux) {
        // One input in three is for the stream reader, and one in eight of those asks for a read
        // error. The top bit selects the stream, and the low six bits its window.
        s += static_cast<char>(0x80 | (alea() % 8 == 0 ? 0x40 : 0) | (alea() % 0x40));
    } else {
        s += static_cast<char>(alea() % 0x80);
    }
    std::size_t nbPas = 1 + alea() % 32;
    // Stored less one because the entry point adds one back: 12 in this byte means 13 steps.
    s += static_cast<char>(nbPas - 1);
    for (std::size_t i = 0; i < nbPas; ++i) {
        s += static_cast<char>(octet(alea));
    }
    std::size_t nbJetons = alea() % 40;
    for (std::size_t i = 0; i < nbJetons; ++i) {
        switch (alea() % 13) {
        case 0: { // a long number, for the windows: leading zeros, many
                  // digits, a long fraction, an exponent with leading zeros
            std::size_t n = 1 + alea() % (flux ? 200 : 12);
            if (alea() % 2) {
                s += '-';
            }
            bool zeros = alea() % 2;
            for (std::size_t k = 0; k < n; ++k) {
                // Either every digit is a zero, or each has two chances in three of being one,
                // which makes long runs of zeros with a few digits between them.
                s += static_cast<char>(zeros || alea() % 3 != 0 ? '0' : '0' + alea() % 10);
            }
            // Up to three digits, or up to thirteen, which goes well past the range of a 32-bit
            // integer.
            s += std::to_string(alea() % (alea() % 2 ? 1000 : 10000000000000ULL));
            if (alea() % 2) {
                s += '.';
                std::size_t f = alea() % (flux ? 150 : 8);
                for (std::size_t k = 0; k < f; ++k) {
                    s += static_cast<char>('0' + alea() % 10);
                }
            }
            if (alea() % 3 == 0) {
                s += 'e';
                if (alea() % 2) {
                    s += alea() % 2 ? '-' : '+';
                }
                s += std::string(alea() % (flux ? 100 : 3), '0');
                s += std::to_string(alea() % 400);
            }
            break;
        }
        case 1:
            s += static_cast<char>(octet(alea));
            break;
        case 2: // a word holding a NUL byte
            // The length is given because append would otherwise stop at the NUL byte and add only
            // "a".
            s.append("a\0b", 3);
            break;
        default:
            s += jetons[alea() % (sizeof jetons / sizeof jetons[0])];
        }
        // One time in five no blank follows, so neighbouring tokens run together: "42" and "abc"
        // become "42abc", a number that stops in the middle of a word.
        if (alea() % 5 != 0) {
            s += blancs[alea() % (sizeof blancs / sizeof blancs[0])];
        }
    }
    // Now and then, a number longer than the console's window: leading
    // zeros, or digits that make it infinite or not with its exponent.
    if (!flux && alea() % 400 == 0) {
        switch (alea() % 3) {
        case 0:
            s += std::string(modele::FENETRE_CONSOLE + alea() % 4 - 2, '0');
            s += "7 8\n";
            break;
        case 1:
            s += "-1";
            s += std::string(modele::FENETRE_CONSOLE + alea() % 4 - 2, '0');
            s += alea() % 2 ? "e-65500 2\n" : " 3\n";
            break;
        default:
            // The zeros and the exponent offset each other: with N zeros the value is 1.5 times
            // ten to the power 65529 - N, so the result depends on the exact number of zeros as
            // well as on the exponent.
            s += "0.";
            s += std::string(modele::FENETRE_CONSOLE + alea() % 4 - 2, '0');
            s += "15e65530 4\n";
            break;
        }
    }
    return s;
}
