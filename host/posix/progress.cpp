// The progress line: the name, the bytes done, the share of the size and the
// rate, redrawn a few times a second on standard error while one file's
// transfer runs longer than a second, and erased when it ends, so the screen
// afterwards holds what it would have held without it.
#include "posix/progress.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "posix/console.h"
#include "posix/process.h"
#include "sys/host.h"

namespace posix {
namespace {

constexpr double kQuietSeconds = 1.0;
constexpr double kRedrawSeconds = 0.25;
constexpr size_t kMaxLine = 200;

struct Progress {
    bool tracking = false;
    uint16_t handle = 0;
    std::string name;
    uint64_t size = 0;  // 0 when unknown
    uint64_t done = 0;
    double start = 0;
    double drawn_at = 0;
    bool shown = false;
};
Progress progress;

double now() {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Standard error is a terminal and the user has not turned the line off;
// with '/' as the switch character the program's output is the system's alone.
bool wanted() {
    static int answer = -1;
    if (answer >= 0) return answer != 0;
    std::string_view setting;
    const bool off = setting_view("VELTRIX_PROGRESS", &setting) && setting == "0";
    answer = !off && isatty(STDERR_FILENO) && host::get_switch_char() == '-' ? 1 : 0;
    return answer != 0;
}

void put(const char* text, size_t count) {
    while (count > 0) {
        const ssize_t put = ::write(STDERR_FILENO, text, count);
        if (put <= 0) return;
        text += put;
        count -= static_cast<size_t>(put);
    }
}

size_t screen_width() {
    struct winsize size {};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
    return size.ws_col;
}

// "1.5 MB", in the unit that keeps the number short.
void scaled(char* out, size_t room, double amount) {
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB"};
    size_t unit = 0;
    while (amount >= 1024 && unit + 1 < sizeof units / sizeof units[0]) {
        amount /= 1024;
        ++unit;
    }
    std::snprintf(out, room, unit == 0 ? "%.0f %s" : "%.1f %s", amount, units[unit]);
}

void draw(double at) {
    // Drawn from the start of an empty line only: the line is written over
    // and cleared, which would lose what a half-written line holds.
    if (isatty(STDOUT_FILENO) && echo_column() != 0) return;
    char done[24];
    char rate[24];
    scaled(done, sizeof done, static_cast<double>(progress.done));
    const double seconds = at - progress.start;
    scaled(rate, sizeof rate, seconds > 0 ? static_cast<double>(progress.done) / seconds : 0);
    char line[kMaxLine + 16];
    int length = 0;
    if (progress.size > 0) {
        const unsigned percent = static_cast<unsigned>(progress.done * 100 / progress.size);
        length = std::snprintf(line, sizeof line, "\r%s  %s  %u%%  %s/s", progress.name.c_str(),
                               done, percent > 100 ? 100 : percent, rate);
    } else {
        length =
            std::snprintf(line, sizeof line, "\r%s  %s  %s/s", progress.name.c_str(), done, rate);
    }
    if (length < 0) return;
    // One column short of the width, so the terminal never wraps the line.
    size_t count =
        static_cast<size_t>(length) < sizeof line ? static_cast<size_t>(length) : sizeof line - 1;
    const size_t width = screen_width();
    if (count > width) count = width;
    put(line, count);
    put("\x1b[K", 3);
    progress.shown = true;
    progress.drawn_at = at;
}

void maybe_draw() {
    if (!progress.tracking) return;
    const double at = now();
    if (at - progress.start < kQuietSeconds) return;
    if (progress.shown && at - progress.drawn_at < kRedrawSeconds) return;
    draw(at);
}

}  // namespace

void progress_read(uint16_t handle, int fd, const std::string& path, uint64_t count) {
    if (!wanted()) return;
    if (!progress.tracking || progress.handle != handle) {
        progress_erase();
        progress = Progress{};
        progress.tracking = true;
        progress.handle = handle;
        const size_t slash = path.rfind('/');
        // A name that finds no room shows no line: the copy goes on.
        try {
            progress.name = slash == std::string::npos ? path : path.substr(slash + 1);
        } catch (const std::bad_alloc&) {
            progress = Progress{};
            return;
        }
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) progress.size = st.st_size;
        progress.start = now();
    }
    progress.done += count;
    maybe_draw();
}

void progress_tick() {
    maybe_draw();
}

void progress_close(uint16_t handle) {
    if (!progress.tracking || progress.handle != handle) return;
    progress_erase();
    progress = Progress{};
}

void progress_erase() {
    if (!progress.shown) return;
    put("\r\x1b[K", 4);
    progress.shown = false;
}

}  // namespace posix
