// Path names: classification and reshaping, with the path separator chosen
// at initialisation.
#include "cmdline/paths.h"

#include "sys/settings.h"
#include "sys/sys.h"
#include "util/strings.h"

// Classifies path names by their shape first and asks the system for attributes only when the
// shape leaves the question open. The answer decides whether a name is left alone or widened to a
// pattern, and both the widening and the device test edit the caller's buffer in place. Splitting
// and classifying compare against path_separator, so it must be set before they are called.
uint16_t device_index;

void reset_paths() {
    device_index = 0;
}

namespace {

constexpr char WILDCARD_TAIL[] = "*.*";

template <typename Char>
Char* find_char(Char* name, char wanted) {
    while (*name != '\0' && *name != wanted) ++name;
    return name;
}

template <typename Char>
Char* last_component(Char* name) {
    Char* tail = name;
    for (Char* p = name; *p != '\0'; ++p) {
        if (*p == ':' || *p == path_separator[0]) tail = p + 1;
    }
    return tail;
}

// A drive prefix counts only when more than the prefix is written.
bool has_drive_prefix(const char* name) {
    // The tests run left to right, so a name of one character is never read past its NUL. "a:"
    // alone fails the last test and so counts as lying on the current drive.
    return name[0] != '\0' && name[1] == ':' && name[2] != '\0';
}

}  // namespace

char drive_letter(const char* name) {
    if (has_drive_prefix(name))
        return name[0] >= 'A' && name[0] <= 'Z' ? static_cast<char>(name[0] + 0x20) : name[0];
    return static_cast<char>('a' + current_drive);
}

const char* past_drive(const char* name) {
    return has_drive_prefix(name) ? name + 2 : name;
}

char* final_component(char* name) {
    return last_component(name);
}
const char* final_component(const char* name) {
    return last_component(name);
}

bool is_file_name(const char* name) {
    const char separator = path_separator[0];
    const uint16_t length = string_length(name);
    if (length == 0) return false;
    if (length == 1 && name[0] == separator) return false;
    if (length == 2 && name[1] == ':') return false;
    if (length == 3 && name[1] == ':' && name[2] == separator) return false;
    if (has_wildcard(name)) return false;
    if (name[length - 1] == separator) return false;

    const SysResult attributes = sys_attributes(name, 0, SYS_GET_ATTRIBUTES);
    // Not found still means a file, one yet to be created; other errors, such as a missing
    // directory, fall through to the device test.
    if (attributes == -kFileNotFound) return true;
    if (!sys_failed(attributes) && (attributes & kAttrDirectory) == 0) return true;
    // A reserved device is a file to the copy command whatever the host
    // answers about it.
    return device_of(name) != kNoDevice;
}

void expand_directory(char* name) {
    if (has_wildcard(name) || is_file_name(name)) return;
    // The caller's buffer has room for four more characters: the separator
    // and "*.*".
    const uint16_t length = string_length(name);
    // No separator goes after a colon: "c:" becomes "c:*.*", which stays in that drive's current
    // directory, while "c:\sub" becomes "c:\sub\*.*".
    if (length != 0 && name[length - 1] != path_separator[0] && name[length - 1] != ':') {
        string_append(name, path_separator);
    }
    string_append(name, WILDCARD_TAIL);
}

bool is_device_name(char* name) {
    const Device device = device_of(name);
    if (device == kNoDevice) return false;
    const uint16_t length = string_length(name);
    // The colon is cut only after a match, so a refused name and device_index stay unchanged.
    if (name[length - 1] == ':') name[length - 1] = '\0';
    device_index = device;
    return true;
}

bool is_drive_pair(const char* first, const char* second) {
    const uint8_t a = static_cast<uint8_t>(drive_letter(first));
    const uint8_t b = static_cast<uint8_t>(drive_letter(second));
    // Prefix letters arrive in lower case, so "A:x" and "b:y" compare as 'a' and 'b' and match.
    return a <= 'b' && b <= 'b' && a != b;
}

char* password_suffix(char* name) {
    // Without a separator this points at the NUL, not null, so callers can read through it.
    return find_char(name, PASSWORD_SEPARATOR);
}
const char* password_suffix(const char* name) {
    return find_char(name, PASSWORD_SEPARATOR);
}
