// The inside of the record manager shared by its operations and its create: the layout of
// one record file (record length and keys), the SQLite schema that holds it, and the
// mapping of SQLite results to statuses. Not part of the library's interface.
//
// A record file is one SQLite database at the file's own path:
//   rm_file(id = 1, record_length, page_size, key_count, file_flags, prealloc)
//   rm_segment(slot, key_no, pos, len, flags)      one row per key segment, pos from 1
//   rm_record(id, version, data, k0, k1, ...)      id grows with every insert and is never
//                                                  reused; version grows with every update;
//                                                  kN = the segments of key N, concatenated
//   index rm_keyN on rm_record(kN), UNIQUE for a key without duplicates; equal values of a
//   key with duplicates come back in id order, that is in insertion order.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace recmgr {

// Marks our databases (PRAGMA application_id) and their schema version (user_version).
constexpr int kApplicationId = 0x524D4731;
constexpr int kSchemaVersion = 1;
// The busy wait: how long a call waits for other processes before it gives up (BST_BUSY
// for a write). An operator accepts half a minute at a confirmation sooner than losing the
// input; RENKIT_RECMGR_BUSY_MS (milliseconds) sets another, for tests.
constexpr int kBusyWaitMs = 30000;

struct Segment {
  uint32_t offset;  // from 0
  uint32_t length;
};

struct KeyLayout {
  bool dup = false;  // duplicates allowed
  bool mod = false;  // value may change on update
  std::vector<Segment> segments;
  uint32_t length = 0;  // sum of the segments' lengths
};

struct FileLayout {
  uint32_t record_length = 0;
  uint32_t page_size = 0;
  uint32_t file_flags = 0;
  uint32_t prealloc = 0;
  std::vector<KeyLayout> keys;
  std::vector<uint16_t> segment_flags;  // per slot, as created
};

// A prepared statement that is finalized whatever way its scope is left, so that a failure
// never leaves one behind to keep its connection open.
struct StmtFinalizer {
  void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// How a connection uses a record file. A process that may not write the file never makes
// a file beside it either (a log or shared memory it made would be its own, and would
// keep the file's owner from writing): it shares the ones a writer made, or, when there
// are none (no writer has the file open), reads the file alone.
enum class Access {
  kWriter,    // reads and writes; makes the log and shared memory as needed
  kReader,    // reads through the log and shared memory that are there, opened read-only
  kDetached,  // reads the file alone, as it is at the moment: one call's worth
};

// Opens a connection to the record file at OS path for ACCESS, with the busy wait and
// extended result codes set; a writer's connection also keeps the log short (see
// after_commit in store.cpp). Returns the SQLite result (on failure *DB may still need
// closing).
int open_connection(const std::string& os_path, Access access, sqlite3** db);

// From now on, a copy of DB's log into the file after one of its commits (see after_commit
// in store.cpp) that the file system fails (a sync, a write or a read of the log or of the
// file) sets *FAILED. DB must be a writer's connection; FAILED must outlive it.
void note_failed_copies(sqlite3* db, bool* failed);

// Copies the log of writer DB into its file and starts it over, empty (the close of a writer):
// waits a moment, as a commit that starts the log over does, for another writer's transaction
// and for readers still in the log, and past that copies as much as they leave it. *WHOLE
// tells whether every write of the log is in the file now. Returns SQLite's result
// (SQLITE_BUSY when the log could not be copied whole and started over).
int copy_log(sqlite3* db, bool* whole);

// The URI of the file at OS path, with the query QUERY when it is not empty. An absolute
// path follows an empty authority ("file://" + path), so that one starting with "//" is a
// path, never a host; the characters a URI gives a meaning to ('%', '?', '#') and every byte
// outside printable ASCII are escaped. Every connection opens its file through it (SQLite
// may read a plain name that starts with "file:" as a URI).
std::string uri_of(const std::string& os_path, const char* query);

// The busy wait in force: RENKIT_RECMGR_BUSY_MS when it is a whole number of milliseconds,
// else kBusyWaitMs, as read_busy_wait() last read it; read_busy_wait() reads it anew, before
// each connection is made (and the waits of its making begin).
int busy_wait_ms();
void read_busy_wait();

// The longest pause of a Wait: a process that waits for a lock tries again at least this
// often.
constexpr int kLongestPauseMs = 8;

// One wait of a call: pauses, each a few milliseconds (at most kLongestPauseMs), until
// LIMIT_MS (the busy wait) has passed since the first.
class Wait {
 public:
  explicit Wait(int limit_ms = busy_wait_ms()) : limit_ms_(limit_ms) {}
  // Sleeps a little and returns true; false (at once) when the wait is over.
  bool again();

 private:
  int limit_ms_;
  int count_ = 0;
  int64_t start_ns_ = 0;
};

// True iff the SQLite result RC is a failure that a reader which may not write the shared
// index meets while a writer changes or rebuilds it, and that passes once the writer is
// done. (A file locked by another process, SQLITE_BUSY and its kinds, is waited for by the
// busy handler before SQLite gives up.)
bool transient(int rc);

// Runs STEP (an SQLite call, returning its result) again while its result is transient,
// within one busy wait; returns the last result.
template <typename Step>
int patiently(Step step) {
  int rc = step();
  for (Wait wait; transient(rc) && wait.again();) rc = step();
  return rc;
}

// True iff both the log and the shared-memory file of the record file whose SQLite path
// (see sqlite_path in side_files.h) is FULL_PATH exist.
bool logs_present(const std::string& full_path);

// Sets OUT to KEY's value in RECORD (record_length bytes).
void key_value_into(const KeyLayout& key, const char* record, std::string& out);

// True iff KEY's value in RECORD is the LEN bytes at VALUE.
bool key_value_is(const KeyLayout& key, const char* record, const char* value, size_t len);

// Maps a failing SQLite result code to a status (never BST_OK).
int16_t status_of(int sqlite_rc);

// One object of a record file's schema as a create makes it: a row of sqlite_schema.
struct SchemaObject {
  std::string type;  // "table" or "index"
  std::string name;
  std::string table;            // the table it belongs to
  std::string sql;              // its statement, as SQLite keeps it
  bool made_by_sqlite = false;  // comes with another object; the create does not run it
};

// The objects of a record file with LAYOUT, in the order its create makes them. The one
// home of the schema's text: a create runs these statements, and an open accepts a file
// whose schema is these rows and nothing else.
std::vector<SchemaObject> schema_of(const FileLayout& layout);

// Reads a record file's layout from an open database; returns BST_OK or a failure status.
// Every stored value is checked against what a create can produce before it is used, so
// a damaged or foreign file is refused (BST_FILE_DAMAGED) at the cost of a few rows read.
int16_t load_layout(sqlite3* db, FileLayout& layout);

// Creates the record file at PATH (OS path) with LAYOUT, exclusively and atomically.
int16_t create_file(const std::string& path, const FileLayout& layout);

// Parses a create buffer of DATA_LEN bytes into LAYOUT; returns BST_OK or
// BST_BAD_CREATE_BUFFER.
int16_t parse_create_buffer(const unsigned char* buf, uint32_t data_len, FileLayout& layout);

}  // namespace recmgr
