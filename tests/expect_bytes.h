// The whole-bytes comparison every test on the simulated machine uses: on a
// difference it prints both sides escaped, as the user would have seen them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "sim/sim.h"

#define expect_bytes(actual, expected)                                        \
    do {                                                                      \
        const std::string expect_bytes_actual = (actual);                     \
        const std::string expect_bytes_expected = (expected);                 \
        EXPECT_TRUE(expect_bytes_actual == expect_bytes_expected)             \
            << "  actual: \"" << sim::escaped(expect_bytes_actual) << "\"\n"  \
            << "expected: \"" << sim::escaped(expect_bytes_expected) << "\""; \
    } while (0)
