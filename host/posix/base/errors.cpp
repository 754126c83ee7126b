// The one table from Linux errno values to the DOS error codes the program
// reports.
#include "posix/base/errors.h"

#include <cerrno>

#include "sys/dos.h"

namespace posix {
namespace {

struct ErrnoMapping {
    int error;
    uint8_t dos;
};

// Where DOS has no exact code, the code chosen is one whose message tells
// the user something true.
constexpr ErrnoMapping kErrnoTable[] = {
    {ENOENT, kFileNotFound},     {ENOTDIR, kPathNotFound},      {ENAMETOOLONG, kPathNotFound},
    {ELOOP, kPathNotFound},      {EMFILE, kTooManyOpenFiles},   {ENFILE, kTooManyOpenFiles},
    {EACCES, kAccessDenied},     {EPERM, kAccessDenied},        {EROFS, kAccessDenied},
    {EISDIR, kAccessDenied},     {ETXTBSY, kSharingViolation},  {EBUSY, kSharingViolation},
    {EAGAIN, kSharingViolation},  // a lock another process holds
    {EBADF, kInvalidHandle},     {ENOMEM, kInsufficientMemory}, {EEXIST, kFileExists},
    {EIO, kFailOnCriticalError}, {ENXIO, kFailOnCriticalError}, {ENODEV, kFailOnCriticalError},
    {ENOSPC, kAccessDenied},  // only where a count cannot say it: writes answer short
    {EDQUOT, kAccessDenied},     {EFBIG, kAccessDenied},
};

}  // namespace

uint8_t dos_error(int error) {
    for (const ErrnoMapping& mapping : kErrnoTable) {
        if (mapping.error == error) return mapping.dos;
    }
    return kAccessDenied;
}

bool is_disk_full(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

}  // namespace posix
