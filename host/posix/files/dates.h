// DOS packed dates and times of Linux times.
#pragma once

#include <cstdint>
#include <ctime>

namespace posix {

// DOS packed local time, 2-second resolution; before 1980 reads as 1980-01-01.
void dos_stamp(time_t when, uint16_t* time, uint16_t* date);
// The Linux time of a DOS stamp; false when it names no time.
bool unix_time(uint16_t time, uint16_t date, time_t* when);

}  // namespace posix
