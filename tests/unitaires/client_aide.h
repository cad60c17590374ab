// Running a client operation on prepared answers, for the client tests.
#pragma once

#include "aide.h"
#include "entree/console.h"
#include "entree/ecriture.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace client_aide {

struct SaisieEpuisee {};

[[noreturn]] inline void leverSaisieEpuisee()
{
    throw SaisieEpuisee{};
}

// Runs `action` with `reponses` as standard input and returns what it wrote
// on standard output. Running out of answers fails the test instead of
// ending the process.
template <typename Action>
std::string sortieDe(const std::string& reponses, Action action)
{
    int fd = descripteurSur(reponses);
    reinitialiserConsole(fd);
    remplacerFinDeSaisie(leverSaisieEpuisee);
    testing::internal::CaptureStdout();
    try {
        action();
    } catch (const SaisieEpuisee&) {
        ADD_FAILURE() << "the operation asked for more answers than given";
    }
    viderSortie();
    std::string sortie = testing::internal::GetCapturedStdout();
    remplacerFinDeSaisie(nullptr);
    close(fd);
    return sortie;
}

inline std::string centimes(float valeur)
{
    char texte[64];
    std::snprintf(texte, sizeof texte, "%.2f", static_cast<double>(valeur));
    return texte;
}

} // namespace client_aide
