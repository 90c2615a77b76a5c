// Power-cut test of the record manager's writes. A file-system shim under SQLite keeps, for
// every file it writes, what a power cut would leave of it: the bytes as of the file's last
// sync. A child process runs a random series of inserts, updates and deletes through
// RECCALL, closing and opening the file now and then; at a chosen write, truncate or sync
// the shim puts every file back as its last sync left it and the child dies on the spot,
// as a machine that loses power does. The parent then opens the file: every write that
// returned 0 must be there, the one in flight may or may not be, and nothing else changed.
// A load (open mode RECMGR_OPEN_LOAD) is cut the same way, and also with a disk that wrote
// some of the unsynced writes and not others: the file must open whole and hold a prefix of
// the load's records, all of them once its close has returned 0; a close that cannot sync
// must say so.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/recmgr/create_spec.h"
#include "platform/recmgr/recmgr_entry.h"
#include "platform/recmgr/test_files.h"
#include "platform/runtime/test_support.h"

namespace {

using recmgr::PosBlock;

// ---------------------------------------------------------------------------------------
// The shim: the system's own file system, with an undo log per file of what was written
// since the file's last sync. Files are known by name, so that every connection to one
// file shares its log, as they share the file. A file's deletion takes effect at once.

struct Undo {
  sqlite3_int64 offset;
  std::string bytes;  // what was there before
};

struct Durable {
  sqlite3_int64 synced_size = 0;
  std::vector<Undo> undo;  // since the last sync, oldest first
};

struct ShimFile {
  sqlite3_file base;
  sqlite3_file* real;  // the system's file, in the memory right after this one
  Durable* durable;    // nullptr for a file without a name
  bool is_log;         // a write-ahead log
};

sqlite3_vfs* g_real_vfs = nullptr;
sqlite3_vfs g_shim_vfs;
sqlite3_io_methods g_shim_io;
std::map<std::string, Durable> g_files;
long g_ops = 0;      // writes, truncates and syncs so far
long g_cut_at = -1;  // the one the power fails at (-1: never)
constexpr int kCutExit = 42;
// A disk that, at the cut, has written some of the overwrites made since the last sync and
// not others (in any order), each kept or lost at random from this seed; 0: loses them all.
unsigned g_lose_some = 0;
// Failures of the disk: syncs of the log after the first this many (-1: none), writes from
// this operation on (-1: none).
long g_fail_log_syncs_after = -1;
long g_fail_writes_from = -1;
long g_log_syncs = 0;

// Puts every file back as its last sync left it (or, losing some, partly), then ends the
// process without a word.
[[noreturn]] void power_cut() {
  std::mt19937 lose(g_lose_some);
  for (auto& [name, d] : g_files) {
    int fd = open(name.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) continue;
    for (auto u = d.undo.rbegin(); u != d.undo.rend(); ++u) {
      if (g_lose_some && lose() % 2 == 0) continue;  // this write reached the disk
      if (pwrite(fd, u->bytes.data(), u->bytes.size(), u->offset) < 0) _exit(1);
    }
    if (ftruncate(fd, d.synced_size) != 0) _exit(1);
    close(fd);
  }
  _exit(kCutExit);
}

void tick() {
  if (++g_ops == g_cut_at) power_cut();
}

sqlite3_file* real_of(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->real; }

sqlite3_int64 size_of(sqlite3_file* real) {
  sqlite3_int64 n = 0;
  real->pMethods->xFileSize(real, &n);
  return n;
}

// Keeps the bytes of [FROM, TO) that the last sync left, before they change.
void keep(ShimFile* f, sqlite3_int64 from, sqlite3_int64 to) {
  if (!f->durable) return;
  to = std::min({to, f->durable->synced_size, size_of(f->real)});
  if (from >= to) return;
  std::string old(static_cast<size_t>(to - from), '\0');
  f->real->pMethods->xRead(f->real, old.data(), static_cast<int>(old.size()), from);
  f->durable->undo.push_back(Undo{from, std::move(old)});
}

int shim_close(sqlite3_file* f) { return real_of(f)->pMethods->xClose(real_of(f)); }
int shim_read(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
  return real_of(f)->pMethods->xRead(real_of(f), buf, n, off);
}
int shim_write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
  tick();
  if (g_fail_writes_from >= 0 && g_ops >= g_fail_writes_from) return SQLITE_IOERR_WRITE;
  keep(reinterpret_cast<ShimFile*>(f), off, off + n);
  return real_of(f)->pMethods->xWrite(real_of(f), buf, n, off);
}
int shim_truncate(sqlite3_file* f, sqlite3_int64 size) {
  tick();
  keep(reinterpret_cast<ShimFile*>(f), size, size_of(real_of(f)));
  return real_of(f)->pMethods->xTruncate(real_of(f), size);
}
int shim_sync(sqlite3_file* f, int flags) {
  tick();
  ShimFile* s = reinterpret_cast<ShimFile*>(f);
  if (g_fail_log_syncs_after >= 0 && s->is_log && ++g_log_syncs > g_fail_log_syncs_after)
    return SQLITE_IOERR_FSYNC;
  int rc = real_of(f)->pMethods->xSync(real_of(f), flags);
  if (rc == SQLITE_OK && s->durable) {
    s->durable->undo.clear();
    s->durable->synced_size = size_of(s->real);
  }
  return rc;
}
int shim_file_size(sqlite3_file* f, sqlite3_int64* n) {
  return real_of(f)->pMethods->xFileSize(real_of(f), n);
}
int shim_lock(sqlite3_file* f, int l) { return real_of(f)->pMethods->xLock(real_of(f), l); }
int shim_unlock(sqlite3_file* f, int l) { return real_of(f)->pMethods->xUnlock(real_of(f), l); }
int shim_check_reserved(sqlite3_file* f, int* out) {
  return real_of(f)->pMethods->xCheckReservedLock(real_of(f), out);
}
int shim_file_control(sqlite3_file* f, int op, void* arg) {
  return real_of(f)->pMethods->xFileControl(real_of(f), op, arg);
}
int shim_sector_size(sqlite3_file* f) { return real_of(f)->pMethods->xSectorSize(real_of(f)); }
int shim_device(sqlite3_file* f) {
  return real_of(f)->pMethods->xDeviceCharacteristics(real_of(f));
}
int shim_shm_map(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  return real_of(f)->pMethods->xShmMap(real_of(f), page, size, extend, out);
}
int shim_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
  return real_of(f)->pMethods->xShmLock(real_of(f), offset, n, flags);
}
void shim_shm_barrier(sqlite3_file* f) { real_of(f)->pMethods->xShmBarrier(real_of(f)); }
int shim_shm_unmap(sqlite3_file* f, int del) {
  return real_of(f)->pMethods->xShmUnmap(real_of(f), del);
}

