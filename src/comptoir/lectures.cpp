/*
 * Passes over the journal twice with the same record reader. The first pass feeds order and event
 * records to lecture.suivi, and the note each one gets back decides the anomaly line printed and
 * what the observer is told. The second pass takes no new notes: it asks revoir for each order's
 * verdict, now that later events are known. Both passes share lecture.lu, which the next record
 * overwrites, and finUtile, which the first sets and the second uses as its limit. So
 * premiereLecture comes first, then poursuivrePremiereLecture if needed, then
 * commencerSecondeLecture and the calls to commandeSuivante.
 */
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

// The word a report names a record of what became of an order by.
const char* quoi(GenreDEnregistrement genre)
{
    // The default is the word for Retrait. A Cloture does not get here: its note stays Nouvelle,
    // on which rapporter returns first.
    switch (genre) {
    case GenreDEnregistrement::Prete:
        return "préparation";
    case GenreDEnregistrement::Annulation:
        return "annulation";
    case GenreDEnregistrement::CorrectionEchouee:
        return "échec de correction";
    case GenreDEnregistrement::AnnulationRetrait:
        return "annulation de retrait";
    default:
        return "retrait";
    }
}

// What a report says the order was, for a record that contradicts it.
const char* etatContredit(Note note)
{
    switch (note) {
    case Note::DejaPrete:
        return "déjà prête";
    case Note::DejaRemise:
        return "déjà retirée";
    case Note::Annulee:
        return "annulée";
    case Note::DejaAnnulee:
        return "déjà annulée";
    case Note::PasRemise:
        return "pas retirée";
    case Note::PasAnnulee:
        return "pas annulée";
    case Note::NumeroEnDouble:
        return "en double";
    default:
        return "inconnue";
    }
}

// Reports what the first reading found wrong with the record just read
// (nothing for a whole one that counted).
void rapporter(Impression& impression, const EnregistrementLu& lu, Note note)
{
    Texte t;
    // The line is begun before it is known whether there is anything to say; the returns below
    // simply drop it, as nothing is written before signaler.
    debutAnomalie(t, lu.ligne);
    const bool commande = lu.genre == GenreDEnregistrement::Commande;
    const std::uint64_t numero = commande ? lu.commande.numero : lu.evenement.numero;
    switch (lu.genre) {
    case GenreDEnregistrement::Abime:
        ajouter(t, "enregistrement abîmé, ignoré.\n");
        break;
    case GenreDEnregistrement::Incomplete:
        ajouter(t, "commande ");
        // An incomplete order has its number in lu.numero, not in lu.commande, so `numero` above
        // does not serve here.
        ajouterNombre(t, lu.numero);
        ajouter(t, " incomplète (lignes annoncées : ");
        ajouterNombre(t, static_cast<std::uint64_t>(lu.annoncees));
        ajouter(t, ", trouvées : ");
        ajouterNombre(t, static_cast<std::uint64_t>(lu.trouvees));
        ajouter(t, "), ignorée.\n");
        break;
    case GenreDEnregistrement::Fin:
        return;
    default:
        switch (note) {
        // A Cloture also leaves here, with the Nouvelle it was given by default.
        case Note::Nouvelle:
        case Note::Appliquee:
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
        default:
            // "<quoi> de la commande N, <état> : ignoré."
            ajouter(t, quoi(lu.genre));
            ajouter(t, " de la commande ");
            ajouterNombre(t, numero);
            ajouter(t, ", ");
            ajouter(t, etatContredit(note));
            ajouter(t, " : ignoré.\n");
            break;
        }
        break;
    }
    signaler(impression, t);
}

} // namespace

