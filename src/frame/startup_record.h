// The start-up record and the layout of the data segment it is taken from,
// which the break handler reads as well as start-up.
#pragma once

#include <stdint.h>

// The start-up record at the start of the initialised data.
struct StartupRecord {
    uint16_t psp_segment;  // the program's process identifier
    uint16_t resident_paragraphs;
    uint16_t grown_paragraphs;
};
extern StartupRecord startup_record;

// Layout of the data segment, in bytes from its base.
constexpr uint16_t STACK_TOP = 5440;
constexpr uint16_t STACK_TOP_PARAGRAPHS = STACK_TOP / 16;  // 340
constexpr uint16_t SEGMENT_PARAGRAPHS = 4096;              // 64 KB
constexpr uint16_t TRANSFER_BUFFER_BYTES = 60096;
static_assert((SEGMENT_PARAGRAPHS - STACK_TOP_PARAGRAPHS) * 16 == TRANSFER_BUFFER_BYTES);

// Fills startup_record for a program whose PSP and data segment lie there.
void record_startup(uint16_t psp_segment, uint16_t data_segment);
