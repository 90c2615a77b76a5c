// SCGRID's main module: its values, the screen, the processing number, the screen's
// columns and rows, the sheet-size calculation, the print confirmation and the end.
#include "devaids/SCGRID/scgrid.h"

#include <cmath>

#include "masters/common/screen.h"
#include "platform/runtime/cp932.h"
#include "platform/runtime/numconv.h"
#include "renkit/renkit.h"

// The defaults match VALUE_INIT: 80 columns and 25 rows lie inside the field ranges 80..132 and
// 20..36.
int16_t SCR_COLS = 80;
int16_t SCR_ROWS = 25;
// These stay zero until SHEET_SIZE_CALC first runs. body only shows and prints them after that
// calculation.
float SHEET_FONT = 0;
int16_t PAPER_COLS = 0;
int16_t PAPER_ROWS = 0;
int16_t ADJUST_COLS = 0;
// title_set in values() fills both strings. SCGRID01 slices them, two bytes per full-width digit.
std::string RULER_TENS;
std::string RULER_UNITS;

namespace {

// These are the two accepted processing numbers. kind_input asks again for any other number.
constexpr int16_t KBN_EXEC = 1;
constexpr int16_t KBN_END = 9;

// The sheet's reach on A4 landscape: columns x font size and lines x font size never
// pass these (single precision, as the sizes are stored).
constexpr float kSheetColsPt = 1632.85f;
// A column is font x 10 twips wide and a line is font x 20 twips tall. The scgrid_sheet_test
// checks these limits at 16328.5 and 11310.8 twips.
constexpr float kSheetRowsPt = 565.54f;

using mc::screen_put;
using mc::screen_put_u8;

void VALUE_INIT() {
  PROC_KBN = KBN_EXEC;
  SCR_COLS = 80;
  SCR_ROWS = 25;
  RET_KEY = 0;
}

void SCREEN_DRAW() {
  mc::screen_clear_all();
  CRT_LINE_BOX(0, 0, G_CRT_COLS, G_CRT_ROWS, PEN_SOLID);
  // Each entry is {from column, to column, row}. It draws a flat box that underlines one field one
  // row below its label row, e.g. {27, 28, 5} marks the one-digit number on row 4.
  const int under[][3] = {{27, 28, 5},  {27, 30, 7},  {27, 30, 9}, {27, 33, 11},
                          {27, 30, 13}, {27, 30, 15}, {27, 30, 17}};
  for (const auto& u : under) CRT_LINE_BOX(u[0], u[2], u[1], u[2], PEN_SOLID);
  mc::header_draw();
  screen_put_u8(10, 4, "[ 処理番号 ]  :       (  1 : 実行  9 : 終了  )");
  screen_put_u8(10, 6, "＜画面列数＞  :       (  ８０列 ～ １３２列  )");
  screen_put_u8(10, 8, "＜画面行数＞  :       (  ２０行 ～   ３６行  )");
  screen_put_u8(10, 10, "印刷フォント  :          ポイント             ");
  screen_put_u8(10, 12, "    用紙列数  :          列                   ");
  screen_put_u8(10, 14, "    用紙行数  :          行                   ");
  screen_put_u8(10, 16, "    調整列数  :          列                   ");
  screen_put_u8(56, G_CRT_ROWS - 2, "Yes : Return");
}

void VALUE_SHOW() {
  // The picture widths match the underlines, so PROC_KBN needs one cell and SCR_COLS and SCR_ROWS
  // need three each.
  screen_put(27, 4, NUM_PIC("#", PROC_KBN));
  screen_put(27, 6, NUM_PIC("###", SCR_COLS));
  screen_put(27, 8, NUM_PIC("###", SCR_ROWS));
}

void SHEET_SIZE_SHOW() {
  screen_put(27, 10, NUM_PIC("###.##", SHEET_FONT));
  screen_put(27, 12, NUM_PIC("###   ", PAPER_COLS));
  screen_put(27, 14, NUM_PIC("###   ", PAPER_ROWS));
  screen_put(27, 16, NUM_PIC("###   ", ADJUST_COLS));
}

enum class Step { kKind, kCols, kRows, kCalc, kConfirm, kPrint, kEnd };

Step kind_input() {
  KBN_INPUT();
  if (PROC_KBN == KBN_EXEC) return Step::kCols;
  if (PROC_KBN == KBN_END) return Step::kEnd;
  return Step::kKind;
}

Step cols_input() {
  // The columns field accepts 80..132. RET_KEY keeps the key that ended the input.
  RET_KEY = NUME_INT(SCR_COLS, 27, 6, 3, 0, 80, 132);
  MSGCLS();
  if (RET_KEY == KC_UP) return Step::kKind;
  // Any key other than Up, Enter or Down leaves the value in place and asks again.
  if (RET_KEY != KC_ENTER && RET_KEY != KC_DOWN) return Step::kCols;
  // The range check does not reject odd counts, so they are caught here. For example, 81 gives two
  // beeps and the message, and the field is asked again.
  if (SCR_COLS % 2 != 0) {
    mc::beep();
    mc::beep();
    MSGWAIT(rt::cp932("  偶数を入力して下さい　！！　　　　　　"));
    MSGCLS();
    return Step::kCols;
  }
  return Step::kRows;
}

Step rows_input() {
  RET_KEY = NUME_INT(SCR_ROWS, 27, 8, 3, 0, 20, 36);
  MSGCLS();
  if (RET_KEY == KC_UP) return Step::kCols;
  if (RET_KEY == KC_ENTER || RET_KEY == KC_DOWN) return Step::kCalc;
  return Step::kRows;
}

// Up goes back to the rows. Leaving by Up and returning recalculates the sizes, because kRows
// leads to kCalc.
Step print_confirm() {
  RET_KEY = SURE_STT_PRN();
  MSGCLS();
  if (RET_KEY == KC_UP) return Step::kRows;
  if (RET_KEY == KC_ENTER) return Step::kPrint;
  return Step::kConfirm;
}

// INT of a single-precision value: the largest whole number not above it.
float int_of(float v) { return std::floor(v); }

}  // namespace

