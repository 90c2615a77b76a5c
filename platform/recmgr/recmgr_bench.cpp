// RECCALL against raw SQLite prepared statements doing the same work on the same schema
// and pragmas (WAL, synchronous=FULL so that a write is on disk when its commit returns,
// BEGIN IMMEDIATE per write): get equal, a get-greater walk over 100,000 partner records,
// insert, update. Also the cost of an open: a program's second open and close of a file it
// has open, while another process has it open too, with few and with many other descriptors
// open in the process (BM_SecondOpen_Reccall/N); and a program's first open and close of a
// file that three other processes write flat out (BM_OpenBesideWriters_Reccall). Raw SQLite also
// writes with synchronous=NORMAL (a commit not yet on disk), to show what durability costs. Each
// side runs on its own copy of the file, built before any timing. By default every benchmark is
// repeated 9 times in random interleaving (so a change of machine load falls on both sides alike)
// and the end of the run prints the medians side by side with the ratio RECCALL speed / raw speed,
// by wall-clock time and by CPU time (which other users of a shared machine disturb less). Run:
// build/bin/recmgr_bench (not part of ctest); any --benchmark_* option given replaces the default
// of the same name.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <limits.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/recmgr/create_spec.h"
#include "platform/recmgr/recmgr_entry.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRecords = 100000;

recmgr::FileSpec trh_spec() {
  return {240,
          512,
          0,
          {recmgr::KeySpec{false, false, {{1, 6}}}, recmgr::KeySpec{false, true, {{7, 20}, {1, 6}}},
           recmgr::KeySpec{false, true, {{95, 5}, {1, 6}}}}};
}

std::string code_of(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "%06d", i);
  return b;
}

std::string record(int i) {
  std::string r(240, ' ');
  r.replace(0, 6, code_of(i));
  std::string kana = "KANA" + std::to_string((i * 7919) % kRecords);
  r.replace(6, kana.size(), kana);
  r.replace(94, 5, code_of(i % 47 * 1000 + 1).substr(1));
  return r;
}

// Key values of a partner record, as the record manager stores them.
void keys_of(const std::string& r, std::string k[3]) {
  k[0] = r.substr(0, 6);
  k[1] = r.substr(6, 20) + r.substr(0, 6);
  k[2] = r.substr(94, 5) + r.substr(0, 6);
}

