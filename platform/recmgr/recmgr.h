// The record manager's interface: operation codes, statuses, and what the position block
// and the create buffer hold (drawn byte by byte in formats.h). One entry, RECCALL (its
// prototype is in recmgr_entry.h), does one whole operation per call: each call is one
// committed SQLite transaction or a plain read, never holds a transaction after it
// returns (the inserts of a load, below, excepted), never writes past the data length or
// key length it is given, and on any non-zero status leaves the data buffer and the data
// length as they were. A thread's cancellation never cuts a call: a cancel that comes during
// one acts once the call has returned, at the thread's next cancellation point or at the
// entry of its next call, before that call does anything (the thread ends there, the handle
// and the file whole). A thread whose cancellation is asynchronous is deferred for the call
// and made asynchronous again as it returns: a cancel acts at the call's entry or as it
// returns (the handle and the file whole), never inside it. Statuses 0,
// 4, 5, 9, 80 are the ones the programs test; every other failure has a number of its own
// below (and in README.md).
#pragma once

#include <stdint.h>

// ---------------------------------------------------------------------------------------
// Operations (first argument of RECCALL). Key buffer, key length, key number per operation:
//   0  BTR_OPEN        path of the record file (CP932), ended by a NUL byte or by the key
//                      length; key number = open mode (below). A failed open writes
//                      nothing to the file. A process that may not write the file opens it
//                      to read: it creates no file beside it, and its inserts, updates and
//                      deletes return BST_IO_ERROR.
//   1  BTR_CLOSE       nothing is read; the position block becomes 128 blanks. The close
//                      of a load-mode handle first makes its writes durable, and returns
//                      BST_IO_ERROR when that fails (the handle is closed all the same).
//                      The close of a handle that may write the file copies the file's
//                      log into it and starts the log over, empty, also while other
//                      processes have the file open: the file alone then holds every
//                      write committed before the close (it waits a moment for readers
//                      still in the log, and past that copies what they leave it).
//   2  BTR_INSERT      data = the new record, data length = the record length exactly;
//                      the key buffer's content is ignored (keys come from the record).
//                      The new record becomes the current record, on the key number given.
//   3  BTR_UPDATE      replaces the current record with the data; 80 if it changed or
//                      went since it was read; key buffer and key number are ignored.
//   4  BTR_DELETE      deletes the current record; 80 as update.
//   5  BTR_GET_EQUAL   first record whose key equals the key buffer.
//   6  BTR_GET_NEXT    next record after the current position along its key, duplicates
//                      included (ours).
//   8  BTR_GET_GREATER first record whose key is greater than the key buffer.
//  10  BTR_GET_LESS    last record whose key is smaller than the key buffer.
//  12  BTR_GET_FIRST   first record along the key number given (ours).
//  14  BTR_CREATE      data = the create buffer (layout below); key buffer = the new file's
//                      path, ended by a NUL byte or by the key length. Exclusive, atomic.
// Get equal, greater and less read the key's own length of bytes from the key buffer: a
// longer key length only says the buffer is bigger (the rest is not read); a shorter one
// cannot hold the key and is refused (BST_KEY_BUFFER_SHORT). Keys compare as unsigned
// bytes. Records with equal values of a key follow each other in the order they were
// inserted (an update keeps a record's place). Get next goes on from the record last returned, also
// after that record was deleted; get equal, greater and less always search afresh.
// A get that succeeds writes the record (data length = record length) and, when the key
// length has room for it, the record's value of that key into the key buffer. A get whose
// data length is shorter than the record length fails (BST_DATA_BUFFER_SHORT). A get with
// status 4 or 9 leaves no current record and no position to walk on from.
#define BTR_OPEN 0
#define BTR_CLOSE 1
#define BTR_INSERT 2
#define BTR_UPDATE 3
#define BTR_DELETE 4
#define BTR_GET_EQUAL 5
#define BTR_GET_NEXT 6
#define BTR_GET_GREATER 8
#define BTR_GET_LESS 10
#define BTR_GET_FIRST 12
#define BTR_CREATE 14

