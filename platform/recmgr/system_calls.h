// SQLite's Unix file systems make their system calls through one table of their own, in which
// a call can be replaced. The record manager puts its own in place of some (the guard under
// the opens of the files beside a record file, the table of descriptors, the reservation under
// the shared memory's mappings), each calling the one in place before it.
#pragma once

#include <sqlite3.h>

namespace recmgr {

// Puts CALL in place of SQLite's system call NAME and sets *NEXT to the one in place before;
// false, nothing replaced, where SQLite has no such table or no such call.
template <typename Call>
bool replace_system_call(const char* name, Call call, Call* next) {
  sqlite3_vfs* unix_vfs = sqlite3_vfs_find("unix");
  if (!unix_vfs || unix_vfs->iVersion < 3 || !unix_vfs->xGetSystemCall) return false;
  *next = reinterpret_cast<Call>(unix_vfs->xGetSystemCall(unix_vfs, name));
  return *next && unix_vfs->xSetSystemCall(
                      unix_vfs, name, reinterpret_cast<sqlite3_syscall_ptr>(call)) == SQLITE_OK;
}

}  // namespace recmgr
