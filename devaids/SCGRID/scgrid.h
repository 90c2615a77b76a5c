// SCGRID, the display layout sheet program: the program-wide values its main module
// (start-up, fields, sheet-size calculation, print confirmation, end) leaves for its sheet
// module SCGRID01, which prints the screen-design sheet on one A4 landscape page.
#pragma once

#include <cstdint>
#include <string>

#include "masters/common/frame.h"

// Program-wide values shared with SCGRID01.
extern int16_t SCR_COLS;         // columns of the screen to design: 80..132, even
extern int16_t SCR_ROWS;         // rows of the screen to design: 20..36
extern float SHEET_FONT;         // print font size in points, two decimals
extern int16_t PAPER_COLS;       // print columns across the sheet
extern int16_t PAPER_ROWS;       // print lines down the sheet
extern int16_t ADJUST_COLS;      // blank columns added on each side when the rows limit the font
extern std::string RULER_TENS;   // 100 full-width characters: each digit, nine blanks
extern std::string RULER_UNITS;  // 100 full-width characters: "０１２３４５６７８９" x 10

namespace scgrid {

// The program's table of values for the common start-up.
mc::ProgramValues values();
// The program after the start-up: VALUE_INIT, SCREEN_DRAW, VALUE_SHOW, the main loop.
void body();

}  // namespace scgrid

// Works out SHEET_FONT, PAPER_COLS, PAPER_ROWS and ADJUST_COLS from SCR_COLS and
// SCR_ROWS in single precision (the values are not shown).
void SHEET_SIZE_CALC();

// Prints the sheet for the values above: one print job of one page, or nothing when the
// set-up dialog is cancelled. Runs under its own error handler ("SCGRID01").
void SCGRID01();
