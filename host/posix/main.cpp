// Placeholder entry until the Linux host lands.
#include <cstdint>

#include "frame/startup.h"

int main() {
    static uint8_t psp[PSP_SIZE];
    program_entry(psp, 0x1000, 0x1010);
}
