// Benchmark of the load and save programs: DBFILL and DBDUMP run headless through their
// screens on partner records of 240 bytes, against raw SQLite doing the same work on a
// file of the same schema and indexes (made by the record manager itself). The load is
// set against raw SQLite at the load's own durability (transactions of 1,000 rows in WAL
// mode, synchronous NORMAL, and one sync of the log at the end), and against loads that
// sync every record: raw SQLite inserting one row per statement in autocommit mode at
// synchronous FULL, and RECCALL's normal mode, which is what DBFILL did before it had a
// load mode. The save reads in key order with one query per record (the shape of a
// get-next walk), and, as the limit, one ordered scan of the table. Every figure is the
// median of the runs, the program and raw SQLite taking turns at going first; besides the
// wall-clock time the CPU time (user + system, of the program's process or of the raw
// side's own work) is shown, which the disk's other users on a shared machine disturb
// less. The directory must be on a disk for the syncs to count (not /dev/shm). Not part of
// ctest.
// Run: build/bin/recfile_bench [RECORDS [RUNS [DIR]]]
//      (100,000 records, 5 runs, a new directory in /tmp unless told)
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/console/testkit.h"
#include "platform/recmgr/create_spec.h"
#include "platform/recmgr/recmgr_entry.h"

namespace {

namespace fs = std::filesystem;
int g_records = 100000;

recmgr::FileSpec trh_spec() {
  return {240,
          512,
          0,
          {recmgr::KeySpec{false, false, {{1, 6}}}, recmgr::KeySpec{false, true, {{7, 20}, {1, 6}}},
           recmgr::KeySpec{false, true, {{95, 5}, {1, 6}}}}};
}

std::string record(int i) {
  char code[8];
  std::snprintf(code, sizeof code, "%06d", i);
  std::string r(240, ' ');
  r.replace(0, 6, code);
  std::string kana = "KANA" + std::to_string((i * 7919) % g_records);
  r.replace(6, kana.size(), kana);
  r.replace(94, 5, std::string(code).substr(1));
  return r;
}

void create(const std::string& path) {
  char block[RECMGR_POS_BLOCK_LEN];
  std::fill(block, block + RECMGR_POS_BLOCK_LEN, ' ');
  std::string b = recmgr::create_buffer(trh_spec()), key = path;
  uint32_t len = static_cast<uint32_t>(b.size());
  if (RECCALL(BTR_CREATE, block, b.data(), &len, key.data(), static_cast<int16_t>(key.size()), 0) !=
      BST_OK)
    std::abort();
}

struct Times {
  double wall = 0, cpu = 0;
};

double cpu_of(int who) {
  rusage u;
  getrusage(who, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Wall-clock and CPU time of F; CPU of this process and of the children it waited for.
Times measure(const std::function<void()>& f) {
  double c0 = cpu_of(RUSAGE_SELF) + cpu_of(RUSAGE_CHILDREN);
  auto t0 = std::chrono::steady_clock::now();
  f();
  Times t;
  t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  t.cpu = cpu_of(RUSAGE_SELF) + cpu_of(RUSAGE_CHILDREN) - c0;
  return t;
}

Times median(const std::vector<Times>& v) {
  std::vector<double> w, c;
  for (const Times& t : v) {
    w.push_back(t.wall);
    c.push_back(t.cpu);
  }
  std::sort(w.begin(), w.end());
  std::sort(c.begin(), c.end());
  return {w[w.size() / 2], c[c.size() / 2]};
}

void run_program(const char* exe, const std::string& dir, const std::string& keys) {
  console::testkit::RunSpec spec;
  spec.exe = exe;
  spec.env = {{"DRVDAT", dir + "/"}};
  spec.keys = keys;
  spec.time_limit_ms = 600000;
  console::testkit::RunResult r = console::testkit::run(spec);
  if (r.exit_status != 0) {
    std::fprintf(stderr, "%s failed (%d):\n%s\n", exe, r.exit_status, r.screen.c_str());
    std::exit(1);
  }
}

sqlite3* open_raw(const std::string& path, const char* synchronous = "FULL") {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) std::abort();
  sqlite3_busy_timeout(db, 3000);
  const std::string pragmas =
      std::string("PRAGMA journal_mode = WAL; PRAGMA synchronous = ") + synchronous + ";";
  sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, nullptr);
  return db;
}

void exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
}

