// The DOS records and result conventions shared by the program and its hosts.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "util/limits.h"

// A 16-bit result: minus the DOS error code on failure, the operation's value
// (handle, byte count, attribute word) or 0 on success. Byte counts are
// unsigned and exceed 32767, so a read count fails only when its high byte is
// 0xFF.
using SysResult = int16_t;

[[nodiscard]] constexpr bool sys_failed(SysResult result) {
    return (static_cast<uint16_t>(result) & 0xFF00u) == 0xFF00u;
}
[[nodiscard]] constexpr uint16_t sys_count(SysResult result) {
    return static_cast<uint16_t>(result);
}

// The `stop` of a pass of chunks that no byte ends (sys_pass_chunks).
constexpr int16_t kNoStopByte = -1;

// DOS error codes the program and its hosts name.
enum DosError : uint8_t {
    kInvalidFunction = 1,
    kFileNotFound = 2,
    kPathNotFound = 3,
    kTooManyOpenFiles = 4,
    kAccessDenied = 5,
    kInvalidHandle = 6,
    kInsufficientMemory = 8,
    kInvalidAccessCode = 12,
    kInvalidData = 13,
    kInvalidDrive = 15,
    kNotSameDevice = 17,
    kNoMoreFiles = 18,
    kWriteProtected = 19,
    kDriveNotReady = 21,
    kSharingViolation = 32,
    kLockViolation = 33,
    kFileExists = 80,
    kFailOnCriticalError = 83,
    kInvalidPassword = 86,
};

// File attributes.
enum DosAttribute : uint8_t {
    kAttrReadOnly = 0x01,
    kAttrHidden = 0x02,
    kAttrSystem = 0x04,
    kAttrVolume = 0x08,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
};

// Open modes in use: access in bits 0-2, sharing in bits 4-6.
enum DosOpenMode : uint8_t {
    kOpenReadCompat = 0x00,
    kOpenReadWriteDenyAll = 0x12,
    kOpenReadDenyWrite = 0x20,
};

// The sharing code of an open mode, bits 4-6.
enum class DosSharing : uint8_t {
    kCompat = 0,
    kDenyAll = 1,
    kDenyWrite = 2,
    kDenyRead = 3,
    kDenyNone = 4
};
constexpr int OPEN_SHARING_SHIFT = 4;

// What a file the program creates is made of, which it states to the host
// (sys_copies_from): a host that gives files more than attributes needs it.
enum class Making : uint8_t {
    kWholeCopy,   // one source, whole: it takes the source's date and attributes
    kJoined,      // several sources, or a device's data
    kJoinedNext,  // a further source of the joined file the program has open
};

struct DateRecord {
    uint16_t year;
    uint8_t month;
    uint8_t day;
    uint8_t day_of_week;
};

struct TimeRecord {
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint8_t hundredths;
};

// A file's date and time as a directory entry packs them: the years from
// 1980, and the seconds in two-second steps.
constexpr unsigned DOS_FIRST_YEAR = 1980;
[[nodiscard]] constexpr uint16_t pack_dos_date(unsigned year, unsigned month, unsigned day) {
    return static_cast<uint16_t>(((year - DOS_FIRST_YEAR) << 9) + (month << 5) + day);
}
[[nodiscard]] constexpr uint16_t pack_dos_time(unsigned hour, unsigned minute, unsigned second) {
    return static_cast<uint16_t>((hour << 11) + (minute << 5) + (second >> 1));
}

// Names on this system may be longer than 8.3; the find-data area carries the
// whole name (FIND_NAME_SIZE bytes, util/limits.h) so that nothing found is
// ever cut.

// The DOS find-data area. The host keeps its search state in `reserved`, so
// the caller leaves the area alone between find-first and find-next.
struct FindData {
    uint8_t reserved[21];
    uint8_t attributes;
    uint8_t time[2];
    uint8_t date[2];
    uint8_t size[4];
    char name[FIND_NAME_SIZE];
};
static_assert(offsetof(FindData, attributes) == 21);
static_assert(offsetof(FindData, time) == 22);
static_assert(offsetof(FindData, date) == 24);
static_assert(offsetof(FindData, size) == 26);
static_assert(offsetof(FindData, name) == 30);

// The canonical name of a file (DOS function 60h), for telling whether two
// spellings reach the same file.
constexpr uint16_t TRUE_NAME_SIZE = 320;
