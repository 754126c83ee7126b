// The program segment prefix as the hosts hand one to the program: what DOS
// lays in it before the program starts.
#pragma once

#include <cstdint>

namespace hostshared {

// A fresh PSP area of PSP_AREA_SIZE bytes: zeroes, INT 20h at its start, and
// the memory-top word.
void lay_out_psp(uint8_t* psp, uint16_t memory_top);

// Ends a tail of `length` characters already written from PSP_TAIL: its
// length byte, and the CR after it where there is room (a tail of all 127
// characters fills the DOS PSP, and its length ends it; a longer one says
// LONG_TAIL_LENGTH and ends at its CR).
void end_psp_tail(uint8_t* psp, uint16_t length);

}  // namespace hostshared
