// KITEST03, the print sample page in A4 portrait: a 113 x 81 grid with arrows over it, the
// printable size and metrics, full- and half-width rows as wide as the grid, and one group
// per printing routine under its heading, most beside a reference text at its columns.
#include <string>

#include "devaids/KITEST/kitest.h"
#include "devaids/KITEST/sample_page.h"
#include "platform/runtime/cp932.h"
#include "renkit/renkit.h"

namespace {

using rt::cp932;

void GRID_DRAW() {
  // A fixed 113 x 81 grid with a dotted line at every inner column and line, whatever the
  // printer's size.
  PRN_LINE_BOX(0, 0, 113, 81, PEN_SOLID);
  for (int16_t x = 1; x <= 112; ++x) PRN_LINE(x, 0, x, 81, PEN_DOT);
  for (int16_t y = 1; y <= 80; ++y) PRN_LINE(0, y, 113, y, PEN_DOT);
}

void ARROWS_DRAW() {
  // Point (x1, y1), shaft to (x2, y2), barb length in lines for oblique shafts.
  static const float kArrows[][5] = {
      {82, 22, 82, 28, 1},      {92, 28, 92, 22, 1},     {82, 32, 88, 32, 1},
      {98, 32, 92, 32, 1},      {60, 40, 70, 42, 0.35f}, {80, 42, 70, 40, 0.35f},
      {70, 50, 60, 52, 0.35f},  {70, 52, 80, 50, 0.35f}, {80, 40, 90, 50, 0.35f},
      {100, 50, 90, 40, 0.35f}, {90, 50, 80, 60, 0.35f}, {90, 60, 100, 50, 0.35f},
  };
  for (const auto& a : kArrows) PRN_ARROW(a[0], a[1], a[2], a[3], a[4]);
}

void PAGE_DRAW() {
  G_PRN_LINE = 0;
  std::string full_row, half_row;
  // 56 full-width and 113 half-width characters, the counts the heading names.
  for (int16_t i = 1; i <= 56; ++i) full_row += cp932("Ｉ");
  for (int16_t i = 1; i <= 113; ++i) half_row += "I";
  GRID_DRAW();
  ARROWS_DRAW();

  kitest::sample_page_head("Ａ４・縦", "全角(56文字) 及び 半角(113文字)の印字");
  PRN_STR(0, 1, full_row);
  PRN_STR(0, 3, half_row);

  PRN_STR(0, 2, cp932("ＬＯＣＡＴＥ による位置指定"));
  PRN_STR(90, 0, "0123456789");
  PRN_STR(10, 3, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");

  PRN_UNDER(0, 2, cp932("アンダーライン 印字"));
  PRN_UNDER(50, 0, "0123456789");
  PRN_UNDER(10, 3, "ABCDEFGHIJ");

  PRN_STR(0, 2, cp932("数値 印刷"));
  PRN_NUM(70, 0, "#####.###", 1234.56);
  PRN_NUM(10, 1, "#####    ", 1234.56);
  PRN_NUM(70, 0, "#####.###", 6543);
  PRN_NUM(10, 3, "#####    ", 6543);

  // Marks and letters line up with the scripted characters: 10 + 21 puts mark1's 1 at column 31
  // and 40 + 21 puts mark2's ２ at 61, the columns PRN_SPR_CHR and PRN_SUB_CHR use; the letters
  // leave their gap there, one blank in letters1 and two in letters2.
  const std::string mark1 = std::string(21, ' ') + "1 ";
  const std::string mark2 = std::string(21, ' ') + cp932("２") + " ";
  const std::string letters1 = "ABCDEFGHIJKLMNOPQRSTU W";
  const std::string letters2 = "ABCDEFGHIJKLMNOPQRSTU  W";
  PRN_STR(0, 2, cp932("上付文字 印字（ ＋ アンダーライン ）"));
  PRN_UNDER(10, 0, mark1);
  PRN_UNDER(40, 1, mark2);
  PRN_SPR_CHR(31, 0, cp932("α"), 1);
  PRN_SPR_CHR(61, 0, cp932("α"), 2);
  PRN_STR(10, 0, letters1);
  PRN_STR(40, 3, letters2);

  PRN_STR(0, 2, cp932("下付文字 印字（ ＋ アンダーライン ）"));
  PRN_SUB_CHR(31, 0, cp932("θ"), 1);
  PRN_SUB_CHR(61, 0, cp932("θ"), 2);
  PRN_UNDER(10, 0, letters1);
  PRN_UNDER(40, 1, letters2);
  PRN_STR(10, 0, mark1);
  PRN_STR(40, 3, mark2);

  PRN_STR(0, 2, cp932("上付文字列 印字"));
  // The reference strings are printed first, at the columns 10 and 40 that the scripted strings
  // then use.
  PRN_STR(10, 0, "123456");
  PRN_STR(40, 1, "987654");
  PRN_SPR_STR(10, 0, cp932("1234αθ5678"), 1);
  PRN_SPR_STR(40, 3, cp932("98θ54"), 2);

  PRN_STR(0, 2, cp932("下付文字列 印字"));
  PRN_STR(10, 0, "123456");
  PRN_STR(40, 1, "987654");
  PRN_SUB_STR(10, 0, cp932("1234αθ5678"), 1);
  PRN_SUB_STR(40, 3, cp932("98θ54"), 2);

  // The types go in through variables; in each pair of calls, the first uses type 1 and the second
  // type 2.
  int16_t type1 = 1, type2 = 2;
  PRN_STR(0, 2, cp932("上付文字の組み合わせ 印字"));
  PRN_STR(10, 0, "3456");
  PRN_STR(40, 1, "ABC1234DEF");
  PRN_M_SPR(10, 0, "", cp932("ABCDαθ"), "", type1);
  PRN_M_SPR(40, 3, "ABC", cp932("12θ"), "DEF", type2);

  PRN_STR(0, 2, cp932("下付文字の組み合わせ 印字"));
  PRN_STR(10, 0, "3456");
  PRN_STR(40, 1, "ABC1234DEF");
  PRN_M_SUB(10, 0, "", cp932("ABCDαθ"), "", type1);
  PRN_M_SUB(40, 3, "ABC", cp932("12θ"), "DEF", type2);

  PRN_STR(0, 2, cp932("半改行 印字"));
  PRN_UNDER(16, 0.5f, " 1 ");
  PRN_STR(10, 0.5f, " X1 =    ");
  PRN_STR(16, 3, " 2 ");

  PRN_U_TPM2(0, 0);
  PRN_U_TPM3(20, 2);

  // The last two arguments take each of the four combinations of 1 and 2, first for a half-width 5
  // and then for a full-width α.
  PRN_EXPAND(10, 0, "5", 1, 1);
  PRN_EXPAND(20, 0, "5", 2, 1);
  PRN_EXPAND(30, 0, "5", 1, 2);
  PRN_EXPAND(40, 4, "5", 2, 2);
  PRN_EXPAND(50, 0, cp932("α"), 1, 1);
  PRN_EXPAND(60, 0, cp932("α"), 2, 1);
  PRN_EXPAND(70, 0, cp932("α"), 1, 2);
  PRN_EXPAND(80, 4, cp932("α"), 2, 2);

  int16_t width = 20;
  PRN_STR(0, 2, cp932("均等割付印字"));
  // Each text is laid out in the same width of 20: the first with blanks at both ends, the second
  // with blanks at the end, the third with blanks at the start.
  PRN_STR_KINTO(10, 0, "     ABCDEFGHUJ     ", width);
  PRN_STR_KINTO(40, 0, cp932("ＡＢＣＤＥ　　      "), width);
  PRN_STR_KINTO(70, 3, cp932("  　　　　    ＡＢＣ"), width);
}

}  // namespace

void KITEST03() {
  mc::run_module("KITEST03", [] {
    // Runs the page as a portrait job through sample_page_job, then zeroes PROC_NO so the menu
    // shows 0 on its return.
    kitest::sample_page_job(prn::kPortrait, PAGE_DRAW);
    PROC_NO = 0;
  });
}
