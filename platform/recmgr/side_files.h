// The files beside a record file: its log (NAME-wal) and shared memory (NAME-shm), which
// its writers make and its readers share, and the rollback journal (NAME-journal), which
// this manager never makes (a record file is always in WAL mode). Whoever may create
// files in the file's directory may put any of them there, so an open refuses, before
// SQLite reads, writes or applies it, a journal of any kind, a log or shared memory that
// is not a regular file, one with more than one name (a hard link), one whose owner may
// not write the record file, one that users who may not write the record file may write,
// and, for a process that may write the record file, one that it may not write itself
// (its writes would fail at the first insert): a journal would be rolled back into the
// file by its first writer, a log copied from a changed copy of the file would be taken
// into it as the file's own, a FIFO opened for reading waits for ever, and a hard link to
// a file that its planter may write carries that file's owner (what is written to the log
// then goes into the other file too). The owner of a log or shared memory may write the
// record file when it is root or the file's owner, when the file is writable by all, or
// when the file is writable by its group and the user database (getpwuid_r, getgrouplist)
// makes the owner a member of that group; a uid the database does not know is a member of
// none. This process's own user counts too when this process may write the file. Its
// permissions may let all write it only when all may write the record file, and its group
// only when that is the record file's group and may write it. SQLite makes a log and
// shared memory with the record file's permissions, running as root gives them to the
// file's owner and group, and a writer that makes one gives it the record file's group
// when it is a member (a set-group-ID directory of that group does so for all), so those
// of every writer pass, but for those of an owner outside the group of a file that its
// group may write. Every process that opens the file looks, readers too (a reader must
// not be shown a record nobody who may write the file wrote). The look before the open is
// backed by a guard on SQLite's own opens of those files, which checks the opened file
// again, for one planted in between. The record file itself is refused when it has more
// than one name (a hard-link backup, say): SQLite names the log and shared memory after
// the path, so that each name would get a log of its own and writers through two names
// would damage the file. And a log that SQLite removes is emptied first when it has
// another name by then, so that no stale copy of it stays under that name.
// A log and shared memory carry nothing that ties them to their record file, and SQLite
// applies whatever lies at the name: so an open also refuses one that belongs to another
// file, which a file made anew, copied or moved to the name would otherwise take (the old
// file's, left by a writer killed or still at work). A create marks its file (an extended
// attribute of random bytes, which an older file gets from its first writer since), and
// every log and shared memory made for it carries that mark with the file's identity
// (inode number, birth time, generation number) and its own. One still the very file it
// was made as (at its name, or renamed with its record file) belongs to the file it was
// made for alone, whatever the clock said; a file whose mark went (a tool that drops
// extended attributes) takes its mark back from such a log made for it. Each log is numbered
// too, one above the last made for its file, and the file's mark names that last one: a log
// whose number is below it is older than the file's last writes (the file was moved away
// without it and written elsewhere, say), and copying it in would put older pages over newer
// ones, so it is refused while it holds writes; and a writer is refused while a log made for
// its file, still the very file it was made as, lies in the file's directory under another
// name holding writes (the file was renamed without it: a write now would make that log
// older than the file). A copy of a log
// (which keeps the mark), or one without a mark, is judged by birth times: a record
// file's own are always made after it, so one born before it is another's; and one marked
// for another file is another's. The record file itself is refused while a connection
// holds it under another name (a file moved while open, a bind mount): its locks are on
// the file, its shared memory at the other name, and two names would keep two logs of one
// file. Every connection of the manager's says at which name it has the file, with a lock of
// its own on the shared memory there, held as long as SQLite keeps it (SQLite itself locks it
// only once a connection that may write it has), and this process's own connections are
// known from its table of descriptors (see file_locks.h). A create takes away what a file once at
// its name left there when no process has that file open, and refuses (113) while one has, or while
// what is left there was made for a file that still lies in the directory under another name and
// holds writes (moved away: its last writes are in that log); a writer whose file was moved or
// removed while open takes its log away at its close, and so does a reader, the last to close, once
// that log holds no writes. A log holds none once a writer's close has copied it into its file and
// started it over (see BTR_CLOSE in recmgr.h): neither its age nor where it lies refuses anything.
#pragma once

#include <cstdint>
#include <string>

