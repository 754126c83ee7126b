// The line editor of the Linux terminal: a line typed and echoed with
// erasing and the recall of the previous line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "posix/terminal/screen.h"

namespace posix {

// The longest line the editor keeps.
constexpr uint16_t kEditSize = 256;

enum class Edit { enter, end, broken };

// One line typed at the terminal: echoed and edited, at most `capacity` bytes.
class LineEditor {
  public:
    LineEditor(uint8_t* text, uint16_t capacity, bool device)
        : text_(text), capacity_(capacity), device_(device) {}

    // Reads keys until Enter, the end of input or the break key.
    Edit run();
    uint16_t length() const { return length_; }

  private:
    Edit enter();
    [[nodiscard]] bool is_empty() const;
    // Draws the prompt and the line again, after the shell drew over them.
    void redraw();
    // Echoes the character at `at`, noting the column it starts at.
    void show(uint16_t at);
    Edit broken();
    void insert(uint8_t ch);
    void erase_character();
    void erase_line();
    // Copies the previous line's next character, as F1 does.
    void recall_character();
    void extended_key(uint8_t code);

    uint8_t* text_;
    uint16_t capacity_;
    bool device_;
    uint16_t length_ = 0;
    uint16_t starts_[kEditSize] = {};  // the screen column each character began at
    // What the screen line held before the first key: the prompt.
    uint8_t prompt_[kLineShownSize] = {};
    size_t prompt_length_ = 0;
};
}  // namespace posix
