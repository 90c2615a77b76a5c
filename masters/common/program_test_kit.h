// End-to-end test kit of the master data programs: a data directory holding a copy of the
// demo data (real record files), a run of the real program under the headless console
// with a key script, and reading back screen cells (as CP932 columns), snapshot pixels and
// the records of the master files. A program's tests derive their fixture from ProgramTest
// with the program's executable (from RunTest, its run and read-back alone, when the
// program keeps no master data).
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "masters/common/demo/demo_writer.h"
#include "platform/console/testkit.h"
#include "platform/recmgr/create_spec.h"
#include "platform/recmgr/recmgr.h"
#include "platform/runtime/cp932.h"
#include "platform/runtime/test_support.h"
#include "renkit/renkit.h"

namespace mctest {

namespace fs = std::filesystem;
using console::testkit::RunResult;
using console::testkit::RunSpec;

// N copies of KEY (a key-script item).
inline std::string times(const std::string& key, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += key;
  return s;
}

// CP932 text padded with single-byte blanks, and double-byte text with full-width ones.
inline std::string ank(const std::string& utf8, size_t width) {
  return rt::fit_width(rt::cp932(utf8), width);
}
inline std::string knj(const std::string& utf8, size_t width) {
  return demo::double_byte_field(utf8, width);
}

// A snapshot read back: W x H pixels as 0xRRGGBB (w 0 when the file cannot be read).
struct Picture {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};
inline Picture read_png(const std::string& path) {
  Picture p;
  cairo_surface_t* img = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(img) == CAIRO_STATUS_SUCCESS) {
    p.w = cairo_image_surface_get_width(img);
    p.h = cairo_image_surface_get_height(img);
    const int stride = cairo_image_surface_get_stride(img);
    const unsigned char* data = cairo_image_surface_get_data(img);
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x)
        p.px.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF);
  }
  cairo_surface_destroy(img);
  return p;
}

// Checks the horizontal line from cell corner (X1,Y) to (X2,Y) of an 80 x 28 screen in
// picture P: on its pixel row the drawing colour COLOR runs exactly from the first point's
// pixel to the last one's (a corner is the pixel left of and above the cell's own),
// with 3 pixels clear of it on either side.
inline void expect_hline(const Picture& p, int x1, int x2, int y, uint32_t color = 0xFFFFFF) {
  ASSERT_GT(p.w, 0);
  const int cw = p.w / 80, ch = p.h / 28;
  const int py = std::max(y * ch - 1, 0), first = std::max(x1 * cw - 1, 0), last = x2 * cw - 1;
  for (int x = std::max(first - 3, 0); x <= std::min(last + 3, p.w - 1); ++x) {
    const bool on = x >= first && x <= last;
    EXPECT_EQ(p.at(x, py) == color, on)
        << "line (" << x1 << "," << y << ")-(" << x2 << "," << y << ") at pixel " << x;
  }
}

// Copies the demo data into directory TO. The build writes it once (demo-data into
// DEMO_DATA_DIR, a directory no test writes to); each test takes a fresh copy.
inline void copy_demo_data(const fs::path& to) {
  std::error_code ec;
  fs::copy(DEMO_DATA_DIR, to, fs::copy_options::recursive, ec);
  ASSERT_FALSE(ec) << "cannot copy the demo data from " << DEMO_DATA_DIR << ": " << ec.message();
}

// A program's executable run under the headless console in a temporary directory of the
// test's own, and the screen dumps it wrote there read back as cells.
class RunTest : public ::testing::Test {
 protected:
  // EXE: the program's executable; PREFIX names the temporary directory.
  RunTest(std::string exe, const char* prefix) : exe_(std::move(exe)), tmp_(prefix) {}