namespace {

// The first reading, from where the reader stands to its limit.
bool lireJusquAuBout(Consultation& lecture, Impression* rapport)
{
    EnregistrementLu& lu = lecture.lu;
    const std::uint64_t numeroSuivi = lecture.numeroSuivi;
    for (;;) {
        // Set afresh for each record: damaged, incomplete and closing records are not noted, and
        // keep Nouvelle and Aucune to the end of the turn.
        Note note = Note::Nouvelle;
        EtatDeCommande avant = EtatDeCommande::Aucune;
        const GenreDEnregistrement genre = lireEnregistrement(lecture.journal, lu, &lecture.erreur);
        if (lecture.observateur != nullptr && genre != GenreDEnregistrement::Fin) {
            const bool commande = genre == GenreDEnregistrement::Commande;
            const std::uint64_t numero = commande ? lu.commande.numero : lu.evenement.numero;
            // The state has to be taken before the switch, where noting the record may change it.
            // A number above NUMERO_SUIVI_MAX is not looked up, and the observer then gets Aucune.
            if (numero <= NUMERO_SUIVI_MAX && genre != GenreDEnregistrement::Abime &&
                genre != GenreDEnregistrement::Incomplete && genre != GenreDEnregistrement::Cloture) {
                avant = etatDeCommande(lecture.suivi, numero);
            }
        }
        switch (genre) {
        case GenreDEnregistrement::Fin:
            lecture.finUtile = lecture.journal.finUtile;
            // A read error also ends the loop as Fin; only lecture.erreur tells it from the real
            // end.
            return lecture.erreur == 0;
        case GenreDEnregistrement::Commande:
            note = noterCommande(lecture.suivi, lu.commande.numero);
            // The order is copied because the next record reuses `lu`. A later order with the same
            // number is not noted Nouvelle, so the first one stays.
            if (note == Note::Nouvelle && numeroSuivi != 0 && lu.commande.numero == numeroSuivi) {
                lecture.commandeSuivie = lu.commande;
                lecture.commandeSuivieLue = true;
            }
            break;
        case GenreDEnregistrement::Abime:
        case GenreDEnregistrement::Incomplete:
        case GenreDEnregistrement::Cloture:
            break;
        default:
            note = noterEvenement(lecture.suivi, genre, lu.evenement.numero);
            // Each retrait that counts overwrites the time, so the last one wins. An
            // AnnulationRetrait does not clear it: the time alone does not show that the order is
            // still handed over.
            if (genre == GenreDEnregistrement::Retrait && note == Note::Appliquee &&
                lu.evenement.numero == numeroSuivi) {
                std::memcpy(lecture.heureRetrait, lu.evenement.heure, sizeof lu.evenement.heure);
            }
            break;
        }
        if (rapport != nullptr) {
            rapporter(*rapport, lu, note);
        }
        if (lecture.observateur != nullptr) {
            // Damaged, incomplete and closing records are passed on too. `lu` is only lent for the
            // call: an observer copies what it wants to keep.
            lecture.observateur->noter(lecture.observateur->contexte, lu, lecture.journal.finUtile, note, avant);
        }
    }
}

} // namespace

// Resets what an earlier use of `lecture` left, except commandeSuivie, which means something only
// when commandeSuivieLue is true.
bool premiereLecture(Consultation& lecture, int fd, off_t taille, Impression* rapport, std::uint64_t numeroSuivi,
                     Observateur* observateur)
{
    lecture.observateur = observateur;
    lecture.fd = fd;
    lecture.finUtile = 0;
    lecture.erreur = 0;
    lecture.numeroSuivi = numeroSuivi;
    lecture.heureRetrait[0] = '\0';
    lecture.commandeSuivieLue = false;
    commencerNumeros(lecture.suivi);
    // The numbers are already emptied here, so an absent journal reads as one with no orders, and
    // finUtile stays 0.
    if (fd < 0) {
        return true;
    }
    commencerLecture(lecture.journal, fd, taille);
    return lireJusquAuBout(lecture, rapport);
}

bool poursuivrePremiereLecture(Consultation& lecture, int fd, off_t taille)
{
    // The second reading will use this descriptor, so it must stay open until then. The observer
    // given to premiereLecture is kept and hears of the new records as well.
    lecture.fd = fd;
    lecture.erreur = 0;
    poursuivreLecture(lecture.journal, fd, taille);
    return lireJusquAuBout(lecture, nullptr);
}

void commencerSecondeLecture(Consultation& lecture)
{
    if (lecture.fd >= 0) {
        // With 1000 bytes in the file and whole records ending at 960, this reading is given 960
        // as its size.
        commencerLecture(lecture.journal, lecture.fd, lecture.finUtile);
    }
}

// False means the end or a read error, so the caller checks lecture.erreur after its loop.
// `verdict` is meaningful only when true is returned, and lecture.lu.commande only until the next
// call.
bool commandeSuivante(Consultation& lecture, Verdict& verdict)
{
    if (lecture.fd < 0) {
        return false;
    }
    for (;;) {
        switch (lireEnregistrement(lecture.journal, lecture.lu, &lecture.erreur)) {
        case GenreDEnregistrement::Fin:
            return false;
        case GenreDEnregistrement::Commande:
            // An order the first reading left out (a number beyond the
            // greatest followed, or used twice beyond the doubles followed,
            // reported there) is left out here too, so that the list, a
            // day's figures and a hand-over count the same orders.
            verdict = revoir(lecture.suivi, lecture.lu.commande.numero);
            if (verdict != Verdict::Omise) {
                return true;
            }
            break;
        // Events already weigh in the verdicts through the first reading, and damaged records were
        // dealt with there.
        default:
            break;
        }
    }
}
