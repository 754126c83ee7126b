// The record of the calls, the faults injected into them and the break key.
#include <algorithm>
#include <vector>

#include "sim/machine.h"

namespace sim {
namespace detail {

// --- The record, faults and the break key ------------------------------------

// Every host call starts here: it is recorded, counts towards a break at the
// nth call, and takes a fault injected for its kind (returned, 0 for none).
uint8_t begin_call(Call call, const std::string& name, uint32_t argument) {
    // The record comes first and starts with error 0, so calls that fail are listed too, and
    // failure and success find it as the last entry.
    machine.calls.push_back(CallRecord{call, name, argument, 0});
    // The break is only marked as pending, and the call it falls on still runs. The countdown
    // rests at 0 afterwards, so it fires once.
    if (machine.break_countdown > 0 && --machine.break_countdown == 0) press_break();
    uint8_t error = 0;
    for (auto it = machine.faults.begin(); it != machine.faults.end();) {
        // Only calls of the same kind count down, since the decrement is skipped when the kind
        // differs. The scan doesn't stop at a hit: of two faults due on the same call, both are
        // used up and the one set first gives the error.
        if (it->call == call && --it->remaining == 0) {
            if (error == 0) error = it->error;
            it = machine.faults.erase(it);
            continue;
        }
        ++it;
    }
    for (auto it = machine.rewrites.begin(); it != machine.rewrites.end();) {
        if (it->call == call && --it->remaining == 0) {
            // The file changes before the call does its work, so a rewrite set for the second read
            // is already seen by that read. It happens even if the call then fails with an
            // injected fault.
            put_file(it->path, it->bytes);
            it = machine.rewrites.erase(it);
            continue;
        }
        ++it;
    }
    return error;
}

namespace {

host::Answer finish(host::Answer answer) {
    // This needs the record of the current call to be the last one, so a call must give its answer
    // before another begins.
    machine.calls.back().error = answer.error;
    return answer;
}

}  // namespace

host::Answer failure(uint8_t error) {
    return finish({0, error});
}
host::Answer success(uint16_t value) {
    return finish({value, 0});
}

// A break still pending when a process ends goes with it, and one left by an
// earlier test must not reach the next.
void drop_pending_break() {
    machine.break_pending = false;
}

}  // namespace detail

// --- Faults --------------------------------------------------------------------------

void fail_call(Call call, int nth, uint8_t dos_error) {
    // The count is lowered before it is compared with 0, so a start of 0 would go to -1 and miss
    // its mark.
    if (nth < 1) fail_setup("fail_call counts from 1");
    machine.faults.push_back(Fault{call, nth, dos_error});
}
void rewrite_at_call(Call call, int nth, const std::string& path, const std::string& bytes) {
    if (nth < 1) fail_setup("rewrite_at_call counts from 1");
    machine.rewrites.push_back(Rewrite{call, nth, path, bytes});
}
void disk_fills_after(char drive, uint32_t bytes) {
    // Setting a drive again replaces the room it had left. The letter is raised to upper case, so
    // 'c' and 'C' mean the same drive.
    machine.disk_room[upper(drive)] = bytes;
}
void read_fails_at(const std::string& path, uint32_t offset, uint8_t dos_error) {
    // The path is resolved directly rather than through a host call, so setting a fault leaves no
    // record and doesn't advance any countdown.
    Resolved at = resolve(path);
    if (at.error != 0 || !at.node || at.node->directory) fail_setup("no file to fail: " + path);
    // The fault belongs to the file and not to a handle: it meets every reader that reaches the
    // offset, again and again, until create empties the file.
    at.node->read_fault = true;
    at.node->fault_offset = offset;
    at.node->fault_error = dos_error;
}
void break_at_call(int nth) {
    // Calls of every kind count, starting with the next one, which is 1. A value of 0 cancels a
    // countdown.
    machine.break_countdown = nth;
}
void break_at_next_key() {
    // This waits for the next key input however many other calls come first, and is separate from
    // the break set for a line.
    machine.break_at_key = true;
}
void break_at_next_line() {
    machine.break_at_line = true;
}
void press_break() {
    // Pressing again before delivery adds nothing, because there is one flag and not a count.
    machine.break_pending = true;
}

// --- Record ------------------------------------------------------------------------------

const std::vector<CallRecord>& calls() {
    return machine.calls;
}
int count_calls(Call call) {
    // Failed calls are counted too, as are the reads and writes that pass_chunks makes.
    return static_cast<int>(std::count_if(machine.calls.begin(), machine.calls.end(),
                                          [call](const CallRecord& r) { return r.call == call; }));
}

const char* call_name(Call call) {
    switch (call) {
        case Call::get_drive:
            return "get_drive";
        case Call::create:
            return "create";
        case Call::open:
            return "open";
        case Call::close:
            return "close";
        case Call::read:
            return "read";
        case Call::write:
            return "write";
        case Call::remove:
            return "remove";
        case Call::seek:
            return "seek";
        case Call::attributes:
            return "attributes";
        case Call::find_first:
            return "find_first";
        case Call::find_next:
            return "find_next";
        case Call::file_time:
            return "file_time";
        case Call::true_name:
            return "true_name";
        case Call::commit:
            return "commit";
        case Call::get_date:
            return "get_date";
        case Call::get_time:
            return "get_time";
        case Call::get_switch_char:
            return "get_switch_char";
        case Call::set_verify:
            return "set_verify";
        case Call::get_verify:
            return "get_verify";
        case Call::set_break_checking:
            return "set_break_checking";
        case Call::line_input:
            return "line_input";
        case Call::key_input:
            return "key_input";
        case Call::host_release:
            return "host_release";
        case Call::exit:
            return "exit";
        case Call::resize_block:
            return "resize_block";
        case Call::current_process:
            return "current_process";
        case Call::install_break_vector:
            return "install_break_vector";
    }
    // Reached only by a value outside the cases above; a new kind of call needs its own case or it
    // shows as "?".
    return "?";
}

}  // namespace sim
