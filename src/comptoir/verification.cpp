// boutique-commandes verifier: the journal's chain of empreintes computed
// again, line by line, from its bytes (donnees/empreinte.h).
#include "comptoir/acces.h"
#include "comptoir/commandes.h"
#include "donnees/empreinte.h"
#include "donnees/journal.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// Lines that are not chained, one after the other, said together once what
// follows them is known: before the first chained line, between two (the
// fragments of a torn record, covered by the next one), or after the last.
struct Suite {
    std::uint64_t premiere; // 0 when there is none
    std::uint64_t derniere;
};

// What the verification knows.
struct Verification {
    Chaine chaine;
    // The bytes of the line being read that are not hashed yet: its last
    // LONGUEUR_EMPREINTE + 1 at most, which may be its tab and empreinte.
    char fin[LONGUEUR_EMPREINTE + 1];
    std::size_t nFin;
    std::uint64_t ligne;        // lines ended so far
    bool ligneCommencee;        // bytes of a line not ended yet were read
    std::uint64_t chainees;
    std::uint64_t ruptures;
    char derniere[LONGUEUR_EMPREINTE + 1]; // the last chained line's empreinte, as written
    Suite suite;
};

void commencer(Verification& v)
{
    commencerChaine(v.chaine, EMPREINTE_INITIALE);
    v.nFin = 0;
    v.ligne = 0;
    v.ligneCommencee = false;
    v.chainees = 0;
    v.ruptures = 0;
    v.derniere[0] = '\0';
    v.suite = {0, 0};
}

// "Ligne <L>" or "Lignes <L1> à <L2>".
void commencerLignes(Texte& t, const Suite& s)
{
    vider(t);
    ajouter(t, s.premiere == s.derniere ? "Ligne " : "Lignes ");
    ajouterNombre(t, s.premiere);
    if (s.premiere != s.derniere) {
        ajouter(t, " à ");
        ajouterNombre(t, s.derniere);
    }
    ajouter(t, " : ");
}

// Says the lines of the suite waiting, now that what follows is known: a
// chained line, `couvrante` (0 at the end of the file).
void direLaSuite(Impression& impression, Verification& v, std::uint64_t couvrante)
{
    const Suite& s = v.suite;
    if (s.premiere == 0) {
        return;
    }
    const bool une = s.premiere == s.derniere;
    Texte t;
    commencerLignes(t, s);
    if (v.chainees == 0) {
        ajouter(t, une ? "écrite avant la chaîne.\n" : "écrites avant la chaîne.\n");
    } else if (couvrante != 0) {
        ajouter(t, une ? "fragment, couvert par la ligne " : "fragments, couverts par la ligne ");
        ajouterNombre(t, couvrante);
        ajouter(t, ".\n");
    } else {
        ajouter(t, une ? "après la dernière ligne chaînée, non couverte.\n"
                       : "après la dernière ligne chaînée, non couvertes.\n");
    }
    imprimer(impression, t);
    v.suite = {0, 0};
}

// Adds the n bytes at `octets`, of the line being read, keeping its last
// ones aside.
void ajouterALaLigne(Verification& v, const char* octets, std::size_t n)
{
    constexpr std::size_t GARDES = LONGUEUR_EMPREINTE + 1;
    if (n == 0) {
        return;
    }
    v.ligneCommencee = true;
    if (v.nFin + n <= GARDES) {
        std::memcpy(v.fin + v.nFin, octets, n);
        v.nFin += n;
        return;
    }
    // What no longer fits among the last bytes is hashed: the kept ones
    // first, then the new ones but their last.
    const std::size_t deborde = v.nFin + n - GARDES;
    const std::size_t desGardes = deborde < v.nFin ? deborde : v.nFin;
    chainer(v.chaine, v.fin, desGardes);
    std::memmove(v.fin, v.fin + desGardes, v.nFin - desGardes);
    v.nFin -= desGardes;
    const std::size_t desNouveaux = deborde - desGardes;
    chainer(v.chaine, octets, desNouveaux);
    std::memcpy(v.fin + v.nFin, octets + desNouveaux, n - desNouveaux);
    v.nFin += n - desNouveaux;
}

