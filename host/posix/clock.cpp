// The Linux host's clock: the date and time of day in local time.
#include <time.h>

#include "sys/host.h"

namespace host {
namespace {

struct tm local_now(long* nanoseconds) {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    tzset();
    struct tm parts {};
    localtime_r(&now.tv_sec, &parts);
    *nanoseconds = now.tv_nsec;
    return parts;
}

}  // namespace

void get_date(DateRecord* date) {
    long nanoseconds = 0;
    const struct tm parts = local_now(&nanoseconds);
    date->year = static_cast<uint16_t>(parts.tm_year + 1900);
    date->month = static_cast<uint8_t>(parts.tm_mon + 1);
    date->day = static_cast<uint8_t>(parts.tm_mday);
    date->day_of_week = static_cast<uint8_t>(parts.tm_wday);
}

void get_time(TimeRecord* time) {
    long nanoseconds = 0;
    const struct tm parts = local_now(&nanoseconds);
    time->hour = static_cast<uint8_t>(parts.tm_hour);
    time->minute = static_cast<uint8_t>(parts.tm_min);
    // A leap second is shown as the last ordinary one.
    time->second = static_cast<uint8_t>(parts.tm_sec > 59 ? 59 : parts.tm_sec);
    time->hundredths = static_cast<uint8_t>(nanoseconds / 10000000L);
}

}  // namespace host
