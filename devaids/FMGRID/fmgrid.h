// FMGRID, the print layout sheet program: asks the paper, orientation and character size
// and prints one page covered, over the printer's whole printable area, by a grid of print
// columns and lines with tick marks every tenth column and line. One module.
#pragma once

#include <cstdint>

#include "masters/common/frame.h"

extern int16_t PAPER_CODE;                 // 8 A3, 9 A4, 12 B4, 13 B5
extern int16_t PAPER_ORIENT;               // 1 portrait, 2 landscape
extern double CHAR_SIZE;                   // character size in points, 5.00..20.00
extern float DEV_WIDTH_MM, DEV_HEIGHT_MM;  // the printer's printable area
extern int16_t PAPER_COLS, PAPER_ROWS;     // the grid's columns and lines

namespace fmgrid {

mc::ProgramValues values();
// The program after the start-up: VALUE_INIT, SCREEN_DRAW, VALUE_SHOW, the main loop.
void body();

}  // namespace fmgrid

// The grid's columns and lines for DEV_WIDTH_MM x DEV_HEIGHT_MM at the job's column width
// and line height (single precision, as the printer reports them).
void GRID_SIZE_CALC();

// Steps 6 and 7 of a print: clears the counts, starts the job for PAPER_CODE and
// PAPER_ORIENT at CHAR_SIZE, and prints the page. False when the set-up was cancelled.
bool SHEET_PRINT();