int shim_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out) {
  ShimFile* f = reinterpret_cast<ShimFile*>(file);
  f->real = reinterpret_cast<sqlite3_file*>(f + 1);
  f->durable = nullptr;
  f->is_log = (flags & SQLITE_OPEN_WAL) != 0;
  int rc = g_real_vfs->xOpen(g_real_vfs, name, f->real, flags, out);
  if (rc != SQLITE_OK) {
    if (f->real->pMethods) f->real->pMethods->xClose(f->real);
    f->base.pMethods = nullptr;
    return rc;
  }
  f->base.pMethods = &g_shim_io;
  if (name) {
    // A file met for the first time stands as it is: it was made before the child began,
    // or has just been made empty.
    auto [it, fresh] = g_files.try_emplace(name);
    if (fresh) it->second.synced_size = size_of(f->real);
    f->durable = &it->second;
  }
  return SQLITE_OK;
}

int shim_delete(sqlite3_vfs*, const char* name, int sync_dir) {
  g_files.erase(name);
  return g_real_vfs->xDelete(g_real_vfs, name, sync_dir);
}

// Makes the shim the default file system of this process's SQLite, so that the record
// manager's connections use it; power fails at the CUT_AT-th write, truncate or sync.
void install_shim(long cut_at) {
  g_real_vfs = sqlite3_vfs_find(nullptr);
  g_shim_vfs = *g_real_vfs;
  g_shim_vfs.pNext = nullptr;
  g_shim_vfs.zName = "power-cut";
  g_shim_vfs.szOsFile = static_cast<int>(sizeof(ShimFile)) + g_real_vfs->szOsFile;
  g_shim_vfs.xOpen = shim_open;
  g_shim_vfs.xDelete = shim_delete;
  // Version 2: shared memory, but no memory-mapped reads to follow.
  g_shim_io = sqlite3_io_methods{2,
                                 shim_close,
                                 shim_read,
                                 shim_write,
                                 shim_truncate,
                                 shim_sync,
                                 shim_file_size,
                                 shim_lock,
                                 shim_unlock,
                                 shim_check_reserved,
                                 shim_file_control,
                                 shim_sector_size,
                                 shim_device,
                                 shim_shm_map,
                                 shim_shm_lock,
                                 shim_shm_barrier,
                                 shim_shm_unmap,
                                 nullptr,
                                 nullptr};
  sqlite3_vfs_register(&g_shim_vfs, 1);
  g_cut_at = cut_at;
}

