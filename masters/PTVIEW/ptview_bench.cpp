// Benchmark of PTVIEW's search walk (not a test): a partner file of 100,000 partners whose
// only match for the criteria is the last one in kana order, so that the search reads every
// partner before its first row. The real program runs headless; the time from the start
// confirmation to the page prompt gives the records read per second, and the bench fails
// unless that page lists the one partner selected. Beside it, raw SQLite
// walks the same index of the same file: one statement stepping through it, and one
// "greater than" query per record as a walk of single gets. Prints the figures.
// Run: build/bin/ptview_bench [partners] (default 100000; the file is built first, untimed).
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "masters/common/demo/demo_writer.h"
#include "platform/console/testkit.h"
#include "platform/runtime/cp932.h"
#include "platform/runtime/test_support.h"
#include "renkit/renkit.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

std::string num(const char* fmt, int n) {
  char b[32];
  std::snprintf(b, sizeof b, fmt, n);
  return b;
}

// ZZ-TRH anew with COUNT partners; only the last in kana order has group 2, slot 1 set.
bool build_partners(const std::string& dir, int count) {
  std::string trh = dir + "/ZZ-TRH";
  std::remove(trh.c_str());
  if (RECMGR_CREATE_MASTER("ZZ-TRH") != BST_OK) return false;
  VALSET_TRH();
  if (OPEN_TRH(0) != BST_OK) return false;
  for (int i = 0; i < count; ++i) {
    TRH_CD = num("%06d", i);
    CLR_TRH();
    // Kana order runs against code order: the last in kana order is partner 000000.
    TRH_KANA = rt::fit_width(rt::cp932("ｶﾅ") + num("%07d", count - 1 - i), 20);
    TRH_NAME = demo::double_byte_field("取引先", 40);
    TRH_ADRCD = "13101";
    TRH_KBN2[1] = i == 0 ? "1" : "0";
    SET_TRH();
    if (ADD_TRH(std::string(6, ' '), BTR_INSERT, TRH_KEY0) != BST_OK) return false;
  }
  CLOSE_TRH();
  return true;
}

// The rows of a screen dump (UTF-8 lines).
std::vector<std::string> rows_of(const std::string& dump) {
  std::vector<std::string> rows;
  std::istringstream in(dump);
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  return rows;
}

// True iff the result list of DUMP (rows 7 to 28) shows one partner, on its first row:
// partner 000000.
bool only_the_last_is_listed(const std::string& dump) {
  std::vector<std::string> rows = rows_of(dump);
  if (rows.size() < 29) return false;
  int listed = 0;
  for (int row = 7; row <= 28; ++row) listed += rows[row].find("取引先") != std::string::npos;
  return listed == 1 && rows[7].rfind("  1 ", 0) == 0 &&
         rows[7].find(" 000000 ") != std::string::npos;
}

// Seconds PTVIEW takes from the start confirmation to the page prompt, criteria: the
// defaults (each field left with cursor-down, which keeps its value), but group 2 slot 1
// from 1 to 1. Ends the bench when the page does not show the one partner selected.
double ptview_search(const std::string& dir) {
  const std::string dump = dir + "/found.txt";
  std::string keys = "1{Enter}";
  for (int i = 0; i < 12 + 20; ++i) keys += "{Down}";  // the six ranges, group 1
  keys += "1{Enter}{Esc}{Sync:go}{Enter}{Sync:found}{Dump:" + dump + "}99{Enter}9{Enter}{Enter}";
  console::testkit::RunSpec spec;
  spec.exe = PTVIEW_EXE;
  spec.env = {{"DRVDAT", dir + "/"}};
  spec.keys = keys;
  spec.time_limit_ms = 600000;
  Clock::time_point go{}, found{};
  spec.on_sync = [&](const std::string& name) { (name == "go" ? go : found) = Clock::now(); };
  console::testkit::RunResult r = console::testkit::run(spec);
  if (r.exit_status != 0) {
    std::fprintf(stderr, "PTVIEW ended with %d\n%s\n", r.exit_status, r.screen.c_str());
    std::exit(1);
  }
  std::ifstream in(dump, std::ios::binary);
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!only_the_last_is_listed(page)) {
    std::fprintf(stderr, "the search did not list partner 000000 alone; its page:\n%s\n",
                 page.c_str());
    std::exit(1);
  }
  return std::chrono::duration<double>(found - go).count();
}

// Raw SQLite over the same file and index (key 1 is column k1 of rm_record).
struct RawWalk {
  double one_statement, one_query_per_record;
  int rows;
};
RawWalk raw_walk(const std::string& dir) {
  sqlite3* db = nullptr;
  sqlite3_open_v2((dir + "/ZZ-TRH").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  RawWalk w{};
  sqlite3_stmt* st = nullptr;
  Clock::time_point t = Clock::now();
  sqlite3_prepare_v2(db, "SELECT data, k1 FROM rm_record ORDER BY k1, id", -1, &st, nullptr);
  std::string last;
  while (sqlite3_step(st) == SQLITE_ROW) {
    last.assign(static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
    ++w.rows;
  }
  sqlite3_finalize(st);
  w.one_statement = seconds_since(t);

  t = Clock::now();
  sqlite3_prepare_v2(db, "SELECT data, k1 FROM rm_record WHERE k1 > ?1 ORDER BY k1, id LIMIT 1", -1,
                     &st, nullptr);
  std::string key(RECLAYOUT_KEY_LEN(TRH_LAYOUT, TRH_KEYS[TRH_KEY1]), ' ');
  key.back() = '/';
  for (;;) {
    sqlite3_bind_blob(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_ROW) break;
    last.assign(static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
    key.assign(static_cast<const char*>(sqlite3_column_blob(st, 1)), sqlite3_column_bytes(st, 1));
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  w.one_query_per_record = seconds_since(t);
  sqlite3_close(db);
  return w;
}

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? std::atoi(argv[1]) : 100000;
  testsupport::TempDir tmp("ptview_bench_");
  if (!demo::write_demo_data(tmp.path()).empty()) return 1;
  DRVDAT = rt::cp932(tmp.path() + "/");
  Clock::time_point t = Clock::now();
  if (!build_partners(tmp.path(), count)) {
    std::fprintf(stderr, "cannot build the partner file\n");
    return 1;
  }
  std::printf("built %d partners in %.1f s\n", count, seconds_since(t));

  double search = ptview_search(tmp.path());
  RawWalk raw = raw_walk(tmp.path());
  std::printf("%-44s %10s %14s\n", "walk over key 1", "seconds", "records/s");
  std::printf("%-44s %10.3f %14.0f\n", "PTVIEW search (first match is the last)", search,
              count / search);
  std::printf("%-44s %10.3f %14.0f\n", "raw SQLite, one statement", raw.one_statement,
              raw.rows / raw.one_statement);
  std::printf("%-44s %10.3f %14.0f\n", "raw SQLite, one query per record", raw.one_query_per_record,
              raw.rows / raw.one_query_per_record);
  std::printf("PTVIEW / raw one statement: %.2f; PTVIEW / raw one query per record: %.2f\n",
              raw.one_statement / search, raw.one_query_per_record / search);
  return 0;
}
