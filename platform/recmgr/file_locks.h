// Who holds a lock on a file, and which files this process's connections have open. SQLite's
// connections hold their locks (fcntl record locks of the process) for their whole life, on
// the record file and on its shared memory, so the locks tell whether a file is in use, and
// under which name. A lock is asked of the file itself, through an open description, which
// sees every process's locks, this one's too. A process's record locks on a file all end when
// it closes any descriptor of that file, so the manager keeps its own table of the
// descriptors SQLite's connections have open (it stands in SQLite's system-call table for
// open() and close()): a look at a file this process has open asks one of those, and a
// descriptor that a look opened of such a file (one that a connection opened meanwhile) is
// kept until the process's last descriptor of that file closes. Nothing here reads /proc.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string>

namespace recmgr {

// SQLite's locks: a connection's shared lock on the record file (a read lock on these bytes,
// held for as long as the connection lives in WAL mode), and its lock on the shared memory's
// byte that tells the shared memory is in use (likewise).
constexpr off_t kSharedFirst = 0x40000002;
constexpr off_t kSharedSize = 510;
constexpr off_t kShmInUseByte = 128;
// The manager's own lock on the shared memory (a read lock of the open description SQLite
// maps it through), held for as long as a connection of this process uses it: it tells that a
// connection has the record file open under the shared memory's name, also where SQLite holds
// no lock there (a reader that may not write the shared memory, while no other connection
// holds it). SQLite keeps bytes 120 to 135 for its own locks.
constexpr off_t kNameByte = 136;

// Puts the table under the open() and close() of SQLite's Unix file systems (they share one
// system-call table), once: every descriptor SQLite's open() returns is noted with its path,
// until SQLite closes it. The open() in place before is called for the descriptor.
void track_descriptors();

// True iff this process's connections have the file whose status is ST open; under a path
// other than PATH.
bool open_here(const struct stat& st);
bool open_here_elsewhere(const struct stat& st, const char* path);

// Runs LOOK on a descriptor of the file at PATH: one that this process's connections have open,
// where they have that file open, else one opened for the look (read-only, without waiting,
// and without following a symbolic link when WANT is given) and let go after it (see let_go).
// With WANT, the file must still be that one (the same device and inode number). False, and
// nothing run, when no such descriptor could be had (errno tells why where an open failed).
// LOOK must not open or close files of SQLite's.
bool look_at(const std::string& path, const struct stat* want,
             const std::function<void(int)>& look);

// Lets go of FD, a descriptor of this process's own that no connection uses: closed, unless
// this process's connections have the same file open (the close would end their locks), where
// it is kept until the last of their descriptors of that file closes.
void let_go(int fd);

// What a look at a file finds of a lock on the LEN bytes from START (LEN 0: to the end of the
// file): held (by any process, this one included), free, or unknown (the file could not be
// asked). Asked on FD, a descriptor of the file; or of the file at PATH whose status is ST.
enum class Held { kYes, kNo, kUnknown };
Held lock_held(int fd, off_t start, off_t len);
Held lock_held(const std::string& path, const struct stat& st, off_t start, off_t len);

// Takes the table's lock across a fork(), from the preparing handler, after the last close of
// the process's connections, so that a child never finds it taken by a thread it has not; the
// handlers on both sides give it back.
void descriptors_before_fork();
void descriptors_after_fork();

}  // namespace recmgr
