#include "comptoir/suivi.h"

namespace {

// The state of a number, in its four bits: an EtatDeCommande but EnDouble,
// which the table of doubles says; REVUE once the second reading has seen
// its order.
enum Etat : std::uint64_t {
    AUCUNE = 0,
    A_PREPARER = 1,
    PRETE = 2,
    REMISE = 3,
    REMISE_PRETE = 4,
    ANNULEE = 5,
    ANNULEE_ECHEC = 6,
    REVUE = 7,
};

// Where a number's four bits are: their word, and their place in it.
struct Place {
    std::uint64_t* mot;
    unsigned decalage;
};

// The place of `numero`'s bits, its word cleared the first time it is used.
Place place(Numeros& s, std::uint64_t numero)
{
    const std::size_t i = static_cast<std::size_t>(numero / 16);
    while (s.motsPrets <= i) {
        s.mots[s.motsPrets++] = 0;
    }
    return {&s.mots[i], static_cast<unsigned>(numero % 16) * 4};
}

Etat etat(Numeros& s, std::uint64_t numero)
{
    const Place p = place(s, numero);
    return static_cast<Etat>((*p.mot >> p.decalage) & 15);
}

void changer(Numeros& s, std::uint64_t numero, Etat e)
{
    const Place p = place(s, numero);
    *p.mot = (*p.mot & ~(std::uint64_t{15} << p.decalage)) | (static_cast<std::uint64_t>(e) << p.decalage);
}

Double* chercherDouble(Numeros& s, std::uint64_t numero)
{
    for (std::size_t i = 0; i < s.nbDoubles; ++i) {
        if (s.doubles[i].numero == numero) {
            return &s.doubles[i];
        }
    }
    return nullptr;
}

bool aRemettre(Etat e)
{
    return e == A_PREPARER || e == PRETE;
}

// The Note of a record that contradicts what order `e` is.
Note contradiction(Etat e)
{
    switch (e) {
    case AUCUNE:
        return Note::Inconnue;
    case A_PREPARER:
        return Note::PasRemise;
    case PRETE:
        return Note::DejaPrete;
    case REMISE:
    case REMISE_PRETE:
        return Note::DejaRemise;
    case ANNULEE:
        return Note::DejaAnnulee;
    case ANNULEE_ECHEC:
    case REVUE:
        return Note::Annulee;
    }
    return Note::Inconnue;
}

// A `retrait` of a number used by several orders: for the oldest still to
// hand over.
Note retirerUnDouble(Numeros& s, Double& d)
{
    if (d.retraits == d.commandes) {
        return Note::DejaRemise;
    }
    ++d.retraits;
    --s.aRemettre;
    return Note::Appliquee;
}

} // namespace

void commencerNumeros(Numeros& suivi)
{
    suivi.motsPrets = 0;
    suivi.nbDoubles = 0;
    suivi.aRemettre = 0;
}

Note noterCommande(Numeros& s, std::uint64_t numero)
{
    if (numero > NUMERO_SUIVI_MAX) {
        return Note::HorsLimite;
    }
    const Etat e = etat(s, numero);
    if (e == AUCUNE) {
        changer(s, numero, A_PREPARER);
        ++s.aRemettre;
        return Note::Nouvelle;
    }
    Double* d = chercherDouble(s, numero);
    if (d == nullptr) {
        if (s.nbDoubles == DOUBLES_MAX) {
            return Note::DoubleOmise;
        }
        // Its first order, whatever became of it, counts as handed over
        // when it is no longer to hand over.
        d = &s.doubles[s.nbDoubles++];
        *d = {numero, 1, aRemettre(e) ? 0u : 1u, 0};
    }
    ++d->commandes;
    ++s.aRemettre;
    return Note::EnDouble;
}

