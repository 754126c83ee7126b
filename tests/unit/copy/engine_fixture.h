// A simulated machine with the program entered and the transfer buffer
// obtained as the walk obtains it, and helpers that name files and look at
// what the engine did.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "copy/command_storage.h"
#include "copy/copy_state.h"
#include "copy/transfer.h"
#include "expect_bytes.h"
#include "frame/startup.h"
#include "sim/sim.h"

// A writable name, as the walk hands its path buffers over.
struct Name {
    char text[PATH_SIZE];
    explicit Name(const std::string& name) {
        EXPECT_LT(name.size(), sizeof text);
        std::memset(text, 0, sizeof text);
        std::memcpy(text, name.c_str(), name.size());
    }
    operator char*() { return text; }
};

class EngineTest : public ::testing::Test {
  protected:
    // 117 units of 512, as the walk rounds the grown buffer.
    static constexpr uint16_t kBufferSize = 59904;

    void SetUp() override {
        sim::reset();
        sim::add_drive('a');
        sim::add_drive('b');
        sim::enter_program();
        grow_transfer_buffer(&copy_state.buffer_offset, &copy_state.buffer_size);
        copy_state.buffer_size &= static_cast<uint16_t>(~0x1FFu);
        ASSERT_EQ(copy_state.buffer_size, kBufferSize);
        copy_state.keep_stamp = 1;
        console_from = sim::console_output().size();
        calls_from = sim::calls().size();
    }
    void TearDown() override { shrink_transfer_buffer(); }

    // Console bytes written by the engine since the test began.
    std::string console() const { return sim::console_output().substr(console_from); }

    // The calls of one kind made since the test began.
    std::vector<sim::CallRecord> calls_of(sim::Call kind) const {
        std::vector<sim::CallRecord> out;
        const auto& all = sim::calls();
        for (size_t i = calls_from; i < all.size(); ++i) {
            if (all[i].call == kind) out.push_back(all[i]);
        }
        return out;
    }
    int count_of(sim::Call kind) const { return static_cast<int>(calls_of(kind).size()); }

    std::string bytes_of(const std::string& path) const {
        const auto file = sim::file(path);
        EXPECT_TRUE(file.has_value()) << path << " is missing";
        return file ? file->bytes : std::string();
    }

    // A plain copy as the walk makes it: the source opened with its first
    // chunk read, then transferred.
    int16_t copy(const std::string& source, const std::string& dest) {
        Name from(source);
        Name to(dest);
        if (open_source(from) != 0) return -1;
        return transfer_file(from, to);
    }

    size_t console_from = 0;
    size_t calls_from = 0;
};
