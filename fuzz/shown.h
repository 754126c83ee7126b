// Bytes shown with C escapes, for a fuzz target's report; a long text by
// its two ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace fuzzrun {

inline std::string shown(const std::string& bytes) {
    std::string out;
    char hex[32];
    // A long name is shown by its two ends.
    if (bytes.size() > 160) {
        std::snprintf(hex, sizeof hex, "...(%zu bytes)...", bytes.size());
        return shown(bytes.substr(0, 60)) + hex + shown(bytes.substr(bytes.size() - 60));
    }
    for (const char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
            out += c;
        } else {
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            out += hex;
        }
    }
    return out;
}

}  // namespace fuzzrun
