// The fixture of the scenario tests: a fresh simulated machine for every
// test, and a whole-bytes comparison that shows what the user would have seen.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "sim/sim.h"

// The count line that ends every command past its analysis.
inline std::string counted(int files) {
    char line[64];
    std::snprintf(line, sizeof line, "%8d File(s) copied\r\r\n", files);
    return line;
}

// A file name echoed on a line of its own.
inline std::string echoed(const std::string& name) {
    return name + "\r\r\n";
}

// A file's bytes, or a marker that cannot be mistaken for them.
inline std::string bytes_of(const std::string& path) {
    const auto file = sim::file(path);
    return file ? file->bytes : std::string("<missing>");
}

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
