// The DOS rules for names that the program and its hosts both follow: which
// characters make a pattern and which bare names are the reserved devices.
#pragma once

#include <stdint.h>

[[nodiscard]] constexpr bool has_wildcard(const char* name) {
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p == '*' || *p == '?') return true;
    }
    return false;
}

// The reserved devices, numbered as the copy command and the hosts number
// them, and kNoDevice for a name that is none.
enum Device : uint8_t { kDevCon = 0, kDevPrn, kDevLpt1, kDevAux, kDevCom1, kDevNul, kNoDevice };
constexpr uint16_t DEVICE_COUNT = kNoDevice;
constexpr const char* DEVICE_NAMES[DEVICE_COUNT] = {"con", "prn", "lpt1", "aux", "com1", "nul"};

// The device a whole name stands for: one of the bare names in any case,
// with or without one trailing ':'; otherwise kNoDevice.
[[nodiscard]] constexpr Device device_of(const char* name) {
    for (uint16_t d = 0; d < DEVICE_COUNT; ++d) {
        const char* entry = DEVICE_NAMES[d];
        uint16_t i = 0;
        for (; entry[i] != '\0'; ++i) {
            char c = name[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != entry[i]) break;
        }
        if (entry[i] != '\0') continue;
        if (name[i] == '\0' || (name[i] == ':' && name[i + 1] == '\0')) {
            return static_cast<Device>(d);
        }
    }
    return kNoDevice;
}
