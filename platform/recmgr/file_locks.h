// Who holds a lock on a file: SQLite's connections hold theirs (fcntl record locks of the
// process) for their whole life, on the record file and on its shared memory, so the locks
// tell whether a file is in use, and under which name. A lock is asked of the file itself,
// through an open description of its own, which sees every process's locks, this one's
// too. A process's record locks on a file all end when it closes any descriptor of that
// file, so where this process has the file open already, one of those descriptors is asked,
// and none is opened and closed.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace recmgr {

// SQLite's locks: a connection's shared lock on the record file (a read lock on these bytes,
// held for as long as the connection lives in WAL mode), and its lock on the shared memory's
// byte that tells the shared memory is in use (likewise).
constexpr off_t kSharedFirst = 0x40000002;
constexpr off_t kSharedSize = 510;
constexpr off_t kShmInUseByte = 128;

// True iff this process has a descriptor open on the file whose status is ST, other than
// BESIDES (a close of another descriptor of it would end this process's locks on it).
bool open_here(const struct stat& st, int besides = -1);

// What a look at the file at PATH, whose status is ST, finds of a lock on the LEN bytes from
// START (LEN 0: to the end of the file): held (by any process, this one included), free, or
// unknown (the file could not be opened to ask).
enum class Held { kYes, kNo, kUnknown };
Held lock_held(const std::string& path, const struct stat& st, off_t start, off_t len);
// The same asked on FD, a descriptor of the file.
Held lock_held(int fd, off_t start, off_t len);

}  // namespace recmgr
