// End-to-end test kit of the record-file utilities: a fresh data directory, runs of the
// real programs under the headless console with key scripts, screen cells of the final
// screen and of dumps taken mid-run, and record files read and written directly through
// the record manager (get first / get next walks, inserts).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/console/testkit.h"
#include "platform/recmgr/create_spec.h"
#include "platform/runtime/cp932.h"
#include "renkit/renkit.h"

namespace recfile_test {

namespace fs = std::filesystem;
using console::testkit::RunResult;
using console::testkit::RunSpec;

class RecfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int serial = 0;
    dir_ = fs::temp_directory_path() /
           ("recfile_test_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    DRVDAT = (dir_ / "").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs EXE on the data directory with KEYS ({Dump:NAME} writes NAME in the directory).
  RunResult run(const std::string& exe, const std::string& keys,
                std::vector<std::pair<std::string, std::string>> extra = {}) {
    RunSpec spec;
    spec.exe = exe;
    spec.env = {{"DRVDAT", (dir_ / "").string()}};
    for (auto& e : extra) spec.env.push_back(e);
    spec.keys = keys;
    for (size_t at = 0; (at = spec.keys.find("{Dump:", at)) != std::string::npos;) {
      at += 6;
      spec.keys.insert(at, (dir_ / "").string());
    }
    spec.time_limit_ms = 60000;
    return console::testkit::run(spec);
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  std::vector<std::string> dump_rows(const std::string& file) const {
    return console::testkit::dump_rows(read_file(file));
  }
  static std::string cells(const std::vector<std::string>& rows, int col, int row, int len) {
    return console::testkit::dump_cells(rows, col, row, len);
  }
  static std::string cells(const RunResult& res, int col, int row, int len) {
    return cells(res.lines, col, row, len);
  }
  // The message line of a dump (40 cells).
  std::string msg_line(const std::string& dump_file) const {
    return cells(dump_rows(dump_file), 0, 0, 40);
  }

  std::string read_file(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void write_file(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary | std::ios::trunc) << bytes;
  }

  // Creates record file NAME from SPEC; inserts RECORDS.
  void make_file(const std::string& name, const recmgr::FileSpec& spec,
                 const std::vector<std::string>& records = {}) {
    ASSERT_EQ(RECMGR_CREATE(DRVDAT + name, recmgr::create_buffer(spec)), 0);
    insert(name, records);
  }
  void insert(const std::string& name, const std::vector<std::string>& records) {
    std::string pos(128, ' '), data, key = DRVDAT + name + '\0';
    uint32_t len = 0;
    ASSERT_EQ(RECCALL(BTR_OPEN, pos, data, len, key, static_cast<int16_t>(key.size()), 0), 0);
    for (const std::string& r : records) {
      data = r;
      len = static_cast<uint32_t>(r.size());
      std::string k;
      ASSERT_EQ(RECCALL(BTR_INSERT, pos, data, len, k, 0, 0), 0);
    }
    ASSERT_EQ(RECCALL(BTR_CLOSE, pos, data, len, key, static_cast<int16_t>(key.size()), 0), 0);
  }
  // Every record of NAME in key-0 order, duplicates included; status of the open in OPEN.
  std::vector<std::string> records(const std::string& name, int16_t* open = nullptr) {
    std::vector<std::string> out;
    std::string pos(128, ' '), data(4096, ' '), key = DRVDAT + name + '\0';
    uint32_t len = 4096;
    int16_t s = RECCALL(BTR_OPEN, pos, data, len, key, static_cast<int16_t>(key.size()), 0);
    if (open) *open = s;
    if (s != 0) return out;
    std::string k(255, ' ');
    for (int16_t op = BTR_GET_FIRST;; op = BTR_GET_NEXT) {
      len = 4096;
      data.assign(4096, ' ');
      if (RECCALL(op, pos, data, len, k, 255, 0) != 0) break;
      out.push_back(data.substr(0, len));
    }
    RECCALL(BTR_CLOSE, pos, data, len, key, static_cast<int16_t>(key.size()), 0);
    return out;
  }

  fs::path dir_;
};

// A save file's lines for RECORDS (each RECLEN bytes).
inline std::string save_lines(const std::vector<std::string>& records) {
  std::string s;
  for (const std::string& r : records) s += std::to_string(r.size()) + "," + r + "\r\n";
  return s;
}

// S repeated N times (key scripts).
inline std::string times(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// The key script that ends a utility from its file-name field: ESC, Enter at the question.
inline const char* kEnd = "{Esc}{Enter}";

}  // namespace recfile_test