// Ends the line being read (`finDeLigne`: with its line end, else the
// file's last bytes): checks it when it is chained, and goes on from its
// empreinte as written.
void terminerLaLigne(Impression& impression, Verification& v, bool finDeLigne)
{
    ++v.ligne;
    v.ligneCommencee = false;
    if (v.nFin == LONGUEUR_EMPREINTE + 1 && estChainee(v.fin, v.nFin)) {
        chainer(v.chaine, v.fin, 1); // its tab
        char calculee[LONGUEUR_EMPREINTE];
        terminerLigne(v.chaine, calculee);
        const char* ecrite = v.fin + 1;
        direLaSuite(impression, v, v.ligne);
        ++v.chainees;
        if (std::memcmp(calculee, ecrite, LONGUEUR_EMPREINTE) != 0) {
            ++v.ruptures;
            Texte t;
            vider(t);
            ajouter(t, "Ligne ");
            ajouterNombre(t, v.ligne);
            ajouter(t, " : chaîne rompue.\n");
            imprimer(impression, t);
        }
        std::memcpy(v.derniere, ecrite, LONGUEUR_EMPREINTE);
        v.derniere[LONGUEUR_EMPREINTE] = '\0';
        commencerChaine(v.chaine, ecrite);
    } else {
        chainer(v.chaine, v.fin, v.nFin);
        if (finDeLigne) {
            chainer(v.chaine, "\n", 1);
        }
        if (v.suite.premiere == 0) {
            v.suite.premiere = v.ligne;
        }
        v.suite.derniere = v.ligne;
    }
    v.nFin = 0;
}

// "<n> ligne chaînée" or "<n> lignes chaînées" (0 takes the singular).
void ajouterLignesChainees(Texte& t, std::uint64_t n)
{
    ajouterNombre(t, n);
    ajouter(t, n > 1 ? " lignes chaînées" : " ligne chaînée");
}

// The last line: the chain intact or broken.
void direLeBilan(Impression& impression, const Verification& v)
{
    Texte t;
    vider(t);
    if (v.ruptures == 0) {
        ajouter(t, "Chaîne intacte : ");
        ajouterLignesChainees(t, v.chainees);
        if (v.chainees > 0) {
            ajouter(t, ", dernière empreinte ");
            ajouter(t, v.derniere);
        }
    } else {
        ajouter(t, "Chaîne rompue : ");
        ajouterNombre(t, v.ruptures);
        ajouter(t, v.ruptures > 1 ? " ruptures sur " : " rupture sur ");
        ajouterLignesChainees(t, v.chainees);
    }
    ajouter(t, ".\n");
    imprimer(impression, t);
}

// Reads the whole file `fd` and checks its chain. Returns 0 or the error of
// a read.
int verifier(Impression& impression, Verification& v, int fd)
{
    char tampon[1 << 16];
    for (off_t position = 0;;) {
        ssize_t lu;
        do {
            lu = pread(fd, tampon, sizeof tampon, position);
        } while (lu < 0 && errno == EINTR);
        if (lu < 0) {
            return errno;
        }
        if (lu == 0) {
            break;
        }
        position += lu;
        const char* p = tampon;
        const char* fin = tampon + lu;
        while (p < fin) {
            const char* finDeLigne = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(fin - p)));
            if (finDeLigne == nullptr) {
                ajouterALaLigne(v, p, static_cast<std::size_t>(fin - p));
                break;
            }
            ajouterALaLigne(v, p, static_cast<std::size_t>(finDeLigne - p));
            terminerLaLigne(impression, v, true);
            p = finDeLigne + 1;
        }
    }
    if (v.ligneCommencee) {
        terminerLaLigne(impression, v, false);
    }
    direLaSuite(impression, v, 0);
    return 0;
}

} // namespace

int verifierLeJournal(Impression& impression)
{
    Journal journal;
    if (!ouvrirPourLire(impression, journal)) {
        return 1;
    }
    Verification v;
    commencer(v);
    const int erreur = journal.fd >= 0 ? verifier(impression, v, journal.fd) : 0;
    fermerJournal(journal);
    if (erreur != 0) {
        signalerLecture(impression, erreur);
        return 1;
    }
    direLeBilan(impression, v);
    return v.ruptures == 0 ? 0 : 1;
}
