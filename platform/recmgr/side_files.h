// The files beside a record file: its log (NAME-wal) and shared memory (NAME-shm), which
// its writers make and its readers share, and the rollback journal (NAME-journal), which
// this manager never makes (a record file is always in WAL mode). Whoever may create files
// in the file's directory may put any of them there, so an open refuses, before SQLite
// reads, writes or applies it, a journal of any kind, a log or shared memory that is not a
// regular file, one with more than one name (a hard link), one whose owner may not write
// the record file, and one that users who may not write the record file may write: a
// journal would be rolled back into the file by its first writer, a log copied from a
// changed copy of the file would be taken into it as the file's own, a FIFO opened for
// reading waits for ever, and a hard link to a file that its planter may write carries that
// file's owner (what is written to the log then goes into the other file too). The owner of
// a log or shared memory may write the record file when it is root or the file's owner,
// when the file is writable by all, or when the file is writable by its group and the user
// database (getpwuid_r, getgrouplist) makes the owner a member of that group; a uid the
// database does not know is a member of none. This process's own user counts too when this
// process may write the file. Its permissions may let all write it only when all may write
// the record file, and its group only when that is the record file's group and may write
// it. SQLite makes a log and shared memory with the record file's permissions, running as
// root gives them to the file's owner and group, and a writer that makes one gives it the
// record file's group when it is a member (a set-group-ID directory of that group does so
// for all), so those of every writer pass, but for those of an owner outside the group of a
// file that its group may write. Every process that opens the file looks, readers too (a
// reader must not be shown a record nobody who may write the file wrote). The look before
// the open is backed by a guard on SQLite's own opens of those files, which checks the
// opened file again, for one planted in between.
#pragma once

#include <cstdint>
#include <string>

namespace recmgr {

// Sets FULL to the path SQLite opens for the file at OS_PATH (absolute, symbolic links
// resolved; its side files lie beside it). BST_BAD_PATH when SQLite cannot take the path:
// too long for the names of the files beside it. BST_IO_ERROR when SQLite is not there.
int16_t sqlite_path(const std::string& os_path, std::string& full);

// BST_OK when nothing beside the file whose SQLite path is FULL is to be refused, else
// BST_SIDE_FILE. Looks with lstat and opens nothing.
int16_t check_side_files(const std::string& full);

// While one lives on a thread, SQLite's opens on that thread of the side files of the
// file whose SQLite path is FULL are guarded: an existing journal is never opened (SQLite
// opens one only to see whether to roll it back, and to roll it back) and a new one only
// where none is; a log or shared memory only when it is not refused (see above), looked
// at before, opened without waiting and without following a symbolic link, and checked
// again once open (one this process made gets the record file's group first); a log only
// while the shared memory beside it is not refused either, so that a refused open makes
// neither. Guards nest; the innermost one counts.
class SideFileGuard {
 public:
  explicit SideFileGuard(const std::string& full);
  ~SideFileGuard();
  SideFileGuard(const SideFileGuard&) = delete;
  SideFileGuard& operator=(const SideFileGuard&) = delete;

 private:
  std::string path_;
  const std::string* previous_;
};

// What the guarded opens of this thread met since the last forget_side_files() (or the
// end of a guard): a side file refused, and a log or shared memory missing at the moment
// it was opened to read (a writer was making or removing it).
bool side_file_refused();
bool side_file_missing();
void forget_side_files();

}  // namespace recmgr
