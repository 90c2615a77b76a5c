// SCGRID01, the sheet module of SCGRID: prints the screen-design sheet (two rules, the
// grid frame with dotted lines, the two-tier column ruler and the row numbers) in print
// columns and lines of SHEET_FONT on one A4 landscape page. The drawing stops once the
// operator has chosen to stop printing; the page and the job are then ended as usual.
#include "devaids/SCGRID/scgrid.h"

#include "renkit/renkit.h"

namespace {

bool stopped() { return PRN_ABT == 1; }

void SHEET_DRAW() {
  const int16_t grid_left = ADJUST_COLS + 4;  // GRID_LEFT
  const float p = grid_left;
  const float c = SCR_COLS;
  const float r = SCR_ROWS;
  PRN_LINE(p, 3, p + 20, 3, PEN_SOLID);
  if (stopped()) return;
  PRN_LINE(p + c - 10, 3, p + c, 3, PEN_SOLID);
  if (stopped()) return;
  PRN_LINE_BOX(p, 5, p + c, r + 5, PEN_SOLID);
  for (int16_t x = grid_left + 2; x <= grid_left + SCR_COLS - 2; x += 2) {
    if (stopped()) return;
    PRN_LINE(x, 5, x, r + 5, PEN_DOT);
  }
  for (int16_t y = 6; y <= SCR_ROWS + 4; ++y) {
    if (stopped()) return;
    PRN_LINE(p, y, p + c, y, PEN_DOT);
  }
  if (stopped()) return;
  G_PRN_LINE = 4;
  // Each full-width ruler digit in the half-size font takes one print column; past
  // column 99 the ruler counts from 00 again.
  const size_t shown = 2 * static_cast<size_t>(SCR_COLS <= 100 ? SCR_COLS : 100);
  const size_t rest = SCR_COLS > 100 ? 2 * static_cast<size_t>(SCR_COLS - 100) : 0;
  PRN_SPR_STR(p, 0, RULER_TENS.substr(0, shown), 1);
  if (rest > 0) PRN_SPR_STR(p + 100, 0, RULER_TENS.substr(0, rest), 1);
  if (stopped()) return;
  PRN_SUB_STR(p, 0, RULER_UNITS.substr(0, shown), 1);
  if (rest > 0) PRN_SUB_STR(p + 100, 0, RULER_UNITS.substr(0, rest), 1);
  if (stopped()) return;
  PRN_LF(1);
  for (int16_t row = 0; row < SCR_ROWS; ++row) {
    if (stopped()) return;
    PRN_NUM(p - 2, 1, "##", row);
  }
}

}  // namespace

void SCGRID01() {
  mc::run_module("SCGRID01", [] {
    G_PRN_FONT_SIZE = SHEET_FONT;
    int16_t paper = prn::kPaperA4, orient = prn::kLandscape;  // handed over as copies
    mc::page_job(paper, orient, SHEET_DRAW);
  });
}
