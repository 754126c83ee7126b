// Drives, directories and files as tests set them up and look at them.
#include <optional>
#include <string>
#include <vector>

#include "sim/machine.h"

namespace sim {
namespace {

// Builds and inspects the in-memory tree that the simulated drives hold. The setup functions
// resolve a path, create missing parents through make_directories, and hang a shared Node in the
// parent's children map under its upper-case name, with a raw pointer back to the parent. A setup
// mistake ends in fail_setup, which throws, while the viewing functions answer nullopt, false or
// an empty list. A drive has to exist before a path on it can be used.
Node* make_directories(const std::string& given) {
    std::string path = given;
    // A separator right after the colon stays, because "C:\" means the root and "C:" the current
    // directory; "C:\DIR\" is cut to "C:\DIR".
    while (path.size() > 1 && is_separator(path.back()) && path[path.size() - 2] != ':')
        path.pop_back();
    Resolved at = resolve(path);
    if (at.error == kInvalidDrive) fail_setup("no drive for " + path);
    if (at.error == 0 && at.node) {
        if (!at.node->directory) fail_setup("a file stands where a directory goes: " + path);
        return at.node.get();
    }
    // Make the parents first, then this one.
    size_t cut = path.find_last_of("\\/");
    // "C:\A\B" gives the parent "C:\A\", "C:A" gives "C:", and a bare "A" gives an empty parent,
    // which stands for the current directory.
    std::string parent = cut == std::string::npos
                             ? path.substr(0, path.size() >= 2 && path[1] == ':' ? 2 : 0)
                             : path.substr(0, cut + 1);
    Node* directory =
        parent.empty() ? machine.drives[machine.current_drive].current : make_directories(parent);
    // The first lookup may have stopped at a missing parent and left no component, so the path is
    // resolved again now that the parent exists.
    Resolved again = resolve(path);
    if (again.node) return again.node.get();
    auto node = std::make_shared<Node>();
    node->directory = true;
    node->name = again.component;
    node->drive = directory->drive;
    node->attributes = kAttrDirectory;
    node->date = 0x2A67;
    node->time = 0x6DBD;
    node->parent = directory;
    directory->children[upper_string(again.component)] = node;
    return node.get();
}

Node* parent_for_setup(const std::string& path) {
    size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos) {
        Resolved at = resolve(path);
        if (at.error != 0) fail_setup("no drive for " + path);
        return at.directory;
    }
    return make_directories(path.substr(0, cut + 1));
}

}  // namespace

// --- Drives, directories and files ----------------------------------------------

void add_drive(char letter) {
    const char drive = upper(letter);
    if (machine.drives.count(drive) != 0) return;
    machine.drives[drive].root = new_root(drive);
    machine.drives[drive].current = machine.drives[drive].root.get();
}

void set_current_directory(char drive, const std::string& path) {
    const char letter = upper(drive);
    if (machine.drives.count(letter) == 0) fail_setup(std::string("no drive ") + letter);
    std::string full = std::string(1, letter) + ":" + path;
    // A path without a leading separator is taken from the root, not from the drive's current
    // directory: "DIR" on C becomes "C:\DIR".
    if (path.empty() || !is_separator(path[0])) full = std::string(1, letter) + ":\\" + path;
    Resolved at = resolve(full);
    if (at.error != 0 || !at.node || !at.node->directory) fail_setup("no directory " + full);
    machine.drives[letter].current = at.node.get();
}

void make_dir(const std::string& path, uint8_t attributes) {
    Node* node = make_directories(path);
    node->attributes = static_cast<uint8_t>(attributes | kAttrDirectory);
}

void put_file(const std::string& path, const std::string& bytes, uint8_t attributes, uint16_t date,
              uint16_t time) {
    Node* directory = parent_for_setup(path);
    // The parents must be made first, since resolve reports an error for a missing one and gives
    // no component.
    Resolved at = resolve(path);
    if (at.error != 0 || at.component.empty()) fail_setup("cannot put a file at " + path);
    if (at.component.size() >= FIND_NAME_SIZE) fail_setup("name too long: " + path);
    if (at.node && at.node->directory) fail_setup("a directory stands at " + path);
    // An existing file keeps its Node, so handles and holds on it see the new bytes; for a link
    // this is the node it reaches.
    std::shared_ptr<Node> node = at.node;
    if (!node) {
        node = std::make_shared<Node>();
        node->name = at.component;
        node->drive = directory->drive;
        node->parent = directory;
        directory->children[upper_string(at.component)] = node;
    }
    node->bytes = bytes;
    node->attributes = static_cast<uint8_t>(attributes & ~kAttrDirectory);
    node->date = date;
    node->time = time;
}

std::optional<File> file(const std::string& path) {
    Resolved at = resolve(path);
    if (at.error != 0 || !at.node || at.node->directory) return std::nullopt;
    return File{at.node->bytes, at.node->attributes, at.node->date, at.node->time};
}

bool exists(const std::string& path) {
    Resolved at = resolve(path);
    return at.error == 0 && at.node != nullptr;
}

std::vector<std::string> list_dir(const std::string& path) {
    Resolved at = resolve(path);
    std::vector<std::string> names;
    if (at.error != 0 || !at.node || !at.node->directory) return names;
    for (const auto& [key, child] : at.node->children) names.push_back(child->name);
    return names;
}

void add_link(const std::string& link, const std::string& target) {
    std::string absolute = target;
    if (absolute.size() < 2 || absolute[1] != ':') {
        // The target is made absolute now, so a later change of drive or directory does not move
        // the link.
        const std::string here = canonical(machine.drives[machine.current_drive].current);
        if (!absolute.empty() && is_separator(absolute[0]))
            absolute = here.substr(0, 2) + absolute;
        else
            absolute = here + (here.back() == '\\' ? "" : "\\") + absolute;
    }
    Node* directory = parent_for_setup(link);
    Resolved at = resolve(link);
    if (at.error != 0 || at.component.empty()) fail_setup("cannot put a link at " + link);
    auto node = std::make_shared<Node>();
    node->name = at.component;
    node->drive = directory->drive;
    node->parent = directory;
    node->link = absolute;
    // An entry already under this name is replaced, and the link's target need not exist yet.
    directory->children[upper_string(at.component)] = node;
}

}  // namespace sim
