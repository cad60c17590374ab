/*
 * Turns the command line into a Demande, or into one line saying what is wrong with it; nothing is
 * printed here. lireArguments first sets the defaults, then separates options from words, and an
 * option settles the result at once. Otherwise the first word picks the command and the branch for
 * it checks the remaining words. Each check that fails goes through erreur, which sets the action
 * to Erreur and starts the message, while the action of a command is set only once its words have
 * been accepted.
 */
#include "comptoir/arguments.h"

#include "comptoir/suivi.h"

#include <cstring>

// A const array at namespace scope is private to its file by default; the extern declarations in
// arguments.h are what let other files use these three texts, so that include must stay.
const char USAGE[] = "Utilisation : boutique-commandes [preparer | verifier | jour [AAAA-MM-JJ]]\n"
                     "              boutique-commandes cloture [jour|mois|annee]\n"
                     "              boutique-commandes retirer N [especes|carte|cheque|autre]\n"
                     "              boutique-commandes prete|annuler|annuler-retrait N\n"
                     "Aide : boutique-commandes --help\n";

// BOUTIQUE_VERSION: the project's version, set once in CMakeLists.txt.
const char VERSION[] = "boutique-commandes " BOUTIQUE_VERSION "\n";

// The first lines repeat USAGE word for word, so a command added or changed has to be edited in
// both texts as well as in lireArguments.
const char AIDE[] =
    "Utilisation : boutique-commandes [preparer | verifier | jour [AAAA-MM-JJ]]\n"
    "              boutique-commandes cloture [jour|mois|annee]\n"
    "              boutique-commandes retirer N [especes|carte|cheque|autre]\n"
    "              boutique-commandes prete|annuler|annuler-retrait N\n"
    "Le comptoir des commandes de la boutique. Lancez-le depuis le dossier de la\n"
    "boutique, celui qui contient donnee/, comme boutique.\n"
    "\n"
    "  boutique-commandes          les commandes à remettre, la plus ancienne en\n"
    "                              premier : lignes, total, cagnotte déduite et\n"
    "                              montant à encaisser\n"
    "  preparer                    ce qu'il faut rassembler pour les commandes à\n"
    "                              remettre, référence par référence : quantité\n"
    "                              totale et numéros des commandes\n"
    "  retirer N [MOYEN]           note que la commande n° N a été remise, et\n"
    "                              comment elle a été payée : especes, carte,\n"
    "                              cheque ou autre (non précisé sans MOYEN)\n"
    "  prete N                     note que la commande n° N est prête\n"
    "  annuler N                   annule la commande n° N, pas encore remise, et\n"
    "                              remet la cagnotte du client comme sans elle\n"
    "  annuler-retrait N           annule le retrait de la commande n° N, noté\n"
    "                              par erreur\n"
    "  jour [AAAA-MM-JJ]           le bilan d'une journée (aujourd'hui par\n"
    "                              défaut) : commandes, total, cagnotte déduite,\n"
    "                              montant à encaisser, commandes encore à remettre\n"
    "  cloture [jour|mois|annee]   clôt la période (le jour par défaut) : enregistre\n"
    "                              dans le journal et imprime ses totaux depuis la\n"
    "                              clôture précédente du même genre\n"
    "  verifier                    recalcule la chaîne des empreintes du journal et\n"
    "                              dit s'il a été modifié, et où\n"
    "  --help                      affiche cette aide\n"
    "  --version                   affiche la version\n"
    "\n"
    "Le journal donnee/commandes.txt doit exister : touch donnee/commandes.txt\n"
    "l'active.\n"
    "\n"
    "Statut de sortie : 0 si tout va bien ; 1 en cas de problème (pas de donnee/,\n"
    "journal absent ou illisible, commande inconnue ou déjà retirée, retrait non\n"
    "enregistré, chaîne rompue) ; 2 si la ligne de commande est fausse.\n";

namespace {

// Starts the line that says what is wrong, "boutique-commandes : <quoi>";
// the caller ends it.
Texte& erreur(Demande& d, const char* quoi)
{
    // Replaces whatever the action and the message were. The returned reference is to the message
    // in `d`, so what the caller appends lands there directly.
    d.action = Action::Erreur;
    vider(d.erreur);
    ajouter(d.erreur, "boutique-commandes : ");
    ajouter(d.erreur, quoi);
    return d.erreur;
}

// The same with the argument it is about, ending the line.
void erreur(Demande& d, const char* quoi, const char* argument)
{
    Texte& t = erreur(d, quoi);
    ajouter(t, argument);
    ajouter(t, "\n");
}

// An order number typed by the staff: digits only, from 1 to
// NUMERO_SUIVI_MAX (leading zeros allowed).
bool lireNumero(const char* texte, std::uint64_t& numero)
{
    // `numero` is written even when the text is refused: "12a" leaves 12 in it. It means something
    // only when the result is true.
    numero = 0;
    if (*texte == '\0') {
        return false;
    }
    for (const char* p = texte; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
        numero = numero * 10 + static_cast<std::uint64_t>(*p - '0');
        // Tested after each digit, so an overlong number is refused as soon as it passes the limit
        // instead of growing further. "007" goes through 0, 0 and 7 and is accepted as 7.
        if (numero > NUMERO_SUIVI_MAX) {
            return false;
        }
    }
    // Catches "0" and "000", which are made of digits only but number no order.
    return numero >= 1;
}

// A way of payment the staff say: especes, carte, cheque or autre (not
// non-precise, which is what saying none records).
bool lireMoyenDit(const char* texte, MoyenDePaiement& moyen)
{
    // A word that lireMoyen knows but that means NonPrecise is refused here, so that value can
    // come only from the default set in lireArguments.
    return lireMoyen(texte, std::strlen(texte), moyen) && moyen != MoyenDePaiement::NonPrecise;
}

} // namespace

