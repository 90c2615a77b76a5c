// RECCALL: the record manager's entry. A position block names a handle of this process;
// the handle holds the file's SQLite connection, its layout, its prepared statements and
// its currency (the record last read, and the place a walk goes on from). Every call runs
// under one lock, is one committed transaction or a plain read, and checks every length
// before it writes a byte; a failing call changes neither the data buffer nor the data
// length. The inserts of a load-mode handle are the exception: they are committed in
// groups (see "Load mode" below), one group open at a time in a process.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cxxabi.h>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/recmgr/file_locks.h"
#include "platform/recmgr/file_watch.h"
#include "platform/recmgr/formats.h"
#include "platform/recmgr/recmgr_entry.h"
#include "platform/recmgr/side_files.h"
#include "platform/recmgr/store.h"
#include "platform/recmgr/verify.h"
#include "platform/runtime/process.h"

namespace recmgr {
namespace {

// One prepared statement, reset and unbound whenever a use of it ends.
class Stmt {
 public:
  Stmt() = default;
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  ~Stmt() { sqlite3_finalize(st_); }
  // Prepares SQL once; returns the SQLite result.
  int prepare(sqlite3* db, const std::string& sql) {
    if (st_) return SQLITE_OK;
    return sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st_, nullptr);
  }
  sqlite3_stmt* get() const { return st_; }
  void clear() {
    sqlite3_finalize(st_);
    st_ = nullptr;
  }

 private:
  sqlite3_stmt* st_ = nullptr;
};

// Ends a use of a statement: reset, so no read transaction outlives the call.
struct Using {
  explicit Using(sqlite3_stmt* s) : st(s) {}
  ~Using() {
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
  }
  sqlite3_stmt* st;
};

// The statements of one key, prepared on first use.
struct KeyStmts {
  Stmt equal, greater, less, first, next_same, next_after;
};

// A connection that is closed when its owner goes; declared before the statements of its
// owner, so that they are finalized first and the close is complete.
struct Connection {
  sqlite3* db = nullptr;
  ~Connection() { sqlite3_close_v2(db); }
};

// A handle's currency: the record update and delete act on, and the walk position get next
// goes on from. Copied whole where a call is made again (see call_alone).
struct Currency {
  // The current record: the one update and delete act on.
  bool has_current = false;
  int64_t cur_id = 0;
  int64_t cur_version = 0;
  std::string cur_rec;  // its bytes as read or written
  // The walk position: get next goes on from here along key pos_path.
  bool has_pos = false;
  int pos_path = -1;
  std::string pos_key;
  int64_t pos_id = 0;
};

struct Handle : Currency {
  uint32_t slot = 0;
  uint64_t serial = 0;
  uint32_t pid = 0;
  Connection conn;
  sqlite3*& db = conn.db;
  std::string os_path;    // the file's OS path
  std::string full_path;  // the path SQLite opens (see sqlite_path), its side files beside it
  FileId id;              // the file's identity (see side_files.h)
  bool reader = false;    // this process may not write the file
  bool detached = false;  // connects again before its next call: alone with the file
                          // (Access::kDetached), or left without a connection
  FileWatch alone;        // a reader alone: whether the file changed under its connection
  // Load mode (RECMGR_OPEN_LOAD): its open group of inserts, if any, and what ended one.
  bool load = false;
  bool in_group = false;       // the group's write transaction is open
  int64_t group_start_ns = 0;  // when it took the write lock
  int64_t yield_until_ns = 0;  // the next group takes the lock no sooner
  int64_t group_inserts = 0;   // the inserts of the open group
  int16_t lost = BST_OK;       // a group that could not be committed: every later call's status
  bool sync_failed = false;    // a sync of the file or its log failed during the load
  int64_t committed = 0;       // inserts through the handle committed (RECMGR_POS_COMMITTED)
  FileLayout layout;
  Stmt begin, commit, rollback, insert, update, remove;
  std::vector<KeyStmts> key_stmts;
  // Scratch space kept between calls, so that a call allocates nothing once warm.
  std::vector<std::string> keys;
  std::string from, old_key;
  Currency was;                   // a reader alone's currency before its call
  std::string was_data, was_key;  // and the bytes of the caller's buffers a get may write

  // Finalizes every statement, so that the connection can go.
  void clear_statements() {
    for (Stmt* st : {&begin, &commit, &rollback, &insert, &update, &remove}) st->clear();
    key_stmts = std::vector<KeyStmts>(layout.keys.size());
  }
  void clear_currency() {
    has_current = false;
    has_pos = false;
    pos_path = -1;
  }
};

// Every call runs under G_LOCK. A thread that is in a call, or waiting to start one, is
// marked, so that an exit() from a signal handler that interrupted it (see AtExit) knows
// that the lock may be its own and the call's connection half-way through a step; so is a
// thread in a fork(), whose handlers hold the lock from before the fork until after it.
// The thread's cancellation waits meanwhile: a cancel that comes during a call acts once the
// call has ended whole, at the thread's next cancellation point or its next call's entry (see
// RECCALL). SQLite's reads, writes and syncs and the busy wait's pauses are cancellation
// points, and an unwind through SQLite's code, which cleans nothing up, would leave its
// connection half-way through a step.
// A thread whose cancellation is asynchronous is deferred for the call, and a cancel signal
// that pthread_cancel() sent while it was asynchronous is waited for at the call's entry: the
// C library acts on that signal when it arrives, whatever the cancellation's state, where the
// type is asynchronous, as it is during each of SQLite's system calls that are cancellation
// points, so that one still on its way would cut the call there.
// Before its cancellation is deferred, and again once it is asynchronous again, such a
// thread may be ended at any instruction, its frames unwound from there. The unwinder ends
// the process instead at an instruction of a frame whose table of cleanups (a try block, an
// object with a destructor, a noexcept function) has no entry for it, as it has none for the
// instructions between calls. RECCALL, with enter_call() and leave_call() in it, therefore
// holds nothing that needs cleaning up, and carries no such table.
std::mutex g_lock;
thread_local bool t_in_call = false;
thread_local int t_cancel_type = PTHREAD_CANCEL_DEFERRED;  // the thread's, before its call
thread_local int t_cancel_state = PTHREAD_CANCEL_ENABLE;

// Marks this thread as in a call and holds its cancellation back, until leave_call(). At a
// call's ENTRY, a cancellation that came before it acts here, before the call does anything.
void enter_call(bool entry = false) {
  pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &t_cancel_type);
  if (entry && t_cancel_type == PTHREAD_CANCEL_ASYNCHRONOUS) {
    // A system call that is a cancellation point (a pause of no length): on its way out the
    // library waits for a cancel signal sent meanwhile to arrive, and the signal marks the
    // thread cancelled (or, arriving during the pause, ends it there).
    struct timespec none {};
    nanosleep(&none, nullptr);
  }
  if (entry) pthread_testcancel();
  t_in_call = true;
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &t_cancel_state);
}