  // Runs the program on the data directory with KEYS; EXTRA adds environment settings;
  // ON_SYNC is called at each {Sync:NAME} item. A dump item {Dump:NAME} or snapshot item
  // {Snap:NAME} of the script writes NAME in the data directory (see dump_rows).
  RunResult run(const std::string& keys,
                std::vector<std::pair<std::string, std::string>> extra = {},
                std::function<void(const std::string&)> on_sync = nullptr,
                std::vector<std::string> args = {}) {
    return run_exe(exe_, keys, std::move(extra), std::move(on_sync), std::move(args));
  }
  RunResult run_exe(const std::string& exe, const std::string& keys,
                    std::vector<std::pair<std::string, std::string>> extra = {},
                    std::function<void(const std::string&)> on_sync = nullptr,
                    std::vector<std::string> args = {}) {
    RunSpec spec;
    spec.exe = exe;
    spec.args = std::move(args);
    spec.env = {{"DRVDAT", (dir_ / "").string()}};
    for (auto& e : extra) spec.env.push_back(e);
    spec.keys = keys;
    for (const char* item : {"{Dump:", "{Snap:"}) {
      for (size_t at = 0; (at = spec.keys.find(item, at)) != std::string::npos;) {
        at += 6;
        spec.keys.insert(at, (dir_ / "").string());
      }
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

  // Checks each text (UTF-8) at its cell of ROWS, over as many cells as its CP932 bytes.
  struct CellText {
    int col, row;
    std::string text;
  };
  static void expect_cells(const std::vector<std::string>& rows,
                           const std::vector<CellText>& expected) {
    for (const CellText& c : expected) {
      int len = static_cast<int>(rt::cp932(c.text).size());
      EXPECT_EQ(cells(rows, c.col, c.row, len), c.text) << c.col << "," << c.row;
    }
  }

  std::string exe_;
  testsupport::TempDir tmp_;
  fs::path dir_ = tmp_.path();
};

// A master data program's run on a data directory holding the demo data, with the tests'
// own reads and writes of the master files.
class ProgramTest : public RunTest {
 protected:
  using RunTest::RunTest;

  void SetUp() override {
    copy_demo_data(dir_);
    DRVDAT = rt::cp932((dir_ / "").string());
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

  // Changes partner CODE in the file as another process would: EDIT sets the field
  // variables of the partner read, which is then written back.
  void modify_partner(const std::string& code, const std::function<void()>& edit) {
    change_record(kTrh, code, [&] {
      edit();
      SET_TRH();
      return UPD_TRH(code, BTR_UPDATE, TRH_KEY0);
    });
  }
  // The same, TEL getting NEW_TEL.
  void change_partner(const std::string& code, const std::string& new_tel) {
    modify_partner(code, [&] { TRH_TEL = new_tel; });
  }
  void delete_partner(const std::string& code) {
    change_record(kTrh, code, [&] { return DEL_TRH(code, BTR_DELETE, TRH_KEY0); });
  }
  // Adds partner CODE with every other field cleared (no address).
  void add_partner(const std::string& code) {
    change_record(kTrh, code, [] {
      SET_TRH();
      return ADD_TRH(std::string(6, ' '), BTR_INSERT, TRH_KEY0);
    });
  }

  // True while ZZ-TRH or ZZ-ADR is open somewhere (its -wal file lies beside it).
  bool wal_left() const {
    return fs::exists(dir_ / "ZZ-TRH-wal") || fs::exists(dir_ / "ZZ-ADR-wal");
  }

  // Replaces master file WORD by a record file of RECLEN-byte records, key 0 their first
  // KEYLEN bytes, that holds RECORD (RECLEN bytes), or nothing when RECORD is empty; RECLEN
  // 0 leaves no file.
  void replace_master(const std::string& word, uint16_t reclen, uint16_t keylen,
                      const std::string& record) {
    fs::remove(dir_ / word);
    if (reclen == 0) return;
    const std::string file = DRVDAT + word;
    ASSERT_EQ(
        RECMGR_CREATE(file, recmgr::create_buffer(
                                {reclen, 512, 0, {recmgr::KeySpec{false, false, {{1, keylen}}}}})),
        BST_OK);
    if (record.empty()) return;
    std::string pos(RECMGR_POS_BLOCK_LEN, ' '), data = record, key = file + '\0', none;
    uint32_t len = reclen;
    ASSERT_EQ(RECCALL(BTR_OPEN, pos, data, len, key, int16_t(key.size()), 0), BST_OK);
    key.assign(keylen, ' ');
    EXPECT_EQ(RECCALL(BTR_INSERT, pos, data, len, key, int16_t(keylen), 0), BST_OK);
    EXPECT_EQ(RECCALL(BTR_CLOSE, pos, data, len, none, 0, 0), BST_OK);
  }

  // Replaces ZZ-TRH by a new file of COUNT partners: for each I from 0, the field
  // variables are cleared (CLR_TRH) and SET_FIELDS(I) sets them (TRH_CD included).
  void fill_partners(int count, const std::function<void(int)>& set_fields) {
    fs::remove(dir_ / "ZZ-TRH");
    ASSERT_EQ(RECMGR_CREATE_MASTER("ZZ-TRH"), BST_OK);
    VALSET_TRH();
    ASSERT_EQ(OPEN_TRH(0), BST_OK);
    for (int i = 0; i < count; ++i) {
      CLR_TRH();
      set_fields(i);
      SET_TRH();
      ASSERT_EQ(ADD_TRH(std::string(6, ' '), BTR_INSERT, TRH_KEY0), BST_OK) << "partner " << i;
    }
    CLOSE_TRH();
  }

  // A write refused because another process got there first: KEYS lead the program to
  // a write's confirmation, OTHER changes the file meanwhile, Enter confirms. Checks the
  // refusal (MESSAGE on the message line, HINT from column 40, blanks for none, no beep)
  // and that any key takes both away; END then ends the program from its key field.
  // Returns the screen after that key, for the program's own checks.
  std::vector<std::string> expect_conflict(const std::string& keys,
                                           const std::function<void()>& other,
                                           const std::string& message, const std::string& hint,
                                           const std::string& end) {
    RunResult r = run(keys + "{Sync:other}{Enter}{Dump:conflict.txt}x{Dump:after.txt}" + end, {},
                      [&](const std::string&) { other(); });
    EXPECT_EQ(r.exit_status, 0) << r.screen;
    auto s = dump_rows("conflict.txt");
    EXPECT_EQ(cells(s, 0, 0, 40), message);
    EXPECT_EQ(cells(s, 40, 0, 40), hint + std::string(40 - rt::cp932(hint).size(), ' '));
    EXPECT_EQ(r.beeps, 0);
    auto after = dump_rows("after.txt");
    EXPECT_EQ(cells(after, 0, 0, 80), std::string(80, ' '));
    return after;
  }

  // A master's record routines, for the tests' own reads and writes of its file.
  struct Master {
    void (*valset)();
    int16_t (*open)(int16_t);
    void (*close)();
    void (*clr)();
    void (*rec)();
    int16_t (*get)(const std::string&, int16_t, int16_t);
    std::string* buffer;  // the record buffer
    std::string* code;    // the key-0 variable
  };
  static constexpr Master kAdr{VALSET_ADR, OPEN_ADR, CLOSE_ADR, CLR_ADR,
                               REC_ADR,    GET_ADR,  &ADR_REC,  &ADR_CD};
  static constexpr Master kTrh{VALSET_TRH, OPEN_TRH, CLOSE_TRH, CLR_TRH,
                               REC_TRH,    GET_TRH,  &TRH_REC,  &TRH_CD};

  // The raw record of key CODE in master M, or "" when it is not there.
  std::string record(const Master& m, const std::string& code) {
    m.valset();
    EXPECT_EQ(m.open(0), BST_OK);
    std::string rec = m.get(code, BTR_GET_EQUAL, 0) == BST_OK ? *m.buffer : "";
    m.close();
    return rec;
  }
  std::string address(const std::string& code) { return record(kAdr, code); }

  // Changes master M as another process would: FN runs with the file open and the record
  // of CODE read into the field variables (missing: the code set, the rest cleared), and
  // returns the write's status, which must be BST_OK.
  void change_record(const Master& m, const std::string& code, const std::function<int16_t()>& fn) {
    m.valset();
    ASSERT_EQ(m.open(0), BST_OK);
    *m.code = code;
    m.clr();
    if (m.get(code, BTR_GET_EQUAL, 0) == BST_OK) m.rec();
    EXPECT_EQ(fn(), BST_OK) << code;
    m.close();
  }
  void change_address(const std::string& code, const std::function<int16_t()>& fn) {
    change_record(kAdr, code, fn);
  }

  // Writes the category table with BYTES (or removes it with remove_table()).
  void write_table(const std::string& bytes) {
    std::ofstream(dir_ / "TRHKBN.TBL", std::ios::binary | std::ios::trunc) << bytes;
  }
  void remove_table() { fs::remove(dir_ / "TRHKBN.TBL"); }
};

}  // namespace mctest
