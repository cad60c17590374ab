// tests_robustesse PROGRAM: the fault tests against the real program.
#include "execution.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // ctest lists the tests with --gtest_list_tests alone: only a run needs
    // the program.
    if (argc != 2 && !(argc == 1 && GTEST_FLAG_GET(list_tests))) {
        std::fprintf(stderr, "usage: %s PROGRAM\n", argv[0]);
        return 2;
    }
    if (argc == 2) {
        robustesse::programme = std::filesystem::absolute(argv[1]).string();
    }
    return RUN_ALL_TESTS();
}