namespace recmgr {

// Sets FULL to the path SQLite opens for the file at OS_PATH (absolute, symbolic links
// resolved; its side files lie beside it). BST_BAD_PATH when SQLite cannot take the path:
// too long for the names of the files beside it. BST_IO_ERROR when SQLite is not there.
int16_t sqlite_path(const std::string& os_path, std::string& full);

// The directory of the file whose SQLite path is FULL (absolute): the one its side files lie in.
std::string directory_of(const std::string& full);

// What tells a record file from another that had its inode number before it: the inode
// number, the birth time and the generation number, each zero where the file system keeps
// none.
struct FileId {
  uint64_t ino = 0;
  int64_t born_sec = 0;
  uint32_t born_nsec = 0;
  uint32_t gen = 0;
};
// The identity of the file open on FD (a zero FileId when it cannot be read).
FileId file_id(int fd);

// BST_OK when the file whose SQLite path is FULL and whose identity is FILE has one name and
// nothing beside it is to be refused, else BST_SIDE_FILE. WRITER: this process may write the
// file, so a log or shared memory it may not write is refused too. Looks with stat and lstat
// and opens nothing but the log.
int16_t check_side_files(const std::string& full, const FileId& file, bool writer);

// Gives the new record file open on FD (a create's temporary) a mark of its own, which the
// logs and shared memory made for it carry too (see above); nothing where the file system
// keeps no extended attributes.
void mark_new_file(int fd);
// Gives the record file whose SQLite path is FULL and whose identity is FILE a mark when it
// has none (a file made before marks, or one that lost its mark: copied or put back by a tool
// that keeps no extended attributes): the mark of the log or shared memory beside it that was
// made for it, if one is, else a new one; so that the logs and shared memory made for it from
// its next connection on, the first one too, carry it. A writer's open marks its file before it
// connects; a log or shared memory without a mark that a writer takes (put back with the file)
// is marked then as the file's own, a log numbered.
void mark_file(const std::string& full, const FileId& file);
// After a writer's connection to that file is made: the file's mark names the log the
// connection took as the file's last, also where the writer that made it ended before the
// mark said so.
void note_log_taken(const std::string& full, const FileId& file);

// Before a create at the SQLite path FULL, where no file is: the journal, log and shared
// memory that a file once at that name left beside it are taken away (BST_OK), when no
// process has that file open (its connections hold a lock on the shared memory); else
// BST_FILE_EXISTS, nothing taken away: one is in use, one was made for a file that still
// lies in that directory under another name, or one is not this process's to remove (a
// directory, another user's file in a sticky directory).
int16_t clear_leftovers(const std::string& full);

// Once this process has closed its connections to a record file that was moved or removed
// while they were open, whose SQLite path was FULL: the log and shared memory they used, left
// at that name (SQLite keeps them for a file that has moved), are taken away when they are
// still the ones this process opened and no process has them open, so that no file put at
// the name later meets them.
void drop_moved_logs(const std::string& full);

// True iff the log of the record file whose SQLite path is FULL is there and holds writes (is
// longer than its header).
bool log_holds_writes(const std::string& full);

// What the connection a guard stands under does with the file.
enum class GuardUse {
  kWrite,   // may write the file: its log and shared memory are opened to be written
  kRead,    // may not write it: shares the log and shared memory read-only
  kCreate,  // builds a new file under its temporary name: every file beside it is its own
};

// While one lives on a thread, SQLite's opens on that thread of the file whose SQLite path
// is FULL and whose identity is FILE, and of the files beside it, are guarded. The file
// itself is not taken when it has another name (a hard link), nor while a connection holds
// it under another name: SQLite keeps a log and shared memory for each name, so that writers
// through two names would each keep their own. An existing journal is never opened
// (SQLite opens one only to see whether to roll it back, and to roll it back) and a new one
// only where none is; a log or shared memory only when it is not refused (see above), looked
// at before, opened without waiting and without following a symbolic link, and checked
// again once open; a log only while the shared memory beside it is not refused either, so
// that a refused open makes neither. One this process makes is made whole before it gets its
// name (the record file's permissions, and its group when this process is a member, as root
// its owner too), where the file system can, so that no other process meets it half made.
// Under kCreate every file beside the temporary must be made by the open itself: one that
// is there already is refused. Guards nest; the innermost one counts.
class SideFileGuard {
 public:
  SideFileGuard(const std::string& full, GuardUse use, const FileId& file);
  ~SideFileGuard();
  SideFileGuard(const SideFileGuard&) = delete;
  SideFileGuard& operator=(const SideFileGuard&) = delete;

  // While ON (it is off at first), a log or shared memory that another writer of the file may
  // be making at that moment is neither refused nor opened read-only by a writer: one that
  // this process may not open yet, or whose permissions are still those of its making (empty,
  // owned by a writer of the file, only its group or mode not yet the file's), fails the open
  // as passing (side_file_passing()), to be tried again; and so does the file itself while its
  // locks say a connection holds it under another name (a connection at this name locks the
  // file a moment before its shared memory). Off, one this process may not open yet is opened
  // as SQLite falls back to (read-only), and the others are refused.
  void wait_for_makers(bool on);

 private:
  std::string path_;
  FileId file_;
  const std::string* previous_;
  const FileId* previous_file_;
  GuardUse previous_use_;
  bool previous_patient_;
};

// What the guarded opens of this thread met since the last forget_side_files() (or the
// end of a guard): a file refused; a log or shared memory missing at the moment it was
// opened to read (a writer was making or removing it); one that a writer may be making
// (see wait_for_makers).
bool side_file_refused();
bool side_file_missing();
bool side_file_passing();
void forget_side_files();

}  // namespace recmgr
