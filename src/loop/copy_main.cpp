// The command loop: the one-shot tail or the interactive "Copy:- " prompt.
#include "loop/copy_main.h"

#include "cmdline/paths.h"
#include "cmdline/tokens.h"
#include "console/console.h"
#include "console/errors.h"
#include "copy/copy_command.h"
#include "copy/copy_state.h"
#include "frame/break.h"
#include "sys/settings.h"
#include "sys/sys.h"
#include "util/strings.h"

uint8_t line_buffer[LINE_BUFFER_SIZE];

namespace {
constexpr uint16_t LOWEST_RELEASE = 0x1460;
constexpr uint16_t LINE_TEXT = 2;
constexpr uint16_t EXIT_FAILED = 2;

// The end of a run: 0, unless the system asks the exit code to tell that a
// failure was reported.
[[noreturn]] void finish() {
    sys_exit(failure_noted() && sys_get_status_setting() != 0 ? EXIT_FAILED : 0);
}

// Each subsystem's reset: the program's data as loading leaves it, which a
// host that runs the program more than once in one process relies on.
void reset_program() {
    reset_settings();
    reset_paths();
    reset_copy_state();
    reset_break();
    reset_failures();
}

void initialise_program();
}  // namespace

void copy_main(char* tail) {
    command_loop(tail, copy_command);
}

void prepare_program() {
    reset_program();
    line_buffer[0] = LINE_CAPACITY;
    line_buffer[1] = 0;
    initialise_program();
}

void command_loop(char* tail, void (*command)(char* line)) {
    prepare_program();

    if (save_context(&resume_point) != 0) sys_exit(1);

    char* line = skip_blanks(tail);
    if (string_length(line) != 0) {
        command(line);
        finish();
    }

    for (;;) {
        console_printf("Copy:- ");
        sys_call(SYS_LINE_INPUT, line_buffer);
        // The count never exceeds the room for the line; a host that broke
        // that rule must not make the program write past its buffer.
        uint8_t count = line_buffer[1];
        if (count > LINE_TEXT_ROOM) count = LINE_TEXT_ROOM;
        line_buffer[LINE_TEXT + count] = '\0';
        char* text = skip_blanks(reinterpret_cast<char*>(line_buffer + LINE_TEXT));
        if (string_length(text) == 0) finish();
        console_newline();
        command(text);
    }
}

namespace {
void initialise_program() {
    if (sys_get_host_release() < LOWEST_RELEASE) {
        console_printf("Incorrect version of DOS\r\n");
        sys_exit(255);
    }
    switch_char = static_cast<char>(sys_get_switch_char());
    if (switch_char != '/') path_separator[0] = '/';
    current_drive = sys_get_drive();
    sys_set_break_checking(1);
}
}  // namespace
