// Test kit of the developer aids. In process: a headless console and a recording printer
// (optionally reporting a device's printable size), and the text a page printed at a
// print line, read back column by column from the recording. Another process: a program
// run under the headless console with a key script and its own print directory (on the
// programs' shared run kit), and the words of a real PDF with their boxes (pdf_test_kit.h).
#pragma once

#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "masters/common/frame.h"
#include "masters/common/program_test_kit.h"
#include "platform/console/testkit.h"
#include "platform/printer/pdf_test_kit.h"
#include "platform/printer/recording.h"
#include "platform/runtime/cp932.h"
#include "platform/runtime/test_support.h"
#include "renkit/renkit.h"
#include "renkit/renkit_test_kit.h"

namespace devaids_test {

namespace fs = std::filesystem;
namespace tk = console::testkit;
using prn::Op;

// ---- in process ----------------------------------------------------------------------

// A headless console of 80 x ROWS with SCRIPT, and PRN_OBJ a recording printer whose
// set-up dialog answers OK (or Cancel with CANCEL) and which reports W x H mm when given.
inline std::shared_ptr<prn::Recording> recording_printer(int rows, const std::string& script,
                                                         bool cancel = false, int w_mm = 0,
                                                         int h_mm = 0) {
  rktest::start(80, rows, script);
  HDR_TAG = "[TEST]";
  prn::SetupDialog dialog = nullptr;
  if (cancel) dialog = [](prn::JobSetup&) { return false; };
  auto log = rktest::record_prints(dialog);
  PRN_OBJ->set_device_size_mm(w_mm, h_mm);
  return log;
}

// The single-character texts drawn at the top of print line LINE (normal size, column
// width W2 and line height HH twips), placed by their columns: a blank where nothing was
// drawn, a double-byte character over its two columns.
inline std::string line_text(const prn::Recording& rec, float line, float w2 = 100,
                             float hh = 200) {
  std::map<int, std::string> at;
  const double y = std::max(0.0, line * hh - 1.0);
  for (const Op& op : rec.of(Op::Kind::kText)) {
    if (std::fabs(op.y1 - y) > 0.01 || op.mx != 1 || op.my != 1) continue;
    if (std::fabs(op.font.size * 20 - hh) > 0.01) continue;  // half-size texts apart
    int col = static_cast<int>(std::lround((op.x1 + 1) / w2));
    at[col] = op.text;
  }
  std::string s;
  for (const auto& [col, text] : at) {
    if (static_cast<int>(s.size()) < col) s.resize(col, ' ');
    s.replace(col, std::min(text.size(), s.size() - col), text);
  }
  return rt::utf8(s);
}

// The operations of kind KIND with pen style STYLE.
inline std::vector<Op> lines_of(const prn::Recording& rec, Op::Kind kind, int style) {
  std::vector<Op> out;
  for (const Op& op : rec.of(kind))
    if (op.pen.style == style) out.push_back(op);
  return out;
}

// ---- another process -------------------------------------------------------------------

// The output of a shell command.
inline std::string sh(const std::string& cmd) { return testsupport::command_output(cmd); }

using pdftest::kMarginPt;
using pdftest::Word;

// Expects the cells from (COL, ROW) of ROWS to read TEXT (UTF-8).
#define EXPECT_CELLS(rows, col, row, text) EXPECT_EQ(cells_like(rows, col, row, text), text)

// A developer aid's executable EXE run with its own print directory (see mctest::RunTest).
class ProgramRun : public mctest::RunTest {
 protected:
  explicit ProgramRun(std::string exe) : RunTest(std::move(exe), "devaids_test_") {}

  void SetUp() override { fs::create_directories(dir_ / "print"); }

  // Runs the program with KEYS; {Dump:NAME} and {Snap:NAME} items write NAME in the test's
  // folder.
  tk::RunResult run(const std::string& keys,
                    std::vector<std::pair<std::string, std::string>> env = {}) {
    env.insert(env.begin(), {"RENKIT_PRINT_DIR", (dir_ / "print").string()});
    return RunTest::run(keys, std::move(env));
  }

  // The PDFs the runs printed, in name order.
  std::vector<std::string> pdfs() const {
    std::vector<std::string> v;
    for (auto& e : fs::directory_iterator(dir_ / "print")) v.push_back(e.path().string());
    std::sort(v.begin(), v.end());
    return v;
  }

  // The cells from (COL, ROW) as wide as LIKE (UTF-8) is in CP932 bytes.
  static std::string cells_like(const std::vector<std::string>& rows, int col, int row,
                                const std::string& like) {
    return cells(rows, col, row, static_cast<int>(rt::cp932(like).size()));
  }
};

}  // namespace devaids_test
