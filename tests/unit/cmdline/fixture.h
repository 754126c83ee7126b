// Shared pieces of the command-line tests: a fresh machine and globals, and
// texts in blocks of exactly their size.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "cmdline/paths.h"
#include "sim/sim.h"
#include "sys/settings.h"

// A text in a heap block of exactly its length, its NUL and `room` bytes, so
// the sanitizer catches any read or write beyond that.
class Text {
  public:
    explicit Text(const std::string& text, size_t room = 0)
        : length_(text.size()), data_(new char[text.size() + 1 + room]) {
        std::memcpy(data_.get(), text.c_str(), text.size() + 1);
    }
    char* get() { return data_.get(); }
    // Every byte of the original length, NULs written into it included.
    std::string bytes() const { return std::string(data_.get(), length_); }
    // The string up to its first NUL.
    std::string str() const { return std::string(data_.get()); }

  private:
    size_t length_;
    std::unique_ptr<char[]> data_;
};

// The machine and the start-up globals as a fresh program with switch
// character `sw` would see them on drive C:.
inline void fresh_machine(char sw = '/') {
    sim::reset();
    sim::set_switch_char(sw);
    switch_char = sw;
    path_separator[0] = sw == '/' ? '\\' : '/';
    path_separator[1] = '\0';
    current_drive = 2;
    device_index = 0;
}

class CmdlineTest : public ::testing::Test {
  protected:
    void SetUp() override { fresh_machine(); }
};
