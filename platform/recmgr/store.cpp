// Record files on disk: their schema, parsing the create buffer, building a new file
// exclusively and atomically (built under a temporary name, then moved to its path only
// if nothing is there; what a killed create left is removed by the next create of the
// name, and so are the log and shared memory a file once at the name left, when unused),
// connecting to a file (the busy wait, readers that may not write, a log kept short),
// reading a file's layout back, and turning SQLite results into statuses.
#include "platform/recmgr/store.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/recmgr/formats.h"
#include "platform/recmgr/recmgr.h"
#include "platform/recmgr/side_files.h"

namespace recmgr {
namespace {

// The rules of a file specification, kept by a create buffer and by a file's stored
// layout alike. Sets LAYOUT's file values when they are ones a create accepts.
bool set_file_values(FileLayout& layout, int64_t record_length, int64_t page_size,
                     int64_t key_count, int64_t file_flags, int64_t prealloc) {
  constexpr int64_t kFileFlags = RECMGR_FS_PREALLOC | RECMGR_FS_DUP_RESERVE;
  if (record_length < 1 || record_length > 0xFFFF || page_size < 0 || page_size > 0xFFFF)
    return false;
  const int limit = page_limit(static_cast<uint32_t>(page_size));
  if (limit < 0 || key_count < 1 || key_count > limit) return false;
  if (file_flags < 0 || (file_flags & ~kFileFlags) != 0 || prealloc < 0 || prealloc > 0xFFFF) {
    return false;
  }
  layout.record_length = static_cast<uint32_t>(record_length);
  layout.page_size = static_cast<uint32_t>(page_size);
  layout.file_flags = static_cast<uint32_t>(file_flags);
  layout.prealloc = static_cast<uint32_t>(prealloc);
  return true;
}

// Adds a segment (position from 1) to KEY, the key being built after LAYOUT's keys; a
// segment without the follows flag ends the key and moves it into LAYOUT. False when the
// segment breaks a rule: unknown flags, outside the record, more segments than the page
// size or the create buffer allows.
bool add_segment(FileLayout& layout, KeyLayout& key, int64_t pos, int64_t len, int64_t flags) {
  constexpr int64_t kKeyFlags = RECMGR_KS_DUP | RECMGR_KS_MOD | RECMGR_KS_SEG;
  if (flags < 0 || (flags & ~kKeyFlags) != 0) return false;
  if (pos < 1 || len < 1 || pos - 1 + len > layout.record_length) return false;
  const size_t most = std::min<size_t>(cbuf::kMaxSlots, page_limit(layout.page_size));
  if (layout.segment_flags.size() >= most) return false;
  key.segments.push_back(Segment{static_cast<uint32_t>(pos - 1), static_cast<uint32_t>(len)});
  key.length += static_cast<uint32_t>(len);
  key.dup = key.dup || (flags & RECMGR_KS_DUP);
  key.mod = key.mod || (flags & RECMGR_KS_MOD);
  layout.segment_flags.push_back(static_cast<uint16_t>(flags));
  if (!(flags & RECMGR_KS_SEG)) {
    layout.keys.push_back(std::move(key));
    key = KeyLayout{};
  }
  return true;
}

// Runs SQL that takes no outside values; returns the SQLite result.
int exec(sqlite3* db, const std::string& sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

// A create builds the new file under the name PATH.rmnew.PID.N, held locked (flock) by
// the creating process until the name is gone.
constexpr char kTempMark[] = ".rmnew.";
constexpr const char* kSideFiles[] = {"-journal", "-wal", "-shm"};

// Removes TEMP's journal, log and shared memory, then TEMP itself: while any of them is
// there TEMP is too, so that a create killed in between leaves a temporary that the next
// create of the name finds.
void remove_temp(const std::string& temp) {
  for (const char* side : kSideFiles) unlink((temp + side).c_str());
  unlink(temp.c_str());
}

// For NAME, the rest of a temporary's name after PATH.rmnew.: the creator's process id
// when NAME is "PID.N" or that followed by a side file's ending (set in *SIDE), else 0.
pid_t creator_of(std::string_view name, bool* side) {
  *side = false;
  for (const char* s : kSideFiles) {
    if (name.ends_with(s)) {
      name.remove_suffix(std::strlen(s));
      *side = true;
      break;
    }
  }
  const size_t dot = name.find('.');
  if (dot == 0 || dot == std::string_view::npos || dot + 1 == name.size()) return 0;
  const auto digits = [](std::string_view v) {
    return std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (dot > 9 || !digits(name.substr(0, dot)) || !digits(name.substr(dot + 1))) return 0;
  return static_cast<pid_t>(std::stol(std::string(name.substr(0, dot))));
}

// Removes what creates of PATH that were killed half-way left beside it: temporaries
// whose process is gone and that no process holds locked, with their journals.
void remove_abandoned(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
  const std::string prefix = path.substr(slash + 1) + kTempMark;
  std::vector<std::string> found;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      if (std::string_view(e->d_name).starts_with(prefix)) found.emplace_back(e->d_name);
    }
    closedir(d);
  }
  for (const std::string& name : found) {
    bool side = false;
    const pid_t pid = creator_of(std::string_view(name).substr(prefix.size()), &side);
    if (pid <= 0 || kill(pid, 0) == 0 || errno != ESRCH) continue;  // none, or alive
    const std::string file = dir + name;
    if (side) {
      // Its temporary went first: nothing uses it.
      struct stat st;
      const std::string temp = file.substr(0, file.find_last_of('-'));
      if (lstat(temp.c_str(), &st) != 0 && errno == ENOENT) unlink(file.c_str());
      continue;
    }
    // A creator on another machine sharing the directory holds its temporary locked.
    const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) remove_temp(file);
    close(fd);
  }
}

// Writes the empty database of LAYOUT into the file TEMP; returns a status.
int16_t write_schema(const std::string& temp, const FileLayout& layout) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(uri_of(temp, "").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI,
                           nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(db);
    return status_of(rc);
  }
  std::string ddl = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                    "; PRAGMA user_version = " + std::to_string(kSchemaVersion) + "; BEGIN;";
  for (const SchemaObject& o : schema_of(layout)) {
    if (!o.made_by_sqlite) ddl += " " + o.sql + ";";
  }
  rc = exec(db, ddl);
  sqlite3_stmt* st = nullptr;
  if (rc == SQLITE_OK) {
    rc = sqlite3_prepare_v2(db, "INSERT INTO rm_file VALUES (1, ?1, ?2, ?3, ?4, ?5)", -1, &st,
                            nullptr);
  }
  if (rc == SQLITE_OK) {
    sqlite3_bind_int64(st, 1, layout.record_length);
    sqlite3_bind_int64(st, 2, layout.page_size);
    sqlite3_bind_int64(st, 3, static_cast<int64_t>(layout.keys.size()));
    sqlite3_bind_int64(st, 4, layout.file_flags);
    sqlite3_bind_int64(st, 5, layout.prealloc);
    rc = sqlite3_step(st) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
    sqlite3_finalize(st);
    st = nullptr;
  }
  if (rc == SQLITE_OK) {
    rc = sqlite3_prepare_v2(db, "INSERT INTO rm_segment VALUES (?1, ?2, ?3, ?4, ?5)", -1, &st,
                            nullptr);
  }
  if (rc == SQLITE_OK) {
    int slot = 0;
    for (size_t k = 0; k < layout.keys.size() && rc == SQLITE_OK; ++k) {
      for (const Segment& s : layout.keys[k].segments) {
        sqlite3_bind_int(st, 1, slot);
        sqlite3_bind_int64(st, 2, static_cast<int64_t>(k));
        sqlite3_bind_int64(st, 3, s.offset + 1);
        sqlite3_bind_int64(st, 4, s.length);
        sqlite3_bind_int(st, 5, layout.segment_flags[slot]);
        ++slot;
        if (sqlite3_step(st) != SQLITE_DONE) {
          rc = sqlite3_errcode(db);
          break;
        }
        sqlite3_reset(st);
      }
    }
    sqlite3_finalize(st);
  }
  if (rc == SQLITE_OK) rc = exec(db, "COMMIT; PRAGMA journal_mode = WAL;");
  int16_t status = rc == SQLITE_OK ? BST_OK : status_of(rc);
  if (sqlite3_close(db) != SQLITE_OK) {
    sqlite3_close_v2(db);
    if (status == BST_OK) status = BST_IO_ERROR;
  }
  return status;
}

