// The terminal on standard input: the console's mode for the length of one
// read, and the user's settings back afterwards.
#include "posix/terminal/terminal.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace posix {
namespace {

int input_terminal = -1;
struct termios saved;
struct termios active;
volatile sig_atomic_t in_mode;
// The console's mode was put back after a stop, and what the read had drawn
// was not drawn again yet.
volatile sig_atomic_t resumed;

}  // namespace

bool input_is_terminal() {
    if (input_terminal < 0) input_terminal = isatty(STDIN_FILENO) ? 1 : 0;
    return input_terminal == 1;
}

void terminal_enter(TerminalMode mode) {
    if (!input_is_terminal() || in_mode) return;
    // Saved afresh each time: the user may have changed them between reads.
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
    active = saved;
    active.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    active.c_lflag |= ISIG;
    active.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    active.c_cc[VMIN] = 1;
    active.c_cc[VTIME] = 0;
    if (mode == TerminalMode::device) active.c_cc[VSUSP] = _POSIX_VDISABLE;
    in_mode = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &active) != 0) in_mode = 0;
}

void terminal_leave() {
    if (!in_mode) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    in_mode = 0;
}

// Outside the console's mode, the usual Delete and Ctrl-U.
constexpr uint8_t kDefaultErase = 0x7F;
constexpr uint8_t kDefaultKill = 0x15;

uint8_t terminal_erase_char() {
    return in_mode ? saved.c_cc[VERASE] : kDefaultErase;
}
uint8_t terminal_kill_char() {
    return in_mode ? saved.c_cc[VKILL] : kDefaultKill;
}

bool terminal_restore_now() {
    if (!in_mode) return false;
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return true;
}

void terminal_reapply_now() {
    if (!in_mode) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &active);
    resumed = 1;
}

bool terminal_resumed() {
    return resumed != 0;
}

void terminal_forget_resumed() {
    resumed = 0;
}

}  // namespace posix
