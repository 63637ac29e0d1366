// The one mapping from host errno values to run-time errors: a table of
// failures of the medium, met by any call, and a table of rows that depend on
// the call. The channels (channels.cpp) only ask; they never look at errno.
#include "files/host_failures.hpp"

#include <cerrno>

#include "base/errors.hpp"

namespace tvg {
namespace {

struct CallRow {
  HostCall call;
  int host_error;
  int runtime_error;
};

// Rows that depend on the call; looked at first.
constexpr CallRow kByCall[] = {
    {HostCall::open, ENOTDIR, kPathNotFound},  // a directory of the path is a file
    {HostCall::open, EIO, kDeviceIoError},
    {HostCall::open_write_only, EIO, kDeviceIoError},
    {HostCall::create, ENOENT, kPathNotFound},
    {HostCall::create, ENOTDIR, kPathNotFound},
    {HostCall::create, EIO, kDeviceIoError},
    {HostCall::stat, EIO, kDeviceIoError},
    {HostCall::read, EIO, kDiskMediaError},  // unreadable medium
    {HostCall::write, EIO, kDeviceFault},    // write fault
    {HostCall::sync, EIO, kDeviceFault},
    {HostCall::close, EIO, kDeviceFault},  // a deferred write failed
    // A file system without locks: the file cannot be reached as it must
    // be, which is no question of rights.
    {HostCall::lock, ENOLCK, kPathFileAccessError},
};

struct MediumRow {
  int host_error;
  int runtime_error;
};

// Failures of the medium, whichever call meets them.
constexpr MediumRow kMedium[] = {
    {ENOSPC, kDiskFull},
    {EFBIG, kDiskFull},
    {EDQUOT, kDiskFull},
    {EROFS, kPermissionDenied},  // write-protected
    // Sharing and lock conflicts (EWOULDBLOCK is EAGAIN here).
    {ETXTBSY, kPermissionDenied},
    {EAGAIN, kPermissionDenied},
    {EBUSY, kPermissionDenied},
    // A unit that does not exist.
    {ENXIO, kDeviceUnavailable},
    {ENODEV, kDeviceUnavailable},
    {ENOMEDIUM, kDiskNotReady},
    {EMEDIUMTYPE, kDiskMediaError},  // unrecognised format
    {EUCLEAN, kDiskMediaError},      // damaged file system
};

}  // namespace

int runtime_error_for(HostCall call, int error) {
  if (call == HostCall::seek) return kBadRecordNumber;
  for (const auto& row : kByCall) {
    if (row.call == call && row.host_error == error) return row.runtime_error;
  }
  for (const auto& row : kMedium) {
    if (row.host_error == error) return row.runtime_error;
  }
  // Refused access, no free handle, not a regular file, anything else.
  return kPathFileAccessError;
}

bool means_absent(int error) { return error == ENOENT; }

bool means_access_refused(int error) { return error == EACCES || error == EPERM || error == ETXTBSY; }

}  // namespace tvg