// Builds the empty database in the file TEMP, whose SQLite path is FULL and whose identity is
// ID; returns a status.
// SQLite's opens of the files beside it are guarded: each must be made by the open itself
// (a file planted there by someone who may create files in the directory is refused,
// BST_SIDE_FILE, and never read or written).
int16_t build(const std::string& temp, const std::string& full, const FileId& id,
              const FileLayout& layout) {
  const SideFileGuard guard(full, GuardUse::kCreate, id);
  int16_t status = write_schema(temp, layout);
  return side_file_refused() ? BST_SIDE_FILE : status;
}

// The file system of readers: the system's own, except that a log is only ever opened as
// it is, read-only, never created.
sqlite3_vfs* g_base_vfs = nullptr;
sqlite3_vfs g_reader_vfs;

int reader_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                int* out_flags) {
  if (flags & SQLITE_OPEN_WAL) {
    flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
  }
  return g_base_vfs->xOpen(g_base_vfs, name, file, flags, out_flags);
}

const char* reader_vfs() {
  static const bool registered = [] {
    g_base_vfs = sqlite3_vfs_find(nullptr);
    if (!g_base_vfs) return false;
    g_reader_vfs = *g_base_vfs;
    g_reader_vfs.pNext = nullptr;
    g_reader_vfs.zName = "recmgr-reader";
    g_reader_vfs.xOpen = reader_open;
    return sqlite3_vfs_register(&g_reader_vfs, 0) == SQLITE_OK;
  }();
  return registered ? g_reader_vfs.zName : nullptr;
}

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The busy wait in force, and the shorter one of a writer that waits for readers to leave
// the log (after_commit): that writer holds the write lock meanwhile.
int g_busy_wait_ms = kBusyWaitMs;
int g_log_wait_ms = 200;

