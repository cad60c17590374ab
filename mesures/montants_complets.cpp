// The complete comparison of the amount formatting with the C library's
// "%.2f" (make montants), ecrireMontant and formater's "%.2f" as the screens,
// the data files' rows and the report lines write it (see
// montants::comparer): every one of the 2^32 float bit patterns promoted
// to double, then every set of montants_ensembles.h whole: every cent k/100
// for k up to 10^8 and every half-cent, each as its nearest float with its
// two neighbours and both signs; every exact tie j/8 for odd j below 2^24,
// both signs; the floats around every power of two and ten; 10 million
// random float bit patterns and 10 million random doubles.
//
//   montants_complets [--fils N]     (default: every core)
//
// Prints, for each set, how many values were compared and how many differ
// (with the first few); exit status 1 when any differs.
#include "montants_ensembles.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The tally of one set, shared by the threads.
struct Bilan {
    std::atomic<std::uint64_t> compares{0};
    std::atomic<std::uint64_t> ecarts{0};
    std::mutex garde;
    std::vector<std::string> exemples;
};

// One thread's counting of the values it checks.
struct Verificateur {
    Bilan& bilan;
    std::uint64_t compares = 0;
    std::uint64_t ecarts = 0;

    void operator()(double valeur)
    {
        ++compares;
        montants::Comparaison c = montants::comparer(valeur);
        if (!c.egal) {
            ++ecarts;
            std::lock_guard<std::mutex> verrou(bilan.garde);
            if (bilan.exemples.size() < 10) {
                char bits[64];
                std::snprintf(bits, sizeof bits, "%a", valeur);
                bilan.exemples.push_back(std::string(bits) + ": \"" + c.obtenu + "\" au lieu de \"" +
                                         c.attendu + "\"");
            }
        }
    }

    ~Verificateur()
    {
        bilan.compares += compares;
        bilan.ecarts += ecarts;
    }
};

unsigned nombreDeFils = 1;

// A small random generator (splitmix64), cheap to seed for each draw.
struct Melange {
    std::uint64_t etat;

    std::uint64_t operator()()
    {
        std::uint64_t z = (etat += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
};

// Runs faire(verificateur, i) for every i in [0, n), in blocks shared out
// among the threads.
template <typename Faire>
void enParallele(Bilan& bilan, std::uint64_t n, Faire faire)
{
    constexpr std::uint64_t BLOC = 1 << 16;
    std::atomic<std::uint64_t> suivant{0};
    std::vector<std::thread> fils;
    for (unsigned f = 0; f < nombreDeFils; ++f) {
        fils.emplace_back([&] {
            Verificateur verificateur{bilan};
            for (;;) {
                const std::uint64_t debut = suivant.fetch_add(BLOC);
                if (debut >= n) {
                    return;
                }
                const std::uint64_t fin = std::min(n, debut + BLOC);
                for (std::uint64_t i = debut; i < fin; ++i) {
                    faire(verificateur, i);
                }
            }
        });
    }
    for (std::thread& t : fils) {
        t.join();
    }
}

bool rapport(const char* nom, Bilan& bilan, std::chrono::steady_clock::time_point debut)
{
    const double secondes =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    std::printf("%-44s %14llu compared %10llu mismatches  %7.1f s\n", nom,
                static_cast<unsigned long long>(bilan.compares.load()),
                static_cast<unsigned long long>(bilan.ecarts.load()), secondes);
    for (const std::string& e : bilan.exemples) {
        std::printf("    %s\n", e.c_str());
    }
    std::fflush(stdout);
    return bilan.ecarts == 0;
}

} // namespace

int main(int argc, char** argv)
{
    nombreDeFils = std::max(1u, std::thread::hardware_concurrency());
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--fils") == 0) {
            nombreDeFils = static_cast<unsigned>(std::max(1L, std::strtol(argv[i + 1], nullptr, 10)));
        }
    }
    std::printf("montants: \"%%.2f\" against snprintf, %u threads\n", nombreDeFils);
    bool juste = true;
    const auto depart = std::chrono::steady_clock::now();

    auto ensemble = [&](const char* nom, std::uint64_t n, auto faire) {
        Bilan bilan;
        const auto debut = std::chrono::steady_clock::now();
        enParallele(bilan, n, faire);
        juste = rapport(nom, bilan, debut) && juste;
    };

    ensemble("every float bit pattern (2^32)", std::uint64_t{1} << 32, [](Verificateur& v, std::uint64_t i) {
        montants::motifFlottant(static_cast<std::uint32_t>(i), v);
    });
    ensemble("cents k/100, k <= 10^8, neighbours, signs", montants::CENTIMES + 1,
             [](Verificateur& v, std::uint64_t k) { montants::centime(k, v); });
    ensemble("half-cents (2k+1)/200, k <= 10^8, idem", montants::CENTIMES + 1,
             [](Verificateur& v, std::uint64_t k) { montants::demiCentime(k, v); });
    ensemble("ties j/8, odd j < 2^24, signs", montants::HUITIEMES / 2,
             [](Verificateur& v, std::uint64_t i) { montants::egaliteEnHuitiemes(2 * i + 1, v); });
    ensemble("around powers of two and ten", 1,
             [](Verificateur& v, std::uint64_t) { montants::puissances(v); });
    // The random sets: the i-th draw comes from a generator seeded by i, so
    // that the draws do not depend on how the threads share them out.
    ensemble("random float bit patterns", montants::MOTIFS_AU_HASARD, [](Verificateur& v, std::uint64_t i) {
        Melange alea{0x5eed000000000000ull + i};
        montants::motifFlottant(montants::motifFlottantAuHasard(alea, i), v);
    });
    ensemble("random doubles", montants::MOTIFS_AU_HASARD, [](Verificateur& v, std::uint64_t i) {
        Melange alea{0xd0b1e00000000000ull + i};
        montants::motifDouble(montants::motifDoubleAuHasard(alea, i), v);
    });

    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - depart).count();
    std::printf("montants: %s in %.1f s\n", juste ? "no mismatch" : "MISMATCHES", total);
    return juste ? 0 : 1;
}
