// Test kit of the list programs. A data directory (mctest::ProgramTest's) with the demo
// addresses and category table and a partner file holding only the partners a test puts
// there; a list program run in the test's own process on the recording printer (exact
// twips), its pages read back as print lines and rules in print columns and lines; and a
// run of the real executable with real PDFs read back through pdfinfo, pdffonts and
// pdftotext -bbox.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "masters/common/demo/demo_writer.h"
#include "masters/common/frame.h"
#include "masters/common/program_test_kit.h"
#include "platform/console/testkit.h"
#include "platform/printer/pdf_test_kit.h"
#include "platform/printer/recording.h"
#include "platform/runtime/cp932.h"
#include "renkit/renkit.h"
#include "renkit/renkit_test_kit.h"

namespace list_test {

namespace fs = std::filesystem;
using prn::Op;

// ---- Pages of a recording, in print columns and lines.

using Page = std::vector<Op>;

// The operations of each page, from its begin-page to its end-page (both left out).
inline std::vector<Page> pages(const prn::Recording& r) {
  std::vector<Page> out;
  bool in_page = false;
  for (const Op& op : r.ops) {
    if (op.kind == Op::Kind::kBeginPage) {
      out.emplace_back();
      in_page = true;
    } else if (op.kind == Op::Kind::kEndPage) {
      in_page = false;
    } else if (in_page) {
      out.back().push_back(op);
    }
  }
  return out;
}

// The print grid of a font size: column width and line height in twips.
struct Grid {
  double w2, hh;
};
inline Grid grid_of(double size) { return {size * 10, size * 20}; }

// The twips of column or line V by the cell origin rule (V * unit - 1, 0 when negative).
inline double origin(double v, double unit) { return std::max(0.0, v * unit - 1); }
// The column or line of a twips value drawn by that rule.
inline double unorigin(double t, double unit) { return t == 0 ? 0 : (t + 1) / unit; }

// Print line LINE of PAGE as WIDTH bytes (CP932): every text drawn at the cell origin of
// that line lands at its column, blanks elsewhere. A text off the column grid fails the test.
inline std::string print_line(const Page& page, const Grid& g, int line, size_t width) {
  std::string out(width, ' ');
  for (const Op& op : page) {
    if (op.kind != Op::Kind::kText || std::fabs(op.y1 - origin(line, g.hh)) > 1e-6) continue;
    double col = unorigin(op.x1, g.w2);
    if (std::fabs(col - std::round(col)) > 1e-6) {
      ADD_FAILURE() << "off the grid: " << op.str();
      continue;
    }
    for (size_t i = 0; i < op.text.size() && std::lround(col) + i < width; ++i)
      out[std::lround(col) + i] = op.text[i];
  }
  return out;
}

// The lines of a print line as UTF-8, for comparing whole lines.
inline std::string print_line_utf8(const Page& page, const Grid& g, int line, size_t width) {
  return rt::utf8(print_line(page, g, line, width));
}

// The print lines on which PAGE draws text, in order.
inline std::vector<int> text_lines(const Page& page, const Grid& g) {
  std::vector<int> lines;
  for (const Op& op : page) {
    if (op.kind != Op::Kind::kText) continue;
    int l = static_cast<int>(std::lround(unorigin(op.y1, g.hh)));
    if (lines.empty() || lines.back() != l) lines.push_back(l);
  }
  return lines;
}

// A rule as written in the tests: "line|box x1 y1 x2 y2 style" in columns and lines.
inline std::string rule(const char* kind, double x1, double y1, double x2, double y2, int style) {
  char buf[120];
  std::snprintf(buf, sizeof buf, "%s %g %g %g %g %d", kind, x1, y1, x2, y2, style);
  return buf;
}

// The lines and boxes of PAGE in order, as rule() texts. Twips are turned back into
// columns and lines; a point that lies off the grid shows as a fraction.
inline std::vector<std::string> rules(const Page& page, const Grid& g) {
  std::vector<std::string> out;
  for (const Op& op : page) {
    if (op.kind != Op::Kind::kLine && op.kind != Op::Kind::kBox) continue;
    out.push_back(rule(op.kind == Op::Kind::kBox ? "box" : "line", unorigin(op.x1, g.w2),
                       unorigin(op.y1, g.hh), unorigin(op.x2, g.w2), unorigin(op.y2, g.hh),
                       op.pen.style));
  }
  return out;
}

// How often operations of KIND occur in a recording.
inline size_t count(const prn::Recording& r, Op::Kind kind) { return r.of(kind).size(); }

// ---- A program run in this process.

// Runs a program (its values and its body) on the headless console with KEYS; the printer
// object is the recording printer logging into LOG, with DIALOG as its set-up dialog (none:
// OK) and ON_SYNC called at each {Sync:NAME} of the script. Returns the exit status (a
// used-up script ends in the error trap: 2).
inline int run_in_process(const mc::ProgramValues& values, const std::function<void()>& body,
                          const std::string& keys, std::shared_ptr<prn::Recording> log,
                          prn::SetupDialog dialog = nullptr,
                          std::function<void(const std::string&)> on_sync = nullptr) {
  rktest::start(80, values.rows, keys);
  console::set_sync_handler(std::move(on_sync));
  char name[] = "LIST";
  char* argv[] = {name, nullptr};
  return mc::START_UP(1, argv, values, [&] {
    PRN_OBJ = prn::make_recording_printer(log, dialog);
    body();
  });
}

// ---- The data directory.

// A partner as a test writes it (UTF-8; double-byte fields are padded with full-width
// blanks, the others with blanks). Flags: slots 1 to 10 of each group.
struct PartnerRow {
  std::string code, kana, name, rname, zip, adrcd, street, tel, fax;
  std::string flags1 = "0000000000", flags2 = "0000000000", flags3 = "0000000000";
};

class ListDataTest : public mctest::ProgramTest {
 protected:
  // EXE: the program's executable (for run()); PREFIX names the data directory.
  ListDataTest(std::string exe, const char* prefix) : ProgramTest(std::move(exe), prefix) {}