// SQLite's busy handler: LIMIT_MS points to the wait to keep. COUNT is 0 at the first call
// of each wait. A refused side file is not waited for: SQLite takes a journal it may not
// open for a hot one, and waits for the lock to roll it back.
int on_busy(void* limit_ms, int count) {
  thread_local Wait wait;
  if (side_file_refused()) return 0;
  if (count == 0) wait = Wait(*static_cast<int*>(limit_ms));
  return wait.again() ? 1 : 0;
}

// The log length, in pages, at which a writer's commit copies the log into the file and
// waits, briefly, for the readers still in it, so that the next write starts the log over;
// and the length the log file is cut back to when it does (4 MB).
constexpr int kRestartPages = 1000;
constexpr int64_t kLogKeepBytes = 4 << 20;

// SQLite's commit hook of a writer, in place of its own copy at 1000 pages, which never
// waits. Readers that may not write the shared index cannot move their place in the log
// forward, and with several of them reading one after another some reader is nearly always
// in the log: a writer that never waits never finds it free to start over, and the log
// grows for as long as they read. Each reader stays in the log for one call only, so a
// writer that waits a moment finds it free; journal_size_limit (set at open) then cuts the
// file back when the log starts over. FAILED, when given (note_failed_copies), learns of a
// copy that the file system failed; others need not (see note_failed_copies).
int after_commit(void* failed, sqlite3* db, const char* name, int pages) {
  if (pages >= kRestartPages) {
    sqlite3_busy_handler(db, on_busy, &g_log_wait_ms);
    const int rc = sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
    sqlite3_busy_handler(db, on_busy, &g_busy_wait_ms);
    if (failed && (rc & 0xFF) == SQLITE_IOERR) *static_cast<bool*>(failed) = true;
  }
  return SQLITE_OK;  // the commit is done whatever the copy gave
}

}  // namespace

int copy_log(sqlite3* db, bool* whole) {
  sqlite3_busy_handler(db, on_busy, &g_log_wait_ms);
  int rc, frames = -1, done = -1;
  // (Another connection's copy under way holds the copy's own lock, which no busy handler
  // waits for: the copy could not run at all.)
  for (Wait wait(g_log_wait_ms);;) {
    rc = sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, &frames, &done);
    if (rc != SQLITE_BUSY || frames != -1 || !wait.again()) break;
  }
  sqlite3_busy_handler(db, on_busy, &g_busy_wait_ms);
  *whole = frames >= 0 && done == frames;
  return rc;
}

