// The Linux host's allocation: a request the system refuses is met as
// std::bad_alloc, with room held back so that the exception that carries
// the refusal can itself be made (the runtime ends the program when it
// cannot allocate an exception).
#include "posix/allocation.h"

#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t kReserveBytes = 4 * 1024;
void* reserve;

}  // namespace

namespace posix {

bool hold_memory_reserve() {
    if (reserve == nullptr) reserve = std::malloc(kReserveBytes);
    return reserve != nullptr;
}

}  // namespace posix

void* operator new(std::size_t size) {
    if (size == 0) size = 1;
    if (void* memory = std::malloc(size)) {
        // Room came back since a failure: the reserve is held again.
        if (reserve == nullptr) (void)posix::hold_memory_reserve();
        return memory;
    }
    // The reserve goes back to the system first, so the exception and the
    // unwinding find room.
    std::free(reserve);
    reserve = nullptr;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
    return ::operator new(size);
}

// A caller that asked for no exception gets none: nothing to make room for.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return ::operator new(size, std::nothrow);
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete[](void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
