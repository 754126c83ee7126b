// The Linux host's drives: C: and the letters VELTRIX_DRIVES maps, with
// the current directory of each.
#pragma once

#include <string>

namespace posix {

struct Drive {
    std::string root;  // the Linux directory, resolved, without a trailing '/' ("" for '/')
    std::string cwd;   // the current directory below the root, "" or "/a/b"
    // The working directory could not be read back (removed, or deeper than
    // a path can say): a relative name has nothing to start from.
    bool cwd_lost = false;
};
// The drive of a letter ('a'..'z'), or null when the letter is not mapped.
const Drive* drive_of(char letter);
// With '/' as the switch character, '\' separates the components of a name.
bool backslash_separates();
// Reads VELTRIX_DRIVES, the switch character and the working directory.
void read_drives();

}  // namespace posix