// ---------------------------------------------------------------------------------------
// The work: a series of writes made from a seed, the same in the child and the parent.

constexpr int kRecLen = 240;

recmgr::FileSpec trh_spec() {
  return {kRecLen,
          512,
          0,
          {recmgr::KeySpec{false, false, {{1, 6}}}, recmgr::KeySpec{false, true, {{7, 20}, {1, 6}}},
           recmgr::KeySpec{false, true, {{95, 5}, {1, 6}}}}};
}

enum class Kind { kInsert, kUpdate, kDelete, kReopen };

struct Step {
  Kind kind;
  std::string code;
  std::string rec;  // the record written (insert, update)
};

using Records = std::map<std::string, std::string>;  // code -> record

// STEPS steps from SEED: mostly inserts, with updates (a changed name and address code,
// so that two indexes move) and deletes of records written before, and a close and open
// now and then (the last close folds the log into the file).
std::vector<Step> steps_of(unsigned seed, int steps) {
  std::mt19937 rng(seed);
  std::vector<Step> out;
  std::vector<std::string> live;
  int next_code = 0;
  auto record = [&](const std::string& code) {
    std::string r(kRecLen, ' ');
    r.replace(0, 6, code);
    for (int i = 6; i < kRecLen; ++i) r[i] = static_cast<char>('A' + rng() % 26);
    return r;
  };
  for (int i = 0; i < steps; ++i) {
    unsigned roll = rng() % 20;
    if (roll == 0) {
      out.push_back({Kind::kReopen, "", ""});
    } else if (live.empty() || roll < 12) {
      char code[16];
      std::snprintf(code, sizeof code, "%06d", next_code++);
      out.push_back({Kind::kInsert, code, record(code)});
      live.push_back(code);
    } else {
      size_t at = rng() % live.size();
      std::string code = live[at];
      if (roll < 17) {
        out.push_back({Kind::kUpdate, code, record(code)});
      } else {
        out.push_back({Kind::kDelete, code, ""});
        live.erase(live.begin() + static_cast<long>(at));
      }
    }
  }
  return out;
}

void apply(Records& r, const Step& s) {
  if (s.kind == Kind::kInsert || s.kind == Kind::kUpdate) r[s.code] = s.rec;
  if (s.kind == Kind::kDelete) r.erase(s.code);
}

