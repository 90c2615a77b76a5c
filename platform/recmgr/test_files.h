// Record files for the record manager's tests: the partner master's layout, record codes,
// the names in a directory, SQL run on a record file by another tool, its integrity check,
// the busy wait a test sets, and a position block of the test's own to call RECCALL with.
#pragma once

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/recmgr/create_spec.h"
#include "platform/recmgr/recmgr.h"
#include "platform/recmgr/recmgr_entry.h"

namespace recmgr {

// The partner master's layout: 240 bytes; key 0 code 1/6; key 1 kana 7/20 + code;
// key 2 address code 95/5 + code; keys 1 and 2 may change.
inline FileSpec trh_spec() {
  return FileSpec{240,
                  512,
                  0,
                  {KeySpec{false, false, {{1, 6}}}, KeySpec{false, true, {{7, 20}, {1, 6}}},
                   KeySpec{false, true, {{95, 5}, {1, 6}}}}};
}

// The six-digit code of record I ("000000".."999999"), or, with LEAD, a code of another
// series ("P00001"...).
inline std::string code_of(int i, char lead = 0) {
  char code[16];
  if (lead) {
    std::snprintf(code, sizeof code, "%c%05d", lead, i);
  } else {
    std::snprintf(code, sizeof code, "%06d", i);
  }
  return code;
}

// The names in DIR, sorted.
inline std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> v;
  for (const auto& e : std::filesystem::directory_iterator(dir)) v.push_back(e.path().filename());
  std::sort(v.begin(), v.end());
  return v;
}

// Runs SQL on the database at PATH with a connection of its own, as another tool would.
inline void sql(const std::string& path, const std::string& statements) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &err), SQLITE_OK)
      << statements << ": " << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
}

// PRAGMA integrity_check of the file at PATH, its rows joined: "ok" for a whole file, every
// record in every key's index.
inline std::string integrity(const std::string& path) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
      while (sqlite3_step(st) == SQLITE_ROW) {
        out += (out.empty() ? "" : "; ") +
               std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
      }
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out.empty() ? std::string("cannot read: ") + sqlite3_errstr(SQLITE_CANTOPEN) : out;
}

// Sets the busy wait of the files opened while it lives.
class BusyWait {
 public:
  explicit BusyWait(int ms) { setenv("RENKIT_RECMGR_BUSY_MS", std::to_string(ms).c_str(), 1); }
  ~BusyWait() { unsetenv("RENKIT_RECMGR_BUSY_MS"); }
};

// A position block of a test's own and the calls made through it, on the partner layout
// (240-byte records, key 0 the six-byte code).
struct PosBlock {
  char block[RECMGR_POS_BLOCK_LEN];
  PosBlock() { std::memset(block, ' ', sizeof block); }
  int16_t call(int16_t op, std::string& data, std::string key, int16_t key_no = 0) {
    uint32_t len = static_cast<uint32_t>(data.size());
    return RECCALL(op, block, data.data(), &len, key.data(), static_cast<int16_t>(key.size()),
                   key_no);
  }
  int16_t open(const std::string& path, int16_t mode = RECMGR_OPEN_NORMAL) {
    std::string data(240, ' ');
    return call(BTR_OPEN, data, path + '\0', mode);
  }
  int16_t close() {
    std::string none;
    return call(BTR_CLOSE, none, "");
  }
  int16_t insert(std::string rec) { return call(BTR_INSERT, rec, std::string(6, ' ')); }
  // Get equal of CODE; the record in *REC when it succeeds.
  int16_t get(const std::string& code, std::string* rec = nullptr) {
    std::string data(240, '#');
    const int16_t s = call(BTR_GET_EQUAL, data, code);
    if (s == BST_OK && rec) *rec = data;
    return s;
  }
};

}  // namespace recmgr
