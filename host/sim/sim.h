// The simulated machine: drives, files, devices, console and clock in memory,
// with fault injection and a record of the calls made. Tests build a machine,
// run the program on it and look at what it left.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sys/dos.h"

namespace sim {

// The kinds of system call, one per host operation.
enum class Call : uint8_t {
    get_drive,
    create,
    open,
    close,
    read,
    write,
    remove,
    seek,
    attributes,
    find_first,
    find_next,
    file_time,
    true_name,
    commit,
    get_date,
    get_time,
    get_switch_char,
    set_verify,
    get_verify,
    set_break_checking,
    line_input,  // 0Ah through the raw call
    key_input,   // 08h through the raw call
    host_release,
    exit,
    resize_block,
    current_process,
    install_break_vector,
};
const char* call_name(Call call);

struct CallRecord {
    Call call;
    std::string name;   // the name or pattern passed, if any
    uint32_t argument;  // mode, attributes, handle, count, function... as fits
    uint8_t error;      // DOS error answered, 0 for success
};

struct File {
    std::string bytes;
    uint8_t attributes = 0x20;
    uint16_t date = 0;  // DOS packed
    uint16_t time = 0;
};

// Sharing modes another process may hold a file open with.
using Share = DosSharing;

// A fresh machine: drive C: (current, root current directory), switch
// character '/', release 0x1460, verify off, memory available, clock
// 2001-03-07 13:45:59.00, no scripts, no faults, nothing recorded.
void reset();

// --- Settings -------------------------------------------------------------
void set_switch_char(char ch);
void set_release(uint16_t word);      // what 4451h answers
void set_release_unsupported();       // 4451h answers with carry (error 1)
void set_status_setting(bool on);     // the exit code tells a failed run
void set_current_drive(char letter);  // 'a'..'z'
void set_verify_flag(bool on);
// The host moves the chunks of a binary copy between files itself, each as a
// read and a write of the buffer, as a host that copies inside its own
// storage would; off, the program reads and writes every chunk.
void set_passes_chunks(bool on);
[[nodiscard]] int chunk_passes();
[[nodiscard]] bool verify_flag();
void refuse_memory(bool refuse);  // growing the block is refused (error 8)
void set_clock(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
               uint8_t second, uint8_t hundredths = 0);

// --- Drives, directories and files -----------------------------------------
// Paths are DOS paths: an optional drive, '\' or '/' separators, case-insensitive.
void add_drive(char letter);
void set_current_directory(char drive, const std::string& path);  // e.g. ('c', "\\sub")
void make_dir(const std::string& path, uint8_t attributes = 0x10);
void put_file(const std::string& path, const std::string& bytes, uint8_t attributes = 0x20,
              uint16_t date = 0x2A67, uint16_t time = 0x6DBD);
[[nodiscard]] std::optional<File> file(const std::string& path);
[[nodiscard]] bool exists(const std::string& path);
// Names (as stored) of the files and directories directly in a directory, in
// name order.
[[nodiscard]] std::vector<std::string> list_dir(const std::string& path);
// Another process holds the file open with this sharing mode until released.
void hold_open(const std::string& path, Share share, bool write_access = false);
void release_holds();
// The link name reaches the target for every operation, as a symbolic link
// does; deleting the link removes only the link.
void add_link(const std::string& link, const std::string& target);

// --- Console and devices ---------------------------------------------------
// Lines answered by 0Ah, without their CR; at most 125 characters are taken
// of each. After the last line the console answers empty lines.
void script_lines(const std::vector<std::string>& lines);
// Keys answered by 08h, in order. After the last key the console answers
// Enter (13).
void script_keys(const std::string& keys);
// Bytes read from the device con (through a handle).
void script_console_input(const std::string& bytes);
// Bytes read from aux/com1; with one_byte each read gives at most one byte.
void script_aux_input(const std::string& bytes, bool one_byte = false);
// Everything written to handle 1 (standard output) since reset.
[[nodiscard]] std::string console_output();
// Bytes written to the devices prn/lpt1 and aux/com1 since reset.
[[nodiscard]] std::string printer_output();
[[nodiscard]] std::string aux_output();

// --- Faults ----------------------------------------------------------------
// The nth call (1 = the first after this request) of this kind fails with
// the DOS error.
void fail_call(Call call, int nth, uint8_t dos_error);
// As the nth call of this kind begins, another process writes the file
// anew with these bytes (creating it if need be).
void rewrite_at_call(Call call, int nth, const std::string& path, const std::string& bytes);
// Writes to files on the drive succeed for `bytes` more bytes, then come up
// short (a full disk).
void disk_fills_after(char drive, uint32_t bytes);
// Reads of the file reaching `offset` return what lies before it, and the
// next read fails with the DOS error.
void read_fails_at(const std::string& path, uint32_t offset, uint8_t dos_error);
// The break key is pressed during the nth system call (1 = the first one the
// program makes); the call still answers, and the program takes the break.
void break_at_call(int nth);
// The break key is pressed while the program waits for the next key (08h),
// or for the next line (0Ah), instead of a key or line being given.
void break_at_next_key();
void break_at_next_line();
// The break key is pressed now; the program takes it where its next system
// call begins.
void press_break();

// --- Record ----------------------------------------------------------------
[[nodiscard]] const std::vector<CallRecord>& calls();
[[nodiscard]] int count_calls(Call call);
// Handles of the program still open; after a run, those it left open when
// it ended (which the end of the process then closed, as DOS does).
[[nodiscard]] int open_handles();

// --- Running the program ---------------------------------------------------
struct Run {
    std::string output;  // console bytes written during this run
    int exit_code;
};
// Starts the program with this command tail (the characters after the
// program's name, as DOS hands them over: usually a leading blank), and runs
// it to its end.
Run run(const std::string& tail);

// --- The process: its segments, PSP, memory and break ----------------------
// The segments every run uses: the PSP (the program's process identifier)
// and the data segment base.
constexpr uint16_t kPspSegment = 0x1000;
constexpr uint16_t kDataSegment = 0x1100;
// 51h answers this process instead of the run's own (0 puts the run's own
// back), so a break arrives while another process is current.
void set_current_process(uint16_t psp_segment);
// The memory-top word (PSP offset 2) that the next run starts with; 0x9FFF
// after reset.
void set_memory_top(uint16_t paragraph);
// The PSP of the last run as the program left it (256 bytes).
[[nodiscard]] const uint8_t* psp();
// Whether the program's block is grown into the transfer buffer now.
[[nodiscard]] bool memory_grown();
// Break checking as the program last set it (3301h), and whether the break
// vector was installed (25h).
[[nodiscard]] bool break_checking();
[[nodiscard]] bool break_vector_installed();

// --- Running single routines -----------------------------------------------
// Runs one routine as the program runs the command of a tail: through
// start-up and the command loop, which reset the program's data, initialise,
// record the resume point (a break ends the run with exit code 1), run the
// routine and end the run as after any command.
Run run_routine(void (*routine)());
// For unit tests that call routines directly: clears the program data, sets
// the start-up record as start-up would and runs the initialisation. A
// routine that ends the program outside a run aborts the test.
void enter_program();

// Escapes bytes for a failure message: \r, \n, \xNN.
std::string escaped(const std::string& bytes);

}  // namespace sim