  void SetUp() override {
    ProgramTest::SetUp();
    // The partners are the test's own: a fresh, empty partner file.
    fs::remove(dir_ / "ZZ-TRH");
    ASSERT_EQ(RECMGR_CREATE_MASTER("ZZ-TRH"), 0);
    // A program run in this process takes its data directory from the environment.
    setenv("DRVDAT", (dir_ / "").string().c_str(), 1);
  }
  void TearDown() override { PRN_OBJ.reset(); }

  std::string print_dir() const { return (dir_ / "print").string(); }
  std::vector<fs::path> pdfs() const {
    std::vector<fs::path> v;
    if (fs::exists(print_dir()))
      for (auto& e : fs::directory_iterator(print_dir())) v.push_back(e.path());
    return v;
  }

  // Puts the partners into ZZ-TRH.
  void put_partners(const std::vector<PartnerRow>& rows) {
    VALSET_TRH();
    ASSERT_EQ(OPEN_TRH(0), 0);
    for (const PartnerRow& p : rows) {
      CLR_TRH();
      TRH_CD = p.code;
      TRH_KANA = rt::cp932(p.kana);
      TRH_NAME = demo::double_byte_field(p.name, 40);
      TRH_RNAME = demo::double_byte_field(p.rname, 20);
      TRH_ZIP = rt::cp932(p.zip);
      TRH_ADRCD = p.adrcd.empty() ? "00000" : p.adrcd;
      TRH_ADDR = demo::double_byte_field(p.street, 40);
      TRH_TEL = rt::cp932(p.tel);
      TRH_FAX = rt::cp932(p.fax);
      const std::string* groups[3] = {&p.flags1, &p.flags2, &p.flags3};
      std::array<std::string, 11>* slots[3] = {&TRH_KBN1, &TRH_KBN2, &TRH_KBN3};
      for (int g = 0; g < 3; ++g)
        for (int i = 1; i <= 10; ++i) (*slots[g])[i] = groups[g]->substr(i - 1, 1);
      SET_TRH();
      EXPECT_EQ(ADD_TRH(std::string(6, ' '), 2, 0), 0) << p.code;
    }
    CLOSE_TRH();
  }

  // N partners with the codes FIRST, FIRST + STEP, ... and made-up fields.
  static std::vector<PartnerRow> numbered(int n, int first = 1, int step = 1) {
    std::vector<PartnerRow> rows;
    for (int i = 0; i < n; ++i) {
      char code[16];
      std::snprintf(code, sizeof code, "%06d", first + i * step);
      PartnerRow p;
      p.code = code;
      p.kana = std::string("ﾄﾘﾋｷｻｷ") + code;
      p.name = std::string("取引先") + code;
      p.rname = "略称";
      p.adrcd = "13101";
      rows.push_back(p);
    }
    return rows;
  }

  // Puts address records (code, prefecture name, municipality name; UTF-8) into ZZ-ADR.
  void put_addresses(const std::vector<std::array<std::string, 3>>& rows) {
    VALSET_ADR();
    ASSERT_EQ(OPEN_ADR(0), 0);
    for (const auto& a : rows) {
      ADR_CD = a[0];
      ADR_PREF = demo::double_byte_field(a[1], 8);
      ADR_CITY = demo::double_byte_field(a[2], 20);
      SET_ADR();
      EXPECT_EQ(ADD_ADR(std::string(5, ' '), 2, 0), 0) << a[0];
    }
    CLOSE_ADR();
  }

  // Runs the executable on the data directory with KEYS; its PDFs go to print_dir().
  console::testkit::RunResult run_exe(const std::string& keys) {
    return run(keys, {{"RENKIT_PRINT_DIR", print_dir()}});
  }
};

// ---- The real executable and its PDF.

// A list program run in this process on the data directory and the recording printer
// (LOG), run_here(); each {Sync:NAME} of the script keeps the screen and the cursor as
// shot NAME.
class ListProgramTest : public ListDataTest {
 protected:
  using ListDataTest::ListDataTest;

  int run_here(const mc::ProgramValues& values, const std::function<void()>& body,
               const std::string& keys) {
    return run_in_process(values, body, keys, log, nullptr, [&](const std::string& name) {
      Shot& s = shots[name];
      s.rows.clear();
      for (int r = 0; r < console::rows(); ++r) s.rows.push_back(console::testkit::row(r));
      s.cursor = {console::cursor_col(), console::cursor_row()};
    });
  }
  // LEN cells of shot NAME from (COL, ROW), as UTF-8.
  std::string cells(const std::string& name, int col, int row, int len) {
    return rt::utf8(shots[name].rows.at(row).substr(col, len));
  }
  // Where the cursor stood at shot NAME (column, row).
  std::pair<int, int> cursor(const std::string& name) { return shots[name].cursor; }

  struct Shot {
    std::vector<std::string> rows;  // CP932
    std::pair<int, int> cursor;
  };
  std::map<std::string, Shot> shots;
  std::shared_ptr<prn::Recording> log = std::make_shared<prn::Recording>();
};

using testsupport::command_output;

using pdftest::word;
using pdftest::Word;
using pdftest::words;

// The left edge and top, in points from the paper's corner, of print column COL on print
// line LINE of a grid.
inline double col_pt(double col, const Grid& g) { return pdftest::print_pt(col, g.w2); }
inline double line_pt(double line, const Grid& g) { return pdftest::print_pt(line, g.hh); }

}  // namespace list_test
