// The simulated machine: the host calls answered from drives, handles,
// devices, a console and a clock kept in memory, with fault injection and a
// record of every call. This header holds the machine's state and the
// helpers its parts share; only the simulated host's own files include it.
#pragma once

#include <array>
#include <csetjmp>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame/startup.h"
#include "shared/dos_rules.h"
#include "sim/sim.h"
#include "sys/host.h"

namespace sim {
namespace detail {

constexpr int kFirstHandle = 5;
constexpr int kMaxOpen = 20;
constexpr int kHandleSlots = kFirstHandle + kMaxOpen;
constexpr size_t kLineTaken = 125;
constexpr int kLinkDepth = 16;
constexpr uint64_t kDiskBytes = 64u << 20;  // the most one file may hold

// An open mode: the access in bits 0-2, the sharing in bits 4-6, which a
// handle keeps in place (the sharing code shifted into its field).
constexpr uint8_t kModeAccess = 0x07;
constexpr uint8_t kModeShare = 0x70;
constexpr uint8_t kAccessRead = 0;
constexpr uint8_t kAccessWrite = 1;
constexpr uint8_t kAccessReadWrite = 2;
constexpr uint8_t mode_sharing(Share share) {
    return static_cast<uint8_t>(static_cast<uint8_t>(share) << OPEN_SHARING_SHIFT);
}
constexpr uint8_t kShareCompat = mode_sharing(Share::kCompat);
constexpr uint8_t kShareDenyAll = mode_sharing(Share::kDenyAll);
constexpr uint8_t kShareDenyWrite = mode_sharing(Share::kDenyWrite);
constexpr uint8_t kShareDenyRead = mode_sharing(Share::kDenyRead);
constexpr uint8_t kShareDenyNone = mode_sharing(Share::kDenyNone);

struct Node {
    bool directory = false;
    std::string name;  // as stored; empty for a root
    char drive = 'C';
    uint8_t attributes = kAttrArchive;
    uint16_t date = 0;
    uint16_t time = 0;
    std::string bytes;
    std::string link;  // the absolute target path when this entry is a link
    Node* parent = nullptr;
    std::map<std::string, std::shared_ptr<Node>> children;  // keyed by upper-case name
    // A read reaching this offset fails.
    bool read_fault = false;
    uint32_t fault_offset = 0;
    uint8_t fault_error = 0;
};

struct Drive {
    std::shared_ptr<Node> root;
    Node* current = nullptr;
};

enum class HandleKind : uint8_t { closed, file, device };

struct Handle {
    HandleKind kind = HandleKind::closed;
    std::shared_ptr<Node> node;
    Device device = kNoDevice;
    std::string name;  // as opened
    uint32_t position = 0;
    uint8_t access = kAccessRead;
    uint8_t share = kShareCompat;
    bool written = false;
    bool stamped_after_write = false;
};

struct Hold {
    std::shared_ptr<Node> node;
    uint8_t access;
    uint8_t share;
};

struct Fault {
    Call call;
    int remaining;
    uint8_t error;
};

// Another process writing a file between two calls of the program.
struct Rewrite {
    Call call;
    int remaining;
    std::string path;
    std::string bytes;
};

struct FoundEntry {
    std::string name;
    uint8_t attributes;
    uint16_t time;
    uint16_t date;
    uint32_t size;
};

struct Search {
    std::vector<FoundEntry> entries;
    size_t next = 0;
    // A search of a directory takes the names that match when it starts and
    // looks at each entry when it reaches it, as the system reads the
    // directory as it goes: an entry changed meanwhile is judged as it is
    // then (a hidden destination made plain by the copy is met). No DOS call
    // removes a directory, so it outlives the search. Null for a device.
    Node* directory = nullptr;
    uint16_t attributes = 0;
};

struct Machine {
    std::map<char, Drive> drives;
    char current_drive = 'C';
    char switch_char = '/';
    uint16_t release = 0x1460;
    bool release_supported = true;
    bool status_setting = false;  // the exit code tells a failed run
    bool verify = false;
    bool passes_chunks = false;  // the host moves a binary copy's chunks itself
    int chunk_passes = 0;        // pass_chunks answered, for tests that need it used
    bool refuse_memory = false;
    bool break_checking = false;
    bool vector_installed = false;
    void (*break_handler)() = nullptr;  // as the program installed it
    bool break_pending = false;         // pressed, not yet handed to the handler
    uint16_t year = 2001;
    uint8_t month = 3, day = 7, hour = 13, minute = 45, second = 59, hundredths = 0;