// A directory with identical files, each created by the record manager and filled with
// kRecords partner records: "rc" for RECCALL's reads, "raw" for raw SQLite's, and a second
// pair for the writes, so that the reads never meet a journal that the writes filled.
struct Files {
  std::string dir, rc, raw, rc_ins, raw_ins;
  Files() {
    char tmpl[] = "/tmp/recmgr_bench.XXXXXX";
    dir = mkdtemp(tmpl);
    rc = dir + "/rc";
    raw = dir + "/raw";
    rc_ins = dir + "/rc_ins";
    raw_ins = dir + "/raw_ins";
    for (const std::string& p : {rc, raw, rc_ins, raw_ins}) {
      char block[RECMGR_POS_BLOCK_LEN];
      std::memset(block, ' ', sizeof block);
      std::string b = recmgr::create_buffer(trh_spec()), key = p;
      uint32_t len = static_cast<uint32_t>(b.size());
      if (RECCALL(BTR_CREATE, block, b.data(), &len, key.data(), static_cast<int16_t>(key.size()),
                  0)) {
        std::abort();
      }
      sqlite3* db;
      sqlite3_open(p.c_str(), &db);
      sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
      sqlite3_stmt* st;
      sqlite3_prepare_v2(
          db, "INSERT INTO rm_record(version, data, k0, k1, k2) VALUES (1, ?1, ?2, ?3, ?4)", -1,
          &st, nullptr);
      for (int i = 0; i < kRecords; ++i) {
        std::string r = record(i * 2), k[3];
        keys_of(r, k);
        sqlite3_bind_blob(st, 1, r.data(), 240, SQLITE_TRANSIENT);
        for (int j = 0; j < 3; ++j)
          sqlite3_bind_blob(st, j + 2, k[j].data(), int(k[j].size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
      }
      sqlite3_finalize(st);
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      sqlite3_close(db);
    }
  }
  ~Files() { fs::remove_all(dir); }
};

Files& files() {
  static Files f;
  return f;
}

struct Rc {
  char block[RECMGR_POS_BLOCK_LEN];
  std::string data = std::string(240, ' ');
  uint32_t len = 240;
  explicit Rc(const std::string& path) {
    std::memset(block, ' ', sizeof block);
    std::string key = path + '\0';
    if (RECCALL(BTR_OPEN, block, data.data(), &len, key.data(), int16_t(key.size()), 0))
      std::abort();
  }
  ~Rc() {
    std::string key;
    RECCALL(BTR_CLOSE, block, data.data(), &len, key.data(), 0, 0);
  }
  int16_t call(int16_t op, std::string& key, int16_t key_no = 0) {
    len = 240;
    return RECCALL(op, block, data.data(), &len, key.data(), int16_t(key.size()), key_no);
  }
};

struct Raw {
  sqlite3* db;
  sqlite3_stmt *eq, *gt, *ins, *upd, *begin, *commit;
  char data[240];
  // SYNC: the synchronous setting, FULL as the record manager's.
  explicit Raw(const std::string& path, const std::string& sync = "FULL") {
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_busy_timeout(db, 3000);
    sqlite3_exec(db, ("PRAGMA journal_mode = WAL; PRAGMA synchronous = " + sync + ";").c_str(),
                 nullptr, nullptr, nullptr);
    auto prep = [&](const char* sql) {
      sqlite3_stmt* s;
      sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
      return s;
    };
    eq = prep("SELECT id, version, data FROM rm_record WHERE k0 = ?1 ORDER BY k0, id LIMIT 1");
    gt = prep("SELECT id, version, data FROM rm_record WHERE k0 > ?1 ORDER BY k0, id LIMIT 1");
    ins = prep("INSERT INTO rm_record(version, data, k0, k1, k2) VALUES (?1, ?2, ?3, ?4, ?5)");
    upd = prep(
        "UPDATE rm_record SET version = ?1, data = ?2, k0 = ?3, k1 = ?4, k2 = ?5 "
        "WHERE id = ?6 AND version = ?7");
    begin = prep("BEGIN IMMEDIATE");
    commit = prep("COMMIT");
  }
  ~Raw() {
    for (sqlite3_stmt* s : {eq, gt, ins, upd, begin, commit}) sqlite3_finalize(s);
    sqlite3_close(db);
  }
  // Runs a bound SELECT and copies the row's record out; returns whether there was one.
  bool read(sqlite3_stmt* st, int64_t* id, int64_t* version) {
    bool found = sqlite3_step(st) == SQLITE_ROW;
    if (found) {
      *id = sqlite3_column_int64(st, 0);
      *version = sqlite3_column_int64(st, 1);
      std::memcpy(data, sqlite3_column_blob(st, 2), 240);
    }
    sqlite3_reset(st);
    return found;
  }
  void step(sqlite3_stmt* st) {
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  void write(sqlite3_stmt* st, int64_t version, const std::string& r, int64_t id = 0,
             int64_t old = 0) {
    std::string k[3];
    keys_of(r, k);
    step(begin);
    sqlite3_bind_int64(st, 1, version);
    sqlite3_bind_blob(st, 2, r.data(), 240, SQLITE_STATIC);
    for (int j = 0; j < 3; ++j)
      sqlite3_bind_blob(st, j + 3, k[j].data(), int(k[j].size()), SQLITE_STATIC);
    if (id) {
      sqlite3_bind_int64(st, 6, id);
      sqlite3_bind_int64(st, 7, old);
    }
    if (sqlite3_step(st) != SQLITE_DONE || (id && sqlite3_changes(db) != 1)) std::abort();
    sqlite3_reset(st);
    step(commit);
  }
};

void BM_GetEqual_Reccall(benchmark::State& state) {
  Rc rc(files().rc);
  std::mt19937 rng(1);
  for (auto _ : state) {
    std::string key = code_of(2 * (rng() % kRecords));
    if (rc.call(BTR_GET_EQUAL, key)) std::abort();
  }
}
void BM_GetEqual_Raw(benchmark::State& state) {
  Raw raw(files().raw);
  std::mt19937 rng(1);
  int64_t id, version;
  for (auto _ : state) {
    std::string key = code_of(2 * (rng() % kRecords));
    sqlite3_bind_blob(raw.eq, 1, key.data(), 6, SQLITE_STATIC);
    if (!raw.read(raw.eq, &id, &version)) std::abort();
  }
}

void BM_WalkGreater_Reccall(benchmark::State& state) {
  Rc rc(files().rc);
  for (auto _ : state) {
    std::string key(6, ' ');
    int n = 0;
    while (rc.call(BTR_GET_GREATER, key) == 0) {
      key.assign(rc.data, 0, 6);
      ++n;
    }
    if (n != kRecords) std::abort();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
void BM_WalkGreater_Raw(benchmark::State& state) {
  Raw raw(files().raw);
  int64_t id, version;
  for (auto _ : state) {
    std::string key(6, ' ');
    int n = 0;
    for (;;) {
      sqlite3_bind_blob(raw.gt, 1, key.data(), 6, SQLITE_STATIC);
      if (!raw.read(raw.gt, &id, &version)) break;
      key.assign(raw.data, 6);
      ++n;
    }
    if (n != kRecords) std::abort();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_Insert_Reccall(benchmark::State& state) {
  Rc rc(files().rc_ins);
  static int next = 0;  // codes from 200000 on, free in the file
  for (auto _ : state) {
    rc.data = record(200000 + next++);
    std::string key(6, ' ');
    rc.len = 240;
    if (RECCALL(BTR_INSERT, rc.block, rc.data.data(), &rc.len, key.data(), 6, 0)) {
      state.SkipWithError("insert failed");
      break;
    }
  }
}
int g_raw_next = 0;  // codes from 200000 on for raw inserts, of either setting
void insert_raw(benchmark::State& state, const std::string& sync) {
  Raw raw(files().raw_ins, sync);
  for (auto _ : state) raw.write(raw.ins, 1, record(200000 + g_raw_next++));
}
void BM_Insert_Raw(benchmark::State& state) { insert_raw(state, "FULL"); }
void BM_Insert_RawNormal(benchmark::State& state) { insert_raw(state, "NORMAL"); }

void BM_Update_Reccall(benchmark::State& state) {
  Rc rc(files().rc_ins);
  std::string key = code_of(2 * 500);
  if (rc.call(BTR_GET_EQUAL, key)) std::abort();
  std::string a = rc.data, b = rc.data;
  b.replace(6, 4, "ZZZZ");
  bool flip = false;
  for (auto _ : state) {
    rc.data = (flip = !flip) ? b : a;
    rc.len = 240;
    if (RECCALL(BTR_UPDATE, rc.block, rc.data.data(), &rc.len, key.data(), 6, 0)) std::abort();
  }
}
void update_raw(benchmark::State& state, const std::string& sync) {
  Raw raw(files().raw_ins, sync);
  std::string key = code_of(2 * 500);
  int64_t id, version;
  sqlite3_bind_blob(raw.eq, 1, key.data(), 6, SQLITE_STATIC);
  if (!raw.read(raw.eq, &id, &version)) std::abort();
  std::string a(raw.data, 240), b = a;
  b.replace(6, 4, "ZZZZ");
  bool flip = false;
  for (auto _ : state) {
    raw.write(raw.upd, version + 1, (flip = !flip) ? b : a, id, version);
    ++version;
  }
}

void BM_Update_Raw(benchmark::State& state) { update_raw(state, "FULL"); }
void BM_Update_RawNormal(benchmark::State& state) { update_raw(state, "NORMAL"); }

// Another process with the file at PATH open: recmgr_peer, beside this program, serving
// commands from a pipe, until it goes; or, with a WORKER number, writing the file flat out
// ("churn") until it is stopped.
class OtherProcess {
 public:
  explicit OtherProcess(const std::string& path, int worker = -1) {
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) std::abort();
    const std::string peer =
        fs::path(std::string(exe, static_cast<size_t>(n))).parent_path() / "recmgr_peer";
    int to[2], from[2];
    if (pipe2(to, O_CLOEXEC) != 0 || pipe2(from, O_CLOEXEC) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to[0], 0);
      dup2(from[1], 1);
      const std::string churn = "3600/" + std::to_string(worker);
      if (worker >= 0) {
        execl(peer.c_str(), peer.c_str(), path.c_str(), "churn", churn.c_str(),
              static_cast<char*>(nullptr));
      } else {
        execl(peer.c_str(), peer.c_str(), path.c_str(), "serve", "-", static_cast<char*>(nullptr));
      }
      _exit(127);
    }
    close(to[0]);
    close(from[1]);
    to_ = to[1];
    char opened[2];
    if (worker < 0 && (read(from[0], opened, 2) != 2 || opened[0] != '0')) {
      std::abort();  // its open's status
    }
    close(from[0]);
  }
  ~OtherProcess() {
    close(to_);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
};

void BM_SecondOpen_Reccall(benchmark::State& state) {
  const std::string& path = files().rc;
  const OtherProcess other(path);
  std::vector<int> others;
  for (int64_t i = 0; i < state.range(0); ++i) others.push_back(open("/dev/null", O_RDONLY));
  {
    Rc first(path);
    for (auto _ : state) Rc second(path);
  }
  for (int fd : others) close(fd);
}

void BM_OpenBesideWriters_Reccall(benchmark::State& state) {
  const std::string& path = files().rc_ins;
  std::vector<std::unique_ptr<OtherProcess>> writers;
  for (int w = 0; w < 3; ++w) writers.push_back(std::make_unique<OtherProcess>(path, w));
  for (auto _ : state) Rc opened(path);
}

BENCHMARK(BM_GetEqual_Reccall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetEqual_Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WalkGreater_Reccall)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WalkGreater_Raw)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Insert_Reccall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Insert_Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Update_Reccall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Update_Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Insert_RawNormal)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Update_RawNormal)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SecondOpen_Reccall)->Arg(0)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenBesideWriters_Reccall)->Unit(benchmark::kMicrosecond);

// The console report, then a table of each operation's median time per call (per walk
// for the walk), wall-clock and CPU, on both sides and the ratios RECCALL speed / raw
// speed; for the writes also raw SQLite's times with synchronous=NORMAL.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (!median && r.run_type != Run::RT_Iteration) continue;
      Seen& seen = times_[r.run_name.function_name];
      if (median || !seen.median) {
        seen = {micros(r, r.GetAdjustedRealTime()), micros(r, r.GetAdjustedCPUTime()), median};
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-12s %10s %10s %6s   %10s %10s %6s   %s\n", "operation", "RECCALL", "raw",
                "ratio", "cpu", "raw cpu", "ratio", "raw NORMAL (wall, cpu)");
    for (const char* op : {"GetEqual", "WalkGreater", "Insert", "Update"}) {
      auto rc = times_.find(std::string("BM_") + op + "_Reccall");
      auto raw = times_.find(std::string("BM_") + op + "_Raw");
      if (rc == times_.end() || raw == times_.end()) continue;
      const bool walk = std::string(op) == "WalkGreater";
      const double scale = walk ? 1e-3 : 1.0;
      const char* unit = walk ? "ms" : "us";
      const Seen& a = rc->second;
      const Seen& b = raw->second;
      std::printf("%-12s %7.2f %s %7.2f %s %6.2f   %7.2f %s %7.2f %s %6.2f", op, a.wall * scale,
                  unit, b.wall * scale, unit, b.wall / a.wall, a.cpu * scale, unit, b.cpu * scale,
                  unit, b.cpu / a.cpu);
      auto normal = times_.find(std::string("BM_") + op + "_RawNormal");
      if (normal != times_.end()) {
        std::printf("   %7.2f %s %7.2f %s", normal->second.wall, unit, normal->second.cpu, unit);
      }
      std::printf("\n");
    }
    std::printf("(medians; ratio = RECCALL speed / raw speed, 1.00 = equal)\n");
  }

 private:
  struct Seen {
    double wall = 0, cpu = 0;  // microseconds
    bool median = false;
  };
  static double micros(const Run& r, double t) {
    switch (r.time_unit) {
      case benchmark::kNanosecond: return t / 1e3;
      case benchmark::kMicrosecond: return t;
      case benchmark::kMillisecond: return t * 1e3;
      default: return t * 1e6;
    }
  }
  std::map<std::string, Seen> times_;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> defaults = {"--benchmark_repetitions=9",
                                       "--benchmark_enable_random_interleaving=true",
                                       "--benchmark_report_aggregates_only=true"};
  std::vector<char*> args(argv, argv + argc);
  for (std::string& d : defaults) {
    std::string name = d.substr(0, d.find('='));
    bool given = false;
    for (int i = 1; i < argc; ++i) given |= std::string(argv[i]).rfind(name, 0) == 0;
    if (!given) args.push_back(d.data());
  }
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  files();  // every file built and on disk before the first timing
  sync();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
