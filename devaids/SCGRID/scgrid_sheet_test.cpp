// SCGRID in process: the sheet-size calculation against its table and over the whole
// input range, and the sheet drawn on a recording printer (rules, frame, dotted lines,
// rulers, row numbers), cancelled, stopped by the operator, and failing in its module.
#include <gtest/gtest.h>

#include "devaids/SCGRID/scgrid.h"
#include "devaids/devaids_test_kit.h"

namespace {

using namespace devaids_test;

// Take 80 x 24 as an example. The font 18.55 gives 30 lines, which is fewer than 31, so the font
// becomes 18.24. The columns come to floor(89.5) and end as 88, so ADJUST_COLS is 0 even though
// the rows rule applied.
TEST(SheetSizeCalc, TableOfTheSheetSizes) {
  struct Case {
    int16_t cols, rows;
    const char* font;
    int16_t paper_cols, paper_rows, adjust;
  } cases[] = {
      {80, 20, "18.55", 88, 30, 0},   {80, 24, "18.24", 88, 31, 0},
      {80, 25, "17.67", 92, 32, 2},   {80, 28, "16.15", 100, 35, 6},
      {80, 36, "13.15", 124, 43, 18}, {100, 30, "15.11", 108, 37, 0},
      {132, 20, "11.66", 140, 48, 0}, {132, 36, "11.66", 140, 48, 0},
  };
  // Each case overwrites both inputs of the shared globals before calculating, so the order of the
  // cases does not matter.
  for (const Case& c : cases) {
    SCR_COLS = c.cols;
    SCR_ROWS = c.rows;
    SHEET_SIZE_CALC();
    // The font is compared through NUM_PIC, so small errors from single precision do not fail the
    // test.
    EXPECT_EQ(NUM_PIC("##.##", SHEET_FONT), c.font) << c.cols << "x" << c.rows;
    EXPECT_EQ(PAPER_COLS, c.paper_cols) << c.cols << "x" << c.rows;
    EXPECT_EQ(PAPER_ROWS, c.paper_rows) << c.cols << "x" << c.rows;
    EXPECT_EQ(ADJUST_COLS, c.adjust) << c.cols << "x" << c.rows;
  }
}

// This sweeps every allowed input: the even column counts 80..132 and the row counts 20..36.
TEST(SheetSizeCalc, EverySheetFitsAndCentresItsGrid) {
  for (int16_t c = 80; c <= 132; c += 2) {
    for (int16_t r = 20; r <= 36; ++r) {
      SCR_COLS = c;
      SCR_ROWS = r;
      SHEET_SIZE_CALC();
      // The blank columns on both sides make up the difference exactly, which keeps the grid
      // centred.
      EXPECT_EQ(PAPER_COLS, c + 8 + 2 * ADJUST_COLS) << c << "x" << r;
      EXPECT_GE(PAPER_ROWS, r + 7) << c << "x" << r;
      EXPECT_GE(ADJUST_COLS, 0);
      EXPECT_LE(ADJUST_COLS, 18);
      // A column is font x 10 twips and a line is font x 20. The limits are the sheet's reach in
      // twips, with a hundredth of slack.
      EXPECT_LE(PAPER_COLS * SHEET_FONT * 10, 16328.5f + 0.01f) << c << "x" << r;
      EXPECT_LE(PAPER_ROWS * SHEET_FONT * 20, 11310.8f + 0.01f) << c << "x" << r;
    }
  }
}

// Draws the sheet for COLS x ROWS on a recording printer (after the size calculation).
std::shared_ptr<prn::Recording> sheet(int16_t cols, int16_t rows, const std::string& keys = "",
                                      bool cancel = false) {
  auto log = recording_printer(28, keys, cancel);
  // START_UP is not run in this test, so title_set is called directly to build the rulers that
  // SCGRID01 slices.
  scgrid::values().title_set();  // the rulers
  // This is set after recording_printer, which sets "[TEST]", so the job carries the program's
  // tag.
  HDR_TAG = "[SCGRID]";
  SCR_COLS = cols;
  SCR_ROWS = rows;
  SHEET_SIZE_CALC();
  SCGRID01();
  return log;
}

// For 80 x 25, ADJUST_COLS is 2, so GRID_LEFT is 6. A column is 17.67 x 10 = 176.7 twips wide, and
// x and y give a cell's top-left corner in twips.
TEST(ScreenDesignSheet, GeometryOf80By25) {
  auto log = sheet(80, 25);
  const float w2 = G_PRN_W2, hh = G_PRN_HH;
  ASSERT_FLOAT_EQ(G_PRN_FONT_SIZE, SHEET_FONT);
  EXPECT_NEAR(w2, 176.7, 0.01);
  auto x = [&](float col) { return col * w2 - 1; };
  auto y = [&](float line) { return line * hh - 1; };
  ASSERT_EQ(log->of(Op::Kind::kBeginDoc).size(), 1u);
  const Op doc = log->of(Op::Kind::kBeginDoc)[0];
  EXPECT_EQ(doc.text, "[SCGRID]");
  EXPECT_EQ(doc.setup.paper, 9);
  EXPECT_EQ(doc.setup.orient, 2);
  EXPECT_EQ(log->of(Op::Kind::kBeginPage).size(), 1u);
  EXPECT_EQ(log->of(Op::Kind::kEndPage).size(), 1u);
  EXPECT_EQ(log->of(Op::Kind::kFinish).size(), 1u);

  // Two solid rules on line 3 (columns 6-26 and 76-86), the frame (6,5)-(86,30).
  auto solid = lines_of(*log, Op::Kind::kLine, 0);
  ASSERT_EQ(solid.size(), 2u);
  EXPECT_FLOAT_EQ(solid[0].x1, x(6));
  EXPECT_FLOAT_EQ(solid[0].x2, x(26));
  EXPECT_FLOAT_EQ(solid[0].y1, y(3));
  EXPECT_FLOAT_EQ(solid[1].x1, x(76));
  EXPECT_FLOAT_EQ(solid[1].x2, x(86));
  auto boxes = log->of(Op::Kind::kBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_FLOAT_EQ(boxes[0].x1, x(6));
  EXPECT_FLOAT_EQ(boxes[0].y1, y(5));
  EXPECT_FLOAT_EQ(boxes[0].x2, x(86));
  EXPECT_FLOAT_EQ(boxes[0].y2, y(30));

  // Dotted: 39 verticals from column 8 to 84, 24 horizontals on lines 6 to 29.
  auto dotted = lines_of(*log, Op::Kind::kLine, 2);
  ASSERT_EQ(dotted.size(), 39u + 24u);
  EXPECT_FLOAT_EQ(dotted[0].x1, x(8));
  EXPECT_FLOAT_EQ(dotted[38].x1, x(84));
  EXPECT_FLOAT_EQ(dotted[38].y2, y(30));
  EXPECT_FLOAT_EQ(dotted[39].y1, y(6));
  EXPECT_FLOAT_EQ(dotted[62].y1, y(29));

  // Row numbers 0..24 right-aligned in columns 4-5, on lines 5 to 29.
  EXPECT_EQ(line_text(*log, 5, w2, hh), "     0");
  EXPECT_EQ(line_text(*log, 29, w2, hh), "    24");
  EXPECT_FLOAT_EQ(G_PRN_LINE, 30);
}

// The ruler digits of one tier: column -> digit, for the half-size texts at drop DROP.
std::map<int, std::string> ruler(const prn::Recording& rec, double drop) {
  std::map<int, std::string> out;
  const double top = 4 * G_PRN_HH - 1;
  for (const Op& op : rec.of(Op::Kind::kText)) {
    if (op.font.size * 2 != G_PRN_FONT_SIZE || std::fabs(op.y1 - (top + drop)) > 0.01) continue;
    int col = static_cast<int>(std::lround((op.x1 + 1) / G_PRN_W2));
    if (op.text != rt::cp932("　")) out[col] = rt::utf8(op.text);
  }
  return out;
}

TEST(ScreenDesignSheet, RulersCountColumnsAndRestartAfter99) {
  // For 132 columns, the first slice covers 100 columns: tens at 4, 14 .. 94. The second slice of
  // 32 characters starts at column 104, which puts tens at 104..134 and units up to 135, whose
  // digit is 31 % 10 = 1.
  auto log = sheet(132, 20);  // GRID_LEFT 4
  auto tens = ruler(*log, 0);
  auto units = ruler(*log, G_PRN_SUB_OFS);
  EXPECT_EQ(tens.size(), 14u);  // 0..9 at 4, 14 .. 94, then 0..3 from column 104
  EXPECT_EQ(tens[4], "０");
  EXPECT_EQ(tens[94], "９");
  EXPECT_EQ(tens[104], "０");
  EXPECT_EQ(tens[134], "３");
  EXPECT_EQ(units.size(), 132u);
  EXPECT_EQ(units[4], "０");
  EXPECT_EQ(units[13], "９");
  EXPECT_EQ(units[103], "９");
  EXPECT_EQ(units[104], "０");
  EXPECT_EQ(units[135], "１");

  // With 80 columns the slice covers 80 characters, so there are eight tens, the last at 6 + 70 =
  // 76.
  auto log80 = sheet(80, 25);  // GRID_LEFT 6
  auto tens80 = ruler(*log80, 0);
  EXPECT_EQ(tens80.size(), 8u);
  EXPECT_EQ(tens80[76], "７");
  EXPECT_EQ(ruler(*log80, G_PRN_SUB_OFS).size(), 80u);
}

// A cancelled set-up opens no document, draws nothing and leaves the status row empty, because no
// printing notice is shown.
TEST(ScreenDesignSheet, CancelledSetUpPrintsAndShowsNothing) {
  auto log = sheet(80, 25, "", true);
  EXPECT_TRUE(log->of(Op::Kind::kBeginDoc).empty());
  EXPECT_TRUE(log->of(Op::Kind::kLine).empty());
  EXPECT_EQ(tk::row_utf8(26).find_first_not_of(' '), std::string::npos);
}

TEST(ScreenDesignSheet, StopAnsweredOneEndsTheDrawingButNotThePageOrTheJob) {
  // The Esc during printing brings up the stop question. Answering 1 sets PRN_ABT, so SHEET_DRAW
  // returns after at most a few lines and before any text, while the page and the job still end.
  auto stopped = sheet(80, 25, "{!Esc}1{Enter}");
  EXPECT_EQ(PRN_ABT, 1);
  EXPECT_LT(stopped->of(Op::Kind::kLine).size(), 5u);
  EXPECT_TRUE(stopped->of(Op::Kind::kText).empty());
  EXPECT_EQ(stopped->of(Op::Kind::kEndPage).size(), 1u);
  EXPECT_EQ(stopped->of(Op::Kind::kFinish).size(), 1u);
  auto goes_on = sheet(80, 25, "{!Esc}0{Enter}");
  EXPECT_EQ(PRN_ABT, 0);
  // Answering 0 carries on with the whole sheet: 2 solid rules plus 39 + 24 dotted lines.
  EXPECT_EQ(goes_on->of(Op::Kind::kLine).size(), 2u + 63u);
}

TEST(ScreenDesignSheet, AnErrorInTheSheetModuleNamesIt) {
  rktest::start(80, 28, "x{Enter}");
  mc::ProgramValues v = scgrid::values();
  char name[] = "SCGRID";
  char* argv[] = {name, nullptr};
  // Running under START_UP with the program's values brings in its error handling. The failure
  // inside SCGRID01 then ends with status 2 and the module's name on the top row.
  int status = mc::START_UP(1, argv, v, [] {
    PRN_OBJ.reset();  // every print routine now fails (error 91)
    SCGRID01();
  });
  EXPECT_EQ(status, 2);
  EXPECT_NE(tk::row_utf8(0).find("SCGRID01"), std::string::npos) << tk::row_utf8(0);
}

}  // namespace
