// Scripted sessions and data for the benchmark and the memory check.
//
//   generer_session donnee DIR          writes DIR/articles.txt (100 articles),
//                                       DIR/client.txt (100 clients), DIR/mdp.txt
//   generer_session client N [GRAINE]   a client session of at least N answers
//   generer_session responsable N       a manager session of at least N answers
//
// A session is written on standard output; the exact number of answers it
// holds is written on standard error as "reponses N". Every answer is one
// token on a line of its own; refused answers count as answers.
//
// The client session repeats one round: fill the cart up to its 100 lines,
// show the recap of the full cart several times, list the catalogue, show the
// menu again, give two refused choices, change ten quantities, remove thirty
// lines (each removal shows the recap again), and every third round empty
// the cart. It ends with the checkout (choice 9). The generator follows the
// cart, so every removal and change names a reference that is in it.
//
// The manager session logs in (password "secret"), then mostly lists the
// catalogue of 100 articles, with one article, one client and the client list
// shown now and then, and quits (choice 12, which rewrites both files).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A small fixed generator: the same session on every machine.
struct Hasard {
    std::uint64_t etat;
    std::uint32_t suivant()
    {
        etat = etat * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(etat >> 33);
    }
    int entre(int bas, int haut) // bas..haut included
    {
        return bas + static_cast<int>(suivant() % static_cast<std::uint32_t>(haut - bas + 1));
    }
};

constexpr int PREMIERE_REF = 101;
constexpr int NB_ARTICLES = 100;
constexpr int NB_CLIENTS = 100;
constexpr int LIGNES_PANIER = 100;

struct Session {
    std::string texte;
    long reponses = 0;
    void reponse(long valeur)
    {
        texte += std::to_string(valeur);
        texte += '\n';
        ++reponses;
    }
    void reponseMot(const char* mot)
    {
        texte += mot;
        texte += '\n';
        ++reponses;
    }
};

int donnee(const char* dossier)
{
    std::string chemin = std::string(dossier) + "/articles.txt";
    FILE* f = std::fopen(chemin.c_str(), "w");
    if (f == nullptr) {
        std::perror(chemin.c_str());
        return 1;
    }
    for (int i = 0; i < NB_ARTICLES; ++i) {
        std::fprintf(f, "\t %d\t  %.2f\t %.2f\t %.2f\n", PREMIERE_REF + i, 0.5 + 0.5 * (i % 6),
                     1.0 + (i % 4), 0.99 + 0.37 * i);
    }
    std::fclose(f);

    chemin = std::string(dossier) + "/client.txt";
    f = std::fopen(chemin.c_str(), "w");
    if (f == nullptr) {
        std::perror(chemin.c_str());
        return 1;
    }
    for (int num = 1; num <= NB_CLIENTS; ++num) {
        std::fprintf(f, "%d %.2f %d\n", num, 1.5 * (num % 10), num % 10 == 3 ? 1 : 0);
    }
    std::fclose(f);

    chemin = std::string(dossier) + "/mdp.txt";
    f = std::fopen(chemin.c_str(), "w");
    if (f == nullptr) {
        std::perror(chemin.c_str());
        return 1;
    }
    std::fputs("vhfuhw 3", f); // "secret", shift 3
    std::fclose(f);
    return 0;
}

void retirerPremiere(std::vector<int>& panier, int ref)
{
    for (std::size_t i = 0; i < panier.size(); ++i) {
        if (panier[i] == ref) {
            panier.erase(panier.begin() + static_cast<long>(i));
            return;
        }
    }
}

Session client(long voulues, std::uint64_t graine)
{
    Hasard h{graine};
    Session s;
    // Client interface, client 7, a budget the cart never reaches (so the
    // checkout asks nothing), a vehicle the full cart overloads.
    s.reponse(2);
    s.reponse(7);
    s.reponse(1);
    s.reponse(1000000);
    s.reponse(500);
    s.reponse(300);

    std::vector<int> panier;
    for (long tour = 0; s.reponses < voulues; ++tour) {
        while (panier.size() < LIGNES_PANIER) {
            int ref = h.entre(PREMIERE_REF, PREMIERE_REF + NB_ARTICLES - 1);
            s.reponse(3);
            s.reponse(ref);
            s.reponse(h.entre(1, 9));
            panier.push_back(ref);
        }
        for (int i = 0; i < 5; ++i) {
            s.reponse(1);
        }
        s.reponse(2);
        s.reponse(0);
        s.reponse(7);      // refused choice
        s.reponseMot("x"); // refused, not a number
        for (int i = 0; i < 10; ++i) {
            s.reponse(5);
            s.reponse(
                panier[static_cast<std::size_t>(h.entre(0, static_cast<int>(panier.size()) - 1))]);
            s.reponse(h.entre(1, 9));
        }
        for (int i = 0; i < 30; ++i) {
            int ref =
                panier[static_cast<std::size_t>(h.entre(0, static_cast<int>(panier.size()) - 1))];
            s.reponse(4);
            s.reponse(ref);
            retirerPremiere(panier, ref);
        }
        if (tour % 3 == 2) {
            s.reponse(6);
            panier.clear();
        }
    }
    s.reponse(9);
    return s;
}

Session responsable(long voulues, std::uint64_t graine)
{
    Hasard h{graine};
    Session s;
    s.reponse(1);
    s.reponseMot("secret");
    while (s.reponses < voulues) {
        for (int i = 0; i < 8; ++i) {
            s.reponse(1);
        }
        s.reponse(2);
        s.reponse(h.entre(PREMIERE_REF, PREMIERE_REF + NB_ARTICLES - 1));
        s.reponse(3);
        s.reponse(h.entre(1, NB_CLIENTS));
        s.reponse(4);
        s.reponse(0);
    }
    s.reponse(12);
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "donnee") == 0) {
        return donnee(argv[2]);
    }
    if (argc >= 3 &&
        (std::strcmp(argv[1], "client") == 0 || std::strcmp(argv[1], "responsable") == 0)) {
        long voulues = std::strtol(argv[2], nullptr, 10);
        std::uint64_t graine = argc >= 4 ? std::strtoull(argv[3], nullptr, 10) : 2024;
        Session s = std::strcmp(argv[1], "client") == 0 ? client(voulues, graine)
                                                        : responsable(voulues, graine);
        std::fwrite(s.texte.data(), 1, s.texte.size(), stdout);
        std::fprintf(stderr, "reponses %ld\n", s.reponses);
        return 0;
    }
    std::fprintf(stderr, "usage: %s donnee DIR | client N [GRAINE] | responsable N [GRAINE]\n",
                 argv[0]);
    return 2;
}
