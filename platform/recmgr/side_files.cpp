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
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/recmgr/recmgr.h"
#include "platform/recmgr/shm_room.h"

namespace recmgr {
namespace {

constexpr char kJournal[] = "-journal";
constexpr char kLog[] = "-wal";
constexpr char kShm[] = "-shm";

// The SQLite path of the file whose side files are guarded on this thread (the innermost
// guard's own copy; none when null), how its connection uses it, whether it waits for a
// side file being made, and what the guarded opens met. None of them has a destructor: an
// exit() from a signal handler that interrupted a call runs the destructors of the
// thread's variables, and a free there could wait for a lock of the allocator's that the
// interrupted call holds.
thread_local const std::string* t_guarded = nullptr;
thread_local GuardUse t_use = GuardUse::kWrite;
thread_local bool t_patient = false;
thread_local bool t_refused = false;
thread_local bool t_missing = false;
thread_local bool t_passing = false;

// The open() and unlink() SQLite's Unix file system used before the guard: its own, or
// one a test put there.
using OpenCall = int (*)(const char*, int, int);
using UnlinkCall = int (*)(const char*);
OpenCall g_next_open = nullptr;
UnlinkCall g_next_unlink = nullptr;

// The logs this process opened as a record file's own (device and inode), the newest last,
// so that the removal of one can tell it from a file put at its name since.
std::mutex g_logs_lock;
std::vector<std::pair<dev_t, ino_t>> g_logs;
constexpr size_t kLogsKept = 64;

void note_log(const struct stat& st) {
  const std::lock_guard<std::mutex> lock(g_logs_lock);
  const std::pair<dev_t, ino_t> log{st.st_dev, st.st_ino};
  if (std::find(g_logs.begin(), g_logs.end(), log) != g_logs.end()) return;
  if (g_logs.size() == kLogsKept) g_logs.erase(g_logs.begin());
  g_logs.push_back(log);
}

bool opened_as_log(const struct stat& st) {
  const std::lock_guard<std::mutex> lock(g_logs_lock);
  return std::find(g_logs.begin(), g_logs.end(), std::pair{st.st_dev, st.st_ino}) != g_logs.end();
}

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

// Why the log or shared memory of the record file at FULL, whose status is ST, is not to be
// taken, if it is not: it is not a regular file, or it has another name (a hard link
// carries its owner to whoever linked it, who may still write it, and what is written to
// the log is written to that other file); its owner may not write the record file; or users
// who may not write the record file may write it.
enum class Refusal { kNone, kShape, kOwner, kWider };

Refusal refusal(const std::string& full, const struct stat& st) {
  if (!S_ISREG(st.st_mode) || st.st_nlink > 1) return Refusal::kShape;
  struct stat file;
  if (stat(full.c_str(), &file) != 0 || !may_write(st.st_uid, file, full)) return Refusal::kOwner;
  return writers_within(st, file) ? Refusal::kNone : Refusal::kWider;
}

// True iff a log or shared memory with status ST, refused for WHY, may be one that a writer
// of the file has just made and is about to give the file's permissions and group: empty,
// its owner one who may write the file, only its permissions or group not yet the file's.
bool in_the_making(Refusal why, const struct stat& st) {
  return why == Refusal::kWider && st.st_size == 0;
}

// True iff the log or shared memory (SUFFIX) beside the record file at FULL is to be
// refused now: one in the making only when MAKING_REFUSED.
bool refused_beside(const std::string& full, const char* suffix, bool making_refused) {
  struct stat st;
  if (lstat((full + suffix).c_str(), &st) != 0) return false;
  const Refusal why = refusal(full, st);
  return why != Refusal::kNone && (making_refused || !in_the_making(why, st));
}

// A log or shared memory this process has just made (empty, its own, opened to be made)
// gets the record file's group when this process is a member of it, as one made in a
// set-group-ID directory does: SQLite gives it the record file's permissions, so that the
// group that may write it is then the one that may write the record file, and the file's
// other writers may use it. ST is updated. (Only where the file system cannot make the file
// whole before it is named: see make_whole.)
void give_file_group(int fd, const std::string& full, struct stat& st) {
  struct stat file;
  if (st.st_size != 0 || st.st_uid != geteuid() || stat(full.c_str(), &file) != 0 ||
      st.st_gid == file.st_gid) {
    return;
  }
  // (Refused to a process that is not a member: the file keeps the group it has.)
  if (fchown(fd, static_cast<uid_t>(-1), file.st_gid) == 0) st.st_gid = file.st_gid;
}

// Makes the log or shared memory PATH of the record file at FULL whole before it gets its
// name: a file without a name (O_TMPFILE) in the same directory is given MODE (the record
// file's permissions, as SQLite asks), the record file's group (and, as root, its owner),
// then linked in under PATH, which fails when something is there. Other writers thus never
// meet it with this process's umask or group, as they would between SQLite's open and its
// own change of them. Returns the descriptor (FLAGS' O_CLOEXEC kept); -1 with errno EEXIST
// when PATH is taken; kCannotMake when the file system cannot, for the plain open to make it.
constexpr int kCannotMake = -2;

int make_whole(const char* path, int flags, int mode, const std::string& full) {
  struct stat file;
  if (stat(full.c_str(), &file) != 0) return kCannotMake;
  const char* slash = std::strrchr(path, '/');
  const std::string dir = !slash ? "." : slash == path ? "/" : std::string(path, slash - path);
  const int fd = g_next_open(dir.c_str(), O_TMPFILE | O_RDWR | (flags & O_CLOEXEC), 0600);
  if (fd < 0) return kCannotMake;
  // (Refused to a process that is not a member of the file's group: it keeps its own.)
  (void)fchown(fd, geteuid() == 0 ? file.st_uid : static_cast<uid_t>(-1), file.st_gid);
  int linked = -1;
  if (fchmod(fd, static_cast<mode_t>(mode) & 0777) == 0) {
    // By the descriptor itself where the process may (root), else through its name in /proc.
    linked = linkat(fd, "", AT_FDCWD, path, AT_EMPTY_PATH);
    if (linked != 0 && errno != EEXIST) {
      char name[40];
      std::snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
      linked = linkat(AT_FDCWD, name, AT_FDCWD, path, AT_SYMLINK_FOLLOW);
    }
  }
  if (linked != 0) {
    const int e = errno;
    close(fd);
    errno = e;
    return e == EEXIST ? -1 : kCannotMake;
  }
  return fd;
}

int refuse() {
  t_refused = true;
  errno = EPERM;
  return -1;
}

// Fails an open as passing: a writer of the file may be making the file at that moment.
int pass() {
  t_passing = true;
  errno = EACCES;
  return -1;
}

// The file at PATH, as SQLite opens it for the guarded file: its one name is the path.
int open_record_file(const char* path, int flags, int mode) {
  const int fd = g_next_open(path, flags, mode);
  struct stat st;
  if (fd >= 0 && fstat(fd, &st) == 0 && st.st_nlink > 1) {
    close(fd);
    return refuse();
  }
  return fd;
}

// The open of a log or shared memory (SIDE) of the record file at BASE that failed with E:
// an EACCES or EPERM is looked at again, since the file may have been planted, or be in
// the making, after the look.
int failed_open(const std::string& base, const char* side, int e) {
  if (e == ENOENT) {
    t_missing = true;
  } else if (e == ELOOP || e == ENXIO || e == EEXIST) {
    t_refused = true;  // made a symbolic link, a FIFO, or a file that must be new, after the look
  } else if ((e == EACCES || e == EPERM) && side != kJournal) {
    if (refused_beside(base, side, !t_patient)) {
      t_refused = true;
    } else if (t_patient) {
      return pass();  // one this process may not open yet: a writer is making it
    }
  }
  errno = e;
  return -1;
}

int guarded_open(const char* path, int flags, int mode) {
  if (!t_guarded) return g_next_open(path, flags, mode);
  const std::string& base = *t_guarded;
  const size_t n = std::strlen(path);
  if (base.empty() || n < base.size() || std::memcmp(path, base.data(), base.size()) != 0) {
    return g_next_open(path, flags, mode);
  }
  if (n == base.size()) return open_record_file(path, flags, mode);
  const char* side = nullptr;
  for (const char* s : {kJournal, kLog, kShm}) {
    if (std::strcmp(path + base.size(), s) == 0) side = s;
  }
  if (!side) return g_next_open(path, flags, mode);
  const bool create = t_use == GuardUse::kCreate;
  if (side == kJournal || create) {
    // A journal is opened without being made only to see whether to roll it back, or to
    // roll it back; a create's temporary has nothing beside it that it did not make.
    if (!(flags & O_CREAT)) return refuse();
    flags |= O_EXCL;
  }
  const bool looked_refused =
      side == kJournal ? not_regular(path) : refused_beside(base, side, !t_patient);
  if (looked_refused || (side == kLog && refused_beside(base, kShm, !t_patient))) return refuse();
  // SQLite opens a log or shared memory read-only when it may not write it: never for a
  // process that may write the file while the one it may not open yet may be in the making.
  if (side != kJournal && t_use != GuardUse::kRead && (flags & O_ACCMODE) == O_RDONLY &&
      t_patient) {
    return pass();
  }
  int fd =
      side != kJournal && (flags & O_CREAT) ? make_whole(path, flags, mode, base) : kCannotMake;
  if (fd == -1 && create) return refuse();
  if (fd < 0) fd = g_next_open(path, flags | O_NONBLOCK | O_NOFOLLOW, mode);
  if (fd < 0) return failed_open(base, side, errno);
  struct stat st;
  Refusal why = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? Refusal::kNone : Refusal::kShape;
  if (why == Refusal::kNone && side != kJournal) {
    if (flags & O_CREAT) give_file_group(fd, base, st);
    why = refusal(base, st);
  }
  if (why != Refusal::kNone) {
    close(fd);
    // Empty and still with the permissions or group of its making: another writer has just
    // made it and is about to give it the file's.
    if (t_patient && in_the_making(why, st)) return pass();
    return refuse();
  }
  if (side == kLog) note_log(st);
  if (!(flags & O_NONBLOCK)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// SQLite removes a log once it has copied it into the file. One that has another name by
// then (given by a backup tool that links files while the log was in use) would stay under
// that name, a stale copy of writes that are in the file by now, for an open through that
// name to take: it is emptied first, so that nothing is left there to take. Only a log this
// process opened as a record file's own is emptied.
int guarded_unlink(const char* path) {
  const size_t n = std::strlen(path);
  struct stat st, open_st;
  if (n > std::strlen(kLog) && std::strcmp(path + n - std::strlen(kLog), kLog) == 0 &&
      lstat(path, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1 && opened_as_log(st)) {
    const int fd = open(path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && fstat(fd, &open_st) == 0 && open_st.st_dev == st.st_dev &&
        open_st.st_ino == st.st_ino) {
      (void)ftruncate(fd, 0);
    }
    if (fd >= 0) close(fd);
  }
  return g_next_unlink(path);
}

// Puts the guard under SQLite's Unix file systems (they share one system-call table), once:
// their open() and their unlink().
void install() {
  install_shm_room();
  static const bool installed = [] {
    sqlite3_vfs* unix_vfs = sqlite3_vfs_find("unix");
    if (!unix_vfs || unix_vfs->iVersion < 3 || !unix_vfs->xGetSystemCall) return false;
    g_next_open = reinterpret_cast<OpenCall>(unix_vfs->xGetSystemCall(unix_vfs, "open"));
    g_next_unlink = reinterpret_cast<UnlinkCall>(unix_vfs->xGetSystemCall(unix_vfs, "unlink"));
    return g_next_open && g_next_unlink &&
           unix_vfs->xSetSystemCall(unix_vfs, "open",
                                    reinterpret_cast<sqlite3_syscall_ptr>(guarded_open)) ==
               SQLITE_OK &&
           unix_vfs->xSetSystemCall(unix_vfs, "unlink",
                                    reinterpret_cast<sqlite3_syscall_ptr>(guarded_unlink)) ==
               SQLITE_OK;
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
  if (stat(full.c_str(), &st) == 0 && st.st_nlink > 1) return BST_SIDE_FILE;
  if (lstat((full + kJournal).c_str(), &st) == 0) return BST_SIDE_FILE;
  // (One that a writer may be making is left to the guard, which waits for its making.)
  if (refused_beside(full, kLog, false) || refused_beside(full, kShm, false)) return BST_SIDE_FILE;
  return BST_OK;
}

SideFileGuard::SideFileGuard(const std::string& full, GuardUse use)
    : path_(full), previous_(t_guarded), previous_use_(t_use), previous_patient_(t_patient) {
  install();
  t_guarded = &path_;
  t_use = use;
  t_patient = false;
}

SideFileGuard::~SideFileGuard() {
  t_guarded = previous_;
  t_use = previous_use_;
  t_patient = previous_patient_;
  forget_side_files();
}

void SideFileGuard::wait_for_makers(bool on) { t_patient = on; }

bool side_file_refused() { return t_refused; }
bool side_file_missing() { return t_missing; }
bool side_file_passing() { return t_passing; }

void forget_side_files() {
  t_refused = false;
  t_missing = false;
  t_passing = false;
}

}  // namespace recmgr
