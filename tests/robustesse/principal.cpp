// tests_robustesse PROGRAM: the fault tests against the real program.
#include "execution.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PROGRAM\n", argv[0]);
        return 2;
    }
    robustesse::programme = std::filesystem::absolute(argv[1]).string();
    return RUN_ALL_TESTS();
}