// Ends what enter_call() began; the lock is free by now. A cancellation that came meanwhile
// acts here for an asynchronous thread, at its next cancellation point for another.
void leave_call() {
  pthread_setcancelstate(t_cancel_state, nullptr);
  t_in_call = false;
  pthread_setcanceltype(t_cancel_type, nullptr);
}

// The handles by slot. Never destroyed with the process's other objects: AtExit closes the
// process's own handles when it may, and leaves every other one as it is.
std::vector<std::unique_ptr<Handle>>& g_handles = *new std::vector<std::unique_ptr<Handle>>;
uint64_t g_next_serial = 0;

// The load-mode handle whose group of inserts is open, and the thread that commits a group
// that has had its time when no call comes, started at the first group. Its signal is made
// in place and never destroyed, so that the thread may still wait on it while the process
// ends.
Handle* g_group = nullptr;
bool g_watching = false;
bool g_exiting = false;
alignas(std::condition_variable) unsigned char g_signal_room[sizeof(std::condition_variable)];
std::condition_variable* g_group_signal = nullptr;

// This process's id, kept so that a call needs no system call to learn it.
uint32_t g_pid = 0;

void note_pid() { g_pid = static_cast<uint32_t>(getpid()); }

int16_t end_group(Handle& h);
int16_t sync_load(Handle& h);
void disconnect(Handle& h);

