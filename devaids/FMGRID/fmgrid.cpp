// FMGRID: the screen, the processing kind, paper, orientation and character size, the
// print confirmation, the grid sheet over the printable area and the end. The drawing
// stops once the operator has chosen to stop printing; the page and the job then end.
#include "devaids/FMGRID/fmgrid.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "masters/common/screen.h"
#include "platform/runtime/numconv.h"
#include "renkit/renkit.h"

// The settings and printer sizes are shared globals: the input steps edit the settings,
// SHEET_PRINT fills the printer sizes, GRID_SIZE_CALC turns them into PAPER_COLS and PAPER_ROWS,
// and GRID_DRAW reads those.
int16_t PAPER_CODE = prn::kPaperA4;
int16_t PAPER_ORIENT = prn::kPortrait;
double CHAR_SIZE = 10.0;
float DEV_WIDTH_MM = 0, DEV_HEIGHT_MM = 0;
int16_t PAPER_COLS = 0, PAPER_ROWS = 0;

namespace {

// kind_input moves on only for these two values; any other kind is asked again.
constexpr int16_t KBN_EXEC = 1;
constexpr int16_t KBN_END = 9;
constexpr float kMmPerInch = 25.4f;
constexpr float kTwipsPerInch = 1440.0f;
// The papers the sheet is offered on, as the screen's legend lists them.
constexpr int16_t kPapers[] = {prn::kPaperA3, prn::kPaperA4, prn::kPaperB4, prn::kPaperB5};

using mc::screen_put;
using mc::screen_put_u8;

// Puts back the defaults the first screen shows (kind 0, A4, portrait, 10 points) and zeroes the
// counts; VALUE_SHOW reads these values, so it must run after this.
void VALUE_INIT() {
  PROC_KBN = 0;
  RET_KEY = 0;
  PAPER_CODE = prn::kPaperA4;
  PAPER_ORIENT = prn::kPortrait;
  CHAR_SIZE = 10.0;
  PAPER_COLS = 0;
  PAPER_ROWS = 0;
}

void SCREEN_DRAW() {
  mc::screen_clear_all();
  // Each row is {from column, to column, row} and underlines the field on the row above, e.g. {27,
  // 28, 5} draws under the one-cell kind on row 4.
  const int under[][3] = {{27, 28, 5},  {27, 30, 7},  {27, 30, 9},
                          {27, 33, 11}, {27, 30, 13}, {27, 30, 15}};
  for (const auto& u : under) CRT_LINE_BOX(u[0], u[2], u[1], u[2], PEN_SOLID);
  mc::header_draw();
  screen_put_u8(10, 4, "【処理区分】  :          (  1 : 実行       9 : 終了   ) ");
  screen_put_u8(10, 6, " 用紙サイズ   :          (  A3:8  A4:9  B4:12  B5:13  ) ");
  screen_put_u8(10, 8, " 用紙の向き   :          (  1:縦   2:横               ) ");
  screen_put_u8(10, 10, " 文字サイズ   :          ポイント  (   ５  ～   ２０  ) ");
  screen_put_u8(10, 12, " 　用紙列数   :          列                             ");
  screen_put_u8(10, 14, " 　用紙行数   :          行                             ");
  mc::yes_enter_draw(57);
}

void VALUE_SHOW() {
  screen_put(27, 4, NUM_PIC("#", PROC_KBN));
  screen_put(27, 6, NUM_PIC("###   ", PAPER_CODE));
  screen_put(27, 8, NUM_PIC("###   ", PAPER_ORIENT));
  screen_put(27, 10, NUM_PIC("###.##", CHAR_SIZE));
}

bool stopped() { return PRN_ABT == 1; }

void GRID_DRAW() {
  const int16_t c = PAPER_COLS, r = PAPER_ROWS;
  const float cf = c, rf = r;
  // Ticks run 0.3 of a line on columns and 0.6 of a column on lines; where a column is half a
  // line, as in the worked 10-point sizes, both come to 60 twips.
  const float tick_v = 0.3f, tick_h = 0.6f;
  PRN_LINE_BOX(0, 0, cf, rf, PEN_SOLID);
  for (int16_t x = 2; x <= c - 1; x += 2) {
    if (stopped()) return;
    PRN_LINE(x, 0, x, rf, PEN_DOT);
  }
  for (int16_t x = 10; x <= c - 1; x += 10) {
    if (stopped()) return;
    PRN_LINE(x, 0, x, tick_v, PEN_SOLID);
    PRN_LINE(x, rf - tick_v, x, rf, PEN_SOLID);
  }
  for (int16_t y = 1; y <= r - 1; ++y) {
    if (stopped()) return;
    PRN_LINE(0, y, cf, y, PEN_DOT);
  }
  for (int16_t y = 10; y <= r - 1; y += 10) {
    if (stopped()) return;
    PRN_LINE(0, y, tick_h, y, PEN_SOLID);
    PRN_LINE(cf - tick_h, y, cf, y, PEN_SOLID);
  }
}

enum class Step { kKind, kPaper, kOrient, kSize, kConfirm, kPrint, kEnd };

Step kind_input() {
  KBN_INPUT();
  if (PROC_KBN == KBN_EXEC) return Step::kPaper;
  if (PROC_KBN == KBN_END) return Step::kEnd;
  return Step::kKind;
}

// NUME_INT accepts 8 to 13, which lets 10 and 11 through; the check against kPapers below sends
// those back to this field.
Step paper_input() {
  RET_KEY = NUME_INT(PAPER_CODE, 27, 6, 3, 0, prn::kPaperA3, prn::kPaperB5);
  MSGCLS();
  if (RET_KEY == KC_UP) return Step::kKind;
  if (RET_KEY != KC_ENTER && RET_KEY != KC_DOWN) return Step::kPaper;
  if (std::find(std::begin(kPapers), std::end(kPapers), PAPER_CODE) == std::end(kPapers))
    return Step::kPaper;  // a code between them names no paper offered
  return Step::kOrient;
}

Step orient_input() {
  RET_KEY = NUME_INT(PAPER_ORIENT, 27, 8, 3, 0, 1, 2);
  MSGCLS();
  if (RET_KEY == KC_UP) return Step::kPaper;
  if (RET_KEY == KC_ENTER || RET_KEY == KC_DOWN) return Step::kSize;
  return Step::kOrient;
}

Step size_input() {
  RET_KEY = NUME_DBL(CHAR_SIZE, 27, 10, 3, 2, 0, 5.0, 20.0);
  MSGCLS();
  if (RET_KEY == KC_UP) return Step::kOrient;
  if (RET_KEY == KC_ENTER || RET_KEY == KC_DOWN) return Step::kConfirm;
  return Step::kSize;
}

Step print_confirm() {
  RET_KEY = SURE_STT_PRN();
  MSGCLS();
  if (RET_KEY == KC_UP) return Step::kSize;
  if (RET_KEY == KC_ENTER) return Step::kPrint;
  return Step::kConfirm;
}

}  // namespace

