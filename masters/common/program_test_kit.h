// End-to-end test kit of the master data programs: a data directory holding the demo data
// (real record files), a run of the real program under the headless console with a key
// script, and reading back screen cells (as CP932 columns) and partner records. A
// program's tests derive their fixture from ProgramTest with the program's executable.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "masters/common/demo/demo_writer.h"
#include "platform/console/testkit.h"
#include "platform/recmgr/recmgr.h"
#include "platform/runtime/cp932.h"
#include "platform/runtime/test_support.h"
#include "renkit/renkit.h"

namespace mctest {

namespace fs = std::filesystem;
using console::testkit::RunResult;
using console::testkit::RunSpec;

class ProgramTest : public ::testing::Test {
 protected:
  // EXE: the program's executable; PREFIX names the temporary data directory.
  ProgramTest(std::string exe, const char* prefix) : exe_(std::move(exe)), tmp_(prefix) {}

  void SetUp() override {
    ASSERT_EQ(demo::write_demo_data(dir_.string()), "");
    DRVDAT = rt::cp932((dir_ / "").string());
  }

  // Runs the program on the data directory with KEYS; EXTRA adds environment settings. A
  // dump item {Dump:NAME} of the script writes NAME in the data directory (see dump_rows).
  RunResult run(const std::string& keys,
                std::vector<std::pair<std::string, std::string>> extra = {},
                std::function<void(const std::string&)> on_sync = nullptr,
                std::vector<std::string> args = {}) {
    RunSpec spec;
    spec.exe = exe_;
    spec.args = std::move(args);
    spec.env = {{"DRVDAT", (dir_ / "").string()}};
    for (auto& e : extra) spec.env.push_back(e);
    // Dump files named in the script land in the data directory.
    spec.keys = keys;
    for (size_t at = 0; (at = spec.keys.find("{Dump:", at)) != std::string::npos;) {
      at += 6;
      spec.keys.insert(at, (dir_ / "").string());
    }
    spec.on_sync = std::move(on_sync);
    return console::testkit::run(spec);
  }

  // A file in the data directory (for dumps taken in the middle of a run).
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // The screen rows of a dump file, or of a result's final screen.
  static std::vector<std::string> rows_of(const std::string& dump) {
    std::vector<std::string> rows;
    std::string line;
    for (char c : dump) {
      if (c == '\n') {
        rows.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    if (!line.empty()) rows.push_back(line);
    return rows;
  }
  std::vector<std::string> dump_rows(const std::string& file) const {
    std::ifstream in(path(file), std::ios::binary);
    return rows_of(std::string(std::istreambuf_iterator<char>(in), {}));
  }

  // LEN cells from (COL, ROW) of the rows, as UTF-8 (cells counted as CP932 bytes; cells
  // past a row's end are blanks).
  static std::string cells(const std::vector<std::string>& rows, int col, int row, int len) {
    std::string r = row < static_cast<int>(rows.size()) ? rt::cp932(rows[row]) : "";
    r.resize(std::max<size_t>(r.size(), col + len), ' ');
    return rt::utf8(r.substr(col, len));
  }
  static std::string cells(const RunResult& res, int col, int row, int len) {
    return cells(res.lines, col, row, len);
  }

  // The raw 240-byte record of partner CODE, or "" when it is not in ZZ-TRH.
  std::string partner(const std::string& code, int16_t keyno = 0, std::string key = "") {
    VALSET_TRH();
    EXPECT_EQ(OPEN_TRH(0), BST_OK);
    int16_t s = GET_TRH(key.empty() ? code : key, BTR_GET_EQUAL, keyno);
    std::string rec = s == BST_OK ? TRH_REC : "";
    CLOSE_TRH();
    return rec;
  }

  // Changes partner CODE in the file as another process would: TEL gets NEW_TEL.
  void change_partner(const std::string& code, const std::string& new_tel) {
    VALSET_TRH();
    ASSERT_EQ(OPEN_TRH(0), BST_OK);
    ASSERT_EQ(GET_TRH(code, BTR_GET_EQUAL, TRH_KEY0), BST_OK);
    REC_TRH();
    TRH_TEL = new_tel;
    SET_TRH();
    EXPECT_EQ(UPD_TRH(code, BTR_UPDATE, TRH_KEY0), BST_OK);
    CLOSE_TRH();
  }
  void delete_partner(const std::string& code) {
    VALSET_TRH();
    ASSERT_EQ(OPEN_TRH(0), BST_OK);
    ASSERT_EQ(GET_TRH(code, BTR_GET_EQUAL, TRH_KEY0), BST_OK);
    EXPECT_EQ(DEL_TRH(code, BTR_DELETE, TRH_KEY0), BST_OK);
    CLOSE_TRH();
  }
  void add_partner(const std::string& code) {
    VALSET_TRH();
    ASSERT_EQ(OPEN_TRH(0), BST_OK);
    TRH_CD = code;
    CLR_TRH();
    TRH_ADRCD = "00000";
    SET_TRH();
    EXPECT_EQ(ADD_TRH(std::string(6, ' '), BTR_INSERT, TRH_KEY0), BST_OK);
    CLOSE_TRH();
  }

  // Writes the category table with BYTES (or removes it with remove_table()).
  void write_table(const std::string& bytes) {
    std::ofstream(dir_ / "TRHKBN.TBL", std::ios::binary | std::ios::trunc) << bytes;
  }
  void remove_table() { fs::remove(dir_ / "TRHKBN.TBL"); }

  std::string exe_;
  testsupport::TempDir tmp_;
  fs::path dir_ = tmp_.path();
};

}  // namespace mctest
