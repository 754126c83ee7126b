// The settings the Linux host takes from the environment, VELTRIX_ variables
// that stand in for the system's own: the switch character, the release
// word, the exit status convention, and those the host reads for itself.
#include "posix/base/settings.h"

#include <cerrno>
#include <cstdlib>

#include "sys/host.h"

namespace posix {

bool read_setting(const char* name, std::string* value) {
    const char* text = std::getenv(name);
    if (text == nullptr) return false;
    *value = text;
    const size_t first = value->find_first_not_of(" \t");
    if (first == std::string::npos) {
        value->clear();
        return true;
    }
    *value = value->substr(first, value->find_last_not_of(" \t") - first + 1);
    return true;
}

// A setting's value without the blanks and tabs around it, read in place:
// the settings the program asks for meet no failed allocation.
bool setting_view(const char* name, std::string_view* value) {
    const char* text = std::getenv(name);
    if (text == nullptr) return false;
    std::string_view v(text);
    const size_t first = v.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        *value = {};
        return true;
    }
    *value = v.substr(first, v.find_last_not_of(" \t") - first + 1);
    return true;
}

}  // namespace posix

namespace host {
namespace {

constexpr uint16_t kDefaultRelease = 0x1460;

}  // namespace

// '-' unless VELTRIX_SWITCHAR asks for '/'; with '-' the path separator is '/'.
uint8_t get_switch_char() {
    std::string_view setting;
    return posix::setting_view("VELTRIX_SWITCHAR", &setting) && setting == "/" ? '/' : '-';
}

// VELTRIX_RELEASE overrides the release word; a value that is not a 16-bit
// number makes the call one this host does not know.
Answer get_host_release() {
    std::string_view setting;
    if (!posix::setting_view("VELTRIX_RELEASE", &setting)) return {kDefaultRelease, 0};
    // The number is read where it stands; only the trailing blanks follow it.
    if (setting.empty()) return {0, kInvalidFunction};
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(setting.data(), &end, 0);
    if (end != setting.data() + setting.size() || errno != 0 || value > 0xFFFF) {
        return {0, kInvalidFunction};
    }
    return {static_cast<uint16_t>(value), 0};
}

// A failed run ends with an exit status that says so, as a Linux command's
// does; VELTRIX_STATUS=0 keeps the system's codes, where only a break and a
// refused start are told.
uint8_t get_status_setting() {
    std::string_view setting;
    return posix::setting_view("VELTRIX_STATUS", &setting) && setting == "0" ? 0 : 1;
}

}  // namespace host
