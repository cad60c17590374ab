// boutique-commandes retirer N: order N was handed over.
#include "comptoir/acces.h"
#include "comptoir/commandes.h"
#include "comptoir/lectures.h"
#include "donnees/journal.h"
#include "donnees/chemins.h"
#include "donnees/verrou.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the retrait came to, said once the lock is released.
enum class Issue {
    Enregistre,   // the retrait record is written and synced
    Inexistante,  // no whole order has this number
    DejaRetiree,  // every order with this number was handed over
    Lecture,      // the journal could not be read (erreur)
    Ecriture,     // the record could not be written (erreur): nothing is left of it
    Heure,        // the local time is unknown
};

struct Resultat {
    Issue issue;
    int erreur;
    std::int32_t client;       // Enregistre: the order's client
    Montant aPayer;            // Enregistre: what to collect
    std::uint32_t restantes;   // Enregistre: orders with this number still to hand over after it
    char heureRetrait[LONGUEUR_HEURE + 1]; // DejaRetiree: when it was
};

// Appends the `n` bytes of `enregistrement` to the journal, `longueur` bytes
// long, open for reading on `lecture` and for appending on `fd`, after a
// line end when it does not end with one (donnees/journal.h says how it is
// written and cut back). Returns 0 or the error.
int ecrireRetrait(int lecture, int fd, off_t longueur, const char* enregistrement, std::size_t n)
{
    char texte[LONGUEUR_LIGNE_MAX + 1];
    std::size_t total = 0;
    char dernier = '\n';
    if (longueur > 0) {
        ssize_t lu = pread(lecture, &dernier, 1, longueur - 1);
        if (lu != 1) {
            return lu < 0 ? errno : EIO;
        }
    }
    if (dernier != '\n') {
        texte[total++] = '\n';
    }
    std::memcpy(texte + total, enregistrement, n);
    total += n;
    return ajouterAuJournal(fd, longueur, texte, total);
}

