// The console and the other devices.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sim/machine.h"

namespace sim {
namespace detail {

// --- Console -----------------------------------------------------------------

namespace {
// Keeps the simulated devices in memory. Writes append to the machine's output strings; reads take
// scripted input from a position that moves forward until a new script replaces the text and
// starts again at 0. Console output also keeps a cursor column, which the echo of typed characters
// needs to turn a tab into blanks.
constexpr int kTabStop = 8;
}

// The column follows the bytes as they pass, but the output keeps them raw: a backspace moves the
// column back and erases nothing already stored. There is no wrap at a screen width.
void console_put(const std::string& bytes) {
    for (char c : bytes) {
        if (c == '\r') {
            machine.console_column = 0;
        } else if (c == '\n') {
            // A line feed moves down and keeps the column.
        } else if (c == '\b') {
            if (machine.console_column > 0) --machine.console_column;
        } else if (c == '\t') {
            // Goes to the next multiple of 8, even from a stop: column 5 gives 8, column 8 gives
            // 16.
            machine.console_column = (machine.console_column / kTabStop + 1) * kTabStop;
        } else {
            ++machine.console_column;
        }
    }
    machine.console_output += bytes;
}

// A typed character as the console shows it: a tab as blanks to the next
// stop, another control character as '^' and its letter.
void echo_typed(char c) {
    // Unsigned, so that bytes from 0x80 up are not taken for control characters where char is
    // signed.
    const auto byte = static_cast<uint8_t>(c);
    if (c == '\t') {
        // Between 1 and 8 blanks: column 5 gives 3, column 8 gives 8.
        std::string blanks(static_cast<size_t>(kTabStop - machine.console_column % kTabStop), ' ');
        console_put(blanks);
        return;
    }
    if (byte < 0x20 || byte == 0x7F) {
        // Flipping bit 6 gives the letter: 0x03 becomes ^C, and 0x7F becomes ^?.
        console_put(std::string{'^', static_cast<char>(byte ^ 0x40)});
        return;
    }
    console_put(std::string(1, c));
}

// Returns the bytes copied, which may be fewer than asked; 0 means the input is used up, the count
// was 0 or the device has no input here.
uint16_t device_read(Device device, uint8_t* buffer, uint16_t count) {
    std::string* source = nullptr;
    size_t* at = nullptr;
    size_t limit = count;
    if (device == kDevCon) {
        source = &machine.console_input;
        at = &machine.console_input_at;
        // The console gives at most one line a read.
        size_t lf = source->find('\n', *at);
        // The line feed counts as part of the line: from position 4 with the line feed at 9, at
        // most 6 bytes are given.
        if (lf != std::string::npos) limit = std::min(limit, lf + 1 - *at);
    } else if (device == kDevAux || device == kDevCom1) {
        source = &machine.aux_input;
        at = &machine.aux_input_at;
        if (machine.aux_one_byte) limit = std::min<size_t>(limit, 1);
    } else {
        return 0;
    }
    // The position never passes the end, since it grows by no more than what is left, so the
    // subtraction cannot wrap.
    size_t n = std::min(limit, source->size() - *at);
    std::memcpy(buffer, source->data() + *at, n);
    *at += n;
    return static_cast<uint16_t>(n);
}

void device_write(Device device, const uint8_t* buffer, uint16_t count) {
    std::string bytes(reinterpret_cast<const char*>(buffer), count);
    switch (device) {
        case kDevCon:
            console_put(bytes);
            break;
        case kDevPrn:
        case kDevLpt1:
            machine.printer_output += bytes;
            break;
        case kDevAux:
        case kDevCom1:
            machine.aux_output += bytes;
            break;
        default:
            break;
    }
}

// The handle has no node, only a device. The slot is looked for first, so a full table fails
// before anything changes.
host::Answer open_device(Device device, const std::string& name, uint8_t access) {
    int number = free_handle();
    if (number < 0) return failure(kTooManyOpenFiles);
    fresh_handle(number, HandleKind::device, name, access, kShareDenyNone).device = device;
    return success(static_cast<uint16_t>(number));
}

}  // namespace detail

// --- Console and devices ----------------------------------------------------------

void script_lines(const std::vector<std::string>& lines) {
    machine.lines = lines;
    machine.next_line = 0;
}
void script_keys(const std::string& keys) {
    machine.keys = keys;
    machine.next_key = 0;
}
void script_console_input(const std::string& bytes) {
    machine.console_input = bytes;
    machine.console_input_at = 0;
}
void script_aux_input(const std::string& bytes, bool one_byte) {
    machine.aux_input = bytes;
    machine.aux_input_at = 0;
    machine.aux_one_byte = one_byte;
}
std::string console_output() {
    return machine.console_output;
}
std::string printer_output() {
    return machine.printer_output;
}
std::string aux_output() {
    return machine.aux_output;
}

}  // namespace sim
