// End-to-end test kit of PTEDIT: a data directory holding the demo data (real record
// files), a run of the real program under the headless console with a key script, and
// reading back screen cells (as CP932 columns) and partner records.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "masters/common/demo/demo_writer.h"
#include "platform/console/testkit.h"
#include "platform/runtime/cp932.h"
#include "renkit/renkit.h"

namespace ptedit_test {

namespace fs = std::filesystem;
using console::testkit::RunResult;
using console::testkit::RunSpec;

class PteditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int serial = 0;
    dir_ = fs::temp_directory_path() /
           ("ptedit_test_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
    fs::remove_all(dir_);
    ASSERT_EQ(demo::write_demo_data(dir_.string()), "");
    DRVDAT = rt::cp932((dir_ / "").string());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs PTEDIT on the data directory with KEYS; EXTRA adds environment settings. A dump
  // item {Dump:NAME} of the script writes NAME in the data directory (see dump_rows).
  RunResult run(const std::string& keys,
                std::vector<std::pair<std::string, std::string>> extra = {},
                std::function<void(const std::string&)> on_sync = nullptr,
                std::vector<std::string> args = {}) {
    RunSpec spec;
    spec.exe = PTEDIT_EXE;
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
  std::vector<std::string> dump_rows(const std::string& file) const {
    std::ifstream in(path(file), std::ios::binary);
    return console::testkit::dump_rows(std::string(std::istreambuf_iterator<char>(in), {}));
  }

  // LEN cells from (COL, ROW) of the rows, as UTF-8 (cells counted as CP932 bytes; cells
  // past a row's end are blanks).
  static std::string cells(const std::vector<std::string>& rows, int col, int row, int len) {
    return console::testkit::dump_cells(rows, col, row, len);
  }
  static std::string cells(const RunResult& res, int col, int row, int len) {
    return cells(res.lines, col, row, len);
  }

  // The raw 240-byte record of partner CODE, or "" when it is not in ZZ-TRH.
  std::string partner(const std::string& code, int16_t keyno = 0, std::string key = "") {
    VALSET_TRH();
    EXPECT_EQ(OPEN_TRH(0), 0);
    int16_t s = GET_TRH(key.empty() ? code : key, 5, keyno);
    std::string rec = s == 0 ? TRH_REC : "";
    CLOSE_TRH();
    return rec;
  }

  // Changes partner CODE in the file as another process would: TEL gets NEW_TEL.
  void change_partner(const std::string& code, const std::string& new_tel) {
    VALSET_TRH();
    ASSERT_EQ(OPEN_TRH(0), 0);
    ASSERT_EQ(GET_TRH(code, 5, 0), 0);
    REC_TRH();
    TRH_TEL = new_tel;
    SET_TRH();
    EXPECT_EQ(UPD_TRH(code, 3, 0), 0);
    CLOSE_TRH();
  }
  void delete_partner(const std::string& code) {
    VALSET_TRH();
    ASSERT_EQ(OPEN_TRH(0), 0);
    ASSERT_EQ(GET_TRH(code, 5, 0), 0);
    EXPECT_EQ(DEL_TRH(code, 4, 0), 0);
    CLOSE_TRH();
  }
  void add_partner(const std::string& code) {
    VALSET_TRH();
    ASSERT_EQ(OPEN_TRH(0), 0);
    TRH_CD = code;
    CLR_TRH();
    TRH_ADRCD = "00000";
    SET_TRH();
    EXPECT_EQ(ADD_TRH(std::string(6, ' '), 2, 0), 0);
    CLOSE_TRH();
  }

  // Writes the category table with BYTES (or removes it with remove_table()).
  void write_table(const std::string& bytes) {
    std::ofstream(dir_ / "TRHKBN.TBL", std::ios::binary | std::ios::trunc) << bytes;
  }
  void remove_table() { fs::remove(dir_ / "TRHKBN.TBL"); }

  fs::path dir_;
};

// The key script that ends PTEDIT from its kind prompt: kind 9, Enter at the question.
inline const char* kEnd = "9{Enter}{Enter}";

}  // namespace ptedit_test
