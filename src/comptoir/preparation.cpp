// boutique-commandes preparer: what to gather for the orders to prepare,
// reference by reference, in one list across the orders.
#include "comptoir/preparation.h"

#include "comptoir/acces.h"
#include "comptoir/commandes.h"
#include "comptoir/lectures.h"
#include "donnees/journal.h"

#include <cstring>

namespace {

// The orders' numbers are kept in 32 bits: the counter follows none greater.
static_assert(NUMERO_SUIVI_MAX <= UINT32_MAX);

// The columns, as the list's (comptoir/impression.h): the reference, the
// quantity, then three spaces and the orders.
// The column where a reference's order numbers start, and where its
// further lines start them again.
constexpr std::size_t DEBUT_DES_COMMANDES = 2 + COLONNE_REFERENCE + 2 + COLONNE_QUANTITE + 3;
// The further lines of the first line's order numbers start after this.
constexpr std::size_t RETRAIT_EN_TETE = 2;
// No line goes beyond this column, unless a single number does not fit.
constexpr std::size_t LARGEUR = 58;

// Whether an order the second reading hands over is one to prepare: still
// to hand over and not prepared yet (not handed over, not cancelled). The
// one place that decides which orders the preparation counts.
bool estAPreparer(Verdict verdict)
{
    return verdict == Verdict::ARemettre;
}

// Starts an empty preparation; the arrays are used from their start.
void commencerPreparation(Preparation& p)
{
    p.nbReferences = 0;
    p.nbCitations = 0;
    p.commandes = {AUCUNE_CITATION, AUCUNE_CITATION};
    p.nbCommandes = 0;
    p.referencesDebordees = false;
    p.citationsDebordees = false;
}

// Adds `numero` at the end of `liste`, when the pool has room; notes that
// the pool is full otherwise.
void citer(Preparation& p, ListeDeCitations& liste, std::uint64_t numero)
{
    if (p.nbCitations == CITATIONS_MAX) {
        p.citationsDebordees = true;
        return;
    }
    const std::int32_t nouvelle = static_cast<std::int32_t>(p.nbCitations);
    ++p.nbCitations;
    p.citations[nouvelle] = {static_cast<std::uint32_t>(numero), AUCUNE_CITATION};
    if (liste.premiere == AUCUNE_CITATION) {
        liste.premiere = nouvelle;
    } else {
        p.citations[liste.derniere].suivante = nouvelle;
    }
    liste.derniere = nouvelle;
}

// The place of `reference` in p.ordre: the first place whose reference is
// not below it (p.nbReferences when all are below).
std::size_t placeDe(const Preparation& p, std::int32_t reference)
{
    std::size_t bas = 0;
    std::size_t haut = p.nbReferences;
    while (bas < haut) {
        const std::size_t milieu = bas + (haut - bas) / 2;
        if (p.references[p.ordre[milieu]].reference < reference) {
            bas = milieu + 1;
        } else {
            haut = milieu;
        }
    }
    return bas;
}

// The entry of `reference`, added in its place when it is new; nullptr
// when it is new and REFERENCES_MAX are already counted (noted).
ReferenceAPreparer* entreeDe(Preparation& p, std::int32_t reference)
{
    const std::size_t place = placeDe(p, reference);
    if (place < p.nbReferences && p.references[p.ordre[place]].reference == reference) {
        return &p.references[p.ordre[place]];
    }
    if (p.nbReferences == REFERENCES_MAX) {
        p.referencesDebordees = true;
        return nullptr;
    }
    const std::size_t nouvelle = p.nbReferences;
    p.references[nouvelle] = {reference, 0, 0, {AUCUNE_CITATION, AUCUNE_CITATION}};
    std::memmove(&p.ordre[place + 1], &p.ordre[place], (p.nbReferences - place) * sizeof p.ordre[0]);
    p.ordre[place] = static_cast<std::int32_t>(nouvelle);
    ++p.nbReferences;
    return &p.references[nouvelle];
}

// Counts order `c`: its number, and each of its lines' quantity for its
// reference, the order cited once for each reference it holds.
void compterCommande(Preparation& p, const CommandeLue& c)
{
    ++p.nbCommandes;
    citer(p, p.commandes, c.numero);
    for (std::int32_t i = 0; i < c.nbLignes; ++i) {
        ReferenceAPreparer* r = entreeDe(p, c.lignes[i].reference);
        if (r == nullptr) {
            continue;
        }
        r->quantite += c.lignes[i].quantite;
        if (r->derniereCommande != p.nbCommandes) {
            r->derniereCommande = p.nbCommandes;
            citer(p, r->commandes, c.numero);
        }
    }
}

// Prints `ligne`, whose start is already written, followed by the numbers
// of `liste` separated by ", " and by `fin` after the last. A number goes
// on the current line when it is the line's first, or when the line, with
// a space, the number and what follows it (its comma, or `fin` for the
// last), stays within LARGEUR columns; otherwise the line ends after the
// previous number's comma and the next starts with `retrait` spaces.
void imprimerCitations(Impression& impression, const Preparation& p, const ListeDeCitations& liste, Texte& ligne,
                       std::size_t retrait, const char* fin)
{
    std::size_t colonnes = colonnesDe(ligne.octets, ligne.n);
    bool premierDeLaLigne = true;
    for (std::int32_t i = liste.premiere; i != AUCUNE_CITATION; i = p.citations[i].suivante) {
        Texte nombre;
        vider(nombre);
        ajouterNombre(nombre, p.citations[i].numero);
        ajouter(nombre, p.citations[i].suivante == AUCUNE_CITATION ? fin : ",");
        if (!premierDeLaLigne && colonnes + 1 + nombre.n > LARGEUR) {
            ajouter(ligne, "\n");
            imprimer(impression, ligne);
            vider(ligne);
            for (std::size_t k = 0; k < retrait; ++k) {
                ajouter(ligne, " ");
            }
            colonnes = retrait;
            premierDeLaLigne = true;
        }
        if (!premierDeLaLigne) {
            ajouter(ligne, " ");
            ++colonnes;
        }
        ajouter(ligne, nombre.octets, nombre.n);
        colonnes += nombre.n;
        premierDeLaLigne = false;
    }
    if (liste.premiere == AUCUNE_CITATION) {
        ajouter(ligne, fin);
    }
    ajouter(ligne, "\n");
    imprimer(impression, ligne);
}

// The preparation (docs/comptoir.md shows it):
//   À préparer : 2 commandes (n° 1, 3)
//
//       Référence     Quantité   Commandes
//             101           12   1, 3
// or, with no order to prepare, "Rien à préparer.".
void imprimerPreparation(Impression& impression, const Preparation& p)
{
    if (p.nbCommandes == 0) {
        imprimer(impression, "Rien à préparer.\n");
        return;
    }
    Texte t;
    vider(t);
    ajouter(t, "À préparer : ");
    ajouterNombre(t, p.nbCommandes);
    ajouter(t, p.nbCommandes == 1 ? " commande (n° " : " commandes (n° ");
    imprimerCitations(impression, p, p.commandes, t, RETRAIT_EN_TETE, ")");

    vider(t);
    ajouter(t, "\n");
    ajouterColonne(t, "Référence", std::strlen("Référence"), COLONNE_REFERENCE);
    ajouterColonne(t, "Quantité", std::strlen("Quantité"), COLONNE_QUANTITE);
    ajouter(t, "   Commandes\n");
    imprimer(impression, t);
    for (std::size_t i = 0; i < p.nbReferences; ++i) {
        const ReferenceAPreparer& r = p.references[p.ordre[i]];
        vider(t);
        ajouterColonne(t, r.reference, COLONNE_REFERENCE);
        ajouterColonne(t, r.quantite, COLONNE_QUANTITE);
        if (r.commandes.premiere != AUCUNE_CITATION) {
            ajouter(t, "   ");
        }
        imprimerCitations(impression, p, r.commandes, t, DEBUT_DES_COMMANDES, "");
    }
}

} // namespace

