// The files beside a record file: the look an open takes at them before SQLite does, and the
// guard under SQLite's own opens of them (its system-call table's open()), for a file
// planted between the look and SQLite's open.
#include "platform/recmgr/side_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/recmgr/file_locks.h"
#include "platform/recmgr/recmgr.h"
#include "platform/recmgr/shm_room.h"
#include "platform/recmgr/system_calls.h"

namespace recmgr {
namespace {

constexpr char kJournal[] = "-journal";
constexpr char kLog[] = "-wal";
constexpr char kShm[] = "-shm";

// The mark that ties a record file to the logs and shared memory made for it, an extended
// attribute. A new file gets one from its create (an older file from its first writer since);
// each log and shared memory a writer makes gets the mark of the file it is made for, with
// that file's identity, so that a copy of the file (cp -a keeps the attribute) can be told
// from the file itself, and with its own identity, so that the log as it was made (at its
// name, or renamed with its file) can be told from a copy of it. Little-endian:
//   on a record file:           [0..15] the file's id, random bytes; [16..23] the number of
//                               the last log made for it (none in an earlier build's mark)
//   on a log or shared memory:  [0..15] its file's id, [16..23] that file's inode number,
//                               [24..31] its birth time's seconds, [32..35] nanoseconds,
//                               [36..39] its generation number; [40..63] the same four of
//                               the log or shared memory itself
// (Logs made by an earlier build carry the first 36 bytes only.) Each log also carries its
// number, one more than the last of its file before it, 8 bytes little-endian in an attribute
// of its own (which a log of an earlier build lacks, and which that build never reads), so
// that a log older than the file's last writes can be told from the one they went through.
constexpr char kMarkName[] = "user.recmgr.file";
constexpr char kLogNumberName[] = "user.recmgr.log";
constexpr size_t kIdLen = 16;
constexpr size_t kFileMarkLen = kIdLen + 8;
constexpr size_t kOldSideMarkLen = 36;
constexpr size_t kSideMarkLen = 64;
constexpr size_t kMadeForAt = 16, kOwnAt = 40;

// A log no longer than its header holds no writes: every write it took is in its file (a
// writer's close copies it there and empties it). It is nobody's last writes, so neither its
// age nor where it lies refuses an open or a create.
constexpr off_t kLogHeaderBytes = 32;
bool holds_writes(const struct stat& log) { return log.st_size > kLogHeaderBytes; }

// The SQLite path and the identity of the file whose side files are guarded on this
// thread (the innermost guard's own copies; none when null), how its connection uses it,
// whether it waits for a side file being made, and what the guarded opens met. None of
// them has a destructor: an exit() from a signal handler that interrupted a call runs the
// destructors of the thread's variables, and a free there could wait for a lock of the
// allocator's that the interrupted call holds.
thread_local const std::string* t_guarded = nullptr;
thread_local const FileId* t_file = nullptr;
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

// The logs and shared memories this process opened as a record file's own (device and
// inode), the newest last, so that the removal of one can tell it from a file put at its name
// since.
std::mutex g_opened_lock;
std::vector<std::pair<dev_t, ino_t>> g_opened;
constexpr size_t kOpenedKept = 128;

void note_opened(const struct stat& st) {
  const std::lock_guard<std::mutex> lock(g_opened_lock);
  const std::pair<dev_t, ino_t> file{st.st_dev, st.st_ino};
  if (std::find(g_opened.begin(), g_opened.end(), file) != g_opened.end()) return;
  if (g_opened.size() == kOpenedKept) g_opened.erase(g_opened.begin());
  g_opened.push_back(file);
}

bool opened_here(const struct stat& st) {
  const std::lock_guard<std::mutex> lock(g_opened_lock);
  return std::find(g_opened.begin(), g_opened.end(), std::pair{st.st_dev, st.st_ino}) !=
         g_opened.end();
}

// True iff a connection of any process, this one included, may have the (regular) shared
// memory at PATH open: every connection to a file holds a lock on it for as long as it lives.
// One that cannot be looked at counts as in use.
bool in_use(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // (A connection of this process's own: its own lock of the name is not seen through its own
  // descriptor.)
  return open_here(st) || lock_held(path, st, 0, 0) != Held::kNo;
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

uint64_t get_le(const unsigned char* at, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | at[i];
  return v;
}

void put_le(unsigned char* at, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Where a file comes from: its identity and its mark, if it carries one (see kMarkName), and,
// for a log, its number (0: none).
struct Origin {
  FileId id;
  size_t mark_len = 0;
  unsigned char mark[kSideMarkLen];
  uint64_t number = 0;

  bool marked() const { return mark_len >= kIdLen; }
  bool born_known() const { return id.born_sec != 0 || id.born_nsec != 0; }
  // A record file's: the number of the last log made for it (0: none known).
  uint64_t last_log() const { return mark_len >= kFileMarkLen ? get_le(mark + kIdLen, 8) : 0; }
};

// The identity as a mark carries it (20 bytes).
void put_id(unsigned char* at, const FileId& id) {
  put_le(at, id.ino, 8);
  put_le(at + 8, static_cast<uint64_t>(id.born_sec), 8);
  put_le(at + 16, id.born_nsec, 4);
}

// True iff the identity that a mark carries at AT (20 bytes, or 16 in an earlier build's)
// is ID; a generation number unknown on either side (zero) is passed over.
bool names(const unsigned char* at, size_t len, const FileId& id) {
  unsigned char want[20];
  put_id(want, id);
  if (std::memcmp(at, want, 20) != 0) return false;
  if (len < 24) return true;
  const uint64_t gen = get_le(at + 20, 4);
  return gen == 0 || id.gen == 0 || gen == id.gen;
}

FileId id_of(const struct statx& stx, int fd) {
  FileId id;
  id.ino = stx.stx_ino;
  if (stx.stx_mask & STATX_BTIME) {
    id.born_sec = stx.stx_btime.tv_sec;
    id.born_nsec = stx.stx_btime.tv_nsec;
  }
  unsigned long gen = 0;  // (the file systems that keep one write 32 bits of it)
  if (fd >= 0 && ioctl(fd, FS_IOC_GETVERSION, &gen) == 0) id.gen = static_cast<uint32_t>(gen);
  return id;
}

// The origin of the file open on FD, or at PATH (a symbolic link not followed) when FD is -1,
// where its generation number is not read.
Origin origin_of(int fd, const char* path) {
  Origin o;
  struct statx stx;
  if ((fd >= 0 ? statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &stx)
               : statx(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &stx)) == 0) {
    o.id = id_of(stx, fd);
  }
  const ssize_t n = fd >= 0 ? fgetxattr(fd, kMarkName, o.mark, sizeof o.mark)
                            : lgetxattr(path, kMarkName, o.mark, sizeof o.mark);
  o.mark_len = n > 0 ? static_cast<size_t>(n) : 0;
  unsigned char number[8];
  if ((fd >= 0 ? fgetxattr(fd, kLogNumberName, number, sizeof number)
               : lgetxattr(path, kLogNumberName, number, sizeof number)) == sizeof number) {
    o.number = get_le(number, 8);
  }
  return o;
}

// The origin of the file at PATH (a log or shared memory, or a record file beside them), with
// its generation number, read on a descriptor of it (see look_at); without, where none can be
// had.
Origin origin_at(const std::string& path) {
  struct stat st;
  Origin o;
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      !look_at(path, &st, [&](int fd) { o = origin_of(fd, nullptr); })) {
    return origin_of(-1, path.c_str());
  }
  return o;
}

// The origin of the record file at FULL whose identity is ID.
Origin file_origin(const std::string& full, const FileId& id) {
  Origin o;
  o.id = id;
  const ssize_t n = lgetxattr(full.c_str(), kMarkName, o.mark, sizeof o.mark);
  o.mark_len = n > 0 ? static_cast<size_t>(n) : 0;
  return o;
}

// The mark of a log or shared memory whose identity is OWN, made for the record file whose
// origin is FILE (marked).
void side_mark(const Origin& file, const FileId& own, unsigned char* mark) {
  std::memcpy(mark, file.mark, kIdLen);
  put_id(mark + kMadeForAt, file.id);
  put_le(mark + kMadeForAt + 20, file.id.gen, 4);
  put_id(mark + kOwnAt, own);
  put_le(mark + kOwnAt + 20, own.gen, 4);
}

// True iff the log or shared memory whose origin is SIDE is still the very file it was made
// as: its mark names its own identity.
bool original(const Origin& side) {
  return side.mark_len == kSideMarkLen && names(side.mark + kOwnAt, 24, side.id);
}

// True iff the mark of the log or shared memory whose origin is SIDE says it was made for the
// record file whose identity is FILE.
bool made_for(const Origin& side, const FileId& file) {
  return side.mark_len >= kOldSideMarkLen &&
         names(side.mark + kMadeForAt, side.mark_len >= kSideMarkLen ? 24 : 20, file);
}

// True iff a log or shared memory whose origin is SIDE cannot belong to the record file whose
// origin is FILE. One that is still the very file it was made as belongs to the file it was
// made for alone, whatever the clock said (and whatever that file's mark, if it has lost it).
// Another (a copy, or one of an earlier build) cannot when both are marked and the ids differ
// (it was made for another file); or, unless its mark says it was made for this very file, when
// it was born before the file: a record file's own are always made after it, and a copy of the
// file put at the name is born after the logs its original left there.
bool apart(const Origin& side, const Origin& file) {
  const bool other_id =
      side.marked() && file.marked() && std::memcmp(side.mark, file.mark, kIdLen) != 0;
  if (original(side)) return other_id || !made_for(side, file.id);
  if (other_id) return true;
  if (file.marked() && made_for(side, file.id)) return false;
  return side.born_known() && file.born_known() &&
         (side.id.born_sec < file.id.born_sec ||
          (side.id.born_sec == file.id.born_sec && side.id.born_nsec < file.id.born_nsec));
}

// Why the log or shared memory of the record file at FULL, whose status is ST and whose origin
// is SIDE, is not to be taken, if it is not: it is not a regular file, or it has another name
// (a hard link carries its owner to whoever linked it, who may still write it, and what is
// written to the log is written to that other file); it belongs to another file (one that was
// at the name before, or that a file moved or copied to the name left behind); it is a log
// older than the file's last writes (its number is below that of the last log made for the
// file: the file was written without it, elsewhere perhaps, and copying it in would put older
// pages over newer ones), unless it holds no writes; its owner may not write the record file; users
// who may not write the record file may write it; or this process, a writer of the file (WRITER),
// may not write it. FILE_MARK is the record file's origin, read before SIDE: a log's number is
// never below the last that its file's mark named before, while it is the file's newest, so a log
// removed and another made between the two reads never passes for an older one.
enum class Refusal { kNone, kShape, kForeign, kStale, kOwner, kWider, kUnwritable };

Refusal refusal(const std::string& full, const struct stat& st, const Origin& side,
                const Origin& file_mark, bool writer, const std::string& path) {
  if (!S_ISREG(st.st_mode) || st.st_nlink > 1) return Refusal::kShape;
  if (apart(side, file_mark)) return Refusal::kForeign;
  if (side.number != 0 && side.number < file_mark.last_log() && holds_writes(st)) {
    return Refusal::kStale;
  }
  struct stat file;
  if (stat(full.c_str(), &file) != 0 || !may_write(st.st_uid, file, full)) return Refusal::kOwner;
  if (!writers_within(st, file)) return Refusal::kWider;
  // (One that has gone meanwhile is none.)
  if (writer && faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) != 0 &&
      errno == EACCES) {
    return Refusal::kUnwritable;
  }
  return Refusal::kNone;
}

// True iff a log or shared memory with status ST, refused for WHY, may be one that a writer
// of the file has just made and is about to give the file's permissions and group: empty,
// its owner one who may write the file, only its permissions or group not yet the file's.
bool in_the_making(Refusal why, const struct stat& st) {
  return (why == Refusal::kWider || why == Refusal::kUnwritable) && st.st_size == 0;
}

// True iff the log or shared memory (SUFFIX) beside the record file at FULL, whose identity is
// FILE, is to be refused now, for a writer of the file when WRITER: one in the making only
// when MAKING_REFUSED.
bool refused_beside(const std::string& full, const FileId& file, bool writer, const char* suffix,
                    bool making_refused) {
  const std::string path = full + suffix;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  const Origin file_mark = file_origin(full, file);
  const Refusal why = refusal(full, st, origin_at(path), file_mark, writer, path);
  return why != Refusal::kNone && (making_refused || !in_the_making(why, st));
}

// Makes NUMBER the number of the last log made for the record file at FULL whose identity is
// FILE, where its mark names an earlier one (or none).
void raise_last_log(const std::string& full, const FileId& file, uint64_t number) {
  const Origin origin = file_origin(full, file);
  struct stat st;
  if (number <= origin.last_log() || !origin.marked() || lstat(full.c_str(), &st) != 0 ||
      st.st_ino != file.ino) {
    return;
  }
  unsigned char mark[kFileMarkLen];
  std::memcpy(mark, origin.mark, kIdLen);
  put_le(mark + kIdLen, number, 8);
  (void)lsetxattr(full.c_str(), kMarkName, mark, sizeof mark, XATTR_REPLACE);
}

// Gives the log (LOG) or shared memory open on FD, which carries no mark yet, the mark of the
// record file at FULL whose identity is FILE, where it has one, and a log its number too.
// Returns that number (0 for none): the file's mark is to name it once the log has its name.
// Where another writer marked it meanwhile, its mark stays and 0 is returned.
uint64_t give_file_mark(int fd, const std::string& full, const FileId& file, bool log) {
  const Origin origin = file_origin(full, file);
  if (!origin.marked()) return 0;
  unsigned char mark[kSideMarkLen];
  side_mark(origin, file_id(fd), mark);
  if (fsetxattr(fd, kMarkName, mark, sizeof mark, XATTR_CREATE) != 0 || !log) return 0;
  unsigned char number[8];
  put_le(number, origin.last_log() + 1, 8);
  return fsetxattr(fd, kLogNumberName, number, sizeof number, XATTR_CREATE) == 0
             ? origin.last_log() + 1
             : 0;
}

// A log or shared memory this process has just made (empty, its own, opened to be made) gets
// the record file's group when this process is a member of it, as one made in a set-group-ID
// directory does: SQLite gives it the record file's permissions, so that the group that may
// write it is then the one that may write the record file, and the file's other writers may
// use it. ST is updated. (Only where the file system cannot make the file whole before it is
// named: see make_whole.)
void give_file_group(int fd, const std::string& full, struct stat& st) {
  struct stat file;
  if (st.st_size != 0 || st.st_uid != geteuid() || stat(full.c_str(), &file) != 0) return;
  // (Refused to a process that is not a member: the file keeps the group it has.)
  if (st.st_gid != file.st_gid && fchown(fd, static_cast<uid_t>(-1), file.st_gid) == 0) {
    st.st_gid = file.st_gid;
  }
}

// Makes the log (LOG) or shared memory PATH of the record file at FULL whole before it gets its
// name: a file without a name (O_TMPFILE) in the same directory is given MODE (the record
// file's permissions, as SQLite asks), the record file's group (and, as root, its owner),
// then linked in under PATH, which fails when something is there. Other writers thus never
// meet it with this process's umask or group, as they would between SQLite's open and its
// own change of them. Returns the descriptor (FLAGS' O_CLOEXEC kept); -1 with errno EEXIST
// when PATH is taken; kCannotMake when the file system cannot, for the plain open to make it.
constexpr int kCannotMake = -2;

int make_whole(const char* path, int flags, int mode, const std::string& full, bool log) {
  struct stat file;
  if (stat(full.c_str(), &file) != 0) return kCannotMake;
  const char* slash = std::strrchr(path, '/');
  const std::string dir = !slash ? "." : slash == path ? "/" : std::string(path, slash - path);
  const int fd = g_next_open(dir.c_str(), O_TMPFILE | O_RDWR | (flags & O_CLOEXEC), 0600);
  if (fd < 0) return kCannotMake;
  // (Refused to a process that is not a member of the file's group: it keeps its own.)
  (void)fchown(fd, geteuid() == 0 ? file.st_uid : static_cast<uid_t>(-1), file.st_gid);
  const uint64_t number = give_file_mark(fd, full, *t_file, log);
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
  raise_last_log(full, *t_file, number);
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

// Takes the manager's lock on the shared memory open on FD, which tells that a connection of
// this process has the record file open under the shared memory's name (see kNameByte): held
// by FD's open description, for as long as SQLite keeps FD, and seen by every other one.
void lock_name(int fd) {
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kNameByte;
  lock.l_len = 1;
  (void)fcntl(fd, F_OFD_SETLK, &lock);
}

// True iff the record file at PATH, open on FD, is held by a connection under another name:
// locked as every connection locks it, while the shared memory at this name, which every
// connection at this name locks (SQLite's in-use byte, or the manager's own byte where SQLite
// takes no lock), is not, and no connection of this process has it open (its own byte is not
// seen through its own descriptor). Asked on FD itself.
bool held_elsewhere(int fd, const char* path) {
  if (lock_held(fd, kSharedFirst, kSharedSize) != Held::kYes) return false;
  const std::string shm = std::string(path) + kShm;
  struct stat st;
  if (lstat(shm.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  if (open_here(st)) return false;
  return lock_held(shm, st, kShmInUseByte, kNameByte + 1 - kShmInUseByte) == Held::kNo;
}

// The file at PATH, as SQLite opens it for the guarded file: its one name is the path, and no
// connection holds it under another.
int open_record_file(const char* path, int flags, int mode) {
  // SQLite opens the file read-only when its open to write failed: never for a writer whose
  // open was refused or passed a moment ago.
  if (t_use == GuardUse::kWrite && (flags & O_ACCMODE) == O_RDONLY && (t_refused || t_passing)) {
    return t_refused ? refuse() : pass();
  }
  // A file with another name, or one that a connection of this process has open under
  // another name, is refused at once, before it is opened (and again once open, for one put
  // at the name meanwhile).
  const bool creating = t_use == GuardUse::kCreate;
  const auto named_apart = [&](const struct stat& st) {
    return st.st_nlink > 1 || (!creating && open_here_elsewhere(st, path));
  };
  struct stat st;
  if (stat(path, &st) == 0 && named_apart(st)) return refuse();
  const int fd = g_next_open(path, flags, mode);
  if (fd < 0) return fd;
  const bool at_once = fstat(fd, &st) == 0 && named_apart(st);
  if (at_once || (!creating && held_elsewhere(fd, path))) {
    let_go(fd);
    // (A connection at this name locks the file a moment before its shared memory.)
    return !at_once && t_patient ? pass() : refuse();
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
    if (refused_beside(base, *t_file, t_use == GuardUse::kWrite, side, !t_patient)) {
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
  const bool writer = t_use == GuardUse::kWrite;
  const bool looked_refused = side == kJournal
                                  ? not_regular(path)
                                  : refused_beside(base, *t_file, writer, side, !t_patient);
  if (looked_refused || (side == kLog && refused_beside(base, *t_file, writer, kShm, !t_patient))) {
    return refuse();
  }
  // SQLite opens a log or shared memory read-only when it may not write it: never for a
  // process that may write the file while the one it may not open yet may be in the making.
  if (side != kJournal && t_use != GuardUse::kRead && (flags & O_ACCMODE) == O_RDONLY &&
      t_patient) {
    return pass();
  }
  // (One that is there already is opened as it is: SQLite asks for one to be made whenever it
  // may make it.)
  struct stat there;
  const bool to_make =
      side != kJournal && (flags & O_CREAT) && lstat(path, &there) != 0 && errno == ENOENT;
  int fd = to_make ? make_whole(path, flags, mode, base, side == kLog) : kCannotMake;
  if (fd == -1 && create) return refuse();
  if (fd < 0) fd = g_next_open(path, flags | O_NONBLOCK | O_NOFOLLOW, mode);
  if (fd < 0) return failed_open(base, side, errno);
  struct stat st;
  Refusal why = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? Refusal::kNone : Refusal::kShape;
  if (why == Refusal::kNone && side != kJournal) {
    // (Judged by where it came from before this process gave it anything.)
    const Origin file_mark = file_origin(base, *t_file);
    const Origin origin = origin_of(fd, nullptr);
    if ((flags & O_CREAT) && !origin.marked()) give_file_group(fd, base, st);
    why = refusal(base, st, origin, file_mark, writer, path);
    // One taken without a mark (just made here, or put back with its file by a tool that
    // keeps no extended attributes) becomes the file's own from now on: marked for it, and a
    // log numbered, as if this process had made it.
    if (why == Refusal::kNone && t_use != GuardUse::kRead && !origin.marked()) {
      raise_last_log(base, *t_file, give_file_mark(fd, base, *t_file, side == kLog));
    }
  }
  if (why != Refusal::kNone) {
    let_go(fd);
    // Empty and still with the permissions or group of its making: another writer has just
    // made it and is about to give it the file's.
    if (t_patient && in_the_making(why, st)) return pass();
    return refuse();
  }
  if (side != kJournal) note_opened(st);
  if (side == kShm) lock_name(fd);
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
      lstat(path, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1 && opened_here(st)) {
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
  static const bool installed = replace_system_call("open", &guarded_open, &g_next_open) &&
                                replace_system_call("unlink", &guarded_unlink, &g_next_unlink);
  (void)installed;
  // (Outside the guard, so that the table holds the descriptors SQLite keeps.)
  track_descriptors();
}

// True iff the log or shared memory at PATH is still the very file it was made as, made for a
// record file that lies in directory DIR under a name of its own (not the one the log goes
// with, where no file is): a file moved away from that name, whose last writes the log
// holds.
bool made_for_one_in(const std::string& dir, const std::string& path) {
  const Origin side = origin_at(path);
  if (!original(side)) return false;
  const uint64_t ino = get_le(side.mark + kMadeForAt, 8);
  std::vector<std::string> named;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      if (e->d_ino == ino) named.push_back(dir + "/" + e->d_name);
    }
    closedir(d);
  }
  for (const std::string& name : named) {
    struct stat st;
    if (lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const FileId id = origin_at(name).id;
    if (made_for(side, id)) return true;
  }
  return false;
}

// True iff a log still the very file it was made as, made for the record file whose SQLite
// path is FULL and whose identity is FILE, lies in the file's directory under another name
// than the file's own, holding writes: the file was renamed or moved without it, and its last
// writes are there.
bool own_log_elsewhere(const std::string& full, const FileId& file) {
  const std::string dir = directory_of(full), own = full + kLog;
  std::vector<std::string> logs;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string name = (dir.ends_with('/') ? dir : dir + "/") + e->d_name;
      if ((e->d_type == DT_REG || e->d_type == DT_UNKNOWN) && name.ends_with(kLog) && name != own) {
        logs.push_back(name);
      }
    }
    closedir(d);
  }
  for (const std::string& log : logs) {
    // (Its mark first, read without opening it: most are another file's.)
    const Origin marked = origin_of(-1, log.c_str());
    struct stat st;
    if (marked.mark_len != kSideMarkLen || !made_for(marked, file) ||
        lstat(log.c_str(), &st) != 0 || !holds_writes(st)) {
      continue;
    }
    const Origin side = origin_at(log);
    if (original(side) && made_for(side, file)) return true;
  }
  return false;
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

std::string directory_of(const std::string& full) {
  const size_t slash = full.find_last_of('/');
  return slash == std::string::npos ? "." : full.substr(0, std::max<size_t>(slash, 1));
}

FileId file_id(int fd) {
  struct statx stx;
  if (statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &stx) != 0) return FileId{};
  return id_of(stx, fd);
}

void mark_new_file(int fd) {
  unsigned char id[kIdLen];
  if (getrandom(id, sizeof id, 0) == static_cast<ssize_t>(sizeof id)) {
    (void)fsetxattr(fd, kMarkName, id, sizeof id, XATTR_CREATE);
  }
}

void mark_file(const std::string& full, const FileId& file) {
  unsigned char id[kSideMarkLen];
  if (lgetxattr(full.c_str(), kMarkName, id, sizeof id) >= 0 || errno != ENODATA) return;
  // A file that lost its mark takes it back from a log or shared memory made for it, still
  // the very file it was made as, and the number of that log; another gets a new one.
  size_t len = kIdLen;
  if (const Origin log = origin_at(full + kLog); original(log) && made_for(log, file)) {
    std::memcpy(id, log.mark, kIdLen);
    put_le(id + kIdLen, log.number, 8);
    len = kFileMarkLen;
  } else if (const Origin shm = origin_at(full + kShm); original(shm) && made_for(shm, file)) {
    std::memcpy(id, shm.mark, kIdLen);
  } else if (getrandom(id, kIdLen, 0) != static_cast<ssize_t>(kIdLen)) {
    return;
  }
  // (Two writers doing so at once: one mark is made, the other refused.)
  (void)lsetxattr(full.c_str(), kMarkName, id, len, XATTR_CREATE);
}

void note_log_taken(const std::string& full, const FileId& file) {
  if (const Origin log = origin_at(full + kLog); original(log) && made_for(log, file)) {
    raise_last_log(full, file, log.number);
  }
}

int16_t clear_leftovers(const std::string& full) {
  const std::string names[] = {full + kJournal, full + kLog, full + kShm};
  const std::string dir = directory_of(full);
  struct stat in;
  const bool may_remove =
      stat(dir.c_str(), &in) == 0 && faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
  bool any = false;
  for (const std::string& name : names) {
    struct stat st;
    if (lstat(name.c_str(), &st) != 0) continue;
    any = true;
    // Each must be one this process may remove: a directory never is, nor another user's
    // file in a sticky directory of another's.
    if (S_ISDIR(st.st_mode) || !may_remove ||
        ((in.st_mode & S_ISVTX) && geteuid() != 0 && geteuid() != st.st_uid &&
         geteuid() != in.st_uid)) {
      return BST_FILE_EXISTS;
    }
  }
  if (!any) return BST_OK;
  // (A log that holds no writes is no file's last writes.)
  struct stat log;
  const bool last_writes = lstat(names[1].c_str(), &log) == 0 && holds_writes(log);
  if (in_use(names[2]) ||
      (last_writes && (made_for_one_in(dir, names[1]) || made_for_one_in(dir, names[2])))) {
    return BST_FILE_EXISTS;
  }
  for (const std::string& name : names) {
    if (unlink(name.c_str()) != 0 && errno != ENOENT) return BST_FILE_EXISTS;
  }
  return BST_OK;
}

void drop_moved_logs(const std::string& full) {
  const std::string log = full + kLog, shm = full + kShm;
  struct stat st;
  const bool own_log = lstat(log.c_str(), &st) == 0 && S_ISREG(st.st_mode) && opened_here(st);
  const bool own_shm = lstat(shm.c_str(), &st) == 0 && S_ISREG(st.st_mode) && opened_here(st);
  if (!own_log && !own_shm) return;
  if (in_use(shm)) return;
  if (own_log) unlink(log.c_str());
  if (own_shm) unlink(shm.c_str());
}

bool log_holds_writes(const std::string& full) {
  struct stat st;
  return lstat((full + kLog).c_str(), &st) == 0 && holds_writes(st);
}

int16_t check_side_files(const std::string& full, const FileId& file, bool writer) {
  struct stat st;
  if (stat(full.c_str(), &st) == 0 && st.st_nlink > 1) return BST_SIDE_FILE;
  if (lstat((full + kJournal).c_str(), &st) == 0) return BST_SIDE_FILE;
  // (One that a writer may be making is left to the guard, which waits for its making.)
  if (refused_beside(full, file, writer, kLog, false) ||
      refused_beside(full, file, writer, kShm, false)) {
    return BST_SIDE_FILE;
  }
  // A writer would write the file without its last writes, which a later open could then no
  // longer take (its log would be older than the file's last writes).
  if (writer && own_log_elsewhere(full, file)) return BST_SIDE_FILE;
  return BST_OK;
}

SideFileGuard::SideFileGuard(const std::string& full, GuardUse use, const FileId& file)
    : path_(full),
      file_(file),
      previous_(t_guarded),
      previous_file_(t_file),
      previous_use_(t_use),
      previous_patient_(t_patient) {
  install();
  t_guarded = &path_;
  t_file = &file_;
  t_use = use;
  t_patient = false;
}

SideFileGuard::~SideFileGuard() {
  t_guarded = previous_;
  t_file = previous_file_;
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
