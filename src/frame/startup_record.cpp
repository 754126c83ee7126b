// The start-up record: the process and the paragraphs of its memory block.
#include "frame/startup_record.h"

StartupRecord startup_record;

void record_startup(uint16_t psp_segment, uint16_t data_segment) {
    startup_record.psp_segment = psp_segment;
    const uint16_t base = static_cast<uint16_t>(data_segment - psp_segment);
    startup_record.resident_paragraphs = static_cast<uint16_t>(base + STACK_TOP_PARAGRAPHS);
    startup_record.grown_paragraphs = static_cast<uint16_t>(base + SEGMENT_PARAGRAPHS);
}
