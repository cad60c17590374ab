// The plain driver of a fuzz target: runs it over every file of the given
// corpus folders (or files), then over a fixed-seed slice of generated inputs.
// Built with the project's own compiler; it needs no fuzzing toolchain.
//
//   pilote [--graine N] [--nombre N] CORPUS...
//
// When a check fails (or an input runs for more than 10 seconds), the input
// is written to echec-<pid>.entree in the starting directory, so that it can
// be replayed and kept in the corpus.
#include "pilote.h"

#include "fichiers_texte.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern "C" void __sanitizer_set_death_callback(void (*)(void)) __attribute__((weak));

namespace {

std::string entreeCourante;
std::string nomCourant;
char cheminEchec[4096];

void garderEntree()
{
    int fd = open(cheminEchec, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ssize_t n = write(fd, entreeCourante.data(), entreeCourante.size());
        (void)n;
        close(fd);
    }
    const char* textes[] = {"\nentree en cause : ", nomCourant.c_str(), " (gardee dans ", cheminEchec,
                            ")\n"};
    for (const char* t : textes) {
        ssize_t n = write(STDERR_FILENO, t, std::strlen(t));
        (void)n;
    }
}

void surSignal(int signal)
{
    garderEntree();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void executer(const std::string& nom, const std::string& entree)
{
    nomCourant = nom;
    entreeCourante = entree;
    alarm(10);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(entreeCourante.data()),
                           entreeCourante.size());
    alarm(0);
}

// The files of a corpus folder, in name order; a file stands for itself.
std::vector<std::string> fichiersDe(const std::string& chemin)
{
    std::vector<std::string> fichiers;
    struct stat st;
    if (stat(chemin.c_str(), &st) != 0) {
        std::fprintf(stderr, "%s: introuvable\n", chemin.c_str());
        std::exit(2);
    }
    if (!S_ISDIR(st.st_mode)) {
        fichiers.push_back(chemin);
        return fichiers;
    }
    DIR* d = opendir(chemin.c_str());
    if (d == nullptr) {
        std::exit(2);
    }
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] != '.') {
            fichiers.push_back(chemin + "/" + e->d_name);
        }
    }
    closedir(d);
    std::sort(fichiers.begin(), fichiers.end());
    return fichiers;
}

} // namespace

int main(int argc, char** argv)
{
    unsigned long long graine = 1;
    long nombre = 2000;
    std::vector<std::string> corpus;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--graine" && i + 1 < argc) {
            graine = std::strtoull(argv[++i], nullptr, 10);
        } else if (a == "--nombre" && i + 1 < argc) {
            nombre = std::strtol(argv[++i], nullptr, 10);
        } else {
            corpus.push_back(a);
        }
    }
    char ici[2048];
    if (getcwd(ici, sizeof ici) == nullptr) {
        return 2;
    }
    std::snprintf(cheminEchec, sizeof cheminEchec, "%s/echec-%d.entree", ici,
                  static_cast<int>(getpid()));
    std::signal(SIGABRT, surSignal);
    std::signal(SIGALRM, surSignal);
    if (__sanitizer_set_death_callback != nullptr) {
        __sanitizer_set_death_callback(garderEntree);
    }

    // Every file is read before the first run: a target may change the
    // working directory.
    std::vector<std::pair<std::string, std::string>> entrees;
    for (const std::string& c : corpus) {
        for (const std::string& f : fichiersDe(c)) {
            std::string contenu;
            if (!lireFichierEntier(f, contenu)) {
                std::fprintf(stderr, "%s: illisible\n", f.c_str());
                return 2;
            }
            entrees.emplace_back(f, contenu);
        }
    }
    for (const auto& [nom, contenu] : entrees) {
        executer(nom, contenu);
    }
    std::size_t fichiers = entrees.size();
    std::mt19937_64 alea(graine);
    for (long n = 0; n < nombre; ++n) {
        executer("entree generee n° " + std::to_string(n) + " de la graine " + std::to_string(graine),
                 entreeGeneree(alea));
    }
    std::fprintf(stderr, "%zu fichiers du corpus et %ld entrees generees (graine %llu) : bon\n",
                 fichiers, nombre, graine);
    return 0;
}