namespace {

int16_t status_of_errno(int e) {
  switch (e) {
    case EEXIST: return BST_FILE_EXISTS;
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG: return BST_BAD_PATH;
    case ENOMEM: return BST_OUT_OF_MEMORY;
    default: return BST_IO_ERROR;
  }
}

}  // namespace

int busy_wait_ms() { return g_busy_wait_ms; }

void read_busy_wait() {
  const char* wait = getenv("RENKIT_RECMGR_BUSY_MS");
  char* end = nullptr;
  const long ms = wait ? std::strtol(wait, &end, 10) : -1;
  g_busy_wait_ms = wait && *wait && *end == '\0' && ms >= 0 && ms <= INT32_MAX
                       ? static_cast<int>(ms)
                       : kBusyWaitMs;
}

std::string uri_of(const std::string& os_path, const char* query) {
  std::string uri = os_path.starts_with('/') ? "file://" : "file:";
  for (unsigned char c : os_path) {
    if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7F) {
      char esc[4];
      std::snprintf(esc, sizeof esc, "%%%02X", c);
      uri += esc;
    } else {
      uri += static_cast<char>(c);
    }
  }
  return *query ? uri + "?" + query : uri;
}

bool Wait::again() {
  const int64_t now = now_ns();
  if (count_ == 0) {
    start_ns_ = now;
  } else if (now - start_ns_ >= int64_t{limit_ms_} * 1000000) {
    return false;
  }
  // A few milliseconds, growing with the count and spread at random, so that many waiting
  // processes do not all come back at once.
  thread_local std::minstd_rand spread(static_cast<unsigned>(getpid() ^ now));
  const int64_t most_us = 1000 * std::min(count_ + 1, kLongestPauseMs);
  const int64_t us = most_us / 2 + static_cast<int64_t>(spread() % (most_us / 2 + 1));
  ++count_;
  struct timespec ts {
    static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000 * 1000)
  };
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
  return true;
}

bool transient(int rc) {
  return rc == SQLITE_READONLY_RECOVERY || rc == SQLITE_READONLY_CANTINIT || rc == SQLITE_PROTOCOL;
}

int open_connection(const std::string& os_path, Access access, sqlite3** db) {
  *db = nullptr;
  int rc;
  if (access == Access::kWriter) {
    rc = sqlite3_open_v2(uri_of(os_path, "").c_str(), db,
                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  } else {
    // A reader maps the shared memory read-only and never creates it; detached, it takes no
    // lock and no log, and reads the file as it stands.
    const char* vfs = reader_vfs();
    if (!vfs) return SQLITE_ERROR;
    rc = sqlite3_open_v2(
        uri_of(os_path, access == Access::kReader ? "readonly_shm=1" : "immutable=1").c_str(), db,
        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, vfs);
  }
  if (rc != SQLITE_OK) return rc;
  sqlite3_busy_handler(*db, on_busy, &g_busy_wait_ms);
  sqlite3_extended_result_codes(*db, 1);
  if (access == Access::kWriter) {
    sqlite3_wal_hook(*db, after_commit, nullptr);
    rc = exec(*db, "PRAGMA journal_size_limit = " + std::to_string(kLogKeepBytes));
  }
  return rc;
}

// (A writer in normal mode has synced its log at each commit, and a copy that fails keeps
// the log, so its failure loses nothing that was confirmed.)
void note_failed_copies(sqlite3* db, bool* failed) { sqlite3_wal_hook(db, after_commit, failed); }

bool logs_present(const std::string& full_path) {
  struct stat st;
  return stat((full_path + "-wal").c_str(), &st) == 0 &&
         stat((full_path + "-shm").c_str(), &st) == 0;
}

void key_value_into(const KeyLayout& key, const char* record, std::string& out) {
  out.clear();
  for (const Segment& s : key.segments) out.append(record + s.offset, s.length);
}

bool key_value_is(const KeyLayout& key, const char* record, const char* value, size_t len) {
  if (len != key.length) return false;
  for (const Segment& s : key.segments) {
    if (std::memcmp(record + s.offset, value, s.length) != 0) return false;
    value += s.length;
  }
  return true;
}

int16_t status_of(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return BST_BUSY;
    case SQLITE_CONSTRAINT: return BST_DUPLICATE_KEY;
    case SQLITE_CORRUPT: return BST_FILE_DAMAGED;
    case SQLITE_NOTADB: return BST_NOT_RECORD_FILE;
    case SQLITE_NOMEM: return BST_OUT_OF_MEMORY;
    default: return BST_IO_ERROR;
  }
}