// Open modes (BTR_OPEN's key number); any other is refused with BST_BAD_KEY_NUMBER. Other
// processes may read and write the file meanwhile in either mode.
//   RECMGR_OPEN_NORMAL  every insert, update and delete that returns 0 is committed and on
//                       disk: it survives a crash of the machine.
//   RECMGR_OPEN_LOAD    (ours) for a bulk load whose only acknowledgement is its end. An
//                       insert is checked and placed at once (a duplicate key gives 5 at
//                       its own call, nothing of it written), but inserts are committed in
//                       groups: a group holds the file's write lock for about 50 ms at
//                       most, then leaves it free for 10 ms, longer than another writer
//                       waits between its tries, so that other processes' writes go in
//                       between; others see the load's inserts group by group. A group is
//                       committed by the insert that finds its time up, by any other call
//                       of the process (a refused insert too: the load's inserts before it
//                       stay), by the manager itself when no call comes in its time, at a
//                       fork() (before it) and at the process's ordinary end (exit(), not
//                       in a signal handler that interrupted a call or a fork()). Nothing
//                       is synced to disk until the close: a process killed or a machine
//                       that loses power during the load leaves a file that opens, whole,
//                       holding the load's inserts up to some point (maybe not all that
//                       returned 0) and none after; so does a process that ends by
//                       _exit(), abort(), an exec or an exit() from a signal handler during
//                       a call or a fork(), which drops the open group. The close commits
//                       and syncs: once it has returned 0, every insert that returned 0 is
//                       on disk. A group that cannot be committed, or any sync of the file
//                       or its log that fails while the handle is open, makes the close
//                       return the failure (BST_IO_ERROR) after closing, and a lost group
//                       every call on the handle before it (RECMGR_POS_COMMITTED tells what
//                       the file holds).
//                       Updates and deletes through the handle are committed one per call
//                       as in normal mode, but not synced; reads are as in normal mode.
#define RECMGR_OPEN_NORMAL 0
#define RECMGR_OPEN_LOAD 1

// ---------------------------------------------------------------------------------------
// Statuses (RECCALL's result).
#define BST_OK 0
#define BST_KEY_NOT_FOUND 4  // get equal: no record has that key
#define BST_DUPLICATE_KEY 5  // insert or update: a key without duplicates exists; nothing written
#define BST_END_OF_FILE 9    // get greater/less/first/next: no such record
#define BST_CONFLICT 80      // update or delete: the record changed or went since it was read
// Ours:
#define BST_BAD_OPERATION 100       // unknown operation code
#define BST_NOT_OPEN 101            // the position block names no file open in this process
#define BST_ALREADY_OPEN 102        // open through a position block that names an open file
#define BST_FILE_NOT_FOUND 103      // open: no regular file at the path
#define BST_NOT_RECORD_FILE 104     // open: the file is not a record file of this manager
#define BST_BAD_PATH 105            // empty path, create in a missing directory, too long (*)
#define BST_BAD_KEY_NUMBER 106      // key number outside the file's keys, or unknown open mode
#define BST_DATA_BUFFER_SHORT 107   // get: data length shorter than the record length
#define BST_BAD_RECORD_LENGTH 108   // insert or update: data length is not the record length
#define BST_NO_CURRENT_RECORD 109   // update or delete: no current record; get next: no position
#define BST_KEY_NOT_MODIFIABLE 110  // update: changes the value of a key that may not change
#define BST_BUSY 111                // another process held the file locked past the busy wait (*)
#define BST_IO_ERROR 112            // the file system failed (read, write, space, permission) (*)
#define BST_FILE_EXISTS 113         // create: something exists at the path, or beside it (*)
#define BST_BAD_CREATE_BUFFER 114   // create: the file specification is refused (below)
#define BST_BAD_ARGUMENT 115        // a buffer the operation needs is missing, or key length < 0
#define BST_FILE_DAMAGED \
  116                             // the record file's content is damaged (its schema, its
                                  // stored layout, or a record that disagrees with its
                                  // stored keys or is longer than a record)