void lireArguments(int argc, const char* const argv[], Demande& d)
{
    // Every field but `erreur` gets the value it has when the command line does not mention it: no
    // word at all lists the orders, cloture alone closes the day, retirer without a third word
    // leaves the payment unspecified.
    d.action = Action::Lister;
    d.numero = 0;
    d.moyen = MoyenDePaiement::NonPrecise;
    d.periode = Periode::Jour;
    d.dateDonnee = false;
    d.date[0] = '\0';
    vider(d.erreur);

    // Four words are enough: the longest command, retirer N MOYEN, has three, and the fourth is
    // kept to be named as the surplus one. Later words are counted but not stored, so an index
    // into `mots` must stay below both 4 and nbMots.
    const char* mots[4];
    int nbMots = 0;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // A lone "-" is taken as a word, not an option. Options are looked at before the words are
        // judged, so "retirer abc --help" gives the help and not an error about abc.
        if (a[0] == '-' && a[1] != '\0') {
            if (std::strcmp(a, "--help") == 0) {
                d.action = Action::Aide;
            } else if (std::strcmp(a, "--version") == 0) {
                d.action = Action::Version;
            } else {
                erreur(d, "option inconnue : ", a);
            }
            return;
        }
        if (nbMots < 4) {
            mots[nbMots] = a;
        }
        ++nbMots;
    }
    if (nbMots == 0) {
        return;
    }
    // The commands that take no argument.
    static constexpr struct {
        const char* mot;
        Action action;
    } commandesSansArgument[] = {
        {"preparer", Action::Preparer},
        {"verifier", Action::Verifier},
    };
    for (const auto& c : commandesSansArgument) {
        if (std::strcmp(mots[0], c.mot) == 0) {
            if (nbMots > 1) {
                erreur(d, "argument en trop : ", mots[1]);
            } else {
                d.action = c.action;
            }
            return;
        }
    }
    if (std::strcmp(mots[0], "cloture") == 0) {
        // The period is read only when a second word is there; otherwise Jour stays. An unknown
        // period is reported before a surplus word.
        if (nbMots > 1 && !lirePeriode(mots[1], std::strlen(mots[1]), d.periode)) {
            Texte& t = erreur(d, "période de clôture inconnue : ");
            ajouter(t, mots[1]);
            ajouter(t, " (jour, mois ou annee)\n");
        } else if (nbMots > 2) {
            erreur(d, "argument en trop : ", mots[2]);
        } else {
            d.action = Action::Cloture;
        }
        return;
    }
    // The commands about one order, and the number they take.
    static constexpr struct {
        const char* mot;
        Action action;
    } commandesDUneCommande[] = {
        {"retirer", Action::Retirer},
        {"prete", Action::Prete},
        {"annuler", Action::Annuler},
        {"annuler-retrait", Action::AnnulerRetrait},
    };
    for (const auto& c : commandesDUneCommande) {
        // The whole word is compared, so "annuler" does not catch "annuler-retrait" whatever the
        // order of the table.
        if (std::strcmp(mots[0], c.mot) != 0) {
            continue;
        }
        if (nbMots == 1) {
            Texte& t = erreur(d, c.mot);
            ajouter(t, " attend un numéro de commande\n");
        } else if (!lireNumero(mots[1], d.numero)) {
            Texte& t = erreur(d, "numéro de commande invalide : ");
            ajouter(t, mots[1]);
            ajouter(t, " (un nombre de 1 à ");
            ajouterNombre(t, NUMERO_SUIVI_MAX);
            // Only retirer reads its third word as a payment. For the other commands that word
            // falls through to the next test, which names it as surplus.
            ajouter(t, ")\n");
        } else if (c.action == Action::Retirer && nbMots > 2 && !lireMoyenDit(mots[2], d.moyen)) {
            Texte& t = erreur(d, "moyen de paiement inconnu : ");
            ajouter(t, mots[2]);
            ajouter(t, " (especes, carte, cheque ou autre)\n");
        } else if (nbMots > (c.action == Action::Retirer ? 3 : 2)) {
            // The limit counts the command word itself: "retirer 5 carte x" has 4 words, more than
            // 3, and names mots[3], x; "prete 5 x" has 3, more than 2, and names mots[2], also x.
            erreur(d, "argument en trop : ", mots[c.action == Action::Retirer ? 3 : 2]);
        } else {
            d.action = c.action;
        }
        return;
    }
    if (std::strcmp(mots[0], "jour") == 0) {
        if (nbMots > 1 && !estDate(mots[1], std::strlen(mots[1]))) {
            Texte& t = erreur(d, "date invalide : ");
            ajouter(t, mots[1]);
            ajouter(t, " (attendue sous la forme AAAA-MM-JJ)\n");
        } else if (nbMots > 2) {
            erreur(d, "argument en trop : ", mots[2]);
        } else {
            d.action = Action::Jour;
            // Only 1 or 2 words can reach this point. With 1, dateDonnee stays false and the date
            // stays empty.
            if (nbMots == 2) {
                d.dateDonnee = true;
                // The extra character is the terminating zero. The copy counts on estDate having
                // accepted the word just above, since `date` has room for LONGUEUR_DATE characters
                // and that zero.
                std::memcpy(d.date, mots[1], LONGUEUR_DATE + 1);
            }
        }
    } else {
        erreur(d, "commande inconnue : ", mots[0]);
    }
}