// A fork: no call is under way across it (the lock is held), no transaction and no
// connection either. The open group is committed, so that the parent holds no write lock
// while the child runs; a load's inserts are synced, as at a close; and every connection of
// the process is closed, since a child that inherited one would share SQLite's records of
// the locks it holds: a connection the child opened itself would then take none of its own,
// and the parent's close could copy and remove the log under it. These closes copy nothing
// of the log into the file: the parent's handles connect again at their next call, and the
// log goes at the last close, as usual. The child sets its own process id at once: the
// parent's handles are never open in it, and it never touches them, not even at its end.
// It has neither an open group nor a watching thread. The thread is in a call from here
// until the lock is free again on either side.
void before_fork() {
  enter_call();
  g_lock.lock();
  if (g_group) end_group(*g_group);
  for (auto& h : g_handles) {
    if (!h || h->pid != g_pid || !h->db) continue;
    if (h->load && sync_load(*h) != BST_OK) h->sync_failed = true;
    sqlite3_db_config(h->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    disconnect(*h);
  }
  descriptors_before_fork();
}

void after_fork_in_child() {
  descriptors_after_fork();
  note_pid();
  g_group = nullptr;
  g_watching = false;
  g_group_signal = nullptr;
  g_lock.unlock();
  leave_call();
}

void after_fork_in_parent() {
  descriptors_after_fork();
  g_lock.unlock();
  leave_call();
}

[[maybe_unused]] const bool g_pid_noted = [] {
  note_pid();
  pthread_atfork(before_fork, after_fork_in_parent, after_fork_in_child);
  return true;
}();

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Writes the position block of handle H.
void write_block(char* block, const Handle& h) {
  pblock::Fields f;
  f.slot = h.slot;
  f.serial = h.serial;
  f.pid = h.pid;
  f.key_path = static_cast<int16_t>(h.has_pos ? h.pos_path : -1);
  f.record_id = h.has_current ? h.cur_id : 0;
  f.version = h.has_current ? h.cur_version : 0;
  f.committed = h.committed;
  pblock::encode(block, f);
}

// Returns the open handle BLOCK names, or nullptr.
Handle* handle_of(const char* block) {
  pblock::Fields f;
  if (!pblock::decode(block, f)) return nullptr;
  if (f.slot >= g_handles.size() || !g_handles[f.slot]) return nullptr;
  Handle* h = g_handles[f.slot].get();
  if (h->serial != f.serial || h->pid != f.pid) return nullptr;
  if (h->pid != g_pid) return nullptr;
  return h;
}

// The path in a key buffer: KEY_LEN bytes, ended early by a NUL byte.
std::string path_of(const char* key_buf, int16_t key_len) {
  size_t n = 0;
  while (n < static_cast<size_t>(key_len) && key_buf[n] != '\0') ++n;
  return std::string(key_buf, n);
}

// Steps S once; SQLITE_OK for a row or the end, else SQLite's result.
int run(Stmt& s) {
  Using u(s.get());
  int rc = sqlite3_step(s.get());
  return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

// Ends a write transaction that failed, so that nothing of it stays.
void abandon(Handle& h) {
  if (!sqlite3_get_autocommit(h.db)) {
    if (run(h.rollback) != SQLITE_OK) sqlite3_exec(h.db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

int16_t begin_write(Handle& h) {
  int rc = run(h.begin);
  if (rc != SQLITE_OK) {
    abandon(h);
    return status_of(rc);
  }
  return BST_OK;
}

int16_t commit_write(Handle& h) {
  int rc = run(h.commit);
  if (rc != SQLITE_OK) {
    abandon(h);
    return status_of(rc);
  }
  return BST_OK;
}

// ---------------------------------------------------------------------------------------
// Load mode. The inserts of a load-mode handle go into one write transaction, a group,
// until it has held the file's write lock for kGroupNs; the insert that finds the time up
// commits it. Any other call of the process commits it first (so that no other handle of
// the process waits for the lock it holds), a refused insert commits the inserts before it,
// and when no call comes the watching thread commits it at its time. After a group that had
// its time the lock stays free for kYieldNs, longer than a waiting writer's longest pause,
// so that other processes' writes get their turn between groups. The handle's connection
// commits without syncing (synchronous NORMAL): a cut leaves a whole prefix of the groups,
// and the close syncs the log. A sync that fails meanwhile (a copy of the log into the
// file syncs both) fails the close: the system reports a failed write-back once and may
// drop the pages it could not write, so a later sync that succeeds proves nothing.
constexpr int64_t kGroupNs = 50'000'000;
constexpr int64_t kYieldNs = (kLongestPauseMs + 2) * 1'000'000;

// Commits H's open group, if any. A group that cannot be committed is lost, and so are
// inserts that returned 0: H keeps the failure, for every later call and its close.
int16_t end_group(Handle& h) {
  if (!h.in_group) return BST_OK;
  h.in_group = false;
  if (g_group == &h) g_group = nullptr;
  // (A failure of the kinds SQLite answers by rolling the transaction back took it.)
  int16_t status = sqlite3_get_autocommit(h.db) ? BST_IO_ERROR : commit_write(h);
  if (status != BST_OK) {
    h.lost = status;
  } else {
    h.committed += h.group_inserts;
    if (now_ns() - h.group_start_ns >= kGroupNs) h.yield_until_ns = now_ns() + kYieldNs;
  }
  h.group_inserts = 0;
  return status;
}

// The watching thread: commits the open group once it has had its time, while the process
// makes no call.
void* watch_groups(void*) {
  std::unique_lock<std::mutex> lock(g_lock);
  std::condition_variable* signal = g_group_signal;
  while (!g_exiting) {
    if (!g_group) {
      signal->wait(lock);
      continue;
    }
    const int64_t left = g_group->group_start_ns + kGroupNs - now_ns();
    if (left > 0) {
      signal->wait_for(lock, std::chrono::nanoseconds(left));
      continue;
    }
    end_group(*g_group);
  }
  return nullptr;
}

// Starts the watching thread, with every signal blocked in it (they are the program's
// threads' to take); false when it cannot start.
bool start_watching() {
  g_group_signal = new (g_signal_room) std::condition_variable;
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  pthread_t thread;
  const bool started = pthread_create(&thread, nullptr, watch_groups, nullptr) == 0;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (started) pthread_detach(thread);
  return started;
}

// Opens a group for H's next insert, after the pause that follows a group that had its time.
int16_t begin_group(Handle& h) {
  if (h.in_group) return BST_OK;
  if (g_group) end_group(*g_group);
  // Without the thread (it could not start) each insert is its own group.
  if (!g_watching) g_watching = start_watching();
  const int64_t wait_ns = h.yield_until_ns - now_ns();
  if (wait_ns > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait_ns));
  int16_t status = begin_write(h);
  if (status != BST_OK) return status;
  h.in_group = true;
  h.group_start_ns = now_ns();
  g_group = &h;
  if (g_watching) g_group_signal->notify_one();
  return BST_OK;
}

// After an insert into H's group: commits the group once it has had its time.
int16_t group_inserted(Handle& h) {
  if (g_watching && now_ns() - h.group_start_ns < kGroupNs) return BST_OK;
  return end_group(h);
}

// At the end of the process (exit(), a return from main): the open group is committed, so
// that a program that ends without closing keeps what it inserted, as in normal mode, and
// the process's handles are closed. Never in a thread that is in a call or in a fork's
// handlers: an exit() from a signal handler that interrupted one finds the lock its own, or
// perhaps its own, and a connection in the middle of a step; it then leaves every handle as
// it is, and what the process had not committed goes with it, as at _exit() (the open group
// of a load, the write of the interrupted call). Another thread's call is waited for. The
// end counts as a call itself, so that no cancellation cuts its commits and closes.
struct AtExit {
  ~AtExit() {
    if (t_in_call) return;
    enter_call();
    {
      std::lock_guard<std::mutex> lock(g_lock);
      if (g_group) end_group(*g_group);
      g_exiting = true;
      if (g_watching) g_group_signal->notify_one();
      for (auto& h : g_handles) {
        if (h && h->pid == g_pid) h.reset();
      }
    }
    leave_call();
  }
} g_at_exit;

// ---------------------------------------------------------------------------------------
// Open, close, create

int16_t prepare_writes(Handle& h) {
  const auto& keys = h.layout.keys;
  std::string cols, params, sets;
  for (size_t k = 0; k < keys.size(); ++k) {
    std::string n = std::to_string(k);
    cols += ", k" + n;
    params += ", ?" + std::to_string(k + 3);
    sets += ", k" + n + " = ?" + std::to_string(k + 3);
  }
  const std::string tail = std::to_string(keys.size() + 3);
  const std::string tail2 = std::to_string(keys.size() + 4);
  int rc = h.begin.prepare(h.db, "BEGIN IMMEDIATE");
  if (rc == SQLITE_OK) rc = h.commit.prepare(h.db, "COMMIT");
  if (rc == SQLITE_OK) rc = h.rollback.prepare(h.db, "ROLLBACK");
  if (rc == SQLITE_OK) {
    rc = h.insert.prepare(
        h.db, "INSERT INTO rm_record(version, data" + cols + ") VALUES (?1, ?2" + params + ")");
  }
  if (rc == SQLITE_OK) {
    rc = h.update.prepare(h.db, "UPDATE rm_record SET version = ?1, data = ?2" + sets +
                                    " WHERE id = ?" + tail + " AND version = ?" + tail2);
  }
  if (rc == SQLITE_OK)
    rc = h.remove.prepare(h.db, "DELETE FROM rm_record WHERE id = ?1 AND version = ?2");
  if (rc != SQLITE_OK) return (rc & 0xFF) == SQLITE_ERROR ? BST_FILE_DAMAGED : status_of(rc);
  return BST_OK;
}

// Bounds the values a read of H's file brings into memory: a stored record or key longer
// than a whole row of the file's layout is refused (SQLITE_TOOBIG) before it is copied.
void bound_values(Handle& h) {
  constexpr int kRowRoom = 64 * 1024;  // a row's own header; the schema's statements
  int64_t row = h.layout.record_length;
  for (const KeyLayout& k : h.layout.keys) row += k.length;
  sqlite3_limit(h.db, SQLITE_LIMIT_LENGTH, static_cast<int>(row + kRowRoom));
}

// Drops H's connection and its statements, so that H connects afresh at its next call.
void disconnect(Handle& h) {
  h.clear_statements();
  sqlite3_close_v2(h.db);
  h.db = nullptr;
  h.detached = true;
}

// Connects H to its file afresh, dropping any connection it had, and runs CHECK (the
// connection's first reads, returning a status) on it: a writer once, at open; a reader at
// open and, while it is detached, before a call once the file may have changed since, so that each
// call sees the file as writers left it and takes their log and shared memory once they are there.
// Tried again, within the busy wait, while it fails for a passing reason: the shared index changing
// under a reader; the log or shared memory coming or going between the reader's look for them and
// its open of them (a reader takes no lock before that open, so a writer's close may remove both in
// between and the next writer's open make them again: the two looks then agree, but the open found
// one missing); or, for kMakingMs, one that another writer may be making at that moment (see
// SideFileGuard::wait_for_makers), so that no writer keeps a log it could open only read-only and
// no one refuses a log whose making is not yet done. A file beside it that is refused is never
// waited for (BST_SIDE_FILE); a try that waited for a making when the busy wait ran out is made
// once more without waiting, so that what is refused is refused, however long the wait took (a
// refusal is never a failed open). A connection that failed is dropped while still guarded, and H
// is left detached: SQLite would open the files beside it again at the connection's next use,
// unguarded.
constexpr int64_t kMakingMs = 2000;

template <typename Check>
int16_t connect(Handle& h, Check check) {
  SideFileGuard guard(h.full_path, h.reader ? GuardUse::kRead : GuardUse::kWrite, h.id);
  read_busy_wait();
  int64_t patient_until = now_ns() + std::min<int64_t>(kMakingMs, busy_wait_ms()) * 1000000;
  for (Wait wait;;) {
    disconnect(h);
    forget_side_files();
    const bool patient = now_ns() < patient_until;
    guard.wait_for_makers(patient);
    const bool logs = h.reader && logs_present(h.full_path);
    const Access access = !h.reader ? Access::kWriter : logs ? Access::kReader : Access::kDetached;
    h.detached = access == Access::kDetached;
    const int rc = open_connection(h.os_path, access, &h.db);
    if (rc == SQLITE_OK && !h.layout.keys.empty()) bound_values(h);
    int16_t status = rc == SQLITE_OK ? check(h) : status_of(rc);
    if (status == BST_OK) return status;
    if (side_file_refused()) status = BST_SIDE_FILE;
    const int why = h.db ? sqlite3_extended_errcode(h.db) : SQLITE_OK;
    const bool passing = status != BST_SIDE_FILE && h.db &&
                         (transient(why) || side_file_passing() ||
                          (h.reader && (why & 0xFF) == SQLITE_CANTOPEN &&
                           (side_file_missing() || logs_present(h.full_path) != logs)));
    if (!passing) {
      disconnect(h);
      return status;
    }
    if (!wait.again()) {
      if (!patient || !side_file_passing()) {
        disconnect(h);
        return status;
      }
      patient_until = 0;  // (the last try, which waits for no making)
    }
  }
}

// Checks that H's file, open on its own connection, has the schema a create makes, reads
// its layout and prepares the statements of the writes; only reads the file (a writer's
// connection may first rebuild the shared index from a log a writer left).
int16_t check_file(Handle& h) {
  int16_t status = check_schema(h.db, h.layout);
  if (status != BST_OK) return status;
  bound_values(h);
  h.key_stmts = std::vector<KeyStmts>(h.layout.keys.size());
  return prepare_writes(h);
}

// True iff this process may write the file whose SQLite path is FULL and make its log
// beside it. A process that may not do both reads the file as one that may not write it.
bool may_write(const std::string& full) {
  return faccessat(AT_FDCWD, full.c_str(), W_OK, AT_EACCESS) == 0 &&
         faccessat(AT_FDCWD, directory_of(full).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Sets up a writer's new connection H for its mode: every commit synced in normal mode,
// none in load mode, whose failed copies into the file are noted.
int16_t set_up_writes(Handle& h) {
  int rc = sqlite3_exec(h.db,
                        h.load ? "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
                               : "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;",
                        nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return status_of(rc);
  if (h.load) note_failed_copies(h.db, &h.sync_failed);
  return BST_OK;
}

// Connects H again before a call: a reader alone with its file, or any handle after a
// fork closed its connection.
int16_t reconnect(Handle& h) {
  int16_t status = connect(h, prepare_writes);
  if (status == BST_OK && !h.reader) status = set_up_writes(h);
  if (status != BST_OK) disconnect(h);
  return status;
}

int16_t op_open(char* block, char* key_buf, int16_t key_len, int16_t key_no) {
  if (!key_buf || key_len < 0) return BST_BAD_ARGUMENT;
  if (handle_of(block)) return BST_ALREADY_OPEN;
  std::string path = path_of(key_buf, key_len);
  if (path.empty()) return BST_BAD_PATH;
  if (key_no != RECMGR_OPEN_NORMAL && key_no != RECMGR_OPEN_LOAD) return BST_BAD_KEY_NUMBER;
  std::string os = rt::os_path(path);
  struct stat st;
  if (stat(os.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return BST_FILE_NOT_FOUND;
  std::string full;
  if (int16_t s = sqlite_path(os, full); s != BST_OK) return s;

  // Until the file is known to be a record file nothing is written to it: its header is
  // read plainly, then the files beside it are looked at (none may be applied to it, nor
  // hold up the open), then its schema is read through a connection that can write only
  // once it is known to be ours. Whatever way this returns, the handle takes its
  // connection and statements with it, its side files still guarded.
  // (A file this process has open already is read through its connections' descriptor: see
  // look_at in file_locks.h.)
  FileId id;
  int16_t status = check_header(os, &id);
  const bool reader = !may_write(full);
  if (status == BST_OK) status = check_side_files(full, id, !reader);
  if (status != BST_OK) return status;
  // A writer's file is marked before its first log is made, so that every log made for it
  // carries the mark and a number (a file put back by a tool that keeps no extended
  // attributes has lost its mark).
  if (!reader) mark_file(full, id);
  const SideFileGuard guard(full, reader ? GuardUse::kRead : GuardUse::kWrite, id);
  auto h = std::make_unique<Handle>();
  h->os_path = os;
  h->full_path = full;
  h->id = id;
  h->reader = reader;
  h->load = key_no == RECMGR_OPEN_LOAD;
  const bool had_log = access((full + "-wal").c_str(), F_OK) == 0;
  status = connect(*h, [had_log](Handle& h) {
    // Until the open succeeds, a writer's close copies nothing of a log that was there
    // into the file (a log its own read made is empty, and its close removes it).
    if (had_log && !h.reader) sqlite3_db_config(h.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return check_file(h);
  });
  if (status != BST_OK) return status;
  if (!h->reader) {
    // Ours and whole: now it may be written. A record file keeps a write-ahead log that
    // every commit syncs, so that a write is on disk, and survives a power cut, before its
    // call returns 0. In load mode commits go to the log unsynced: the log's checksums make
    // a cut end it at a whole commit, copies into the file still sync it, and the close
    // syncs the log.
    sqlite3_db_config(h->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    status = set_up_writes(*h);
    if (status != BST_OK) return status;
    note_log_taken(full, h->id);
  }

  size_t slot = 0;
  while (slot < g_handles.size() && g_handles[slot]) ++slot;
  if (slot == g_handles.size()) g_handles.emplace_back();
  if (g_next_serial == 0) {
    g_next_serial =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) | 1;
  }
  h->slot = static_cast<uint32_t>(slot);
  h->serial = g_next_serial++;
  h->pid = g_pid;
  write_block(block, *h);
  g_handles[slot] = std::move(h);
  return BST_OK;
}

// Makes every commit of load-mode handle H durable: syncs the log, which holds each of
// them that is not yet copied into the file (a copy syncs the log before it and the file
// after it). Holds no lock: other processes go on meanwhile.
int16_t sync_load(Handle& h) {
  if (h.reader) return BST_OK;  // it wrote nothing
  sqlite3_file* log = nullptr;
  int rc = sqlite3_file_control(h.db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log);
  if (rc == SQLITE_OK && log && log->pMethods) rc = log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
  return rc == SQLITE_OK ? BST_OK : BST_IO_ERROR;
}

int16_t op_close(char* block) {
  Handle* h = handle_of(block);
  if (!h) return BST_NOT_OPEN;
  int16_t status = end_group(*h);
  if (status == BST_OK) status = h->lost;
  // (Without a connection since a fork, its inserts were synced then.)
  if (status == BST_OK && h->load && h->db) status = sync_load(*h);
  // A file moved or removed while open: SQLite's close copies nothing into it and keeps the
  // log at the name the file had.
  int moved = 0;
  if (h->db) sqlite3_file_control(h->db, "main", SQLITE_FCNTL_HAS_MOVED, &moved);
  // A writer copies the log into the file, wherever it is now, and starts it over, here, where
  // a failed sync of the copy is seen, also while other connections keep SQLite's close from
  // doing so: the file alone then holds every write, and the log none, so that nobody's last
  // writes stay in it (the close's own copy, when the handle's is the file's last connection,
  // finds nothing left to copy or sync).
  const std::string full = h->full_path;
  bool all_in_file = !log_holds_writes(full);
  if (h->db && !h->reader && !all_in_file &&
      (copy_log(h->db, &all_in_file) & 0xFF) == SQLITE_IOERR && h->load && status == BST_OK) {
    status = BST_IO_ERROR;
  }
  if (status == BST_OK && h->sync_failed) status = BST_IO_ERROR;
  // Once the file's connections here are closed, the log left at the name the file had, every
  // write of it in the file (a reader copies nothing: it waits for a writer to have emptied
  // it), is taken away from the name where it belongs to no file any more (a file put there
  // would be refused for it).
  g_handles[h->slot].reset();
  if (moved && all_in_file) drop_moved_logs(full);
  std::memset(block, ' ', RECMGR_POS_BLOCK_LEN);
  return status;
}

int16_t op_create(char* data_buf, uint32_t* data_len, char* key_buf, int16_t key_len) {
  if (!data_buf || !data_len || !key_buf || key_len < 0) return BST_BAD_ARGUMENT;
  FileLayout layout;
  int16_t status =
      parse_create_buffer(reinterpret_cast<const unsigned char*>(data_buf), *data_len, layout);
  if (status != BST_OK) return status;
  std::string path = path_of(key_buf, key_len);
  if (path.empty()) return BST_BAD_PATH;
  return create_file(rt::os_path(path), layout);
}

// ---------------------------------------------------------------------------------------
// Reads

enum class Query { kEqual, kGreater, kLess, kFirst, kNextSame, kNextAfter };

sqlite3_stmt* key_stmt(Handle& h, int k, Query q, int* rc) {
  KeyStmts& ks = h.key_stmts[k];
  Stmt* s = q == Query::kEqual      ? &ks.equal
            : q == Query::kGreater  ? &ks.greater
            : q == Query::kLess     ? &ks.less
            : q == Query::kFirst    ? &ks.first
            : q == Query::kNextSame ? &ks.next_same
                                    : &ks.next_after;
  *rc = SQLITE_OK;
  if (s->get()) return s->get();
  const std::string c = "k" + std::to_string(k);
  const std::string sel = "SELECT id, version, data, " + c + " FROM rm_record ";
  std::string sql;
  switch (q) {
    case Query::kEqual: sql = sel + "WHERE " + c + " = ?1 ORDER BY " + c + ", id LIMIT 1"; break;
    case Query::kGreater: sql = sel + "WHERE " + c + " > ?1 ORDER BY " + c + ", id LIMIT 1"; break;
    case Query::kLess:
      sql = sel + "WHERE " + c + " < ?1 ORDER BY " + c + " DESC, id DESC LIMIT 1";
      break;
    case Query::kFirst: sql = sel + "ORDER BY " + c + ", id LIMIT 1"; break;
    case Query::kNextSame:
      sql = sel + "WHERE " + c + " = ?1 AND id > ?2 ORDER BY " + c + ", id LIMIT 1";
      break;
    case Query::kNextAfter:
      // One statement for a key without duplicates: at most one record holds ?1.
      sql = sel + "WHERE " + c + " >= ?1 AND (" + c + " > ?1 OR id > ?2) ORDER BY " + c +
            ", id LIMIT 1";
      break;
  }
  *rc = patiently([&] { return s->prepare(h.db, sql); });
  return *rc == SQLITE_OK ? s->get() : nullptr;
}

// Steps a bound read of key K. Returns BST_OK with the record delivered, NOT_FOUND_STATUS
// when there is none (currency cleared), or a failure status (nothing changed).
int16_t deliver(Handle& h, sqlite3_stmt* st, int k, int16_t not_found_status, char* data_buf,
                uint32_t* data_len, char* key_buf, int16_t key_len) {
  Using u(st);
  int rc = patiently([st] {
    sqlite3_reset(st);
    return sqlite3_step(st);
  });
  if (rc == SQLITE_DONE) {
    h.clear_currency();
    return not_found_status;
  }
  // (A value past the bound of bound_values() is refused before it is copied.)
  if (rc != SQLITE_ROW) return rc == SQLITE_TOOBIG ? BST_FILE_DAMAGED : status_of(rc);
  const uint32_t reclen = h.layout.record_length;
  if (static_cast<uint32_t>(sqlite3_column_bytes(st, 2)) != reclen) return BST_FILE_DAMAGED;
  const char* data = static_cast<const char*>(sqlite3_column_blob(st, 2));
  if (!data) return BST_OUT_OF_MEMORY;
  // The walk goes on from the stored key the query ran on, and the record's bytes must
  // hold that same key: a record that disagrees with its key would otherwise be found
  // again and again.
  if (sqlite3_column_type(st, 3) != SQLITE_BLOB) return BST_FILE_DAMAGED;
  const char* stored_key = static_cast<const char*>(sqlite3_column_blob(st, 3));
  const size_t stored_len = static_cast<size_t>(sqlite3_column_bytes(st, 3));
  if (!key_value_is(h.layout.keys[k], data, stored_key, stored_len)) return BST_FILE_DAMAGED;
  std::memcpy(data_buf, data, reclen);
  *data_len = reclen;
  h.pos_key.assign(stored_key, stored_len);
  if (key_buf && key_len >= 0 && static_cast<size_t>(key_len) >= h.pos_key.size()) {
    std::memcpy(key_buf, h.pos_key.data(), h.pos_key.size());
  }
  h.has_current = true;
  h.cur_id = sqlite3_column_int64(st, 0);
  h.cur_version = sqlite3_column_int64(st, 1);
  h.cur_rec.assign(data, reclen);
  h.has_pos = true;
  h.pos_path = k;
  h.pos_id = h.cur_id;
  return BST_OK;
}

int16_t op_get(Handle& h, int16_t op, char* data_buf, uint32_t* data_len, char* key_buf,
               int16_t key_len, int16_t key_no) {
  if (!data_buf || !data_len || key_len < 0 || (key_len > 0 && !key_buf)) return BST_BAD_ARGUMENT;
  if (*data_len < h.layout.record_length) return BST_DATA_BUFFER_SHORT;
  int k = key_no;
  if (op == BTR_GET_NEXT) {
    if (!h.has_pos) return BST_NO_CURRENT_RECORD;
    k = h.pos_path;
  } else if (key_no < 0 || static_cast<size_t>(key_no) >= h.layout.keys.size()) {
    return BST_BAD_KEY_NUMBER;
  } else if (op != BTR_GET_FIRST && static_cast<uint32_t>(key_len) < h.layout.keys[k].length) {
    return BST_KEY_BUFFER_SHORT;
  }
  int rc = SQLITE_OK;
  sqlite3_stmt* st = nullptr;
  int16_t not_found = BST_END_OF_FILE;
  switch (op) {
    case BTR_GET_EQUAL:
      st = key_stmt(h, k, Query::kEqual, &rc), not_found = BST_KEY_NOT_FOUND;
      break;
    case BTR_GET_GREATER: st = key_stmt(h, k, Query::kGreater, &rc); break;
    case BTR_GET_LESS: st = key_stmt(h, k, Query::kLess, &rc); break;
    case BTR_GET_FIRST: st = key_stmt(h, k, Query::kFirst, &rc); break;
    case BTR_GET_NEXT: {
      h.from = h.pos_key;  // the bound value must outlive the statement's use of it
      // Later records of the same value first, then greater values. A key without
      // duplicates has such a later record too, once the record last returned was deleted
      // or lost the value and another record took it.
      const bool dup = h.layout.keys[k].dup;
      st = key_stmt(h, k, dup ? Query::kNextSame : Query::kNextAfter, &rc);
      if (!st) return status_of(rc);
      sqlite3_bind_blob(st, 1, h.from.data(), static_cast<int>(h.from.size()), SQLITE_STATIC);
      sqlite3_bind_int64(st, 2, h.pos_id);
      int16_t s = deliver(h, st, k, BST_END_OF_FILE, data_buf, data_len, key_buf, key_len);
      if (!dup || s != BST_END_OF_FILE) return s;
      // (Two statements along a key with duplicates, so that a long run of one value is
      // never scanned.)
      st = key_stmt(h, k, Query::kGreater, &rc);
      if (!st) return status_of(rc);
      sqlite3_bind_blob(st, 1, h.from.data(), static_cast<int>(h.from.size()), SQLITE_STATIC);
      return deliver(h, st, k, BST_END_OF_FILE, data_buf, data_len, key_buf, key_len);
    }
  }
  if (!st) return status_of(rc);
  if (op != BTR_GET_FIRST) {
    // The key's own length of bytes is the value sought; a longer key buffer's rest is
    // not part of it.
    sqlite3_bind_blob(st, 1, key_buf, static_cast<int>(h.layout.keys[k].length), SQLITE_STATIC);
  }
  return deliver(h, st, k, not_found, data_buf, data_len, key_buf, key_len);
}

// ---------------------------------------------------------------------------------------
// Writes

void bind_record(sqlite3_stmt* st, const char* data, uint32_t reclen,
                 const std::vector<std::string>& keys) {
  sqlite3_bind_blob(st, 2, data, static_cast<int>(reclen), SQLITE_STATIC);
  for (size_t k = 0; k < keys.size(); ++k) {
    sqlite3_bind_blob(st, static_cast<int>(k + 3), keys[k].data(), static_cast<int>(keys[k].size()),
                      SQLITE_STATIC);
  }
}

// Fills h.keys with the key values of DATA.
void keys_of(Handle& h, const char* data) {
  h.keys.resize(h.layout.keys.size());
  for (size_t k = 0; k < h.keys.size(); ++k) key_value_into(h.layout.keys[k], data, h.keys[k]);
}

int16_t op_insert(Handle& h, char* data_buf, uint32_t* data_len, char* key_buf, int16_t key_len,
                  int16_t key_no) {
  if (!data_buf || !data_len || key_len < 0 || (key_len > 0 && !key_buf)) return BST_BAD_ARGUMENT;
  if (*data_len != h.layout.record_length) return BST_BAD_RECORD_LENGTH;
  if (key_no < 0 || static_cast<size_t>(key_no) >= h.layout.keys.size()) return BST_BAD_KEY_NUMBER;
  keys_of(h, data_buf);
  int16_t status = h.load ? begin_group(h) : begin_write(h);
  if (status != BST_OK) return status;
  int rc;
  {
    Using u(h.insert.get());
    sqlite3_bind_int64(u.st, 1, 1);
    bind_record(u.st, data_buf, h.layout.record_length, h.keys);
    rc = sqlite3_step(u.st);
  }
  if (rc != SQLITE_DONE) {
    if (!h.load) {
      abandon(h);
      return status_of(rc);
    }
    // Nothing of this insert stays; the load's inserts before it do, with their group.
    status = end_group(h);
    return status != BST_OK ? status : status_of(rc);
  }
  int64_t id = sqlite3_last_insert_rowid(h.db);
  if (h.load) {
    ++h.group_inserts;
    status = group_inserted(h);
  } else {
    status = commit_write(h);
    if (status == BST_OK) ++h.committed;
  }
  if (status != BST_OK) return status;
  const std::string& kv = h.keys[key_no];
  if (key_buf && static_cast<size_t>(key_len) >= kv.size())
    std::memcpy(key_buf, kv.data(), kv.size());
  h.has_current = true;
  h.cur_id = id;
  h.cur_version = 1;
  h.cur_rec.assign(data_buf, h.layout.record_length);
  h.has_pos = true;
  h.pos_path = key_no;
  h.pos_key = kv;
  h.pos_id = id;
  return BST_OK;
}

// Runs an update or delete bound to the current record's id and version inside the
// write begun by begin_write(); on failure the write is abandoned. No row changed means
// another handle or process changed or deleted the record since it was read: 80.
int16_t step_versioned(Handle& h, sqlite3_stmt* st) {
  int rc = sqlite3_step(st);
  if (rc != SQLITE_DONE) {
    abandon(h);
    return status_of(rc);
  }
  if (sqlite3_changes(h.db) == 0) {
    abandon(h);
    return BST_CONFLICT;
  }
  return BST_OK;
}

int16_t op_update(Handle& h, char* data_buf, uint32_t* data_len) {
  if (!data_buf || !data_len) return BST_BAD_ARGUMENT;
  if (!h.has_current) return BST_NO_CURRENT_RECORD;
  if (*data_len != h.layout.record_length) return BST_BAD_RECORD_LENGTH;
  keys_of(h, data_buf);
  for (size_t k = 0; k < h.keys.size(); ++k) {
    if (h.layout.keys[k].mod) continue;
    key_value_into(h.layout.keys[k], h.cur_rec.data(), h.old_key);
    if (h.keys[k] != h.old_key) return BST_KEY_NOT_MODIFIABLE;
  }
  int16_t status = begin_write(h);
  if (status != BST_OK) return status;
  {
    Using u(h.update.get());
    const int n = static_cast<int>(h.keys.size());
    sqlite3_bind_int64(u.st, 1, h.cur_version + 1);
    bind_record(u.st, data_buf, h.layout.record_length, h.keys);
    sqlite3_bind_int64(u.st, n + 3, h.cur_id);
    sqlite3_bind_int64(u.st, n + 4, h.cur_version);
    status = step_versioned(h, u.st);
  }
  if (status == BST_OK) status = commit_write(h);
  if (status != BST_OK) return status;
  h.cur_version += 1;
  h.cur_rec.assign(data_buf, h.layout.record_length);
  if (h.has_pos && h.pos_id == h.cur_id) h.pos_key = h.keys[h.pos_path];
  return BST_OK;
}

int16_t op_delete(Handle& h) {
  if (!h.has_current) return BST_NO_CURRENT_RECORD;
  int16_t status = begin_write(h);
  if (status != BST_OK) return status;
  {
    Using u(h.remove.get());
    sqlite3_bind_int64(u.st, 1, h.cur_id);
    sqlite3_bind_int64(u.st, 2, h.cur_version);
    status = step_versioned(h, u.st);
  }
  if (status == BST_OK) status = commit_write(h);
  if (status != BST_OK) return status;
  h.has_current = false;  // a walk still goes on from the deleted record's place
  return BST_OK;
}

// Makes call OP on H's connection.
int16_t serve(Handle& h, int16_t op, char* data_buf, uint32_t* data_len, char* key_buf,
              int16_t key_len, int16_t key_no) {
  switch (op) {
    case BTR_INSERT: return op_insert(h, data_buf, data_len, key_buf, key_len, key_no);
    case BTR_UPDATE: return op_update(h, data_buf, data_len);
    case BTR_DELETE: return op_delete(h);
    default: return op_get(h, op, data_buf, data_len, key_buf, key_len, key_no);
  }
}

// Makes call OP on a handle that connects before its calls: a handle whose connection a fork
// closed, connected again first; or a reader alone with its file (file_watch.h), whose
// connection takes no lock and keeps the pages it read. Such a call counts only if the file
// stayed as it was from the connection's making to the call's end, which the watch looks at
// after the call: a call that met a change is undone (the caller's buffers and the currency
// as they were) and made again on a new connection, until one meets none, within the busy
// wait (else BST_BUSY). Only gets are made so (a reader writes nothing), so making one again
// changes nothing in the file. The connection serves the next call too where notices come
// for the file; elsewhere each call connects afresh.
int16_t call_alone(Handle& h, int16_t op, char* data_buf, uint32_t* data_len, char* key_buf,
                   int16_t key_len, int16_t key_no) {
  for (Wait wait;;) {
    if (!h.db || !h.alone.notified()) {
      if (h.reader) h.alone.start(h.full_path);
      const int16_t status = reconnect(h);
      if (status != BST_OK) return status;
    }
    if (!h.detached) {
      h.alone.drop();
      return serve(h, op, data_buf, data_len, key_buf, key_len, key_no);
    }
    // What a get may write: the record's length of the data buffer, and of the key buffer
    // the longest key's length (a get checks both lengths before it writes either).
    const size_t data_n =
        data_buf && data_len ? std::min<size_t>(*data_len, h.layout.record_length) : 0;
    size_t key_n = 0;
    for (const KeyLayout& k : h.layout.keys) key_n = std::max<size_t>(key_n, k.length);
    key_n = key_buf && key_len > 0 ? std::min<size_t>(key_n, static_cast<size_t>(key_len)) : 0;
    const uint32_t len_was = data_len ? *data_len : 0;
    h.was = static_cast<const Currency&>(h);
    h.was_data.assign(data_n ? data_buf : "", data_n);
    h.was_key.assign(key_n ? key_buf : "", key_n);
    const int16_t status = serve(h, op, data_buf, data_len, key_buf, key_len, key_no);
    if (h.alone.unchanged()) return status;
    static_cast<Currency&>(h) = h.was;
    if (data_n) std::memcpy(data_buf, h.was_data.data(), data_n);
    if (data_len) *data_len = len_was;
    if (key_n) std::memcpy(key_buf, h.was_key.data(), key_n);
    disconnect(h);
    if (!wait.again()) return BST_BUSY;
  }
}

int16_t dispatch(int16_t op, char* block, char* data_buf, uint32_t* data_len, char* key_buf,
                 int16_t key_len, int16_t key_no) {
  if (!block) return BST_BAD_ARGUMENT;
  // Only an insert into the open group leaves it open.
  if (g_group && (op != BTR_INSERT || handle_of(block) != g_group)) end_group(*g_group);
  switch (op) {
    case BTR_OPEN: return op_open(block, key_buf, key_len, key_no);
    case BTR_CLOSE: return op_close(block);
    case BTR_CREATE: return op_create(data_buf, data_len, key_buf, key_len);
    case BTR_INSERT:
    case BTR_UPDATE:
    case BTR_DELETE:
    case BTR_GET_EQUAL:
    case BTR_GET_NEXT:
    case BTR_GET_GREATER:
    case BTR_GET_LESS:
    case BTR_GET_FIRST: break;
    default: return BST_BAD_OPERATION;
  }
  Handle* h = handle_of(block);
  if (!h) return BST_NOT_OPEN;
  int16_t status = h->lost;
  if (status != BST_OK) {
    // (A lost group of a load: nothing more is done through the handle.)
  } else if (h->reader && (op == BTR_INSERT || op == BTR_UPDATE || op == BTR_DELETE)) {
    status = BST_IO_ERROR;  // the file may not be written by this process
  } else if (h->detached) {
    status = call_alone(*h, op, data_buf, data_len, key_buf, key_len, key_no);
  } else {
    status = serve(*h, op, data_buf, data_len, key_buf, key_len, key_no);
  }
  write_block(block, *h);
  return status;
}

// A call's own work, entered once RECCALL has held the thread's cancellation back: under
// the lock, its failures made statuses. Never inlined into RECCALL (see there).
__attribute__((noinline)) int16_t held_call(int16_t op, char* pos_block, char* data_buf,
                                            uint32_t* data_len, char* key_buf, int16_t key_len,
                                            int16_t key_no) {
  try {
    std::lock_guard<std::mutex> lock(g_lock);
    return dispatch(op, pos_block, data_buf, data_len, key_buf, key_len, key_no);
  } catch (abi::__forced_unwind&) {
    // The thread's end (pthread_exit()) passes on; what the thread marked goes with it.
    throw;
  } catch (const std::bad_alloc&) {
    return BST_OUT_OF_MEMORY;
  } catch (const std::exception& e) {
    // Any other failure is reported as one of the file system's, its cause left where a
    // developer finds it.
    std::fprintf(stderr, "RECCALL operation %d: unexpected failure: %s\n", op, e.what());
    return BST_IO_ERROR;
  } catch (...) {
    std::fprintf(stderr, "RECCALL operation %d: unexpected failure (not a std::exception)\n", op);
    return BST_IO_ERROR;
  }
}

}  // namespace
}  // namespace recmgr

extern "C" __attribute__((visibility("default"))) int16_t RECCALL(int16_t op, char* pos_block,
                                                                  char* data_buf,
                                                                  uint32_t* data_len, char* key_buf,
                                                                  int16_t key_len, int16_t key_no) {
  // A cancellation that came before or during an earlier call acts here, before the call
  // has done anything: a thread whose loop only calls RECCALL ends at its next call.
  // Nothing here needs an unwind's cleaning (no object with a destructor, no try block: the
  // call's lock and catches are held_call's), so that this frame carries no table of
  // cleanups: an asynchronous cancel may end the thread at any of its instructions before
  // enter_call() holds the cancellation back, or after leave_call() lets it go.
  recmgr::enter_call(true);
  const int16_t status =
      recmgr::held_call(op, pos_block, data_buf, data_len, key_buf, key_len, key_no);
  recmgr::leave_call();
  return status;
}