int preparerCommandes(Impression& impression, Consultation& lecture, Preparation& preparation)
{
    Journal journal;
    if (!ouvrirPourLire(impression, journal)) {
        return 1;
    }
    commencerPreparation(preparation);
    bool lu = premiereLecture(lecture, journal.fd, journal.taille, &impression, 0);
    if (lu) {
        commencerSecondeLecture(lecture);
        Verdict verdict;
        while (commandeSuivante(lecture, verdict)) {
            if (estAPreparer(verdict)) {
                compterCommande(preparation, lecture.lu.commande);
            }
        }
        lu = lecture.erreur == 0;
    }
    fermerJournal(journal);
    if (!lu) {
        signalerLecture(impression, lecture.erreur);
        return 1;
    }
    imprimerPreparation(impression, preparation);
    if (preparation.referencesDebordees) {
        Texte t;
        vider(t);
        ajouter(t, "Attention : plus de ");
        ajouterNombre(t, REFERENCES_MAX);
        ajouter(t, " références à préparer : les suivantes ne sont pas comptées.\n");
        signaler(impression, t);
    }
    if (preparation.citationsDebordees) {
        Texte t;
        vider(t);
        ajouter(t, "Attention : plus de ");
        ajouterNombre(t, CITATIONS_MAX);
        ajouter(t, " commandes à citer : les suivantes ne sont pas citées.\n");
        signaler(impression, t);
    }
    return 0;
}
