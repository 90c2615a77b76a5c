// Who holds a lock on a file: SQLite's connections hold theirs (fcntl record locks of the
// process) for their whole life, on the record file and on its shared memory, so the locks
// tell whether a file is in use, and under which name. A lock is looked up in the system's
// table (/proc/locks) and, where the table shows none, asked of the file itself through an
// open description of its own. A process's record locks on a file all end when it closes any
// descriptor of that file, so the file is never opened for that while the table shows a lock
// of this process on it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace recmgr {

// SQLite's locks: a connection's shared lock on the record file (a read lock on these bytes,
// held for as long as the connection lives in WAL mode), and its lock on the shared memory's
// byte that tells the shared memory is in use (likewise).
constexpr off_t kSharedFirst = 0x40000002;
constexpr off_t kSharedSize = 510;
constexpr off_t kShmInUseByte = 128;

// The system's table of record locks, read once; all are seen, those of processes in other
// process-id namespaces excepted.
class LockTable {
 public:
  LockTable();
  // What a look at the file at PATH, whose status is ST, finds of a lock on the LEN bytes
  // from START (LEN 0: to the end of the file): held (by any process, this one included),
  // free, or unknown (the file could not be opened to ask).
  enum class Held { kYes, kNo, kUnknown };
  Held held(const std::string& path, const struct stat& st, off_t start, off_t len) const;
  // True iff this process holds a lock on the file whose status is ST.
  bool ours(const struct stat& st) const;

 private:
  struct Lock {
    pid_t pid;
    unsigned major, minor;
    ino_t ino;
    off_t start, end;  // end -1: to the end of the file
  };
  std::vector<Lock> locks_;
};

}  // namespace recmgr
