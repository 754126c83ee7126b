// The program segment prefix as the hosts hand one to the program.
#include "shared/psp.h"

#include "frame/startup.h"

namespace hostshared {

void lay_out_psp(uint8_t* psp, uint16_t memory_top) {
    for (uint16_t i = 0; i < PSP_AREA_SIZE; ++i) psp[i] = 0;
    psp[0] = 0xCD;  // INT 20h, where a DOS PSP starts
    psp[1] = 0x20;
    psp[PSP_MEMORY_TOP] = static_cast<uint8_t>(memory_top & 0xFF);
    psp[PSP_MEMORY_TOP + 1] = static_cast<uint8_t>(memory_top >> 8);
}

void end_psp_tail(uint8_t* psp, uint16_t length) {
    psp[PSP_TAIL_LENGTH] =
        length < LONG_TAIL_LENGTH ? static_cast<uint8_t>(length) : LONG_TAIL_LENGTH;
    if (PSP_TAIL + length < PSP_AREA_SIZE) psp[PSP_TAIL + length] = '\r';
}

}  // namespace hostshared