// With G_PRN_W2 = 100 and G_PRN_HH = 200 twips, 203 x 288 mm gives 11508.7 / 100 = 115.09, floored
// to 115 columns, and 16327.6 / 200 = 81.64, floored to 81 lines; for 254 mm, 14400 / 100 is
// exactly 144.
void GRID_SIZE_CALC() {
  // Left to right: millimetres to twips in single precision, then the column width or
  // line height; the small double guards a whole result against falling just below.
  const double guard = 0.000001;
  PAPER_COLS =
      TO_I16_EVEN(std::floor(DEV_WIDTH_MM / kMmPerInch * kTwipsPerInch / G_PRN_W2 + guard));
  PAPER_ROWS =
      TO_I16_EVEN(std::floor(DEV_HEIGHT_MM / kMmPerInch * kTwipsPerInch / G_PRN_HH + guard));
}

// The counts are blanked first, so a cancelled set-up leaves them empty; the font size is taken
// from CHAR_SIZE before page_job is called.
bool SHEET_PRINT() {
  screen_put(27, 12, "   ");
  screen_put(27, 14, "   ");
  G_PRN_FONT_SIZE = static_cast<float>(CHAR_SIZE);
  // The printable size is read inside the lambda, from PRN_OBJ, and page_job's result is what this
  // function returns.
  return mc::page_job(PAPER_CODE, PAPER_ORIENT, [] {
    DEV_WIDTH_MM = static_cast<float>(PRN_OBJ->device_caps(prn::kCapHorzSize));
    DEV_HEIGHT_MM = static_cast<float>(PRN_OBJ->device_caps(prn::kCapVertSize));
    GRID_SIZE_CALC();
    // The counts are shown before the drawing starts, so they stay on screen even when the drawing
    // is stopped.
    screen_put(27, 12, NUM_PIC("###", PAPER_COLS));
    screen_put(27, 14, NUM_PIC("###", PAPER_ROWS));
    GRID_DRAW();
  });
}

namespace fmgrid {

mc::ProgramValues values() {
  mc::ProgramValues v;
  v.name = "FMGRID";
  v.rows = 28;
  v.print_font_size = 10;
  v.version = "<Ver1.3>";
  v.mode = "■印刷■";
  v.title = "＊＊＊　プリントレイアウト用紙　出力  ＊＊＊";
  v.tag = "[FMGRID]";
  v.has_tables = false;
  v.trap = mc::TrapForm::kResumeNothing;
  v.busy_start_up = true;
  return v;
}

void body() {
  VALUE_INIT();
  SCREEN_DRAW();
  VALUE_SHOW();
  mc::test_fault_point();
  Step step = Step::kKind;
  for (;;) {
    switch (step) {
      case Step::kKind: step = kind_input(); break;
      case Step::kPaper: step = paper_input(); break;
      case Step::kOrient: step = orient_input(); break;
      case Step::kSize: step = size_input(); break;
      case Step::kConfirm: step = print_confirm(); break;
      // A printed sheet returns to the kind for another sheet; a cancelled set-up returns to the
      // size.
      case Step::kPrint: step = SHEET_PRINT() ? Step::kKind : Step::kSize; break;
      case Step::kEnd:
        PRG_END();  // returns after cursor-up; Enter ends the program
        MSGCLS();
        step = Step::kKind;
        break;
    }
  }
}

}  // namespace fmgrid
