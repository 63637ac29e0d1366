// How a failed host file-system call becomes a numbered run-time error.
#pragma once

namespace tvg {

enum class HostCall {
  open,             // open_read_write
  open_write_only,  // the probe after a refused open
  create,
  stat,
  read,
  write,
  seek,
  sync,
  close,
  lock,  // the lock held from a burst's first write-out to its commit
};

// The run-time error for `error` (an errno value or kNotRegularFile) met by
// `call`. Disk full (61) wherever ENOSPC, EFBIG or EDQUOT occur.
int runtime_error_for(HostCall call, int error);

// An open that failed because nothing is there by that name: create it.
bool means_absent(int error);

// An open refused for want of access (rights, or the file in use): the
// write-only probe follows.
bool means_access_refused(int error);

}  // namespace tvg