// Raw load: the save file read line by line, one INSERT per line; BATCH lines per
// transaction (1: autocommit), at synchronous SYNCHRONOUS. At synchronous NORMAL the log
// is synced once at the end, as the record manager's load mode does at its close.
void raw_load(const std::string& db_path, const std::string& save_path, int batch,
              const char* synchronous) {
  sqlite3* db = open_raw(db_path, synchronous);
  sqlite3_stmt* ins;
  sqlite3_prepare_v2(db,
                     "INSERT INTO rm_record(version, data, k0, k1, k2) VALUES (1, ?1, ?2, ?3, ?4)",
                     -1, &ins, nullptr);
  std::ifstream in(save_path, std::ios::binary);
  std::string line;
  int in_batch = 0;
  while (std::getline(in, line, '\n')) {
    if (batch > 1 && in_batch == 0) exec(db, "BEGIN IMMEDIATE");
    std::string r = line.substr(4, 240);
    std::string k1 = r.substr(6, 20) + r.substr(0, 6), k2 = r.substr(94, 5) + r.substr(0, 6);
    sqlite3_bind_blob(ins, 1, r.data(), 240, SQLITE_STATIC);
    sqlite3_bind_blob(ins, 2, r.data(), 6, SQLITE_STATIC);
    sqlite3_bind_blob(ins, 3, k1.data(), static_cast<int>(k1.size()), SQLITE_STATIC);
    sqlite3_bind_blob(ins, 4, k2.data(), static_cast<int>(k2.size()), SQLITE_STATIC);
    if (sqlite3_step(ins) != SQLITE_DONE) std::abort();
    sqlite3_reset(ins);
    if (batch > 1 && ++in_batch == batch) exec(db, "COMMIT"), in_batch = 0;
  }
  if (batch > 1 && in_batch > 0) exec(db, "COMMIT");
  if (std::string(synchronous) != "FULL") {
    sqlite3_file* log = nullptr;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log);
    if (!log || !log->pMethods || log->pMethods->xSync(log, SQLITE_SYNC_NORMAL) != SQLITE_OK)
      std::abort();
  }
  sqlite3_finalize(ins);
  sqlite3_close(db);
}

// The load DBFILL made before it had a load mode: one RECCALL insert per line in normal
// mode, each synced before it returns.
void recmgr_load(const std::string& db_path, const std::string& save_path) {
  char block[RECMGR_POS_BLOCK_LEN];
  std::fill(block, block + RECMGR_POS_BLOCK_LEN, ' ');
  std::string data(240, ' '), key = db_path + '\0';
  uint32_t len = 240;
  auto call = [&](int16_t op) {
    return RECCALL(op, block, data.data(), &len, key.data(), static_cast<int16_t>(key.size()), 0);
  };
  if (call(BTR_OPEN) != BST_OK) std::abort();
  std::ifstream in(save_path, std::ios::binary);
  std::string line;
  key.assign(240, ' ');
  while (std::getline(in, line, '\n')) {
    data = line.substr(4, 240);
    if (call(BTR_INSERT) != BST_OK) std::abort();
  }
  if (call(BTR_CLOSE) != BST_OK) std::abort();
}

