// FMGRID: the grid size for the worked printer sizes, the grid drawn on a recording
// printer (frame, dotted lines, tick marks), the operator's stop, and end to end the
// screen's fields and a real PDF for each paper.
#include <gtest/gtest.h>

#include "devaids/FMGRID/fmgrid.h"
#include "devaids/devaids_test_kit.h"

namespace {

using namespace devaids_test;

TEST(GridSize, WorkedPrinterSizes) {
  struct Case {
    float w_mm, h_mm, points;
    int16_t cols, rows;
  } cases[] = {
      {203, 288, 10, 115, 81},
      {203, 288, 20, 57, 40},
      {203, 288, 5, 230, 163},
      {254, 288, 10, 144, 81},  // exactly 144: single precision keeps it whole
  };
  for (const Case& c : cases) {
    DEV_WIDTH_MM = c.w_mm;
    DEV_HEIGHT_MM = c.h_mm;
    G_PRN_HH = c.points * 1440.0f / 72.0f;
    G_PRN_W2 = G_PRN_HH / 2.0f;
    GRID_SIZE_CALC();
    EXPECT_EQ(PAPER_COLS, c.cols) << c.w_mm << " mm at " << c.points;
    EXPECT_EQ(PAPER_ROWS, c.rows) << c.h_mm << " mm at " << c.points;
  }
}

// Prints the sheet on a recording printer that reports 203 x 288 mm.
std::shared_ptr<prn::Recording> sheet(double size, const std::string& keys = "") {
  auto log = recording_printer(28, keys, false, 203, 288);
  HDR_TAG = "[FMGRID]";
  PAPER_CODE = 13;
  PAPER_ORIENT = 2;
  CHAR_SIZE = size;
  EXPECT_TRUE(SHEET_PRINT());
  return log;
}

TEST(GridSheet, FrameDottedLinesAndTicksOver115By81) {
  auto log = sheet(10);
  const Op doc = log->of(Op::Kind::kBeginDoc).at(0);
  EXPECT_EQ(doc.text, "[FMGRID]");
  EXPECT_EQ(doc.setup.paper, 13);
  EXPECT_EQ(doc.setup.orient, 2);
  EXPECT_EQ(tk::text_at(27, 12, 3), "115");
  EXPECT_EQ(tk::text_at(27, 14, 3), " 81");
  auto box = log->of(Op::Kind::kBox);
  ASSERT_EQ(box.size(), 1u);
  EXPECT_EQ(box[0].str(), "box (0, 0)-(11499, 16199) style 0");
  auto dotted = lines_of(*log, Op::Kind::kLine, 2);
  ASSERT_EQ(dotted.size(), 57u + 80u);  // columns 2..114 step 2, lines 1..80
  EXPECT_EQ(dotted[0].str(), "line (199, 0)-(199, 16199) style 2");
  EXPECT_EQ(dotted[56].str(), "line (11399, 0)-(11399, 16199) style 2");
  EXPECT_EQ(dotted[57].str(), "line (0, 199)-(11499, 199) style 2");
  // Ticks: 11 columns x 2 (0.3 line = 60 twips), 8 lines x 2 (0.6 column = 60 twips).
  auto ticks = lines_of(*log, Op::Kind::kLine, 0);
  ASSERT_EQ(ticks.size(), 22u + 16u);
  EXPECT_EQ(ticks[0].str(), "line (999, 0)-(999, 59) style 0");
  EXPECT_EQ(ticks[1].str(), "line (999, 16139)-(999, 16199) style 0");
  EXPECT_EQ(ticks[22].str(), "line (0, 1999)-(59, 1999) style 0");
  EXPECT_EQ(ticks[23].str(), "line (11439, 1999)-(11499, 1999) style 0");
  EXPECT_EQ(log->of(Op::Kind::kFinish).size(), 1u);
}

TEST(GridSheet, StopAnsweredOneEndsTheDrawingAndTheJob) {
  auto log = sheet(10, "{!Esc}1{Enter}");
  EXPECT_EQ(PRN_ABT, 1);
  EXPECT_LT(log->of(Op::Kind::kLine).size(), 3u);
  EXPECT_EQ(log->of(Op::Kind::kEndPage).size(), 1u);
  EXPECT_EQ(log->of(Op::Kind::kFinish).size(), 1u);
}

class FmgridRun : public ProgramRun {
 protected:
  FmgridRun() : ProgramRun(FMGRID_EXE) {}
};

TEST_F(FmgridRun, FirstScreenPaperListAndCancelledSetUp) {
  // Paper 10 and 11 ask again; 13; orientation 2; size 5; ESC in the set-up panel goes
  // back to the size with the counts blank; then the end.
  auto r =
      run("{Dump:first}1{Enter}10{Enter}{Dump:p10}11{Enter}13{Enter}2{Enter}5{Enter}{Enter}"
          "{Esc}{Dump:cancel}{Up}{Up}{Up}9{Enter}{Enter}");
  EXPECT_EQ(r.exit_status, 0);
  auto s = dump_rows("first");
  EXPECT_EQ(cells(s, 70, 1, 8), "<Ver1.3>");
  EXPECT_EQ(cells(s, 18, 2, 44), "＊＊＊　プリントレイアウト用紙　出力  ＊＊＊");
  EXPECT_EQ(cells(s, 70, 2, 8), "[FMGRID]");
  EXPECT_EQ(cells(s, 10, 4, 20), "【処理区分】  :  0  ");
  EXPECT_EQ(cells(s, 27, 6, 6), "  9   ");
  EXPECT_EQ(cells(s, 27, 8, 6), "  1   ");
  EXPECT_EQ(cells(s, 27, 10, 6), " 10.00");
  EXPECT_EQ(cells(s, 27, 12, 3), "   ");
  EXPECT_EQ(cells(s, 57, 26, 11), "Yes : Enter");
  EXPECT_EQ(cells(dump_rows("p10"), 27, 6, 3), " 10");
  auto c = dump_rows("cancel");
  EXPECT_EQ(cells(c, 27, 10, 6), "  5.00");
  EXPECT_EQ(cells(c, 27, 12, 3), "   ");
  EXPECT_TRUE(pdfs().empty());
}

TEST_F(FmgridRun, RealPdfsForEachPaper) {
  // A3 portrait and B5 landscape at 10 points; the counts show after each print.
  auto r =
      run("1{Enter}8{Enter}1{Enter}{Down}{Enter}{Enter}{Dump:a3}"
          "1{Enter}13{Enter}2{Enter}{Down}{Enter}{Enter}{Dump:b5}9{Enter}{Enter}");
  EXPECT_EQ(r.exit_status, 0);
  // A3: 289 x 412 mm printable; B5 landscape: 249 x 174 mm.
  EXPECT_EQ(cells(dump_rows("a3"), 27, 12, 3), "163");
  EXPECT_EQ(cells(dump_rows("a3"), 27, 14, 3), "116");
  EXPECT_EQ(cells(dump_rows("b5"), 27, 12, 3), "141");
  EXPECT_EQ(cells(dump_rows("b5"), 27, 14, 3), " 49");
  auto files = pdfs();
  ASSERT_EQ(files.size(), 2u);
  std::string sizes;
  for (const auto& f : files) {
    pdftest::Info info = pdftest::info(f);
    EXPECT_EQ(info.pages, 1) << info.report;
    sizes += info.size + "\n";
    EXPECT_TRUE(pdftest::words(f).empty()) << "the sheet carries no text";
  }
  EXPECT_NE(sizes.find("841.89 x 1190.55"), std::string::npos) << sizes;   // A3 portrait
  EXPECT_NE(sizes.find("728.504 x 515.906"), std::string::npos) << sizes;  // B5 landscape
}

}  // namespace
