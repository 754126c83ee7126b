// A fresh simulated machine with the program entered, and what has reached
// standard output since the last look.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "sim/sim.h"
#include "sys/settings.h"

class ConsoleFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        sim::reset();
        sim::enter_program();
        switch_char = '/';
        path_separator[0] = '\\';
        path_separator[1] = '\0';
        current_drive = 2;
        seen_ = sim::console_output().size();
        writes_ = sim::count_calls(sim::Call::write);
    }
    std::string output() {
        const std::string all = sim::console_output();
        const std::string fresh = all.substr(seen_);
        seen_ = all.size();
        return fresh;
    }
    int writes() {
        const int all = sim::count_calls(sim::Call::write);
        const int fresh = all - writes_;
        writes_ = all;
        return fresh;
    }

  private:
    size_t seen_ = 0;
    int writes_ = 0;
};