// Worked example for 80 x 25. PAPER_COLS is 88 and the font is 1632.85 / 88 = 18.555, floored to
// 18.55. PAPER_ROWS comes from floor(565.54 / 18.55) = 30. That is less than 32, so the rows rule
// applies: the font becomes 17.67, PAPER_COLS becomes floor(1632.85 / 17.67) = 92, and ADJUST_COLS
// becomes (92 - 88) / 2 = 2.
void SHEET_SIZE_CALC() {
  // The grid gets four print columns on each side. SCGRID01 starts it at ADJUST_COLS + 4.
  PAPER_COLS = SCR_COLS + 8;
  // The font size is cut to two decimals by flooring its value times 100. Any excess is truncated,
  // never rounded up.
  SHEET_FONT = int_of(kSheetColsPt / static_cast<float>(PAPER_COLS) * 100.0f) / 100.0f;
  PAPER_ROWS = TO_I16_EVEN(int_of(kSheetRowsPt / SHEET_FONT));
  ADJUST_COLS = 0;
  // The sheet needs SCR_ROWS + 7 lines. When the columns' font would give fewer lines, the rows
  // decide the font instead, and the wider paper is shared out as blank columns.
  if (PAPER_ROWS < SCR_ROWS + 7) {
    PAPER_ROWS = SCR_ROWS + 7;
    SHEET_FONT = int_of(kSheetRowsPt / static_cast<float>(PAPER_ROWS) * 100.0f) / 100.0f;
    PAPER_COLS = TO_I16_EVEN(int_of(kSheetColsPt / SHEET_FONT));
    // PAPER_COLS is kept even. SCR_COLS + 8 is even, so halving the difference gives an exact
    // margin on each side.
    if (PAPER_COLS % 2 != 0) PAPER_COLS -= 1;
    ADJUST_COLS = (PAPER_COLS - SCR_COLS - 8) / 2;
  }
}

namespace scgrid {

mc::ProgramValues values() {
  mc::ProgramValues v;
  v.name = "SCGRID";
  v.rows = 28;
  v.print_font_size = 10;
  v.version = "<Ver1.3>";
  v.mode = "■印刷■";
  v.title = "＊＊　ディスプレイレイアウト用紙　出力  ＊＊";
  v.tag = "[SCGRID]";
  v.note = "Ａ４・横";
  v.has_tables = false;
  v.trap = mc::TrapForm::kNoClose;
  // Both strings are cleared first, so calling title_set again, as the sheet test does, rebuilds
  // them instead of making them longer.
  v.title_set = [] {
    static const char* const kDigits[] = {"０", "１", "２", "３", "４",
                                          "５", "６", "７", "８", "９"};
    const std::string blank = rt::cp932("　");
    RULER_TENS.clear();
    RULER_UNITS.clear();
    for (const char* d : kDigits) {
      RULER_TENS += rt::cp932(d);
      for (int i = 0; i < 9; ++i) RULER_TENS += blank;
    }
    for (int i = 0; i < 10; ++i)
      for (const char* d : kDigits) RULER_UNITS += rt::cp932(d);
  };
  return v;
}

void body() {
  VALUE_INIT();
  SCREEN_DRAW();
  VALUE_SHOW();
  mc::test_fault_point();
  Step step = Step::kKind;
  // The loop has no exit of its own. Only PRG_END ends the program; every other state leads to
  // another.
  for (;;) {
    switch (step) {
      case Step::kKind: step = kind_input(); break;
      case Step::kCols: step = cols_input(); break;
      case Step::kRows: step = rows_input(); break;
      // The sizes stay on the screen after moving back up, until the next calculation replaces
      // them.
      case Step::kCalc:
        SHEET_SIZE_CALC();
        SHEET_SIZE_SHOW();
        step = Step::kConfirm;
        break;
      case Step::kConfirm: step = print_confirm(); break;
      case Step::kPrint:
        // After printing, the loop returns to the processing number, and the entered values are
        // kept for the next sheet.
        SCGRID01();
        step = Step::kKind;
        break;
      case Step::kEnd:
        PRG_END();  // returns after cursor-up; Enter ends the program
        MSGCLS();
        step = Step::kKind;
        break;
    }
  }
}

}  // namespace scgrid