// Runs STEP on PB; returns the first status that is not 0, or 0.
int16_t run_step(PosBlock& pb, const std::string& path, const Step& s) {
  std::string data(kRecLen, ' ');
  switch (s.kind) {
    case Kind::kReopen: {
      int16_t st = pb.close();
      return st ? st : pb.open(path);
    }
    case Kind::kInsert: data = s.rec; return pb.call(BTR_INSERT, data, std::string(6, ' '));
    case Kind::kUpdate:
    case Kind::kDelete: {
      int16_t st = pb.call(BTR_GET_EQUAL, data, s.code);
      if (st) return st;
      data = s.rec;
      return s.kind == Kind::kUpdate ? pb.call(BTR_UPDATE, data, s.code)
                                     : pb.call(BTR_DELETE, data, s.code);
    }
  }
  return BST_OK;
}

// The child: runs STEPS on PATH under the shim, writing to the file LOG the number of each
// step as it returns 0, and at the end the count of the shim's operations. Never returns.
[[noreturn]] void child(const std::string& path, const std::vector<Step>& steps, long cut_at,
                        const std::string& log) {
  install_shim(cut_at);
  int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
  auto note = [&](const std::string& line) {
    if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(1);
  };
  PosBlock pb;
  int16_t st = pb.open(path);
  if (st) note("open failed " + std::to_string(st) + "\n"), _exit(2);
  for (size_t i = 0; i < steps.size(); ++i) {
    st = run_step(pb, path, steps[i]);
    if (st) note("step " + std::to_string(i) + " failed " + std::to_string(st) + "\n"), _exit(2);
    note("done " + std::to_string(i) + "\n");
  }
  pb.close();
  note("ops " + std::to_string(g_ops) + "\n");
  _exit(0);
}

struct ChildResult {
  int exit_code = -1;
  size_t done = 0;  // steps that returned 0
  long ops = -1;    // the shim's operations of a whole run
  std::string failure;
};

ChildResult run_child(const std::string& path, const std::vector<Step>& steps, long cut_at,
                      const std::string& log) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) child(path, steps, cut_at, log);
  ChildResult r;
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return r;
  r.exit_code = WEXITSTATUS(status);
  std::ifstream in(log);
  std::string word;
  long n;
  while (in >> word >> n) {
    if (word == "done") r.done = static_cast<size_t>(n) + 1;
    if (word == "ops") r.ops = n;
    if (word == "step" || word == "open") {
      std::string rest;
      std::getline(in, rest);
      r.failure = word + " " + std::to_string(n) + rest;
    }
  }
  return r;
}

int16_t create_file(const std::string& path) {
  char block[RECMGR_POS_BLOCK_LEN];
  std::memset(block, ' ', sizeof block);
  std::string b = recmgr::create_buffer(trh_spec()), key = path;
  uint32_t len = static_cast<uint32_t>(b.size());
  return RECCALL(BTR_CREATE, block, b.data(), &len, key.data(), static_cast<int16_t>(key.size()),
                 0);
}

// Every record of PATH along key K (0: code), read through RECCALL; "" in ERROR when all
// went well.
Records read_all(const std::string& path, int16_t k, std::string& error) {
  Records out;
  PosBlock pb;
  if (int16_t st = pb.open(path)) {
    error = "open: " + std::to_string(st);
    return out;
  }
  std::string data(kRecLen, ' ');
  int16_t st = pb.call(BTR_GET_FIRST, data, std::string(26, ' '), k);
  while (st == BST_OK) {
    if (!out.emplace(data.substr(0, 6), data).second) error = "twice: " + data.substr(0, 6);
    st = pb.call(BTR_GET_NEXT, data, std::string(26, ' '), k);
  }
  if (st != BST_END_OF_FILE) error = "walk: " + std::to_string(st);
  pb.close();
  return out;
}

std::string integrity_of(const std::string& path) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
      out += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

