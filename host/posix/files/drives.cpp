// Drive letters on Linux: C: is '/', VELTRIX_DRIVES maps further letters (or
// remaps c) to directories, and a drive's current directory is the working
// directory when that lies inside its root, its root otherwise.
#include "posix/files/drives.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "posix/base/settings.h"
#include "posix/files/path_text.h"
#include "sys/host.h"

namespace posix {
namespace {

constexpr int kDriveLetters = 26;

struct DriveTable {
    bool loaded = false;
    // Read with the drives: the environment is the same for the whole run.
    bool backslash_separates = false;
    bool mapped[kDriveLetters] = {};
    Drive drives[kDriveLetters];
};
DriveTable table;

std::string real_path(const std::string& path) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr) return {};
    return buffer;
}

void map_drive(char letter, const std::string& directory, const std::string& cwd, bool cwd_lost) {
    std::string root = real_path(directory);
    struct stat st {};
    // A letter whose directory is missing stays unmapped: "Invalid drive".
    if (root.empty() || ::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    if (root == "/") root.clear();
    Drive& drive = table.drives[letter - 'a'];
    drive.root = root;
    drive.cwd.clear();
    drive.cwd_lost = cwd_lost;
    if (cwd.size() > root.size() && cwd.compare(0, root.size(), root) == 0 &&
        cwd[root.size()] == '/') {
        drive.cwd = cwd.substr(root.size());
    }
    table.mapped[letter - 'a'] = true;
}

void load() {
    table = DriveTable{};
    table.loaded = true;
    table.backslash_separates = host::get_switch_char() == '/';
    char buffer[PATH_MAX];
    std::string cwd = ::getcwd(buffer, sizeof buffer) != nullptr ? real_path(buffer) : "";
    // Never the root in its place, where a relative name would land.
    const bool cwd_lost = cwd.empty();
    if (cwd == "/") cwd.clear();
    map_drive('c', "/", cwd, cwd_lost);
    std::string text;
    if (!read_setting("VELTRIX_DRIVES", &text)) return;
    // Entries "x=/path" separated by ','; malformed ones are ignored.
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string entry = text.substr(start, end - start);
        start = end + 1;
        if (entry.size() < 3 || entry[1] != '=') continue;
        const char letter = lower_letter(entry[0]);
        if (letter < 'a' || letter > 'z') continue;
        table.mapped[letter - 'a'] = false;
        map_drive(letter, entry.substr(2), cwd, cwd_lost);
    }
}

}  // namespace

const Drive* drive_of(char letter) {
    if (!table.loaded) load();
    letter = lower_letter(letter);
    if (letter < 'a' || letter > 'z' || !table.mapped[letter - 'a']) return nullptr;
    return &table.drives[letter - 'a'];
}

bool backslash_separates() {
    if (!table.loaded) load();
    return table.backslash_separates;
}

void read_drives() {
    load();
}

}  // namespace posix

namespace host {

// C:, counting A: as 0.
uint8_t get_drive() {
    return 'c' - 'a';
}

}  // namespace host