    std::array<Handle, kHandleSlots> handles;
    std::vector<Hold> holds;
    std::vector<Search> searches;

    std::vector<std::string> lines;
    size_t next_line = 0;
    std::string keys;
    size_t next_key = 0;
    std::string console_input;
    size_t console_input_at = 0;
    std::string aux_input;
    size_t aux_input_at = 0;
    bool aux_one_byte = false;
    std::string console_output;
    int console_column = 0;
    std::string printer_output;
    std::string aux_output;

    std::vector<Fault> faults;
    std::vector<Rewrite> rewrites;
    std::map<char, uint32_t> disk_room;  // drives that fill, and the bytes left
    int break_countdown = 0;
    bool break_at_key = false;
    bool break_at_line = false;

    std::vector<CallRecord> calls;

    uint16_t current_process = 0;
    uint16_t memory_top = 0x9FFF;
    bool grown = false;
    int left_open = 0;  // handles the last run left open at its end
};

struct Resolved {
    uint8_t error = 0;          // 15, 3, or 0
    Node* directory = nullptr;  // the directory that holds (or would hold) the entry
    std::string component;  // the last component, trailing '.' dropped; empty for a directory path
    std::shared_ptr<Node> node;  // the entry reached, links followed; null when missing
};

extern Machine machine;
extern std::array<uint8_t, PSP_AREA_SIZE> psp_bytes;
// The memory above the stack while the block is grown.
alignas(16) extern uint8_t transfer_memory[TRANSFER_BUFFER_BYTES];

// The run in progress, if any: host::exit returns here.
extern std::jmp_buf* exit_point;
extern int exit_code;

// machine.cpp: setup errors, letter case and separators, new roots, the clock.
[[noreturn]] void fail_setup(const std::string& message);
char upper(char c);
std::string upper_string(std::string text);
bool is_separator(char c);
std::shared_ptr<Node> new_root(char drive);
uint16_t clock_date();
uint16_t clock_time();
void unpack_clock_into(DateRecord* date);

// faults.cpp: the start and the answer of every host call.
uint8_t begin_call(Call call, const std::string& name, uint32_t argument);
host::Answer failure(uint8_t error);
host::Answer success(uint16_t value);
void drop_pending_break();

// names.cpp
Resolved resolve(const std::string& path, int depth = 0);
std::shared_ptr<Node> follow(std::shared_ptr<Node> node, int depth);
std::string canonical(const Node* node);

// handles.cpp: handles and sharing.
bool is_open(const Node* node);
bool reads(uint8_t access);
bool writes(uint8_t access);
bool sharing_refuses(const Node* node, uint8_t access, uint8_t share);
bool truncation_refused(const Node* node);
Handle* handle_of(uint16_t number);
int free_handle();
// Makes the free slot `number` a handle of this kind; the caller adds the
// file or device it reaches.
Handle& fresh_handle(int number, HandleKind kind, const std::string& name, uint8_t access,
                     uint8_t share);
std::string handle_name(uint16_t number);
void set_predefined_handles();
void release_handle(Handle& handle);
int handles_open_now();

// console.cpp: the console and the other devices.
void console_put(const std::string& bytes);
void echo_typed(char c);
uint16_t device_read(Device device, uint8_t* buffer, uint16_t count);
void device_write(Device device, const uint8_t* buffer, uint16_t count);
host::Answer open_device(Device device, const std::string& name, uint8_t access);

// The end of the process: host::exit returns to the run in progress.
[[noreturn]] void end_run(int code);

}  // namespace detail

using namespace detail;

}  // namespace sim
