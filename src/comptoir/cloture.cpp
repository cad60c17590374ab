// boutique-commandes cloture [jour|mois|annee]: a period closed, its
// figures recorded in the journal and printed.
#include "comptoir/acces.h"
#include "comptoir/cloture.h"
#include "comptoir/commandes.h"
#include "comptoir/lectures.h"
#include "comptoir/somme.h"
#include "comptoir/tenue.h"
#include "donnees/journal.h"
#include "donnees/ouverture.h"

#include <cstring>
#include <initializer_list>

namespace {

// What a number's byte of ComptesDeCloture holds: the way of payment of its
// order's last hand-over (1 + MoyenDePaiement, 0 for none); whether that
// hand-over is of the period and still stands; the way of a hand-over of an
// earlier period that the period undid (1 + MoyenDePaiement, 0 for none);
// and whether the period cancelled the order.
constexpr std::uint8_t DERNIER_MOYEN = 0x07;
constexpr std::uint8_t REMISE_DE_LA_PERIODE = 0x08;
constexpr std::uint8_t MOYEN_DEFAIT = 0x70;
constexpr int DECALAGE_MOYEN_DEFAIT = 4;
constexpr std::uint8_t ANNULEE_DANS_LA_PERIODE = 0x80;

// The figures of a closing, as they are counted.
struct Figures {
    Periode periode;
    std::uint64_t numero;
    off_t debut;            // the offset the period starts at: just after the previous closing
    std::uint64_t deLigne;
    std::uint64_t aLigne;
    std::uint64_t commandes;
    Somme total;
    Somme deduction;
    Somme aEncaisser;
    std::uint64_t annulees;
    Somme montantAnnule;
    std::int64_t remises;
    Somme remisesParMoyen[NOMBRE_DE_MOYENS];
    Somme defaitesParMoyen[NOMBRE_DE_MOYENS];
    Somme totalDesCommandes;  // every order's, from the journal's start
    Somme totalDesAnnulees;   // of them, every order cancelled by now
};

void commencerFigures(Figures& f, Periode periode)
{
    f.periode = periode;
    f.numero = 1;
    f.debut = 0;
    f.deLigne = 0;
    f.aLigne = 0;
    f.commandes = 0;
    f.annulees = 0;
    f.remises = 0;
    for (Somme* s : {&f.total, &f.deduction, &f.aEncaisser, &f.montantAnnule, &f.totalDesCommandes,
                     &f.totalDesAnnulees}) {
        commencerSomme(*s);
    }
    for (int m = 0; m < NOMBRE_DE_MOYENS; ++m) {
        commencerSomme(f.remisesParMoyen[m]);
        commencerSomme(f.defaitesParMoyen[m]);
    }
}

// What the first reading counts with: the bytes and the figures.
struct Comptage {
    ComptesDeCloture& comptes;
    Figures& figures;
};

// The first reading's part: what each record of an order's life does to
// its number's byte (`contexte`: the Comptage).
void noterDansLaPeriode(void* contexte, const EnregistrementLu& lu, off_t fin, Note note, EtatDeCommande avant)
{
    Comptage& c = *static_cast<Comptage*>(contexte);
    if (fin == c.figures.debut) {
        c.figures.deLigne = lu.ligne + 1; // the previous closing's line ends here
    }
    if (note != Note::Appliquee) {
        return;
    }
    const bool dansLaPeriode = fin > c.figures.debut;
    std::uint8_t& octet = c.comptes.parNumero[lu.evenement.numero];
    switch (lu.genre) {
    case GenreDEnregistrement::Retrait:
        octet = static_cast<std::uint8_t>((octet & ~(DERNIER_MOYEN | REMISE_DE_LA_PERIODE)) |
                                          (1 + static_cast<int>(lu.evenement.moyen)) |
                                          (dansLaPeriode ? REMISE_DE_LA_PERIODE : 0));
        break;
    case GenreDEnregistrement::AnnulationRetrait:
        if (dansLaPeriode && (octet & REMISE_DE_LA_PERIODE) == 0) {
            // A hand-over of an earlier period undone in this one.
            octet = static_cast<std::uint8_t>((octet & ~MOYEN_DEFAIT) |
                                              ((octet & DERNIER_MOYEN) << DECALAGE_MOYEN_DEFAIT));
        }
        octet = static_cast<std::uint8_t>(octet & ~REMISE_DE_LA_PERIODE);
        break;
    case GenreDEnregistrement::Annulation:
        // A cancellation again after a failed correction is its retry,
        // not a second cancellation.
        if (dansLaPeriode && avant != EtatDeCommande::Annulee && avant != EtatDeCommande::AnnuleeEchec) {
            octet = static_cast<std::uint8_t>(octet | ANNULEE_DANS_LA_PERIODE);
        }
        break;
    default:
        break;
    }
}

// The second reading: every whole order, with what its number's byte says.
void compterLesCommandes(Consultation& lecture, ComptesDeCloture& comptes, Figures& f)
{
    commencerSecondeLecture(lecture);
    Verdict verdict;
    while (commandeSuivante(lecture, verdict)) {
        const CommandeLue& c = lecture.lu.commande;
        ajouterMontant(f.totalDesCommandes, c.total);
        if (verdict == Verdict::Annulee || verdict == Verdict::AnnuleeEchec) {
            ajouterMontant(f.totalDesAnnulees, c.total);
        }
        if (lecture.journal.finUtile > f.debut) {
            ++f.commandes;
            ajouterMontant(f.total, c.total);
            ajouterMontant(f.deduction, c.deduction);
            ajouterMontant(f.aEncaisser, c.aPayer);
        }
        if (c.numero > NUMERO_SUIVI_MAX) {
            continue; // never met: such an order is left out by the readings
        }
        // A number used by several orders counts for its first one.
        std::uint8_t& octet = comptes.parNumero[c.numero];
        if ((octet & ANNULEE_DANS_LA_PERIODE) != 0) {
            ++f.annulees;
            ajouterMontant(f.montantAnnule, c.total);
        }
        if ((octet & REMISE_DE_LA_PERIODE) != 0) {
            ++f.remises;
            ajouterMontant(f.remisesParMoyen[(octet & DERNIER_MOYEN) - 1], c.aPayer);
        }
        if ((octet & MOYEN_DEFAIT) != 0) {
            --f.remises;
            ajouterMontant(f.defaitesParMoyen[((octet & MOYEN_DEFAIT) >> DECALAGE_MOYEN_DEFAIT) - 1], c.aPayer);
        }
        octet = 0;
    }
}

// True when the file `fd` of `taille` bytes ends inside a line (a record
// torn by a crash): the next record starts with a line end, which makes
// that fragment a line of its own. Returns false on a read error too
// (*erreur then set).
bool finitDansUneLigne(int fd, off_t taille, int* erreur)
{
    if (taille == 0) {
        return false;
    }
    char dernier;
    *erreur = lireAPosition(fd, &dernier, 1, taille - 1);
    return *erreur == 0 && dernier != '\n';
}

// Counts the closing of `periode` over the first `taille` bytes of the
// journal open on `fd` (-1: nothing in it), the anomalies said on
// `rapport` when given. Returns 0 or the error of a read.
int compter(Consultation& lecture, ComptesDeCloture& comptes, Figures& f, int fd, off_t taille,
            Impression* rapport)
{
    commencerFigures(f, f.periode);
    std::memset(comptes.parNumero, 0, sizeof comptes.parNumero);
    int erreur = 0;
    std::uint64_t precedente = 0;
    if (fd >= 0 && derniereCloture(fd, taille, f.periode, precedente, f.debut, &erreur)) {
        f.numero = precedente + 1;
    } else if (erreur != 0) {
        return erreur;
    }
    f.deLigne = f.debut == 0 ? 1 : 0;
    Comptage comptage{comptes, f};
    Observateur notes{noterDansLaPeriode, &comptage};
    if (!premiereLecture(lecture, fd, taille, rapport, 0, &notes)) {
        return lecture.erreur;
    }
    lecture.observateur = nullptr;
    compterLesCommandes(lecture, comptes, f);
    if (lecture.erreur != 0) {
        return lecture.erreur;
    }
    // The lines before the closing: every line ended, and a last one not
    // ended yet.
    f.aLigne = fd >= 0 ? lecture.journal.lignes : 0;
    if (fd >= 0 && finitDansUneLigne(fd, taille, &erreur)) {
        ++f.aLigne;
    }
    if (erreur != 0) {
        return erreur;
    }
    if (f.deLigne == 0 || f.deLigne > f.aLigne) {
        f.deLigne = 0;
        f.aLigne = 0;
    }
    return 0;
}

// Writes `somme` into `texte` with its terminator.
void ecrire(char texte[TAILLE_MONTANT + 1], const Somme& somme)
{
    texte[ecrireSomme(texte, somme)] = '\0';
}

// The record of the figures.
void enregistrementDe(const Figures& f, Cloture& c)
{
    c.periode = f.periode;
    c.numero = f.numero;
    c.deLigne = f.deLigne;
    c.aLigne = f.aLigne;
    c.commandes = f.commandes;
    c.annulees = f.annulees;
    c.remises = f.remises;
    ecrire(c.montants[CLOTURE_TOTAL], f.total);
    ecrire(c.montants[CLOTURE_DEDUCTION], f.deduction);
    ecrire(c.montants[CLOTURE_A_ENCAISSER], f.aEncaisser);
    ecrire(c.montants[CLOTURE_MONTANT_ANNULE], f.montantAnnule);
    for (int m = 0; m < NOMBRE_DE_MOYENS; ++m) {
        ecrire(c.montants[CLOTURE_ESPECES + m], difference(f.remisesParMoyen[m], f.defaitesParMoyen[m]));
    }
    ecrire(c.montants[CLOTURE_TOTAL_PERPETUEL], difference(f.totalDesCommandes, f.totalDesAnnulees));
}

// What the closing came to, said once the locks are released.
struct Issue {
    int erreur;          // of the open, a read or the write; 0 when none
    bool lu;             // the journal was read: the write failed, if anything
    bool fragmentLaisse; // not written, but what was written of it stays
    Cloture cloture;
    char heure[LONGUEUR_HEURE + 1];
    char empreinte[LONGUEUR_EMPREINTE + 1];
};

// Counts without the lock, then, under the locks, counts again only when
// the journal changed meanwhile, and appends the closing. Says nothing.
void cloturerSousVerrou(Consultation& lecture, ComptesDeCloture& comptes, Periode periode,
                        Impression& rapport, Issue& issue)
{
    issue.lu = false;
    issue.fragmentLaisse = false;
    Figures f;
    f.periode = periode;
    Journal avant;
    issue.erreur = ouvrirJournal(avant, AccesJournal::Lecture);
    if (issue.erreur != 0) {
        return;
    }
    char empreinteAvant[LONGUEUR_EMPREINTE + 1] = "";
    bool compte = compter(lecture, comptes, f, avant.fd, avant.taille, &rapport) == 0 &&
                  (avant.fd < 0 || derniereEmpreinte(avant, empreinteAvant) == 0);

    Tenue tenue;
    issue.erreur = tenir(tenue);
    if (issue.erreur == 0) {
        // The same file, with the same length and the same last empreinte:
        // nothing was written meanwhile, and what was counted stands.
        char empreinteSous[LONGUEUR_EMPREINTE + 1] = "";
        const bool inchange = compte && tenue.journal.taille == avant.taille &&
                              (avant.fd < 0 ? tenue.journal.taille == 0
                                            : memeFichier(avant.fd, tenue.journal.fd) &&
                                                  derniereEmpreinte(tenue.journal, empreinteSous) == 0 &&
                                                  std::strcmp(empreinteAvant, empreinteSous) == 0);
        if (!inchange) {
            issue.erreur = compter(lecture, comptes, f, tenue.journal.fd, tenue.journal.taille, nullptr);
        }
        if (issue.erreur == 0) {
            issue.lu = true;
            enregistrementDe(f, issue.cloture);
            issue.erreur = inscrireCloture(tenue.journal, issue.cloture, issue.heure, issue.empreinte);
            issue.fragmentLaisse = tenue.journal.fragmentLaisse;
        }
        relacher(tenue);
    }
    fermerJournal(avant);
}

// The report's lines of figures, LARGEUR_CHIFFRES columns wide as a day's.
void ligneDeNombre(Texte& t, const char* libelle, std::int64_t nombre)
{
    Texte valeur;
    vider(valeur);
    ajouterEntier(valeur, nombre);
    ajouterChiffre(t, libelle, valeur.octets, valeur.n);
}

void ligneDeMontant(Texte& t, const char* libelle, const char* montant)
{
    ajouterChiffre(t, libelle, montant, std::strlen(montant));
}

const char* titreDe(Periode periode)
{
    switch (periode) {
    case Periode::Jour:
        return "Clôture du jour n° ";
    case Periode::Mois:
        return "Clôture du mois n° ";
    case Periode::Annee:
        break;
    }
    return "Clôture de l'année n° ";
}

// The report of a closing recorded:
// Clôture du jour n° 3
// Le 2026-12-25 à 19:00:00
// Lignes :                 5 à 12
// Commandes :                    2
// ... (docs/comptoir.md shows it whole)
// Empreinte :
// <its first 32 digits>
// <its last 32>
void imprimerRapport(Impression& impression, const Issue& issue)
{
    const Cloture& c = issue.cloture;
    Texte t;
    vider(t);
    ajouter(t, titreDe(c.periode));
    ajouterNombre(t, c.numero);
    ajouter(t, "\nLe ");
    ajouter(t, issue.heure, LONGUEUR_DATE);
    ajouter(t, " à ");
    ajouter(t, issue.heure + LONGUEUR_DATE + 1, 8);
    ajouter(t, "\n");
    Texte lignes;
    vider(lignes);
    if (c.deLigne == 0) {
        ajouter(lignes, "aucune");
    } else {
        ajouterNombre(lignes, c.deLigne);
        ajouter(lignes, " à ");
        ajouterNombre(lignes, c.aLigne);
    }
    ajouterChiffre(t, "Lignes :", lignes.octets, lignes.n);
    ligneDeNombre(t, "Commandes :", static_cast<std::int64_t>(c.commandes));
    ligneDeMontant(t, "Total :", c.montants[CLOTURE_TOTAL]);
    ligneDeMontant(t, "Cagnotte déduite :", c.montants[CLOTURE_DEDUCTION]);
    ligneDeMontant(t, "À encaisser :", c.montants[CLOTURE_A_ENCAISSER]);
    ligneDeNombre(t, "Annulées :", static_cast<std::int64_t>(c.annulees));
    ligneDeMontant(t, "Montant annulé :", c.montants[CLOTURE_MONTANT_ANNULE]);
    ligneDeNombre(t, "Remises :", c.remises);
    static constexpr const char* MOYENS[NOMBRE_DE_MOYENS] = {"  Espèces :", "  Carte :", "  Chèque :",
                                                             "  Autre :", "  Non précisé :"};
    for (int m = 0; m < NOMBRE_DE_MOYENS; ++m) {
        ligneDeMontant(t, MOYENS[m], c.montants[CLOTURE_ESPECES + m]);
    }
    ligneDeMontant(t, "Total perpétuel :", c.montants[CLOTURE_TOTAL_PERPETUEL]);
    ajouter(t, "Empreinte :\n");
    ajouter(t, issue.empreinte, LONGUEUR_EMPREINTE / 2);
    ajouter(t, "\n");
    ajouter(t, issue.empreinte + LONGUEUR_EMPREINTE / 2, LONGUEUR_EMPREINTE / 2);
    ajouter(t, "\n");
    confirmer(impression, t, "la clôture");
}

} // namespace

int cloturer(Impression& impression, Consultation& lecture, ComptesDeCloture& comptes, Periode periode)
{
    if (!journalEnService(impression)) {
        return 1;
    }
    Issue issue;
    cloturerSousVerrou(lecture, comptes, periode, impression, issue);
    if (issue.erreur != 0 && !issue.lu) {
        signalerLecture(impression, issue.erreur);
        return 1;
    }
    if (issue.erreur != 0) {
        signalerNonEnregistre(impression, "Clôture non enregistrée", issue.erreur, issue.fragmentLaisse);
        return 1;
    }
    imprimerRapport(impression, issue);
    return 0;
}