// Reads the journal and, when order `numero` is still to hand over, appends
// its retrait. Run under the lock; says nothing.
void retirerSousVerrou(Consultation& lecture, std::uint64_t numero, Resultat& r)
{
    r.erreur = 0;
    off_t taille;
    int fd = ouvrirJournal(&taille, &r.erreur);
    if (fd < 0 && r.erreur != 0) {
        r.issue = Issue::Lecture;
        return;
    }
    if (!premiereLecture(lecture, fd, taille, nullptr, numero)) {
        r.issue = Issue::Lecture;
        r.erreur = lecture.erreur;
        close(fd);
        return;
    }
    std::uint32_t commandes;
    std::uint32_t restantes;
    etatDuNumero(lecture.suivi, numero, commandes, restantes);
    if (commandes == 0 || restantes == 0) {
        r.issue = commandes == 0 ? Issue::Inexistante : Issue::DejaRetiree;
        std::memcpy(r.heureRetrait, lecture.heureRetrait, sizeof r.heureRetrait);
        if (fd >= 0) {
            close(fd);
        }
        return;
    }
    r.restantes = restantes - 1;

    // The order this retrait counts for: the oldest still to hand over.
    commencerSecondeLecture(lecture);
    bool aRemettre;
    bool trouvee = false;
    while (!trouvee && commandeSuivante(lecture, aRemettre)) {
        if (aRemettre && lecture.lu.commande.numero == numero) {
            r.client = lecture.lu.commande.client;
            r.aPayer = lecture.lu.commande.aPayer;
            trouvee = true;
        }
    }
    if (!trouvee) {
        r.issue = Issue::Lecture;
        r.erreur = lecture.erreur != 0 ? lecture.erreur : EIO;
        close(fd);
        return;
    }

    char heure[LONGUEUR_HEURE + 1];
    if (!heureDuJournal(heure)) {
        r.issue = Issue::Heure;
        close(fd);
        return;
    }
    Texte enregistrement;
    vider(enregistrement);
    ajouter(enregistrement, "retrait\t");
    ajouterNombre(enregistrement, numero);
    ajouter(enregistrement, "\t");
    ajouter(enregistrement, heure);
    ajouter(enregistrement, "\n");

    // Appended through a descriptor of its own, on the very file read.
    int ecriture = open(CHEMIN_JOURNAL, O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
    struct stat lu;
    struct stat ecrit;
    if (ecriture < 0) {
        r.erreur = errno;
    } else if (fstat(fd, &lu) != 0 || fstat(ecriture, &ecrit) != 0) {
        r.erreur = errno;
    } else if (lu.st_dev != ecrit.st_dev || lu.st_ino != ecrit.st_ino) {
        r.erreur = ESTALE; // replaced between the two opens
    } else {
        r.erreur = ecrireRetrait(fd, ecriture, ecrit.st_size, enregistrement.octets, enregistrement.n);
    }
    r.issue = r.erreur == 0 ? Issue::Enregistre : Issue::Ecriture;
    if (ecriture >= 0) {
        close(ecriture);
    }
    close(fd);
}

void ajouterNumero(Texte& t, const char* avant, std::uint64_t numero)
{
    vider(t);
    ajouter(t, avant);
    ajouterNombre(t, numero);
}

// Says what the retrait came to.
int dire(Impression& impression, std::uint64_t numero, const Resultat& r)
{
    Texte t;
    switch (r.issue) {
    case Issue::Enregistre:
        ajouterNumero(t, "Retrait de la commande n° ", numero);
        ajouter(t, " enregistré : client ");
        ajouterEntier(t, r.client);
        ajouter(t, ", à encaisser ");
        ajouter(t, r.aPayer.texte, r.aPayer.longueur);
        ajouter(t, ".\n");
        imprimer(impression, t);
        if (r.restantes > 0) {
            ajouterNumero(t, "Attention : le numéro ", numero);
            ajouter(t, " est en double : il reste ");
            ajouterNombre(t, r.restantes);
            ajouter(t, " commande");
            ajouter(t, r.restantes > 1 ? "s" : "");
            ajouter(t, " n° ");
            ajouterNombre(t, numero);
            ajouter(t, " à remettre.\n");
            signaler(impression, t);
        }
        return 0;
    case Issue::Inexistante:
        ajouterNumero(t, "Pas de commande n° ", numero);
        ajouter(t, " dans ");
        ajouter(t, CHEMIN_JOURNAL);
        ajouter(t, " : aucun retrait enregistré.\n");
        break;
    case Issue::DejaRetiree:
        ajouterNumero(t, "La commande n° ", numero);
        ajouter(t, " a déjà été retirée, le ");
        ajouter(t, r.heureRetrait, LONGUEUR_DATE);
        ajouter(t, " à ");
        ajouter(t, r.heureRetrait + LONGUEUR_DATE + 1, 8);
        ajouter(t, " : aucun retrait enregistré.\n");
        break;
    case Issue::Lecture:
        signalerLecture(impression, r.erreur);
        return 1;
    case Issue::Ecriture:
        vider(t);
        ajouter(t, "Retrait non enregistré : ");
        ajouter(t, CHEMIN_JOURNAL);
        ajouter(t, " (");
        ajouter(t, std::strerror(r.erreur));
        ajouter(t, ").\n");
        break;
    case Issue::Heure:
        vider(t);
        ajouter(t, "Retrait non enregistré : l'heure locale est inconnue.\n");
        break;
    }
    signaler(impression, t);
    return 1;
}

} // namespace

int retirerCommande(Impression& impression, std::uint64_t numero)
{
    if (!journalEnService(impression)) {
        return 1;
    }
    Cible cible;
    resoudre(cible, CHEMIN_JOURNAL);
    Consultation lecture;
    Resultat resultat;
    Verrou verrou;
    prendreVerrou(verrou, cible);
    retirerSousVerrou(lecture, numero, resultat);
    rendreVerrou(verrou);
    return dire(impression, numero, resultat);
}
