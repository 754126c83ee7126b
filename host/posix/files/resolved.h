// What a name the program gives stands for on Linux, as a resolve answers.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "shared/dos_rules.h"

namespace posix {

// What the program's name stands for on Linux.
struct Resolved {
    uint8_t error = 0;  // DOS error: 15 unmapped drive, 3 a directory missing
    Device device = kNoDevice;
    std::string parent;  // the Linux directory the name lies in
    std::string leaf;    // the last component: its Linux spelling, or as typed when new
    std::string path;    // the whole Linux path
    bool exists = false;
    struct stat st {};
    // The parent as the walk to it found it, when the name spelled its way there.
    bool parent_known = false;
    struct stat parent_st {};
    // The change counter it was taken at (knowledge.h): one of this file's
    // handling, with nothing of the program's changed since in it.
    uint64_t parent_taken = 0;
};

}  // namespace posix