std::vector<SchemaObject> schema_of(const FileLayout& layout) {
  std::string record =
      "CREATE TABLE rm_record(id INTEGER PRIMARY KEY AUTOINCREMENT,"
      " version INTEGER NOT NULL, data BLOB NOT NULL";
  for (size_t k = 0; k < layout.keys.size(); ++k)
    record += ", k" + std::to_string(k) + " BLOB NOT NULL";
  record += ")";
  std::vector<SchemaObject> objects = {
      {"table", "rm_file", "rm_file",
       "CREATE TABLE rm_file(id INTEGER PRIMARY KEY CHECK (id = 1),"
       " record_length INTEGER NOT NULL, page_size INTEGER NOT NULL,"
       " key_count INTEGER NOT NULL, file_flags INTEGER NOT NULL, prealloc INTEGER NOT NULL)"},
      {"table", "rm_segment", "rm_segment",
       "CREATE TABLE rm_segment(slot INTEGER PRIMARY KEY, key_no INTEGER NOT NULL,"
       " pos INTEGER NOT NULL, len INTEGER NOT NULL, flags INTEGER NOT NULL)"},
      {"table", "rm_record", "rm_record", record},
      // AUTOINCREMENT keeps its counter in a table of SQLite's own.
      {"table", "sqlite_sequence", "sqlite_sequence", "CREATE TABLE sqlite_sequence(name,seq)",
       true},
  };
  for (size_t k = 0; k < layout.keys.size(); ++k) {
    const std::string n = std::to_string(k);
    objects.push_back({"index", "rm_key" + n, "rm_record",
                       std::string("CREATE ") + (layout.keys[k].dup ? "" : "UNIQUE ") +
                           "INDEX rm_key" + n + " ON rm_record(k" + n + ")"});
  }
  return objects;
}

int16_t parse_create_buffer(const unsigned char* buf, uint32_t data_len, FileLayout& layout) {
  if (data_len < cbuf::length_of(1) || data_len > cbuf::kWholeLen) return BST_BAD_CREATE_BUFFER;
  layout = FileLayout{};
  const cbuf::Fields f = cbuf::decode(buf, data_len);
  if (!set_file_values(layout, f.record_length, f.page_size, f.key_count, f.file_flags,
                       f.prealloc)) {
    return BST_BAD_CREATE_BUFFER;
  }
  // The slots are read in order until they have made the key count's keys; every one of
  // them must lie inside the data length.
  KeyLayout key;
  size_t used = 0;  // slots read so far
  for (; layout.keys.size() < f.key_count; ++used) {
    if (used >= f.slots.size()) return BST_BAD_CREATE_BUFFER;
    const cbuf::Slot& s = f.slots[used];
    if (s.key_type != 0 || s.collation != 0) return BST_BAD_CREATE_BUFFER;  // typed, own order
    if (!add_segment(layout, key, s.position, s.length, s.flags)) return BST_BAD_CREATE_BUFFER;
  }
  // Past the slots in use the buffer must be empty: a further segment there means the key
  // count and the segment chain disagree.
  for (size_t i = cbuf::length_of(used); i < data_len; ++i) {
    if (buf[i] != 0) return BST_BAD_CREATE_BUFFER;
  }
  return BST_OK;
}

