// Names: how a DOS path reaches an entry on a simulated drive.
#include <string>
#include <vector>

#include "sim/machine.h"

namespace sim {
namespace detail {

namespace {

// Turns a DOS path into the directory and entry it names. resolve picks the drive, starts at its
// root or current directory, walks the components through the upper-case children maps and reports
// the last one apart, so callers can tell a missing file from a missing path. follow and resolve
// call each other when a link is met, with a depth that stops circular links, and canonical goes
// the other way, from a node back to its full spelling.
std::shared_ptr<Node> shared_of(Node* node) {
    if (node->parent == nullptr) return machine.drives[node->drive].root;
    return node->parent->children[upper_string(node->name)];
}

std::string strip_trailing_dots(const std::string& component) {
    // These two are kept whole because resolve acts on them; a name such as "DIR." loses its dot
    // and "..." becomes empty.
    if (component == "." || component == "..") return component;
    std::string result = component;
    while (!result.empty() && result.back() == '.') result.pop_back();
    return result;
}

}  // namespace

// Follows a link entry to what it reaches; null when the target is missing.
std::shared_ptr<Node> follow(std::shared_ptr<Node> node, int depth) {
    if (!node || node->link.empty()) return node;
    // Depths 0 to 15 are followed, so a link to itself ends as a missing target and not as endless
    // recursion.
    if (depth >= kLinkDepth) return nullptr;
    Resolved target = resolve(node->link, depth + 1);
    if (target.error != 0) return nullptr;
    return target.node;
}

Resolved resolve(const std::string& path, int depth) {
    Resolved out;
    size_t at = 0;
    char letter = machine.current_drive;
    if (path.size() >= 2 && path[1] == ':') {
        letter = upper(path[0]);
        at = 2;
    }
    auto drive = machine.drives.find(letter);
    if (drive == machine.drives.end()) {
        out.error = kInvalidDrive;
        return out;
    }
    Node* directory = drive->second.current;
    if (at < path.size() && is_separator(path[at])) {
        directory = drive->second.root.get();
        while (at < path.size() && is_separator(path[at])) ++at;
    }

    std::vector<std::string> components;
    std::string piece;
    for (; at < path.size(); ++at) {
        if (is_separator(path[at])) {
            components.push_back(piece);
            piece.clear();
            continue;
        }
        piece += path[at];
    }
    // The piece after the last separator is kept even when empty: "A\" gives "A" and "", and the
    // walk then ends in A itself.
    components.push_back(piece);

    for (size_t i = 0; i + 1 < components.size(); ++i) {
        const std::string part = strip_trailing_dots(components[i]);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // At a root ".." has no effect.
            if (directory->parent != nullptr) directory = directory->parent;
            continue;
        }
        auto child = directory->children.find(upper_string(part));
        if (child == directory->children.end()) {
            out.error = kPathNotFound;
            return out;
        }
        std::shared_ptr<Node> next = follow(child->second, depth);
        if (!next || !next->directory) {
            out.error = kPathNotFound;
            return out;
        }
        directory = next.get();
    }

    // A password part (";secret") travels with the name; every password opens.
    std::string named = components.back();
    if (size_t semicolon = named.find(';'); semicolon != std::string::npos) named.resize(semicolon);
    const std::string last = strip_trailing_dots(named);
    // No component is reported for a path that ends in a directory this way, which is how callers
    // recognise "C:\" or "DIR\".
    if (last.empty() || last == ".") {
        out.directory = directory;
        out.node = shared_of(directory);
        return out;
    }
    if (last == "..") {
        Node* up = directory->parent != nullptr ? directory->parent : directory;
        out.directory = up;
        out.node = shared_of(up);
        return out;
    }
    out.directory = directory;
    out.component = last;
    auto child = directory->children.find(upper_string(last));
    // A missing last entry is no error: directory and component are filled in so that a caller can
    // create it.
    if (child != directory->children.end()) out.node = follow(child->second, depth);
    return out;
}

// The canonical spelling of a node: "C:\DIR\FILE.TXT".
std::string canonical(const Node* node) {
    std::vector<std::string> parts;
    for (const Node* n = node; n->parent != nullptr; n = n->parent)
        parts.push_back(upper_string(n->name));
    std::string result = std::string(1, node->drive) + ":";
    if (parts.empty()) return result + "\\";
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) result += "\\" + *it;
    return result;
}

}  // namespace detail
}  // namespace sim
