// The Linux terminal's keys as DOS extended keys: the escape sequences a
// terminal sends for arrows and function keys, read into their DOS codes.
#pragma once

#include <cstdint>

namespace posix {

// DOS extended key codes the line editor acts on.
constexpr uint8_t kKeyF1 = 0x3B;
constexpr uint8_t kKeyF3 = 0x3D;
constexpr uint8_t kKeyUp = 0x48;
constexpr uint8_t kKeyLeft = 0x4B;
constexpr uint8_t kKeyRight = 0x4D;

// After an Escape: the DOS extended code of the key the sequence names, 0 for
// a lone Escape or a sequence without one, kBroken for the break key.
int read_escape_sequence();

}  // namespace posix
