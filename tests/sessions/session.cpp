#include "session.h"

#include <csignal>
#include <grp.h>
#include <unistd.h>

namespace sessions {

Session::Session(const std::string& programme, const std::filesystem::path& travail,
                 int utilisateur)
{
    lanceur::Lancement l;
    l.commande = {programme};
    l.dossier = travail.string();
    l.entreeParTube = true;
    l.echeance = DUREE;
    if (utilisateur >= 0) {
        l.preparer = [utilisateur]() {
            gid_t groupe = static_cast<gid_t>(utilisateur);
            if (setgroups(1, &groupe) != 0 || setgid(groupe) != 0 ||
                setuid(static_cast<uid_t>(utilisateur)) != 0) {
                _exit(125);
            }
        };
    }
    lanceur::demarrer(processus_, l);
}

void Session::tuer()
{
    lanceur::signaler(processus_, SIGKILL);
    lanceur::terminer(processus_);
}

void Session::ecrire(const std::string& texte)
{
    // A session that has ended takes nothing more; what it did is what the
    // test checks.
    lanceur::ecrire(processus_, texte);
}

bool Session::attendre(const std::string& texte, int fois)
{
    const lanceur::Condition assez = [&](const lanceur::Processus& p) {
        return occurrences(p.sortie, texte) >= fois;
    };
    return lanceur::attendre(processus_, DELAI, assez) == lanceur::Attente::Atteinte;
}

Fin Session::finir(const std::string& texte)
{
    ecrire(texte);
    lanceur::fermerEntree(processus_);
    Fin fin;
    fin.delaiDepasse = lanceur::attendre(processus_, DELAI) != lanceur::Attente::Fini ||
                       processus_.bloque;
    if (!processus_.fini) {
        tuer();
    }
    fin.statut = processus_.statut;
    fin.sortie = processus_.sortie;
    fin.erreur = processus_.erreur;
    return fin;
}

Fin executer(const std::string& programme, const std::filesystem::path& travail,
             const std::string& entree, int utilisateur)
{
    Session session(programme, travail, utilisateur);
    return session.finir(entree);
}

int occurrences(const std::string& dans, const std::string& texte)
{
    int n = 0;
    for (std::size_t i = dans.find(texte); i != std::string::npos;
         i = dans.find(texte, i + texte.size())) {
        ++n;
    }
    return n;
}

} // namespace sessions