std::string describe(const Records& want, const Records& got) {
  std::ostringstream s;
  for (const auto& [code, rec] : want) {
    auto it = got.find(code);
    if (it == got.end())
      s << " lost " << code << ";";
    else if (it->second != rec)
      s << " old " << code << ";";
  }
  for (const auto& [code, rec] : got) {
    if (!want.count(code)) s << " extra " << code << ";";
  }
  return s.str();
}

TEST(PowerCut, EveryConfirmedWriteSurvivesACutAtAnyWriteOrSync) {
  constexpr int kSteps = 60;
  constexpr int kCutsPerSeed = 12;
  testsupport::TempDir tmp("recmgr_power.");
  const std::string log = tmp.path() + "/log";
  int cuts = 0;
  for (unsigned seed : {1u, 2u, 3u}) {
    const std::vector<Step> steps = steps_of(seed, kSteps);
    // A run without a cut counts the operations a cut may fall on.
    const std::string whole = tmp.path() + "/whole" + std::to_string(seed);
    ASSERT_EQ(create_file(whole), BST_OK);
    ChildResult full = run_child(whole, steps, -1, log);
    ASSERT_EQ(full.exit_code, 0) << full.failure;
    ASSERT_EQ(full.done, steps.size());
    ASSERT_GT(full.ops, 0);
    std::mt19937 rng(seed * 7919);
    for (int c = 0; c < kCutsPerSeed; ++c) {
      const long cut_at = 1 + static_cast<long>(rng() % static_cast<unsigned long>(full.ops));
      const std::string path =
          tmp.path() + "/F" + std::to_string(seed) + "_" + std::to_string(cut_at);
      if (create_file(path) != BST_OK) continue;  // a cut point drawn twice
      ChildResult r = run_child(path, steps, cut_at, log);
      SCOPED_TRACE("seed " + std::to_string(seed) + ", cut at operation " + std::to_string(cut_at) +
                   " of " + std::to_string(full.ops) + ", " + std::to_string(r.done) +
                   " steps confirmed");
      ASSERT_EQ(r.exit_code, kCutExit) << r.failure;
      ++cuts;
      EXPECT_EQ(integrity_of(path), "ok");
      Records before, after;  // without and with the step in flight
      for (size_t i = 0; i < r.done; ++i) apply(before, steps[i]);
      after = before;
      if (r.done < steps.size()) apply(after, steps[r.done]);
      std::string error;
      const Records got = read_all(path, 0, error);
      EXPECT_EQ(error, "");
      if (got != before && got != after) ADD_FAILURE() << describe(before, got);
      // The other keys' indexes hold the same records.
      for (int16_t k = 1; k < 3; ++k) {
        EXPECT_EQ(read_all(path, k, error), got) << "key " << k;
        EXPECT_EQ(error, "") << "key " << k;
      }
    }
  }
  EXPECT_GE(cuts, 3 * kCutsPerSeed - 3);
}

// ---------------------------------------------------------------------------------------
// Loads: the records of a save file inserted in order through a load-mode handle and
// closed, then a second load of the rest. A read every kLoadGroup records ends the open
// group of inserts, as any other call does, so that the load commits often and at the same
// points in every run. Another user has the file open from before the first load until the
// second is under way, so that the first load's close is not the file's last (which copies
// the log into the file).

constexpr int kLoadRecords = 3000;
constexpr int kFirstLoad = 1400;  // records of the first load; the second loads the rest
constexpr int kLoadGroup = 10;

std::string load_record(int i) {
  std::mt19937 rng(static_cast<unsigned>(i));
  char code[16];
  std::snprintf(code, sizeof code, "%06d", i);
  std::string r(kRecLen, ' ');
  r.replace(0, 6, code);
  for (int k = 6; k < kRecLen; ++k) r[k] = static_cast<char>('A' + rng() % 26);
  return r;
}

