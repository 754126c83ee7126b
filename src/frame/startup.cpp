// Start-up: the command tail and the program's memory block.
#include "frame/startup.h"

#include "frame/break.h"
#include "sys/host.h"
#include "sys/sys.h"

namespace {
char tail_buffer[TAIL_BUFFER_SIZE];
uint8_t* grown_memory;
}  // namespace

void program_entry(uint16_t psp_segment, uint16_t data_segment, ProgramMain main) {
    record_startup(psp_segment, data_segment);
    install_break_handler();

    const uint16_t top = static_cast<uint16_t>(data_segment + STACK_TOP_PARAGRAPHS);
    const uint16_t memory_top = static_cast<uint16_t>(host::psp_byte(PSP_MEMORY_TOP) |
                                                      (host::psp_byte(PSP_MEMORY_TOP + 1) << 8));
    if (memory_top != top) {
        host::set_psp_byte(PSP_MEMORY_TOP, static_cast<uint8_t>(top & 0xFF));
        host::set_psp_byte(PSP_MEMORY_TOP + 1, static_cast<uint8_t>(top >> 8));
        uint8_t* unused = nullptr;
        // A refused resize leaves the program in the larger block it was given.
        (void)host::resize_block(psp_segment, startup_record.resident_paragraphs,
                                 startup_record.resident_paragraphs, &unused);
    }
    grown_memory = nullptr;

    reset_break();
    main(fetch_command_tail());
    sys_exit(0);
}

char* fetch_command_tail() {
    uint16_t length = host::psp_byte(PSP_TAIL_LENGTH);
    // A tail longer than the PSP holds runs to its carriage return.
    if (PSP_AREA_SIZE > PSP_SIZE && length == LONG_TAIL_LENGTH) length = TAIL_CHARACTERS;
    uint16_t n = 0;
    // The length byte may say more than the buffer holds.
    while (n < length && n < TAIL_BUFFER_SIZE - 1) {
        const uint8_t ch = host::psp_byte(static_cast<uint16_t>(PSP_TAIL + n));
        if (ch == '\r') break;
        tail_buffer[n] = static_cast<char>(ch);
        ++n;
    }
    tail_buffer[n] = '\0';
    return tail_buffer;
}

void grow_transfer_buffer(uint16_t* offset, uint16_t* size) {
    *size = 0;
    uint8_t* memory = nullptr;
    const host::Answer answer =
        host::resize_block(startup_record.psp_segment, startup_record.grown_paragraphs,
                           startup_record.resident_paragraphs, &memory);
    // A break that arrived during the call is taken as the system services
    // take one.
    host::deliver_pending_break();
    if (answer.error != 0 || memory == nullptr) return;
    grown_memory = memory;
    *size = static_cast<uint16_t>(
        (startup_record.grown_paragraphs - startup_record.resident_paragraphs) * 16);
    *offset = STACK_TOP;
}

void shrink_transfer_buffer() {
    uint8_t* unused = nullptr;
    (void)host::resize_block(startup_record.psp_segment, startup_record.resident_paragraphs,
                             startup_record.resident_paragraphs, &unused);
    grown_memory = nullptr;
    // The end of a command from the tail follows, so a break that arrived
    // during the call is taken now or never.
    host::deliver_pending_break();
}

uint8_t* transfer_buffer_at(uint16_t offset) {
    if (grown_memory == nullptr || offset < STACK_TOP) return nullptr;
    return grown_memory + (offset - STACK_TOP);
}
