// The resume point of the command loop and the non-local return to it.
#pragma once

#include <stdint.h>

// The builtin setjmp's buffer: the frame pointer, the resume address and the
// stack pointer, with room the compiler may use besides.
constexpr uint16_t JUMP_BUFFER_WORDS = 5;

// What save_context records: where execution continues and the frame of the
// recording routine (the compiler's own jump buffer), the value to deliver,
// and whether anything has been recorded yet.
struct ResumeContext {
    void* jump[JUMP_BUFFER_WORDS];
    uint16_t value;
    uint8_t recorded;
};

// Records the caller's state and yields 0; when the context is resumed it
// yields again, in the same routine and place, with the resumed value. It is
// a macro because the jump buffer must belong to the frame that stays active.
#define save_context(context)                       \
    ((context)->recorded = 1, (context)->value = 0, \
     __builtin_setjmp((context)->jump) == 0 ? static_cast<uint16_t>(0) : (context)->value)

// Continues as a return from the save_context call that recorded `context`,
// with `value` (0 is delivered as 1). Frames it abandons hold only trivially
// destructible locals and run none of their remaining steps.
[[noreturn]] void resume_context(ResumeContext* context, uint16_t value);
