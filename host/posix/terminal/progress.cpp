// The progress line: the name, the bytes done, the share of the size and the
// rate, redrawn a few times a second on standard error while one file's
// transfer runs longer than a second, and erased when it ends, so the screen
// afterwards holds what it would have held without it.
//
// The cursor waits at the start of the line, and each drawing clears from
// there to the end of the screen: a terminal that narrows folds a drawn line
// onto more rows and keeps the cursor where it was in the text, so clearing
// to the end of the row alone would leave the start of the old line behind.
#include "posix/terminal/progress.h"

#include <locale.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wchar.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

#include "posix/base/settings.h"
#include "posix/terminal/screen.h"
#include "sys/host.h"

namespace posix {
namespace {

constexpr double kQuietSeconds = 1.0;
constexpr double kRedrawSeconds = 0.25;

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

// A terminal that moves its cursor no further than the start of the line.
bool dumb_terminal() {
    const char* term = std::getenv("TERM");
    return term != nullptr && std::strcmp(term, "dumb") == 0;
}

// Standard error is a terminal that can clear what was drawn and the user has
// not turned the line off; with '/' as the switch character the program's
// output is the system's alone.
bool wanted() {
    static int answer = -1;
    if (answer >= 0) return answer != 0;
    std::string_view setting;
    const bool off = setting_view("VELTRIX_PROGRESS", &setting) && setting == "0";
    answer =
        !off && isatty(STDERR_FILENO) && !dumb_terminal() && host::get_switch_char() == '-' ? 1 : 0;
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

// "1.5 MiB", in the binary unit that keeps the number short.
void scaled(char* out, size_t room, double amount) {
    static const char* const units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    size_t unit = 0;
    while (amount >= 1024 && unit + 1 < sizeof units / sizeof units[0]) {
        amount /= 1024;
        ++unit;
    }
    std::snprintf(out, room, unit == 0 ? "%.0f %s" : "%.1f %s", amount, units[unit]);
}

// One character of the name as the screen shows it.
struct Shown {
    std::string bytes;
    size_t width;
};

// The name's characters in the user's locale, each with its width; a byte
// that is no character there, and a character that has no width (a control),
// shows as '?', so that a name can neither break the line nor steer the
// terminal.
std::vector<Shown> shown_characters(const std::string& name) {
    static const locale_t users = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    const locale_t before = users != nullptr ? uselocale(users) : nullptr;
    std::vector<Shown> out;
    std::mbstate_t state{};
    size_t at = 0;
    while (at < name.size()) {
        wchar_t wide = 0;
        const size_t length = std::mbrtowc(&wide, name.data() + at, name.size() - at, &state);
        const int width = length == 0 || length > name.size() - at ? -1 : wcwidth(wide);
        if (width < 0) {
            out.push_back({"?", 1});
            state = std::mbstate_t{};
            ++at;
            continue;
        }
        out.push_back({name.substr(at, length), static_cast<size_t>(width)});
        at += length;
    }
    if (before != nullptr) uselocale(before);
    return out;
}

// The name in at most `room` columns: cut from its middle, where "..." stands
// for what is left out, so that its start and its end both show.
std::string fitted_name(const std::string& name, size_t room) {
    const std::vector<Shown> characters = shown_characters(name);
    size_t width = 0;
    for (const Shown& ch : characters) width += ch.width;
    std::string out;
    if (width <= room) {
        for (const Shown& ch : characters) out += ch.bytes;
        return out;
    }
    static constexpr char kLeftOut[] = "...";
    constexpr size_t kLeftOutWidth = sizeof kLeftOut - 1;
    if (room <= kLeftOutWidth) return out;
    const size_t kept = room - kLeftOutWidth;
    size_t head = 0;
    size_t head_width = 0;
    while (head < characters.size() && head_width + characters[head].width <= (kept + 1) / 2) {
        head_width += characters[head++].width;
    }
    size_t tail = characters.size();
    size_t tail_width = 0;
    while (tail > head && head_width + tail_width + characters[tail - 1].width <= kept) {
        tail_width += characters[--tail].width;
    }
    for (size_t i = 0; i < head; ++i) out += characters[i].bytes;
    out += kLeftOut;
    for (size_t i = tail; i < characters.size(); ++i) out += characters[i].bytes;
    return out;
}

void draw(double at) {
    // Drawn from the start of an empty line only: the line is written over
    // and cleared, which would lose what a half-written line holds.
    if (isatty(STDOUT_FILENO) && echo_column() != 0) return;
    // The numbers are plain ASCII, one column a byte, each shown whole with
    // its unit or not at all: where they do not all fit, the rate goes
    // first, then the bytes done.
    char done[24];
    char share[8] = "";
    char rate[32];
    scaled(done, sizeof done, static_cast<double>(progress.done));
    if (progress.size > 0) {
        const unsigned percent = static_cast<unsigned>(progress.done * 100 / progress.size);
        std::snprintf(share, sizeof share, "%u%%", percent > 100 ? 100 : percent);
    }
    const double seconds = at - progress.start;
    scaled(rate, sizeof rate - 2, seconds > 0 ? static_cast<double>(progress.done) / seconds : 0);
    std::strcat(rate, "/s");
    // In the order shown, and the rank that says which stay longest.
    const char* const numbers[] = {done, share, rate};
    const int ranks[] = {share[0] != '\0' ? 1 : 0, 0, 2};
    constexpr size_t kNumbers = sizeof numbers / sizeof numbers[0];
    // One column short of the width, so that the terminal never wraps the
    // line; the numbers come first, the name has what is left.
    const size_t columns = screen_width() - 1;
    size_t numbers_width = 0;
    int ranks_shown = 0;
    for (int rank = 0; rank < static_cast<int>(kNumbers); ++rank) {
        size_t width = 0;
        for (size_t i = 0; i < kNumbers; ++i) {
            if (ranks[i] == rank && numbers[i][0] != '\0') width += 2 + std::strlen(numbers[i]);
        }
        if (numbers_width + width > columns) break;
        numbers_width += width;
        ranks_shown = rank + 1;
    }
    std::string line = "\r";
    line += fitted_name(progress.name, columns - numbers_width);
    for (size_t i = 0; i < kNumbers; ++i) {
        if (ranks[i] >= ranks_shown || numbers[i][0] == '\0') continue;
        line += "  ";
        line += numbers[i];
    }
    line += "\x1b[J\r";
    put(line.data(), line.size());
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
    put("\r\x1b[J", 4);
    progress.shown = false;
}

}  // namespace posix
