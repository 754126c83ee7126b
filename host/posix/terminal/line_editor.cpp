// The line editor of the Linux terminal.
#include "posix/terminal/line_editor.h"

#include <unistd.h>

#include "posix/base/break_key.h"
#include "posix/terminal/input.h"
#include "posix/terminal/keys.h"
#include "posix/terminal/screen.h"
#include "posix/terminal/terminal.h"

namespace posix {
namespace {

// The last line entered, for the recall keys.
uint8_t recall[kEditSize];
uint16_t recall_length;

}  // namespace

Edit LineEditor::run() {
    prompt_length_ = echo_line(prompt_, sizeof prompt_);
    terminal_forget_resumed();
    for (;;) {
        int ch = next_key();
        if (ch == kResumed) {
            terminal_forget_resumed();
            redraw();
            continue;
        }
        if (ch == kBroken || ch == kCtrlC) return broken();
        if (ch == kEnd) return Edit::end;
        if (ch == kReturn || ch == kLineFeed) return enter();
        if (ch == kCtrlD) {
            if (length_ == 0) return Edit::end;
            continue;
        }
        if (ch == kEscape) {
            const int code = read_escape_sequence();
            if (code == kBroken) return broken();
            extended_key(static_cast<uint8_t>(code));
            continue;
        }
        // A setting the user switched off reads as 0, which is no key of it.
        if (ch == kDelete || ch == kBackspace || (ch != 0 && ch == terminal_erase_char())) {
            erase_character();
        } else if (ch == kCtrlU || (ch != 0 && ch == terminal_kill_char())) {
            erase_line();
        } else if (ch >= 0x20 || ch == kTab || ch == kEndOfFile) {
            insert(static_cast<uint8_t>(ch));
        }
    }
}

Edit LineEditor::enter() {
    for (uint16_t i = 0; i < length_; ++i) recall[i] = text_[i];
    recall_length = length_;
    // At the prompt the program writes the line end itself, unless its
    // output goes elsewhere than the screen, or the line is empty: that ends
    // the program, which then writes nothing more, and the shell's next line
    // would overwrite this one.
    if (device_ || echo_fd() != STDOUT_FILENO || is_empty()) {
        echo("\r\n", 2);
    } else {
        echo("\r", 1);
    }
    return Edit::enter;
}

bool LineEditor::is_empty() const {
    for (uint16_t i = 0; i < length_; ++i) {
        if (text_[i] != ' ' && text_[i] != kTab) return false;
    }
    return true;
}

Edit LineEditor::broken() {
    note_break_key();
    echo("^C\r\n", 4);
    return Edit::broken;
}

void LineEditor::insert(uint8_t ch) {
    if (length_ >= capacity_) {
        echo("\a", 1);
        return;
    }
    text_[length_] = ch;
    show(length_++);
}

void LineEditor::show(uint16_t at) {
    starts_[at] = echo_column();
    if (text_[at] == kEndOfFile) {
        echo("^Z", 2);
    } else {
        echo_byte(text_[at]);
    }
}

void LineEditor::redraw() {
    echo("\r", 1);
    echo(reinterpret_cast<const char*>(prompt_), prompt_length_);
    for (uint16_t i = 0; i < length_; ++i) show(i);
}

void LineEditor::erase_character() {
    if (length_ == 0) return;
    while (length_ > 1 && is_continuation(text_[length_ - 1])) --length_;
    --length_;
    while (echo_column() > starts_[length_]) echo("\b \b", 3);
}

void LineEditor::erase_line() {
    while (length_ > 0) erase_character();
}

void LineEditor::recall_character() {
    if (length_ >= recall_length || length_ >= capacity_) return;
    insert(recall[length_]);
    while (length_ < recall_length && length_ < capacity_ && is_continuation(recall[length_])) {
        insert(recall[length_]);
    }
}

void LineEditor::extended_key(uint8_t code) {
    switch (code) {
        case 0:  // a lone Escape drops the line
            erase_line();
            break;
        case kKeyF1:
        case kKeyRight:
            recall_character();
            break;
        case kKeyUp:
            erase_line();
            [[fallthrough]];
        case kKeyF3:
            while (length_ < recall_length && length_ < capacity_) recall_character();
            break;
        case kKeyLeft:
            erase_character();
            break;
        default:
            break;
    }
}

}  // namespace posix