#define BST_OUT_OF_MEMORY 117     // memory ran out
#define BST_KEY_BUFFER_SHORT 118  // get equal, greater, less: key length shorter than the key
#define BST_SIDE_FILE 119         // open, create: a file beside it that is none of ours (*)
// (*) BST_BAD_PATH: the whole path, symbolic links resolved, must leave SQLite room for the
//     names of the files beside it: 504 bytes at most (a create's temporary name adds some
//     20). BST_IO_ERROR on an insert, update or delete: the write is in doubt, it may have
//     been done (look the record up). BST_FILE_EXISTS: a create takes away the journal, log
//     and shared memory that a file once at the path left beside it (so that the new file
//     never takes them), unless a process still has that file open, the log holds the last
//     writes of a file moved to another name in the same directory, or one of them is not
//     this process's to remove: then 113, nothing made and nothing taken away.
//     BST_SIDE_FILE: refused before it is read or written, every file left as it was: a
//     rollback journal NAME-journal of any kind, or a log NAME-wal or shared memory NAME-shm
//     that is not a regular file (a FIFO, a device, a symbolic link), has another name (a
//     hard link), belongs to another record file (born before this one, or marked for
//     another: a create marks its file with an extended attribute of its own, which the logs
//     made for that file carry too), is a log older than the file's last writes that holds
//     writes (the file was written through a later log, elsewhere perhaps), belongs to a user who
//     may not write the record file, or may be written by users who may not; a record file with
//     more than one name (a hard link: each name would get a log of its own), or one that a
//     connection holds under another name (moved while open, a bind mount), however long the
//     open waited for that connection; for a process that may write the file,
//     a log made for it that lies in its directory under another name and holds writes (the
//     file was renamed without it: its last writes are there); also a later call of a process that
//     may not write the file, when one appears while it reads the file alone (a handle refused
//     connects again, under the same checks, at its next call). Such a process reads through
//     a connection that takes no lock, and a call on it counts only if no file came to lie
//     beside the record file and the system reports no write or other change of it from the
//     connection's making to the call's end; otherwise the call is undone and made again on
//     a new connection, under those checks (BST_BUSY when the file changed at every try for
//     the busy wait). A create refuses any file beside its temporary that it did not make.

// ---------------------------------------------------------------------------------------
// Position block, RECMGR_POS_BLOCK_LEN bytes, written only by the record manager (byte by
// byte in formats.h). 128 blanks (or anything that does not name a handle open in this
// process) is "not open". A handle opened in a process is never open in its child, and a
// child never touches what it inherited: a fork() closes the process's connections first
// (after committing a load's open group and syncing the load), and each handle connects
// again at its next call, so that whatever the child opens itself is its own.
#define RECMGR_POS_BLOCK_LEN 128
// One field is the caller's to read, after any call that names an open handle (whatever
// its status; the close blanks it): the number of inserts through the handle that are
// committed, 8 bytes little-endian at byte RECMGR_POS_COMMITTED (recmgr_committed reads
// it). In normal mode that is every insert that returned 0. In load mode the inserts of the
// open group are not yet among them, and those of a group that could not be committed
// never are: after a call that returned 112 the file holds exactly the load's inserts
// counted (on disk only once a close has returned 0).
#define RECMGR_POS_COMMITTED 40
static inline uint64_t recmgr_committed(const char* pos_block) {
  uint64_t n = 0;
  for (int i = 7; i >= 0; --i) n = n << 8 | (unsigned char)pos_block[RECMGR_POS_COMMITTED + i];
  return n;
}

// ---------------------------------------------------------------------------------------
// Create buffer (BTR_CREATE's data buffer): the file specification, then one 16-byte slot
// per key segment in use (byte by byte in formats.h). Data length 16 + 16 x n for
// n = 1..RECMGR_MAX_SEGMENTS slots in use; a longer data length (up to the whole 512-byte
// buffer) is taken when every byte past the slots in use is zero.
//   File specification: record length 1..65535; page size 512..4096, a multiple of 512;
//   number of keys 1 or more, the segment chain being read until it has made this many
//   keys; file flags RECMGR_FS_PREALLOC (pre-allocation) and RECMGR_FS_DUP_RESERVE
//   (duplicate reserve), any other bit refused; pre-allocation in pages (kept, no effect).
//   Segment slot: position of the first byte in the record, from 1; length, position - 1 +
//   length not passing the record's end; flags RECMGR_KS_DUP (duplicates allowed),
//   RECMGR_KS_MOD (value may change on update), RECMGR_KS_SEG (another segment of the same
//   key follows), any other bit refused; extended key type 0 (string) and collating
//   sequence number 0 only. A key allows duplicates (may change) when any of its segments
//   says so.
//   Keys follow each other in slot order; the last slot in use must not carry
//   RECMGR_KS_SEG. The key count and the segment total must also stay within the page
//   size's limit (kPageLimits in formats.h).
#define RECMGR_FS_PREALLOC 4
#define RECMGR_FS_DUP_RESERVE 256
#define RECMGR_KS_DUP 1
#define RECMGR_KS_MOD 2
#define RECMGR_KS_SEG 16
#define RECMGR_MAX_SEGMENTS 31

// The entry's type, for binding it by name (dlsym "RECCALL"). Operation, key length and
// key number by value; position block (128 bytes), data buffer, data length and key buffer
// by reference.
typedef int16_t (*RECCALL_FN)(int16_t op, char* pos_block, char* data_buf, uint32_t* data_len,
                              char* key_buf, int16_t key_len, int16_t key_no);