// Raw save: key order with one query per record (first, then the next after (key, id)),
// each record written as a save-file line.
void raw_save_per_record(const std::string& db_path, const std::string& save_path) {
  sqlite3* db = open_raw(db_path);
  sqlite3_stmt *first, *next;
  sqlite3_prepare_v2(db, "SELECT id, data, k0 FROM rm_record ORDER BY k0, id LIMIT 1", -1, &first,
                     nullptr);
  sqlite3_prepare_v2(
      db, "SELECT id, data, k0 FROM rm_record WHERE (k0, id) > (?1, ?2) ORDER BY k0, id LIMIT 1",
      -1, &next, nullptr);
  std::FILE* out = std::fopen(save_path.c_str(), "wb");
  std::string key;
  sqlite3_int64 id = 0;
  for (sqlite3_stmt* st = first;; st = next) {
    if (st == next) {
      sqlite3_bind_blob(next, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(next, 2, id);
    }
    if (sqlite3_step(st) != SQLITE_ROW) break;
    id = sqlite3_column_int64(st, 0);
    std::string data(static_cast<const char*>(sqlite3_column_blob(st, 1)),
                     sqlite3_column_bytes(st, 1));
    key.assign(static_cast<const char*>(sqlite3_column_blob(st, 2)), sqlite3_column_bytes(st, 2));
    sqlite3_reset(st);
    std::string line = "240," + data + "\r\n";
    std::fwrite(line.data(), 1, line.size(), out);
  }
  std::fclose(out);
  sqlite3_finalize(first);
  sqlite3_finalize(next);
  sqlite3_close(db);
}

// The limit: one ordered scan of the table.
void raw_save_scan(const std::string& db_path, const std::string& save_path) {
  sqlite3* db = open_raw(db_path);
  sqlite3_stmt* st;
  sqlite3_prepare_v2(db, "SELECT data FROM rm_record ORDER BY k0, id", -1, &st, nullptr);
  std::FILE* out = std::fopen(save_path.c_str(), "wb");
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::string line = "240," +
                       std::string(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                                   sqlite3_column_bytes(st, 0)) +
                       "\r\n";
    std::fwrite(line.data(), 1, line.size(), out);
  }
  std::fclose(out);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

std::string read(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  std::string parent = "/tmp";
  if (argc > 1) g_records = std::atoi(argv[1]);
  if (argc > 2) rounds = std::atoi(argv[2]);
  if (argc > 3) parent = argv[3];
  if (argc > 4 || g_records < 1 || rounds < 1) {
    std::fprintf(stderr, "usage: recfile_bench [RECORDS [RUNS [DIR]]]\n");
    return 2;
  }
  std::string tmpl = parent + "/recfile_bench.XXXXXX";
  if (!mkdtemp(tmpl.data())) {
    std::perror(tmpl.c_str());
    return 2;
  }
  const std::string dir = tmpl;
  std::string save;
  for (int i = 0; i < g_records; ++i) save += "240," + record(i) + "\r\n";
  { std::ofstream(dir + "/source.-B", std::ios::binary) << save; }
  std::vector<Times> fill, batched, each, normal, dump, per_record, scan;
  for (int round = 0; round < rounds; ++round) {
    const std::string prog = dir + "/BENCH1", raw = dir + "/raw", raw_each = dir + "/raw_each",
                      rc = dir + "/rc";
    for (const std::string& p : {prog, raw, raw_each, rc}) {
      for (const char* s : {"", "-wal", "-shm"}) fs::remove(p + s);
      create(p);
    }
    fs::copy_file(dir + "/source.-B", prog + ".-B", fs::copy_options::overwrite_existing);
    const std::string source = dir + "/source.-B";
    auto run_fill = [&] {
      fill.push_back(measure([&] {
        run_program(DBFILL_EXE, dir, "BENCH1{Enter}240{Enter}6{Enter}{Enter}{Enter}{Esc}{Enter}");
      }));
    };
    auto run_loads = [&] {
      batched.push_back(measure([&] { raw_load(raw, source, 1000, "NORMAL"); }));
      each.push_back(measure([&] { raw_load(raw_each, source, 1, "FULL"); }));
      normal.push_back(measure([&] { recmgr_load(rc, source); }));
    };
    auto run_dump = [&] {
      fs::remove(prog + ".-B");
      dump.push_back(measure([&] {
        run_program(DBDUMP_EXE, dir, "BENCH1{Enter}240{Enter}6{Enter}{Enter}{Enter}{Esc}{Enter}");
      }));
    };
    auto run_reads = [&] {
      per_record.push_back(measure([&] { raw_save_per_record(raw, dir + "/raw1.-B"); }));
      scan.push_back(measure([&] { raw_save_scan(raw, dir + "/raw2.-B"); }));
    };
    if (round % 2 == 0) {
      run_fill();
      run_loads();
      run_dump();
      run_reads();
    } else {
      run_loads();
      run_fill();
      run_reads();
      run_dump();
    }
    if (read(prog + ".-B") != save || read(dir + "/raw1.-B") != save ||
        read(dir + "/raw2.-B") != save) {
      std::fprintf(stderr, "a save file differs from the one loaded\n");
      return 1;
    }
  }
  auto row = [](const char* what, Times prog, Times raw) {
    std::printf("%-50s %7.3f %7.3f %7.3f %7.3f   %5.2fx %5.2fx\n", what, prog.wall, raw.wall,
                prog.cpu, raw.cpu, raw.wall / prog.wall, raw.cpu / prog.cpu);
  };
  std::printf("%d records of 240 bytes in %s, median of %d runs (seconds)\n", g_records,
              parent.c_str(), rounds);
  std::printf("%-50s %7s %7s %7s %7s   %s\n", "", "wall", "other", "cpu", "other",
              "speed vs other (wall, cpu)");
  row("DBFILL (screens) / raw, 1,000 per commit, 1 sync", median(fill), median(batched));
  row("DBFILL (screens) / raw, 1 per commit, each synced", median(fill), median(each));
  row("DBFILL (screens) / RECCALL normal mode, each synced", median(fill), median(normal));
  row("DBDUMP (screens) / raw query per record", median(dump), median(per_record));
  row("DBDUMP (screens) / raw ordered scan (limit)", median(dump), median(scan));
  fs::remove_all(dir);
  return 0;
}
