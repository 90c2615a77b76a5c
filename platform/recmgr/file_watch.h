// The watch that tells a reader alone with its record file whether the file stayed as it was
// while the reader's connection read it. Such a connection (Access::kDetached in store.h)
// takes no lock and keeps the pages it read, so a call it served counts only if the file was
// unchanged from the connection's making to the call's end: nothing lying beside the file (no
// log, shared memory or journal: no writer has it open), the path still naming the same file
// of the same size and times, and, where the system sends them, no notice (inotify) of a
// write, a change of its attributes or names, or a lost notice since the watch began. The
// connection is kept from one call to the next only where notices come. All use is under the
// manager's lock. The process has one notice channel, shared by its watches and taken while
// it has one; a forked child drops its copy unread, so that it never takes its parent's
// notices.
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

// One reader's watch of one record file, from before its connection reads the file.
class FileWatch {
 public:
  FileWatch() = default;
  ~FileWatch() { drop(); }
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  // Begins watching the record file whose SQLite path is FULL, before a connection reads it;
  // the watch held so far is dropped.
  void start(const std::string& full);
  // Ends the watch (a connection that is not a reader alone's needs none).
  void drop();
  // True iff the file is as it was at start(). False when start() could not look at it.
  bool unchanged();
  // True iff notices come for the file: only then may a connection serve more than the call
  // it was made for, each call's look after it telling whether the file changed since.
  bool notified() const { return wd_ >= 0; }

 private:
  std::string full_;
  bool begun_ = false;  // start() found the file and noted its status
  int wd_ = -1;         // the notice channel's watch of the file, -1 for none
  uint64_t seen_ = 0;   // its count of notices at start()
  struct stat st_ {};   // the file at start()
};

}  // namespace recmgr