Note noterEvenement(Numeros& s, GenreDEnregistrement genre, std::uint64_t numero)
{
    if (numero > NUMERO_SUIVI_MAX) {
        return Note::HorsLimite;
    }
    const Etat e = etat(s, numero);
    if (e == AUCUNE) {
        return Note::Inconnue;
    }
    if (Double* d = chercherDouble(s, numero)) {
        return genre == GenreDEnregistrement::Retrait ? retirerUnDouble(s, *d) : Note::NumeroEnDouble;
    }
    Etat apres = e;
    switch (genre) {
    case GenreDEnregistrement::Retrait:
        apres = e == A_PREPARER ? REMISE : e == PRETE ? REMISE_PRETE : e;
        if (e == ANNULEE || e == ANNULEE_ECHEC) {
            return Note::Annulee;
        }
        break;
    case GenreDEnregistrement::Prete:
        apres = e == A_PREPARER ? PRETE : e;
        if (e == ANNULEE || e == ANNULEE_ECHEC) {
            return Note::Annulee;
        }
        break;
    case GenreDEnregistrement::Annulation:
        // A cancellation again after a failed correction is its retry.
        apres = aRemettre(e) || e == ANNULEE_ECHEC ? ANNULEE : e;
        break;
    case GenreDEnregistrement::CorrectionEchouee:
        apres = e == ANNULEE ? ANNULEE_ECHEC : e;
        if (apres == e) {
            return Note::PasAnnulee;
        }
        break;
    case GenreDEnregistrement::AnnulationRetrait:
        apres = e == REMISE ? A_PREPARER : e == REMISE_PRETE ? PRETE : e;
        if (e == ANNULEE || e == ANNULEE_ECHEC) {
            return Note::Annulee;
        }
        if (apres == e) {
            return Note::PasRemise;
        }
        break;
    default:
        return Note::Inconnue;
    }
    if (apres == e) {
        return contradiction(e);
    }
    s.aRemettre += aRemettre(apres) ? 1 : 0;
    s.aRemettre -= aRemettre(e) ? 1 : 0;
    changer(s, numero, apres);
    return Note::Appliquee;
}

Verdict revoir(Numeros& s, std::uint64_t numero)
{
    if (numero > NUMERO_SUIVI_MAX) {
        return Verdict::Omise;
    }
    if (Double* d = chercherDouble(s, numero)) {
        ++d->revues;
        return d->revues > d->retraits && d->revues <= d->commandes ? Verdict::ARemettre
                                                                   : Verdict::Remise;
    }
    const Etat e = etat(s, numero);
    changer(s, numero, REVUE);
    switch (e) {
    case A_PREPARER:
        return Verdict::ARemettre;
    case PRETE:
        return Verdict::Prete;
    case REMISE:
    case REMISE_PRETE:
        return Verdict::Remise;
    case ANNULEE:
        return Verdict::Annulee;
    case ANNULEE_ECHEC:
        return Verdict::AnnuleeEchec;
    case AUCUNE:
    case REVUE:
        // A later order with a number already used, beyond the numbers used
        // twice that are followed (DoubleOmise): the first reading left it out.
        return Verdict::Omise;
    }
    return Verdict::Omise;
}

EtatDeCommande etatDeCommande(Numeros& s, std::uint64_t numero)
{
    if (numero > NUMERO_SUIVI_MAX) {
        return EtatDeCommande::Aucune;
    }
    if (chercherDouble(s, numero) != nullptr) {
        return EtatDeCommande::EnDouble;
    }
    switch (etat(s, numero)) {
    case A_PREPARER:
        return EtatDeCommande::APreparer;
    case PRETE:
        return EtatDeCommande::Prete;
    case REMISE:
        return EtatDeCommande::Remise;
    case REMISE_PRETE:
        return EtatDeCommande::RemisePrete;
    case ANNULEE:
        return EtatDeCommande::Annulee;
    case ANNULEE_ECHEC:
        return EtatDeCommande::AnnuleeEchec;
    case AUCUNE:
    case REVUE:
        return EtatDeCommande::Aucune;
    }
    return EtatDeCommande::Aucune;
}

void etatDuNumero(Numeros& s, std::uint64_t numero, std::uint32_t& commandes, std::uint32_t& restantes)
{
    commandes = 0;
    restantes = 0;
    if (numero > NUMERO_SUIVI_MAX) {
        return;
    }
    if (Double* d = chercherDouble(s, numero)) {
        commandes = d->commandes;
        restantes = d->commandes - d->retraits;
        return;
    }
    const Etat e = etat(s, numero);
    commandes = e == AUCUNE ? 0 : 1;
    restantes = aRemettre(e) ? 1 : 0;
}
