// The non-local return to a recorded resume point.
#include "frame/context.h"

#if defined(__SANITIZE_ADDRESS__)
#define COPY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define COPY_ASAN 1
#endif
#endif

#ifdef COPY_ASAN
// The frames left behind keep their poisoned red zones unless the address
// sanitizer is told that they are abandoned.
extern "C" void __asan_handle_no_return();
#endif

void resume_context(ResumeContext* context, uint16_t value) {
    context->value = value == 0 ? 1 : value;
#ifdef COPY_ASAN
    __asan_handle_no_return();
#endif
    __builtin_longjmp(context->jump, 1);
}
