// The watch that lets a reader alone with its record file keep its connection between calls.
// Such a connection (Access::kDetached in store.h) takes no lock and keeps the pages it read,
// so it may serve a call only while the file is as it was when the connection was made. A
// watch holds while nothing lies beside the file (no log, shared memory or journal: no
// writer has it open), the path still names the same file of the same size and times, and
// the system has sent no notice (inotify) of a write, a change of its attributes or names, or
// a lost notice since the watch began. Anything else, or any failure, ends the watch, and the
// reader connects afresh, through every check of a connect. All use is under the manager's
// lock. The process has one notice channel, shared by its watches and taken while it has
// one; a forked child drops its copy unread, so that it never takes its parent's notices.
#pragma once

#include <linux/magic.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace recmgr {

// The file systems that send a notice for every write of a file: local ones. On any other
// (a network file system, where another machine writes unseen) a watch never holds.
inline bool watchable_file_system(long type) {
  constexpr long kLocal[] = {EXT4_SUPER_MAGIC, XFS_SUPER_MAGIC, BTRFS_SUPER_MAGIC, TMPFS_MAGIC,
                             F2FS_SUPER_MAGIC};
  for (long t : kLocal) {
    if (type == t) return true;
  }
  return false;
}

// One reader's watch of one record file. Starts before the connection reads the file, and
// holds from keep() on while the file stays as it was.
class FileWatch {
 public:
  FileWatch() = default;
  ~FileWatch() { drop(); }
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  // Begins watching the record file whose SQLite path is FULL, before a connection reads it;
  // the watch held so far is dropped. A failure leaves no watch.
  void start(const std::string& full);
  // Once the connection is made: holds the watch when CONNECTED (a reader alone was
  // connected) and the file is still as it was at start(), else drops it.
  void keep(bool connected);
  // True iff the watch holds and the file is as it was at start(); else the watch is dropped.
  bool unchanged();

 private:
  bool still() const;
  void drop();

  std::string full_;
  int wd_ = -1;        // the notice channel's watch of the file, -1 for none
  uint64_t seen_ = 0;  // its count of notices at start()
  bool held_ = false;  // keep() found the file unchanged
  struct stat st_ {};  // the file at start()
};

}  // namespace recmgr
