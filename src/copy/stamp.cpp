// The renewal of a file's date and time.
#include "copy/stamp.h"

#include "console/errors.h"
#include "copy/copy_state.h"
#include "sys/sys.h"

namespace {
CopyState& state = copy_state;
}  // namespace

int16_t stamp_file_now(char* name) {
    DateRecord date{};
    TimeRecord time{};
    sys_get_date(&date);
    sys_get_time(&time);
    state.file_date = pack_dos_date(date.year, date.month, date.day);
    state.file_time = pack_dos_time(time.hour, time.minute, time.second);

    const SysResult handle = sys_open(name, kOpenReadWriteDenyAll);
    if (handle < 0) {
        report_error_line(handle);
        return -1;
    }
    sys_file_time(SYS_SET_STAMP, static_cast<uint16_t>(handle), &state.file_time, &state.file_date);
    sys_close(static_cast<uint16_t>(handle));
    return 0;
}
