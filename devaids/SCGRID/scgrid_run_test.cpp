// SCGRID end to end: the first screen, the fields' ways (odd columns, cursor-up, the end
// question), the calculated values shown, and a real PDF of the sheet.
#include <gtest/gtest.h>

#include "devaids/devaids_test_kit.h"

namespace {

using namespace devaids_test;

class ScgridRun : public ProgramRun {
 protected:
  ScgridRun() : ProgramRun(SCGRID_EXE) {}
};

TEST_F(ScgridRun, FirstScreenAndTheEnd) {
  // 9, cursor-up at the end question back to the number; 9 again, ESC asks again, Enter ends.
  auto r = run("{Dump:first}9{Enter}{Up}{Dump:back}9{Enter}{Esc}{Enter}");
  EXPECT_EQ(r.exit_status, 0);
  auto s = dump_rows("first");
  EXPECT_EQ(cells(s, 70, 1, 8), "<Ver1.3>");
  EXPECT_EQ(cells(s, 2, 2, 8), "■印刷■");
  EXPECT_EQ(cells(s, 18, 2, 44), "＊＊　ディスプレイレイアウト用紙　出力  ＊＊");
  EXPECT_EQ(cells(s, 70, 2, 8), "[SCGRID]");
  EXPECT_EQ(cells(s, 70, 3, 8), "Ａ４・横");
  EXPECT_EQ(cells(s, 10, 4, 46), "[ 処理番号 ]  :  1    (  1 : 実行  9 : 終了  )");
  EXPECT_EQ(cells(s, 10, 6, 31), "＜画面列数＞  :   80  (  ８０列");
  EXPECT_EQ(cells(s, 27, 8, 3), " 25");
  EXPECT_EQ(cells(s, 10, 10, 27), "印刷フォント  :          ポ");
  EXPECT_EQ(cells(s, 56, 26, 12), "Yes : Return");
  auto back = dump_rows("back");
  EXPECT_EQ(back[26].find("プ ロ グ ラ ム"), std::string::npos) << "the question is gone";
}

TEST_F(ScgridRun, OddColumnsAreAskedAgainAndTheSizesAreShown) {
  // 81: two beeps and the message, then 80 x 25 and the sizes; cursor-up at the print
  // confirmation goes back to the rows, from there to the columns and the number.
  auto r =
      run("1{Enter}81{Enter}{Dump:odd}x80{Enter}25{Enter}{Dump:calc}{Up}{Up}{Up}"
          "{Dump:up}9{Enter}{Enter}");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.beeps, 2);
  auto odd = dump_rows("odd");
  EXPECT_EQ(cells(odd, 0, 0, 40), "  偶数を入力して下さい　！！　　　　　　");
  auto calc = dump_rows("calc");
  EXPECT_EQ(cells(calc, 27, 10, 6), " 17.67");
  EXPECT_EQ(cells(calc, 27, 12, 6), " 92   ");
  EXPECT_EQ(cells(calc, 27, 14, 6), " 32   ");
  EXPECT_EQ(cells(calc, 27, 16, 6), "  2   ");
  EXPECT_NE(calc[26].find("印刷を開始します"), std::string::npos);
  auto up = dump_rows("up");
  EXPECT_EQ(cells(up, 27, 16, 3), "  2") << "the sizes stay until the next calculation";
  EXPECT_EQ(cells(up, 27, 6, 3), " 80");
}

TEST_F(ScgridRun, PrintsOneLandscapePageWithTheRowNumbersInPlace) {
  // 132 x 36 (11.66 points); the set-up panel's Enter prints.
  auto r = run("1{Enter}132{Enter}36{Enter}{Enter}{Enter}{Dump:after}9{Enter}{Enter}");
  EXPECT_EQ(r.exit_status, 0);
  auto after = dump_rows("after");
  EXPECT_EQ(cells(after, 27, 10, 6), " 11.66");
  EXPECT_EQ(cells(after, 27, 4, 1), "1") << "back at the number with the values kept";
  ASSERT_EQ(pdfs().size(), 1u);
  const std::string pdf = pdfs()[0];
  EXPECT_NE(pdf.find("[SCGRID]_"), std::string::npos);
  pdftest::expect_pages(pdf, 1, pdftest::kA4Landscape);
  // Row 35's number stands right-aligned in the two columns left of the frame (columns 2-3
  // of 11.66-point columns), on line 40.
  const double col_pt = 11.66 * 10 / 20, line_pt = 11.66 * 20 / 20;
  bool found = false;
  for (const Word& w : pdftest::words(pdf)) {
    if (w.text != "35") continue;
    found = true;
    EXPECT_NEAR(w.x_min, kMarginPt + 2 * col_pt, 1.0);
    EXPECT_NEAR(w.y_min, kMarginPt + 40 * line_pt, 2.0);
  }
  EXPECT_TRUE(found);
}

}  // namespace
