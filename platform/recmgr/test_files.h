// Record files for the record manager's tests: the partner master's layout, and SQL run on
// a record file by another tool.
#pragma once

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/recmgr/create_spec.h"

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

}  // namespace recmgr
