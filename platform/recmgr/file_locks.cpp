// Who holds a lock on a file, asked through a descriptor this process's connections have of
// it or through one opened for the look; and the table of those descriptors, kept through
// SQLite's own open() and close().
#include "platform/recmgr/file_locks.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/recmgr/system_calls.h"

namespace recmgr {
namespace {

// A descriptor SQLite's open() returned and its close() has not yet closed, with the file's
// device and inode number and the path it was opened by; or, with an empty path, one that a
// look opened of such a file, kept until no descriptor of SQLite's has the file any more.
struct Descriptor {
  int fd;
  dev_t dev;
  ino_t ino;
  std::string path;
  bool kept = false;
};

// The table and its lock. Every use of a descriptor found in it is made under the lock, so
// that SQLite's close() of it waits for the look; a look that opens a file of its own closes
// or keeps it under the lock too, so that no connection opens that file meanwhile and takes
// locks that the close would end. Made in place and never destroyed: SQLite may close a file
// while the process ends.
std::mutex& g_lock = *new std::mutex;
std::vector<Descriptor>& g_table = *new std::vector<Descriptor>;

using OpenCall = int (*)(const char*, int, int);
using CloseCall = int (*)(int);
OpenCall g_next_open = nullptr;
CloseCall g_next_close = nullptr;

bool same_file(const Descriptor& d, const struct stat& st) {
  return d.dev == st.st_dev && d.ino == st.st_ino;
}

// One of SQLite's descriptors of the file whose status is ST, or nullptr. Under the lock.
const Descriptor* sqlites(const struct stat& st) {
  for (const Descriptor& d : g_table) {
    if (!d.kept && same_file(d, st)) return &d;
  }
  return nullptr;
}

// Closes FD, or keeps it while SQLite has the same file open. Under the lock.
void close_or_keep(int fd) {
  struct stat st;
  if (fstat(fd, &st) == 0 && sqlites(st)) {
    g_table.push_back(Descriptor{fd, st.st_dev, st.st_ino, std::string(), true});
    return;
  }
  close(fd);
}

int tracked_open(const char* path, int flags, int mode) {
  const int fd = g_next_open(path, flags, mode);
  struct stat st;
  if (fd >= 0 && fstat(fd, &st) == 0) {
    const std::lock_guard<std::mutex> lock(g_lock);
    g_table.push_back(Descriptor{fd, st.st_dev, st.st_ino, path});
  }
  return fd;
}

// SQLite's close(): the descriptor leaves the table, and, when it was SQLite's last of its
// file, so do the descriptors kept for that file, closed first (the process's locks on the
// file go with SQLite's last descriptor anyway).
int tracked_close(int fd) {
  const std::lock_guard<std::mutex> lock(g_lock);
  const auto it = std::find_if(g_table.begin(), g_table.end(),
                               [fd](const Descriptor& d) { return d.fd == fd && !d.kept; });
  if (it != g_table.end()) {
    struct stat st {};
    st.st_dev = it->dev;
    st.st_ino = it->ino;
    g_table.erase(it);
    if (!sqlites(st)) {
      std::erase_if(g_table, [&](const Descriptor& d) {
        if (!d.kept || !same_file(d, st)) return false;
        close(d.fd);
        return true;
      });
    }
  }
  return g_next_close(fd);
}

}  // namespace

void track_descriptors() {
  static const bool installed = replace_system_call("open", &tracked_open, &g_next_open) &&
                                replace_system_call("close", &tracked_close, &g_next_close);
  (void)installed;
}

bool open_here(const struct stat& st) {
  const std::lock_guard<std::mutex> lock(g_lock);
  return sqlites(st) != nullptr;
}

bool open_here_elsewhere(const struct stat& st, const char* path) {
  const std::lock_guard<std::mutex> lock(g_lock);
  return std::any_of(g_table.begin(), g_table.end(), [&](const Descriptor& d) {
    return !d.kept && same_file(d, st) && d.path != path;
  });
}

bool look_at(const std::string& path, const struct stat* want,
             const std::function<void(int)>& look) {
  const std::lock_guard<std::mutex> lock(g_lock);
  struct stat st;
  if (want) {
    st = *want;
  } else if (stat(path.c_str(), &st) != 0) {
    return false;
  }
  if (const Descriptor* d = sqlites(st)) {
    look(d->fd);
    return true;
  }
  const int fd =
      open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (want ? O_NOFOLLOW : 0));
  if (fd < 0) return false;
  struct stat opened;
  const bool same = fstat(fd, &opened) == 0 &&
                    (!want || (opened.st_dev == want->st_dev && opened.st_ino == want->st_ino));
  if (same) look(fd);
  close_or_keep(fd);
  if (!same) errno = ESTALE;
  return same;
}

void let_go(int fd) {
  const std::lock_guard<std::mutex> lock(g_lock);
  close_or_keep(fd);
}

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
  Held held = Held::kUnknown;
  look_at(path, &st, [&](int fd) { held = lock_held(fd, start, len); });
  return held;
}

void descriptors_before_fork() { g_lock.lock(); }
void descriptors_after_fork() { g_lock.unlock(); }

}  // namespace recmgr
