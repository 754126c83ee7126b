// The fixture of the scenario tests: a fresh simulated machine for every
// test, and a whole-bytes comparison that shows what the user would have seen.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "expect_bytes.h"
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

// The position (1 = first, as break_at_call counts) of the first call of
// this kind in the record, or 0.
inline int first_call_of(sim::Call kind) {
    const std::vector<sim::CallRecord>& record = sim::calls();
    for (size_t i = 0; i < record.size(); ++i) {
        if (record[i].call == kind) return static_cast<int>(i) + 1;
    }
    return 0;
}

class Scenario : public ::testing::Test {
  protected:
    void SetUp() override { sim::reset(); }
};
