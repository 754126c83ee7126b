// The fixture of the scenario tests: a fresh simulated machine for every
// test, and a whole-bytes comparison that shows what the user would have seen.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "sim/sim.h"

class Scenario : public ::testing::Test {
  protected:
    void SetUp() override { sim::reset(); }
};

// Compares two byte strings whole; on failure prints both escaped.
#define expect_bytes(actual, expected)                                        \
    do {                                                                      \
        const std::string expect_bytes_actual = (actual);                     \
        const std::string expect_bytes_expected = (expected);                 \
        EXPECT_TRUE(expect_bytes_actual == expect_bytes_expected)             \
            << "  actual: \"" << sim::escaped(expect_bytes_actual) << "\"\n"  \
            << "expected: \"" << sim::escaped(expect_bytes_expected) << "\""; \
    } while (0)
