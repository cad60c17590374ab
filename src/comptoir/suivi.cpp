#include "comptoir/suivi.h"

namespace {

// The state of a number, in its two bits.
enum Etat : std::uint64_t {
    AUCUNE = 0,    // no whole order has this number
    A_REMETTRE = 1, // one order, still to hand over
    REMISE = 2,    // one order, handed over
    REVUE = 3,     // second reading: its order already seen
};

// Where a number's two bits are: their word, and their place in it.
struct Place {
    std::uint64_t* mot;
    unsigned decalage;
};

// The place of `numero`'s bits, its word cleared the first time it is used.
Place place(Numeros& s, std::uint64_t numero)
{
    const std::size_t i = static_cast<std::size_t>(numero / 32);
    while (s.motsPrets <= i) {
        s.mots[s.motsPrets++] = 0;
    }
    return {&s.mots[i], static_cast<unsigned>(numero % 32) * 2};
}

Etat etat(Numeros& s, std::uint64_t numero)
{
    const Place p = place(s, numero);
    return static_cast<Etat>((*p.mot >> p.decalage) & 3);
}

void changer(Numeros& s, std::uint64_t numero, Etat e)
{
    const Place p = place(s, numero);
    *p.mot = (*p.mot & ~(std::uint64_t{3} << p.decalage)) | (static_cast<std::uint64_t>(e) << p.decalage);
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
        changer(s, numero, A_REMETTRE);
        ++s.aRemettre;
        return Note::Nouvelle;
    }
    Double* d = chercherDouble(s, numero);
    if (d == nullptr) {
        if (s.nbDoubles == DOUBLES_MAX) {
            return Note::DoubleOmise;
        }
        d = &s.doubles[s.nbDoubles++];
        *d = {numero, 1, e == REMISE ? 1u : 0u, 0};
    }
    ++d->commandes;
    ++s.aRemettre;
    return Note::EnDouble;
}

Note noterRetrait(Numeros& s, std::uint64_t numero)
{
    if (numero > NUMERO_SUIVI_MAX) {
        return Note::HorsLimite;
    }
    const Etat e = etat(s, numero);
    if (e == AUCUNE) {
        return Note::Inconnue;
    }
    if (Double* d = chercherDouble(s, numero)) {
        if (d->retraits == d->commandes) {
            return Note::DejaRemise;
        }
        ++d->retraits;
    } else if (e == REMISE) {
        return Note::DejaRemise;
    } else {
        changer(s, numero, REMISE);
    }
    --s.aRemettre;
    return Note::Remise;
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
    if (e == REVUE) {
        // A later order with a number already used, beyond the numbers used
        // twice that are followed (DoubleOmise): the first reading left it out.
        return Verdict::Omise;
    }
    changer(s, numero, REVUE);
    return e == A_REMETTRE ? Verdict::ARemettre : Verdict::Remise;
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
    restantes = e == A_REMETTRE ? 1 : 0;
}