int16_t create_file(const std::string& path, const FileLayout& layout) {
  remove_abandoned(path);
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) return BST_FILE_EXISTS;
  // The new file must not take the log of a file that was at the name before.
  std::string final_full;
  if (const int16_t s = sqlite_path(path, final_full); s != BST_OK) return s;
  if (const int16_t s = clear_leftovers(final_full); s != BST_OK) return s;
  // The temporary gets the permissions any new file gets (0666 less the umask), which the
  // record file keeps; a name taken by another creator is tried again under the next one.
  static unsigned counter = 0;
  std::string temp, full;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temp = path + kTempMark + std::to_string(getpid()) + "." + std::to_string(++counter);
    // (SQLite opens the temporary: its path must be one SQLite takes.)
    if (const int16_t s = sqlite_path(temp, full); s != BST_OK) return s;
    fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return status_of_errno(errno);
  }
  if (fd < 0) return BST_IO_ERROR;
  // Held until the temporary is gone; the lock goes with the process if it is killed.
  flock(fd, LOCK_EX | LOCK_NB);
  mark_new_file(fd);
  int16_t status = build(temp, full, file_id(fd), layout);
  if (status == BST_OK) {
    // A rename that refuses an existing target: the file appears whole, with its one name,
    // and only if nothing was there. File systems without such a rename fall back to link(),
    // which refuses the same (the file then has two names until the temporary goes).
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
      const int e = errno;
      if (e == EINVAL || e == ENOSYS || e == ENOTSUP || e == EOPNOTSUPP) {
        if (link(temp.c_str(), path.c_str()) != 0) status = status_of_errno(errno);
      } else {
        status = status_of_errno(e);
      }
    }
  }
  remove_temp(temp);
  close(fd);
  if (status == BST_OK) {
    std::string dir = path.substr(0, path.find_last_of('/') + 1);
    int dfd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
      fsync(dfd);
      close(dfd);
    }
  }
  return status;
}

int16_t load_layout(sqlite3* db, FileLayout& layout) {
  layout = FileLayout{};
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(
      db,
      "SELECT record_length, page_size, key_count, file_flags, prealloc FROM rm_file WHERE id = 1",
      -1, &raw, nullptr);
  StmtPtr st(raw);
  if (rc != SQLITE_OK) return (rc & 0xFF) == SQLITE_ERROR ? BST_NOT_RECORD_FILE : status_of(rc);
  // Every value must be a whole number: a text or a real is a damage, not a zero.
  auto integers = [](sqlite3_stmt* s, int n) {
    for (int i = 0; i < n; ++i) {
      if (sqlite3_column_type(s, i) != SQLITE_INTEGER) return false;
    }
    return true;
  };
  rc = sqlite3_step(st.get());
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? BST_FILE_DAMAGED : status_of(rc);
  const int64_t key_count = sqlite3_column_int64(st.get(), 2);
  if (!integers(st.get(), 5) ||
      !set_file_values(layout, sqlite3_column_int64(st.get(), 0), sqlite3_column_int64(st.get(), 1),
                       key_count, sqlite3_column_int64(st.get(), 3),
                       sqlite3_column_int64(st.get(), 4))) {
    return BST_FILE_DAMAGED;
  }
  rc = sqlite3_prepare_v2(db, "SELECT slot, key_no, pos, len, flags FROM rm_segment ORDER BY slot",
                          -1, &raw, nullptr);
  st.reset(raw);
  if (rc != SQLITE_OK) return (rc & 0xFF) == SQLITE_ERROR ? BST_FILE_DAMAGED : status_of(rc);
  // The segments come in slot order 0, 1, 2, ..., each naming the key it belongs to.
  KeyLayout key;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    sqlite3_stmt* s = st.get();
    if (!integers(s, 5) ||
        sqlite3_column_int64(s, 0) != static_cast<int64_t>(layout.segment_flags.size()) ||
        sqlite3_column_int64(s, 1) != static_cast<int64_t>(layout.keys.size()) ||
        static_cast<int64_t>(layout.keys.size()) >= key_count ||
        !add_segment(layout, key, sqlite3_column_int64(s, 2), sqlite3_column_int64(s, 3),
                     sqlite3_column_int64(s, 4))) {
      return BST_FILE_DAMAGED;
    }
  }
  if (rc != SQLITE_DONE) return status_of(rc);
  // The chain ends with its last key whole, having made exactly the stored key count.
  if (!key.segments.empty() || static_cast<int64_t>(layout.keys.size()) != key_count) {
    return BST_FILE_DAMAGED;
  }
  return BST_OK;
}

}  // namespace recmgr
