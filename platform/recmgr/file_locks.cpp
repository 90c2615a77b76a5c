// Who holds a lock on a file: the system's table of locks, then the file itself.
#include "platform/recmgr/file_locks.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace recmgr {

LockTable::LockTable() {
  // Lines such as "3: POSIX  ADVISORY  READ 1234 fd:00:5678 1073741826 1073742335", one per
  // lock held ("OFDLCK" and "FLOCK" for the other kinds, "EOF" for an open end); a lock that
  // is waited for follows its holder, behind "->".
  FILE* f = std::fopen("/proc/locks", "re");
  if (!f) return;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    char kind[16], end[32];
    long pid;
    unsigned major, minor;
    unsigned long long ino;
    long long start;
    if (std::strstr(line, "->") ||
        std::sscanf(line, "%*d: %15s %*s %*s %ld %x:%x:%llu %lld %31s", kind, &pid, &major, &minor,
                    &ino, &start, end) != 7) {
      continue;
    }
    const bool eof = std::strcmp(end, "EOF") == 0;
    locks_.push_back(Lock{static_cast<pid_t>(pid), major, minor, static_cast<ino_t>(ino),
                          static_cast<off_t>(start), eof ? -1 : std::atoll(end)});
  }
  std::fclose(f);
}

bool LockTable::ours(const struct stat& st) const {
  // (On an inode of that number on any device: the table may name the file's device
  // otherwise than its status does, and a close must not end such a lock.)
  for (const Lock& l : locks_) {
    if (l.ino == st.st_ino && l.pid == getpid()) return true;
  }
  return false;
}

LockTable::Held LockTable::held(const std::string& path, const struct stat& st, off_t start,
                                off_t len) const {
  const off_t last = len == 0 ? -1 : start + len - 1;
  for (const Lock& l : locks_) {
    if (l.ino != st.st_ino || l.major != major(st.st_dev) || l.minor != minor(st.st_dev)) continue;
    if ((l.end == -1 || l.end >= start) && (last == -1 || l.start <= last)) return Held::kYes;
  }
  if (ours(st)) return Held::kNo;  // the table shows every lock of this process
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Held::kUnknown;
  struct stat opened;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = len;
  Held held = Held::kUnknown;
  if (fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino &&
      fcntl(fd, F_OFD_GETLK, &lock) == 0) {
    held = lock.l_type == F_UNLCK ? Held::kNo : Held::kYes;
  }
  close(fd);
  return held;
}

}  // namespace recmgr
