// The room on disk of the shared memory beside a record file (NAME-shm). SQLite maps it
// into every connection's memory and writes the shared index through that mapping; it
// grows the file by writing one byte into each 4 KiB page, which on a file system of
// smaller blocks leaves the rest of the page a hole. A hole is given its blocks only when a
// write through the mapping first touches it, and on a full disk that write ends the
// process with SIGBUS: no call could return. So every writable mapping SQLite makes of a
// file gets the blocks of its whole range first, and when the disk has no room for them
// there is no mapping, which SQLite reports as a failed read or write (BST_IO_ERROR).
#pragma once

namespace recmgr {

// Puts the reservation under the mmap() of SQLite's Unix file systems (they share one
// system-call table), once in the process's life; safe to call again.
void install_shm_room();

}  // namespace recmgr