// The child of a load: as child(), noting "done I" for each insert that returned 0 and
// "closed 1", "closed 2" as each load's close returns 0; at a failure "step I failed S then
// close C" or "close N failed S". Never returns.
[[noreturn]] void load_child(const std::string& path, long cut_at, const std::string& log) {
  install_shim(cut_at);
  int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
  auto note = [&](const std::string& line) {
    if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(1);
  };
  PosBlock pb, other;
  if (other.open(path) != BST_OK) _exit(3);
  for (int from : {0, kFirstLoad}) {
    const int to = from == 0 ? kFirstLoad : kLoadRecords;
    int16_t st = pb.open(path, RECMGR_OPEN_LOAD);
    if (st) note("open " + std::to_string(from) + " failed " + std::to_string(st) + "\n"), _exit(2);
    for (int i = from; i < to; ++i) {
      if (i == kFirstLoad + 4 * kLoadGroup && other.close() != BST_OK) _exit(3);
      std::string data = load_record(i);
      st = pb.call(BTR_INSERT, data, std::string(6, ' '));
      if (st == BST_OK && (i + 1) % kLoadGroup == 0) {
        data.assign(kRecLen, ' ');
        st = pb.call(BTR_GET_EQUAL, data, load_record(i).substr(0, 6));
      }
      if (st) {
        const int16_t closed = pb.close();
        note("step " + std::to_string(i) + " failed " + std::to_string(st) + " then close " +
             std::to_string(closed) + "\n");
        _exit(2);
      }
      note("done " + std::to_string(i) + "\n");
    }
    st = pb.close();
    if (st) note("close " + std::to_string(to) + " failed " + std::to_string(st) + "\n"), _exit(2);
    note("closed " + std::to_string(from == 0 ? 1 : 2) + "\n");
  }
  note("ops " + std::to_string(g_ops) + "\n");
  _exit(0);
}

struct LoadResult {
  int exit_code = -1;
  size_t done = 0;  // inserts that returned 0
  int closed = 0;   // loads whose close returned 0
  long ops = -1;
  std::string failure;
};

LoadResult run_load_child(
    const std::string& path, long cut_at, const std::string& log,
    const std::function<void()>& setup = [] {}) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    setup();
    load_child(path, cut_at, log);
  }
  LoadResult r;
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return r;
  r.exit_code = WEXITSTATUS(status);
  std::ifstream in(log);
  std::string word, rest;
  long n;
  while (in >> word >> n) {
    if (word == "done") r.done = static_cast<size_t>(n) + 1;
    if (word == "closed") r.closed = static_cast<int>(n);
    if (word == "ops") r.ops = n;
    if (word == "step" || word == "open" || word == "close") {
      std::getline(in, rest);
      r.failure = word + " " + std::to_string(n) + rest;
    }
  }
  return r;
}

// How many of the load's records PATH holds, when they are exactly its first ones, whole
// and the same along every key; else -1 with the reason in ERROR.
long load_prefix(const std::string& path, std::string& error) {
  const Records got = read_all(path, 0, error);
  if (!error.empty()) return -1;
  long n = 0;
  for (const auto& [code, rec] : got) {
    if (code != load_record(static_cast<int>(n)).substr(0, 6)) {
      error = "a gap before " + code;
      return -1;
    }
    if (rec != load_record(static_cast<int>(n))) {
      error = "record " + code + " differs";
      return -1;
    }
    ++n;
  }
  for (int16_t k = 1; k < 3; ++k) {
    if (read_all(path, k, error) != got) error += " key " + std::to_string(k) + " differs";
  }
  return error.empty() ? n : -1;
}

