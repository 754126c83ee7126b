// DOS dates and times on Linux: the packed local time of a file's stamp and
// back, in the zone the process runs in.
#include "posix/files/dates.h"

#include <ctime>

#include "sys/dos.h"

namespace posix {
namespace {

// The years a DOS date can hold.
constexpr int kFirstDosYear = DOS_FIRST_YEAR;
constexpr int kLastDosYear = kFirstDosYear + 127;

// The zone is fixed for the life of the process, so a conversion asked again
// (the files of one copy often share a second) gives the answer kept.
struct Stamp {
    bool known = false;
    time_t when = 0;
    uint16_t time = 0;
    uint16_t date = 0;
};
Stamp last_stamp;
Stamp last_time;

void convert_stamp(time_t when, uint16_t* time, uint16_t* date) {
    struct tm local {};
    if (::localtime_r(&when, &local) == nullptr || local.tm_year + 1900 < kFirstDosYear) {
        *time = 0;
        *date = pack_dos_date(kFirstDosYear, 1, 1);
        return;
    }
    if (local.tm_year + 1900 > kLastDosYear) {
        *time = pack_dos_time(23, 59, 59);
        *date = pack_dos_date(kLastDosYear, 12, 31);
        return;
    }
    *date = pack_dos_date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    *time = pack_dos_time(local.tm_hour, local.tm_min, local.tm_sec);
}

bool convert_time(uint16_t time, uint16_t date, time_t* when) {
    struct tm local {};
    local.tm_year = (date >> 9) + kFirstDosYear - 1900;
    local.tm_mon = ((date >> 5) & 0x0F) - 1;
    local.tm_mday = date & 0x1F;
    local.tm_hour = time >> 11;
    local.tm_min = (time >> 5) & 0x3F;
    local.tm_sec = (time & 0x1F) * 2;
    local.tm_isdst = -1;
    const time_t result = ::mktime(&local);
    if (result == static_cast<time_t>(-1)) return false;
    *when = result;
    return true;
}

}  // namespace

void dos_stamp(time_t when, uint16_t* time, uint16_t* date) {
    if (!last_stamp.known || last_stamp.when != when) {
        last_stamp.known = true;
        last_stamp.when = when;
        convert_stamp(when, &last_stamp.time, &last_stamp.date);
    }
    *time = last_stamp.time;
    *date = last_stamp.date;
}

bool unix_time(uint16_t time, uint16_t date, time_t* when) {
    if (!last_time.known || last_time.time != time || last_time.date != date) {
        time_t result = 0;
        if (!convert_time(time, date, &result)) return false;
        last_time = {true, result, time, date};
    }
    *when = last_time.when;
    return true;
}

}  // namespace posix
