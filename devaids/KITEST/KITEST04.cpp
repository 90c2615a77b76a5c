// KITEST04, the print sample page in A4 landscape: a 162 x 56 grid with solid lines every
// ten columns and lines, four concentric circles placed in twips, the printable size and
// metrics, full- and half-width rows exactly as wide as the grid, and fewer groups than
// the portrait page.
#include <string>

#include "devaids/KITEST/kitest.h"
#include "devaids/KITEST/sample_page.h"
#include "platform/runtime/cp932.h"
#include "renkit/renkit.h"

namespace {

using rt::cp932;

void GRID_DRAW() {
  PRN_LINE_BOX(0, 0, 162, 56, PEN_SOLID);
  for (int16_t x = 1; x <= 161; ++x) PRN_LINE(x, 0, x, 56, PEN_DOT);
  for (int16_t x = 10; x <= 161; x += 10) PRN_LINE(x, 0, x, 56, PEN_SOLID);
  for (int16_t y = 1; y <= 55; ++y) PRN_LINE(0, y, 162, y, PEN_DASH);
  for (int16_t y = 10; y <= 56; y += 10) PRN_LINE(0, y, 162, y, PEN_SOLID);
}

// Four circles about (11999, 5999) twips: at 10 points the crossing of column 120 and
// line 30; fixed in twips whatever the font size.
void CIRCLES_DRAW() {
  for (int r = 1000; r <= 4000; r += 1000) PRN_OBJ->circle(11999, 5999, r);
}

void PAGE_DRAW() {
  G_PRN_LINE = 0;
  std::string full_row, half_row;
  for (int16_t i = 1; i <= 81; ++i) full_row += cp932("Ｉ");
  for (int16_t i = 1; i <= 162; ++i) half_row += "I";
  GRID_DRAW();
  CIRCLES_DRAW();

  kitest::sample_page_head("Ａ４・横", "全角(81文字) 及び 半角(162文字)の印字");
  PRN_STR(0, 1, full_row);
  PRN_STR(0, 3, half_row);

  PRN_STR(0, 2, cp932("ＬＯＣＡＴＥ による位置指定"));
  PRN_STR(80, 0, "0123456789");
  PRN_STR(10, 3, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");

  PRN_UNDER(0, 2, cp932("アンダーライン 印字"));
  PRN_UNDER(40, 0, "0123456789");
  PRN_UNDER(10, 3, "ABCDEFGHIJ");

  PRN_STR(0, 2, cp932("数値 印刷"));
  PRN_NUM(60, 0, "#####.###", 1234.56);
  PRN_NUM(10, 1, "#####    ", 234.56);
  PRN_NUM(60, 0, "#####.###", 6543);
  PRN_NUM(10, 3, "#####    ", 543);

  const std::string mark = std::string(21, ' ') + "2 ";
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTU W";
  PRN_STR(0, 2, cp932("上付文字 印字（ ＋ アンダーライン ）"));
  PRN_UNDER(10, 1, mark);
  PRN_SPR_CHR(31, 0, cp932("１"), 1);
  PRN_STR(10, 3, letters);

  PRN_STR(0, 2, cp932("下付文字 印字（ ＋ アンダーライン ）"));
  PRN_SUB_CHR(31, 0, cp932("２"), 1);
  PRN_UNDER(10, 1, letters);
  PRN_STR(10, 3, mark);

  int16_t type = 1;
  PRN_STR(0, 2, cp932("上付文字の組み合わせ 印字"));
  PRN_STR(30, 0, "ABC12DEF");
  PRN_STR(10, 1, "34");
  PRN_M_SPR(30, 0, "ABC", cp932("１２"), "DEF", type);
  PRN_M_SPR(10, 3, "", cp932("３４"), "", type);

  PRN_STR(0, 2, cp932("下付文字の組み合わせ 印字"));
  PRN_STR(90, 0, "ABC12DEF");
  PRN_STR(70, 1, "34");
  PRN_M_SUB(90, 0, "ABC", cp932("１２"), "DEF", type);
  PRN_M_SUB(70, 3, "", cp932("３４"), "", type);
}

}  // namespace

void KITEST04() {
  mc::run_module("KITEST04", [] {
    kitest::sample_page_job(prn::kLandscape, PAGE_DRAW);
    PROC_NO = 0;
  });
}