TEST(PowerCut, ALoadCutAnywhereLeavesAPrefixAndAClosedLoadWhole) {
  // Cuts of each kind of disk: fewer under the sanitizers, where each cut is a load of its
  // own and several times slower (the twelve cut points drawn there put six after the first
  // load's close).
  constexpr int kCuts = testsupport::rounds(16, 6);
  testsupport::TempDir tmp("recmgr_power.");
  const std::string log = tmp.path() + "/log";
  const std::string whole = tmp.path() + "/whole";
  ASSERT_EQ(create_file(whole), BST_OK);
  const LoadResult full = run_load_child(whole, -1, log);
  ASSERT_EQ(full.exit_code, 0) << full.failure;
  ASSERT_EQ(full.closed, 2);
  ASSERT_GT(full.ops, 0);
  std::string error;
  EXPECT_EQ(load_prefix(whole, error), kLoadRecords) << error;

  int cuts = 0, after_close = 0;
  std::mt19937 rng(4711);
  for (unsigned lose_some : {0u, 1u}) {
    for (int c = 0; c < kCuts; ++c) {
      const long cut_at = 1 + static_cast<long>(rng() % static_cast<unsigned long>(full.ops));
      const std::string path =
          tmp.path() + "/L" + std::to_string(lose_some) + "_" + std::to_string(c);
      ASSERT_EQ(create_file(path), BST_OK);
      const LoadResult r = run_load_child(
          path, cut_at, log, [&] { g_lose_some = lose_some ? static_cast<unsigned>(cut_at) : 0; });
      SCOPED_TRACE(std::string(lose_some ? "losing some unsynced writes" : "losing all") +
                   ", cut at operation " + std::to_string(cut_at) + " of " +
                   std::to_string(full.ops) + ", " + std::to_string(r.done) +
                   " inserts confirmed, " + std::to_string(r.closed) + " loads closed");
      // (A group may end on time once in a while, and then the run has other operations.)
      ASSERT_TRUE(r.exit_code == kCutExit || r.exit_code == 0) << r.failure;
      if (r.exit_code == kCutExit) ++cuts;
      if (r.closed > 0) ++after_close;
      EXPECT_EQ(integrity_of(path), "ok");
      const long n = load_prefix(path, error);
      ASSERT_GE(n, 0) << error;
      // The insert in flight may be in; after a close that returned 0 its load is.
      EXPECT_LE(n, static_cast<long>(r.done) + 1);
      EXPECT_GE(n, r.closed == 2 ? kLoadRecords : r.closed == 1 ? kFirstLoad : 0);
    }
  }
  EXPECT_GE(cuts, 2 * kCuts - 4);
  EXPECT_GE(after_close, 4);  // some cuts fell after the first close
}

TEST(PowerCut, ALoadThatCannotBeMadeDurableFailsAtItsCloseOrBefore) {
  testsupport::TempDir tmp("recmgr_power.");
  const std::string log = tmp.path() + "/log";
  // The log's syncs fail after its header's: nothing a load wrote is synced before its close.
  std::string path = tmp.path() + "/sync";
  ASSERT_EQ(create_file(path), BST_OK);
  LoadResult r = run_load_child(path, -1, log, [] { g_fail_log_syncs_after = 1; });
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.closed, 0);
  EXPECT_EQ(r.failure,
            "close " + std::to_string(kFirstLoad) + " failed " + std::to_string(BST_IO_ERROR));
  // Writes fail from the middle of the first load on: the group being committed then is lost,
  // and every call after it fails, the close too; the groups before it stay.
  const std::string whole = tmp.path() + "/whole";
  ASSERT_EQ(create_file(whole), BST_OK);
  const LoadResult full = run_load_child(whole, -1, log);
  ASSERT_EQ(full.exit_code, 0) << full.failure;
  path = tmp.path() + "/write";
  ASSERT_EQ(create_file(path), BST_OK);
  const long from = full.ops / 4;
  r = run_load_child(path, -1, log, [from] { g_fail_writes_from = from; });
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.closed, 0);
  const std::string io = std::to_string(BST_IO_ERROR);
  EXPECT_NE(r.failure.find(" failed " + io + " then close " + io), std::string::npos) << r.failure;
  EXPECT_LT(r.done, static_cast<size_t>(kFirstLoad));
  std::string error;
  const long n = load_prefix(path, error);
  ASSERT_GE(n, 0) << error;
  EXPECT_LE(n, static_cast<long>(r.done));
}

}  // namespace
