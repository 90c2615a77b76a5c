// The files beside a record file: the look an open takes at them before SQLite does, and the
// guard under SQLite's own opens of them (its system-call table's open()), for a file
// planted between the look and SQLite's open.
#include "platform/recmgr/side_files.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/recmgr/recmgr.h"
#include "platform/recmgr/shm_room.h"

namespace recmgr {
namespace {

constexpr char kJournal[] = "-journal";
constexpr char kLog[] = "-wal";
constexpr char kShm[] = "-shm";

// The SQLite path of the file whose side files are guarded on this thread ("" for none),
// and what the guarded opens met.
thread_local std::string t_guarded;
thread_local bool t_refused = false;
thread_local bool t_missing = false;

// The open() SQLite's Unix file system used before the guard: its own, or one a test
// put there.
using OpenCall = int (*)(const char*, int, int);
OpenCall g_next_open = nullptr;

// True iff something that is not a regular file is at PATH.
bool not_regular(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

// True iff the user database makes UID a member of group GID: its primary group, or a group
// that lists it. A uid the database does not know is a member of none.
bool in_group(uid_t uid, gid_t gid) {
  std::vector<char> buf(16 * 1024);
  struct passwd pw;
  struct passwd* found = nullptr;
  int e;
  while ((e = getpwuid_r(uid, &pw, buf.data(), buf.size(), &found)) == ERANGE &&
         buf.size() < (1u << 20)) {
    buf.resize(buf.size() * 2);
  }
  if (e != 0 || !found) return false;
  if (pw.pw_gid == gid) return true;
  std::vector<gid_t> groups(64);
  for (;;) {
    int n = static_cast<int>(groups.size());
    if (getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &n) >= 0) {
      groups.resize(static_cast<size_t>(n));
      break;
    }
    // Too small: N is now the number there is (at most the system's limit on groups).
    if (n <= static_cast<int>(groups.size()) || n > (1 << 17)) return false;
    groups.resize(static_cast<size_t>(n));
  }
  return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// True iff the user UID may write the record file at FULL, whose status is FILE: UID is
// root or the file's owner, the file is writable by all, or writable by its group and UID
// is a member of that group; or UID is this process's own user and this process may write
// the file (through a group or an access list the user database does not show).
bool may_write(uid_t uid, const struct stat& file, const std::string& full) {
  if (uid == 0 || uid == file.st_uid || (file.st_mode & S_IWOTH)) return true;
  if (uid == geteuid() && faccessat(AT_FDCWD, full.c_str(), W_OK, AT_EACCESS) == 0) return true;
  return (file.st_mode & S_IWGRP) && in_group(uid, file.st_gid);
}

// True iff every user whom the permissions of a log or shared memory (SIDE) let write it
// may write the record file (FILE) too: the side file is writable by all only when the
// record file is, and by its group only when it is the record file's group and that group
// may write the record file (or all may).
bool writers_within(const struct stat& side, const struct stat& file) {
  if (file.st_mode & S_IWOTH) return true;
  if (side.st_mode & S_IWOTH) return false;
  return !(side.st_mode & S_IWGRP) || ((file.st_mode & S_IWGRP) && side.st_gid == file.st_gid);
}

// True iff the log or shared memory of the record file at FULL, whose status is ST, is not
// to be taken: it is not a regular file; it has another name (a hard link carries its
// owner to whoever linked it, who may still write it, and what is written to the log is
// written to that other file); its owner may not write the record file; or users who may
// not write the record file may write it.
bool refused(const std::string& full, const struct stat& st) {
  if (!S_ISREG(st.st_mode) || st.st_nlink > 1) return true;
  struct stat file;
  return stat(full.c_str(), &file) != 0 || !may_write(st.st_uid, file, full) ||
         !writers_within(st, file);
}

// A log or shared memory this process has just made (empty, its own, opened to be made)
// gets the record file's group when this process is a member of it, as one made in a
// set-group-ID directory does: SQLite gives it the record file's permissions, so that the
// group that may write it is then the one that may write the record file, and the file's
// other writers may use it. ST is updated.
void give_file_group(int fd, const std::string& full, struct stat& st) {
  struct stat file;
  if (st.st_size != 0 || st.st_uid != geteuid() || stat(full.c_str(), &file) != 0 ||
      st.st_gid == file.st_gid) {
    return;
  }
  // (Refused to a process that is not a member: the file keeps the group it has.)
  if (fchown(fd, static_cast<uid_t>(-1), file.st_gid) == 0) st.st_gid = file.st_gid;
}

// True iff a log or shared memory (SUFFIX) that is not to be taken lies beside the record
// file at FULL.
bool refused_beside(const std::string& full, const char* suffix) {
  struct stat st;
  return lstat((full + suffix).c_str(), &st) == 0 && refused(full, st);
}

int refuse() {
  t_refused = true;
  errno = EPERM;
  return -1;
}

int guarded_open(const char* path, int flags, int mode) {
  const std::string& base = t_guarded;
  const size_t n = std::strlen(path);
  const char* side = nullptr;
  if (!base.empty() && n > base.size() && std::memcmp(path, base.data(), base.size()) == 0) {
    for (const char* s : {kJournal, kLog, kShm}) {
      if (std::strcmp(path + base.size(), s) == 0) side = s;
    }
  }
  if (!side) return g_next_open(path, flags, mode);
  if (side == kJournal) {
    // Opened without being made only to see whether to roll it back, or to roll it back.
    if (!(flags & O_CREAT)) return refuse();
    flags |= O_EXCL;
  }
  const bool looked_refused = side == kJournal ? not_regular(path) : refused_beside(base, side);
  if (looked_refused || (side == kLog && refused_beside(base, kShm))) return refuse();
  const int fd = g_next_open(path, flags | O_NONBLOCK | O_NOFOLLOW, mode);
  if (fd < 0) {
    const int e = errno;
    if (e == ENOENT) {
      t_missing = true;
    } else if (e == ELOOP || e == ENXIO || (side == kJournal && e == EEXIST)) {
      t_refused = true;  // made a symbolic link, a FIFO or a journal after the look
    }
    errno = e;
    return -1;
  }
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok && side != kJournal) {
    if (flags & O_CREAT) give_file_group(fd, base, st);
    ok = !refused(base, st);
  }
  if (!ok) {
    close(fd);
    return refuse();
  }
  if (!(flags & O_NONBLOCK)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Puts the guard under SQLite's Unix file systems (they share one system-call table), once.
void install() {
  install_shm_room();
  static const bool installed = [] {
    sqlite3_vfs* unix_vfs = sqlite3_vfs_find("unix");
    if (!unix_vfs || unix_vfs->iVersion < 3 || !unix_vfs->xGetSystemCall) return false;
    g_next_open = reinterpret_cast<OpenCall>(unix_vfs->xGetSystemCall(unix_vfs, "open"));
    return g_next_open &&
           unix_vfs->xSetSystemCall(
               unix_vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(guarded_open)) == SQLITE_OK;
  }();
  (void)installed;
}

}  // namespace

int16_t sqlite_path(const std::string& os_path, std::string& full) {
  sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  if (!vfs) return BST_IO_ERROR;
  // SQLite's own rule: the whole path and the longest name beside it ("-journal") must fit.
  std::string buf(static_cast<size_t>(vfs->mxPathname) + 1, '\0');
  const int rc = vfs->xFullPathname(vfs, os_path.c_str(), vfs->mxPathname + 1, buf.data());
  if ((rc & 0xFF) != SQLITE_OK) return BST_BAD_PATH;
  buf.resize(std::strlen(buf.c_str()));
  if (buf.size() + std::strlen(kJournal) > static_cast<size_t>(vfs->mxPathname)) {
    return BST_BAD_PATH;
  }
  full = std::move(buf);
  return BST_OK;
}

int16_t check_side_files(const std::string& full) {
  struct stat st;
  if (lstat((full + kJournal).c_str(), &st) == 0) return BST_SIDE_FILE;
  if (refused_beside(full, kLog) || refused_beside(full, kShm)) return BST_SIDE_FILE;
  return BST_OK;
}

SideFileGuard::SideFileGuard(const std::string& full) : previous_(t_guarded) {
  install();
  t_guarded = full;
}

SideFileGuard::~SideFileGuard() {
  t_guarded = previous_;
  forget_side_files();
}

bool side_file_refused() { return t_refused; }
bool side_file_missing() { return t_missing; }

void forget_side_files() {
  t_refused = false;
  t_missing = false;
}

}  // namespace recmgr
