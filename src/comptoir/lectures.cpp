#include "comptoir/lectures.h"

#include "comptoir/acces.h"

#include <cstring>

namespace {

// Starts an anomaly line: "Attention : donnee/commandes.txt, ligne <L> : ".
void debutAnomalie(Texte& t, std::uint64_t ligne)
{
    vider(t);
    ajouter(t, "Attention : ");
    ajouter(t, FICHIER_COMMANDES);
    ajouter(t, ", ligne ");
    ajouterNombre(t, ligne);
    ajouter(t, " : ");
}

// Reports what the first reading found wrong with the record just read
// (nothing for a whole one that counted).
void rapporter(Impression& impression, const EnregistrementLu& lu, Note note)
{
    Texte t;
    debutAnomalie(t, lu.ligne);
    const std::uint64_t numero = lu.genre == GenreDEnregistrement::Retrait ? lu.retrait.numero : lu.commande.numero;
    switch (lu.genre) {
    case GenreDEnregistrement::Abime:
        ajouter(t, "enregistrement abîmé, ignoré.\n");
        break;
    case GenreDEnregistrement::Incomplete:
        ajouter(t, "commande ");
        ajouterNombre(t, lu.numero);
        ajouter(t, " incomplète (lignes annoncées : ");
        ajouterNombre(t, static_cast<std::uint64_t>(lu.annoncees));
        ajouter(t, ", trouvées : ");
        ajouterNombre(t, static_cast<std::uint64_t>(lu.trouvees));
        ajouter(t, "), ignorée.\n");
        break;
    case GenreDEnregistrement::Commande:
    case GenreDEnregistrement::Retrait:
        switch (note) {
        case Note::Nouvelle:
        case Note::Remise:
            return;
        case Note::EnDouble:
            ajouter(t, "numéro de commande ");
            ajouterNombre(t, numero);
            ajouter(t, " en double ; chaque retrait du ");
            ajouterNombre(t, numero);
            ajouter(t, " compte pour la plus ancienne encore à remettre.\n");
            break;
        case Note::DoubleOmise:
            ajouter(t, "numéro de commande ");
            ajouterNombre(t, numero);
            ajouter(t, " en double, au-delà de ");
            ajouterNombre(t, DOUBLES_MAX);
            ajouter(t, " numéros en double : commande ignorée.\n");
            break;
        case Note::HorsLimite:
            ajouter(t, "numéro de commande ");
            ajouterNombre(t, numero);
            ajouter(t, " au-delà de ");
            ajouterNombre(t, NUMERO_SUIVI_MAX);
            ajouter(t, ", le plus grand que suit le comptoir : ignoré.\n");
            break;
        case Note::Inconnue:
            ajouter(t, "retrait de la commande ");
            ajouterNombre(t, numero);
            ajouter(t, ", inconnue : ignoré.\n");
            break;
        case Note::DejaRemise:
            ajouter(t, "retrait de la commande ");
            ajouterNombre(t, numero);
            ajouter(t, ", déjà retirée : ignoré.\n");
            break;
        }
        break;
    case GenreDEnregistrement::Fin:
        return;
    }
    signaler(impression, t);
}

} // namespace

bool premiereLecture(Consultation& lecture, int fd, off_t taille, Impression* rapport, std::uint64_t numeroSuivi)
{
    lecture.fd = fd;
    lecture.finUtile = 0;
    lecture.erreur = 0;
    lecture.numeroSuivi = numeroSuivi;
    lecture.heureRetrait[0] = '\0';
    commencerNumeros(lecture.suivi);
    if (fd < 0) {
        return true;
    }
    commencerLecture(lecture.journal, fd, taille);
    EnregistrementLu& lu = lecture.lu;
    for (;;) {
        Note note = Note::Nouvelle;
        switch (lireEnregistrement(lecture.journal, lu, &lecture.erreur)) {
        case GenreDEnregistrement::Fin:
            lecture.finUtile = lecture.journal.finUtile;
            return lecture.erreur == 0;
        case GenreDEnregistrement::Commande:
            note = noterCommande(lecture.suivi, lu.commande.numero);
            break;
        case GenreDEnregistrement::Retrait:
            note = noterRetrait(lecture.suivi, lu.retrait.numero);
            if (note == Note::Remise && lu.retrait.numero == numeroSuivi) {
                std::memcpy(lecture.heureRetrait, lu.retrait.heure, sizeof lu.retrait.heure);
            }
            break;
        case GenreDEnregistrement::Abime:
        case GenreDEnregistrement::Incomplete:
            break;
        }
        if (rapport != nullptr) {
            rapporter(*rapport, lu, note);
        }
    }
}

void commencerSecondeLecture(Consultation& lecture)
{
    if (lecture.fd >= 0) {
        commencerLecture(lecture.journal, lecture.fd, lecture.finUtile);
    }
}

bool commandeSuivante(Consultation& lecture, bool& aRemettreEncore)
{
    if (lecture.fd < 0) {
        return false;
    }
    for (;;) {
        switch (lireEnregistrement(lecture.journal, lecture.lu, &lecture.erreur)) {
        case GenreDEnregistrement::Fin:
            return false;
        case GenreDEnregistrement::Commande: {
            // An order the first reading left out (a number beyond the
            // greatest followed, or used twice beyond the doubles followed,
            // reported there) is left out here too, so that the list, a
            // day's figures and a hand-over count the same orders.
            const Verdict verdict = revoir(lecture.suivi, lecture.lu.commande.numero);
            if (verdict == Verdict::Omise) {
                break;
            }
            aRemettreEncore = verdict == Verdict::ARemettre;
            return true;
        }
        case GenreDEnregistrement::Retrait:
        case GenreDEnregistrement::Abime:
        case GenreDEnregistrement::Incomplete:
            break;
        }
    }
}
