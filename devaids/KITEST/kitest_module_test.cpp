// KITEST's modules in process. The print sample pages on a recording printer: the grids,
// arrows and circles, the text at its print positions (the metrics and sizes as the
// standard conversion writes them, number pictures, super- and subscripts, the half line
// feed, even spreading), the whole page despite a stop, a cancelled set-up, an error inside
// a module. The settings screen placing the window and setting the display modes.
#include <gtest/gtest.h>

#include "devaids/KITEST/kitest.h"
#include "devaids/devaids_test_kit.h"

namespace {

using namespace devaids_test;

std::string pad(std::string s, size_t n) {
  // Pads UTF-8 text S with blanks to N cells (CP932 bytes).
  std::string c = rt::cp932(s);
  c.resize(std::max(c.size(), n), ' ');
  return rt::utf8(c);
}

// The half-size text drawn at twips (X, Y), or "" when none.
std::string small_at(const prn::Recording& rec, double x, double y, int mx = 1) {
  for (const Op& op : rec.of(Op::Kind::kText))
    if (op.font.size == 5 && op.mx == mx && std::fabs(op.x1 - x) < 0.01 &&
        std::fabs(op.y1 - y) < 0.01)
      return rt::utf8(op.text);
  return "";
}

TEST(PortraitSamplePage, GridArrowsAndTexts) {
  auto log = recording_printer(30, "", false, 203, 288);
  HDR_TAG = "[KITEST]";
  PROC_NO = 3;
  KITEST03();
  EXPECT_EQ(PROC_NO, 0);
  const Op doc = log->of(Op::Kind::kBeginDoc).at(0);
  EXPECT_EQ(doc.text, "[KITEST]");
  EXPECT_EQ(doc.setup.paper, 9);
  EXPECT_EQ(doc.setup.orient, 1);
  EXPECT_EQ(log->of(Op::Kind::kBox).at(0).str(), "box (0, 0)-(11299, 16199) style 0");
  EXPECT_EQ(lines_of(*log, Op::Kind::kLine, 2).size(), 112u + 80u);
  EXPECT_EQ(lines_of(*log, Op::Kind::kLine, 0).size(), 12u * 3 + 8);  // arrows, underlines
  // The first arrow: point at (82,22), shaft down to line 28, barbs 0.2 either side.
  auto solid = lines_of(*log, Op::Kind::kLine, 0);
  EXPECT_EQ(solid[0].str(), "line (8199, 4399)-(8199, 5599) style 0");
  EXPECT_EQ(solid[1].str(), "line (8199, 4399)-(8179, 4439) style 0");

  EXPECT_EQ(line_text(*log, 0), pad("Ａ４・縦", 20) + pad("幅 = 203 mm", 20) + "高 = 288 mm");
  EXPECT_EQ(line_text(*log, 2), pad("G_PRN_W2 = 100 twip", 30) + "G_PRN_HH = 200 twip");
  EXPECT_EQ(line_text(*log, 4),
            pad("全角(56文字) 及び 半角(113文字)の印字", 50) + pad("ＭＳ 明朝", 20) + " 10  ﾎﾟｲﾝﾄ");
  EXPECT_EQ(rt::cp932(line_text(*log, 6)).size(), 112u);
  EXPECT_EQ(rt::cp932(line_text(*log, 7)).size(), 113u);
  EXPECT_EQ(line_text(*log, 22), pad("", 10) + pad(" 1235", 60) + " 1234.560");
  EXPECT_EQ(line_text(*log, 23), pad("", 10) + pad(" 6543", 60) + " 6543.000");
  // The half line feed: lines 64, 64.5 and 65.
  EXPECT_EQ(line_text(*log, 64), pad("", 16) + " 1 ");
  EXPECT_EQ(line_text(*log, 64.5f), pad("", 10) + " X1 =    ");
  EXPECT_EQ(line_text(*log, 65), pad("", 16) + " 2 ");
  // Superscript α on line 29 at columns 31 (single width) and 61 (double width);
  // subscript θ on line 34, half a line lower.
  EXPECT_EQ(small_at(*log, 3099, 5799), "α");
  EXPECT_EQ(small_at(*log, 6099, 5799, 2), "α");
  EXPECT_EQ(small_at(*log, 3099, 6799 + 100), "θ");
  // "ABCDEFGHUJ" spread over 20 columns from column 10 on line 80.
  std::vector<Op> spread;
  for (const Op& op : log->of(Op::Kind::kText))
    if (op.y1 == 15999 && op.x1 < 3000) spread.push_back(op);
  ASSERT_EQ(spread.size(), 10u);
  EXPECT_NEAR(spread.front().x1, 999, 0.01);
  EXPECT_NEAR(spread.back().x1 + 100, 2999, 0.5) << "the last letter ends at column 30";
  EXPECT_EQ(spread[8].text, "U");
  EXPECT_FLOAT_EQ(G_PRN_LINE, 83);
  EXPECT_EQ(log->of(Op::Kind::kFinish).size(), 1u);
}

TEST(LandscapeSamplePage, GridCirclesAndTexts) {
  auto log = recording_printer(30, "", false, 0, 0);
  HDR_TAG = "[KITEST]";
  KITEST04();
  EXPECT_EQ(log->of(Op::Kind::kBeginDoc).at(0).setup.orient, 2);
  EXPECT_EQ(log->of(Op::Kind::kBox).at(0).str(), "box (0, 0)-(16199, 11199) style 0");
  EXPECT_EQ(lines_of(*log, Op::Kind::kLine, 2).size(), 161u);  // dotted verticals
  EXPECT_EQ(lines_of(*log, Op::Kind::kLine, 1).size(), 55u);   // dashed horizontals
  auto solid = lines_of(*log, Op::Kind::kLine, 0);
  ASSERT_EQ(solid.size(), 16u + 5u + 5u);  // every tenth column and line, underlines
  EXPECT_EQ(solid[0].str(), "line (999, 0)-(999, 11199) style 0");
  EXPECT_EQ(solid[15].str(), "line (15999, 0)-(15999, 11199) style 0");
  EXPECT_EQ(solid[20].str(), "line (0, 9999)-(16199, 9999) style 0");
  auto circles = log->of(Op::Kind::kCircle);
  ASSERT_EQ(circles.size(), 4u);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(circles[i].str(), "circle (11999, 5999) r " + std::to_string(1000 * (i + 1)));
  // A4 landscape reports 289 x 202 mm of its own.
  EXPECT_EQ(line_text(*log, 0), pad("Ａ４・横", 20) + pad("幅 = 289 mm", 20) + "高 = 202 mm");
  EXPECT_EQ(rt::cp932(line_text(*log, 6)).size(), 162u);
  EXPECT_EQ(rt::cp932(line_text(*log, 7)).size(), 162u);
  EXPECT_EQ(line_text(*log, 22), pad("", 10) + pad("  235", 50) + " 1234.560");
  EXPECT_EQ(line_text(*log, 23), pad("", 10) + pad("  543", 50) + " 6543.000");
  EXPECT_EQ(small_at(*log, 3099, 5799), "１");
  EXPECT_EQ(small_at(*log, 3099, 6899), "２");
  // Superscript combination: "ABC", "１２" in columns 33-34, "DEF" from column 35.
  EXPECT_EQ(line_text(*log, 41), pad("", 30) + "ABC  DEF");
  EXPECT_EQ(small_at(*log, 3299, 8199), "１");
  EXPECT_EQ(small_at(*log, 3399, 8199), "２");
  EXPECT_FLOAT_EQ(G_PRN_LINE, 50);
}

TEST(SamplePages, AStopLeavesThePageWholeAndACancelledSetUpPrintsNothing) {
  for (void (*page)() : {KITEST03, KITEST04}) {
    auto whole = recording_printer(30, "");
    page();
    auto stopped = recording_printer(30, "{!Esc}1{Enter}");
    page();
    EXPECT_EQ(PRN_ABT, 1);
    EXPECT_EQ(stopped->ops.size(), whole->ops.size());
    auto cancelled = recording_printer(30, "", true);
    PROC_NO = 4;
    page();
    EXPECT_EQ(PROC_NO, 0);
    EXPECT_TRUE(cancelled->of(Op::Kind::kBeginDoc).empty());
    EXPECT_EQ(tk::row_utf8(28).find_first_not_of(' '), std::string::npos);
  }
}

TEST(Modules, AnErrorInsideAModuleNamesTheModule) {
  struct Case {
    void (*module)();
    const char* name;
  };
  for (const Case& c : {Case{KITEST03, "KITEST03"}, Case{KITEST04, "KITEST04"}}) {
    void (*module)() = c.module;
    const char* name = c.name;
    rktest::start(80, 30, "x{Enter}");
    char prog[] = "KITEST";
    char* argv[] = {prog, nullptr};
    int status = mc::START_UP(1, argv, kitest::values(), [module] {
      PRN_OBJ.reset();  // the print job fails (error 91)
      module();
    });
    EXPECT_EQ(status, 2);
    EXPECT_NE(tk::row_utf8(0).find(std::string(" ") + name), std::string::npos) << tk::row_utf8(0);
  }
}

TEST(NumberText, StandardConversion) {
  EXPECT_EQ(kitest::str_single(16), " 16");
  EXPECT_EQ(kitest::str_single(-2.5f), "-2.5");
  EXPECT_EQ(kitest::str_single(0.25f), " .25");
  EXPECT_EQ(kitest::str_single(17.67f), " 17.67");
  EXPECT_EQ(kitest::console_number(32), " 32 " + std::string(19, ' '));
  EXPECT_EQ(kitest::console_number(-1.23456789012345e-300), "-1.23456789012345E-300 ") << "whole";
}

TEST(SettingsScreen, ApplyPlacesTheWindowAndSetsTheModes) {
  // Position, then Down through the other fields (attribute 1 in field 6), Enter at the
  // confirmation.
  struct Case {
    int16_t pos;
    int x, y;  // -1: somewhere inside the screen, not at its edge
  } cases[] = {{0, 0, 0}, {1, -1, 0}, {2, -1, -1}};
  for (const Case& c : cases) {
    rktest::start(
        80, 30,
        std::to_string(c.pos) + "{Enter}{Down}{Down}{Down}{Down}1{Enter}{Down}{Down}{Enter}");
    PROC_NO = 6;
    KITEST06();
    EXPECT_EQ(PROC_NO, 0);
    EXPECT_EQ(console::window_y() == 0, c.y == 0) << c.pos;
    if (c.x >= 0) {
      EXPECT_EQ(console::window_x(), c.x) << c.pos;
    } else {
      EXPECT_GT(console::window_x(), 0) << c.pos;
      EXPECT_LT(console::window_x() + console::outer_size().w, console::screen_size().w);
    }
    if (c.pos == 1) {
      EXPECT_EQ(console::window_x() + console::outer_size().w + 1, console::screen_size().w);
    }
    EXPECT_EQ(G_CRT_ATTR, 0);
    EXPECT_EQ(G_CRT_MSG_ATTR, 1);
    EXPECT_EQ(console::display_mode(), 0);
    EXPECT_EQ(console::rows(), 30);
  }
}

}  // namespace
