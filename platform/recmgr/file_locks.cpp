// Who holds a lock on a file: asked through a descriptor this process has of it, or through
// one opened for the look.
#include "platform/recmgr/file_locks.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace recmgr {
namespace {

// A descriptor of this process open on the file whose status is ST, other than BESIDES, or
// -1.
int descriptor_of(const struct stat& st, int besides = -1) {
  DIR* d = opendir("/proc/self/fd");
  if (!d) return -1;
  int found = -1;
  while (const dirent* e = readdir(d)) {
    char* end = nullptr;
    const long fd = strtol(e->d_name, &end, 10);
    struct stat open_st;
    if (end == e->d_name || *end != '\0' || fd == dirfd(d) || fd == besides ||
        fstat(static_cast<int>(fd), &open_st) != 0) {
      continue;
    }
    if (open_st.st_dev == st.st_dev && open_st.st_ino == st.st_ino) {
      found = static_cast<int>(fd);
      break;
    }
  }
  closedir(d);
  return found;
}

}  // namespace

bool open_here(const struct stat& st, int besides) { return descriptor_of(st, besides) >= 0; }

Held lock_held(int fd, off_t start, off_t len) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = len;
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return Held::kUnknown;
  return lock.l_type == F_UNLCK ? Held::kNo : Held::kYes;
}

Held lock_held(const std::string& path, const struct stat& st, off_t start, off_t len) {
  if (const int fd = descriptor_of(st); fd >= 0) return lock_held(fd, start, len);
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Held::kUnknown;
  struct stat opened;
  const Held held =
      fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino
          ? lock_held(fd, start, len)
          : Held::kUnknown;
  close(fd);
  return held;
}

}  // namespace recmgr
