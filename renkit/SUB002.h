// Module SUB002 of the common library: the text field editors and the placement of the
// input method's composition window. Each editor edits a fixed-width CP932 byte string in
// place at a screen position; the byte length never changes, every ending key writes the
// edited text back, and bad arguments leave the text untouched and return -1.
#pragma once

#include <cstdint>
#include <string>

// 1 when TEXT, COL, ROW suit ACCEPT_ANK (on the grid, single-byte text that fits with the
// cell after it), else 0; pending keys are dropped either way.
int16_t ACCEPT_ANK_ARGCHK(const std::string& TEXT, int16_t COL, int16_t ROW);
// 1 when the arguments suit ACCEPT_KNJ (even length, double-byte characters only), else 0;
// pending keys are dropped either way.
int16_t ACCEPT_KNJ_ARGCHK(const std::string& TEXT, int16_t COL, int16_t ROW);
// 1 when the arguments suit ACCEPT_ANY (position and length only), else 0; pending keys
// are dropped either way.
int16_t ACCEPT_ANY_ARGCHK(const std::string& TEXT, int16_t COL, int16_t ROW);

// Overtype editor for single-byte characters. Returns 13, 27 or 31 from any cell, 30 or 11
// at the first cell, -1 for bad arguments.
int16_t ACCEPT_ANK(std::string& TEXT, int16_t COL, int16_t ROW);
// Overtype editor for double-byte characters in two-cell steps; returns as ACCEPT_ANK.
int16_t ACCEPT_KNJ(std::string& TEXT, int16_t COL, int16_t ROW);
// Overtype editor for mixed text that moves, deletes and inserts whole characters and
// never splits a double-byte character; returns as ACCEPT_ANK.
int16_t ACCEPT_ANY(std::string& TEXT, int16_t COL, int16_t ROW);

// The composition window placement that IME_POSITION hands to the input method, in the
// 28-byte layout the input method takes, and the caret point it is made from (8 bytes):
//   form:  [0..3] style (2: at a point)  [4..7] x  [8..11] y  (the current position)
//          [12..27] area rectangle: left, top, right, bottom (unused, zero)
//   point: [0..3] x  [4..7] y  (client pixels)
struct IME_POINT_T {
  int32_t x = 0, y = 0;
};
struct IME_FORM_T {
  uint32_t dwStyle = 0;
  IME_POINT_T ptCurrentPos;
  int32_t rcArea[4] = {};
};
static_assert(sizeof(IME_FORM_T) == 28 && sizeof(IME_POINT_T) == 8);
inline constexpr uint32_t CFS_POINT = 2;
extern IME_FORM_T IME_FORM;    // zeroed and filled anew by every IME_POSITION
extern IME_POINT_T IME_POINT;  // zeroed and filled anew by every IME_POSITION

// Moves the console cursor to (COL, ROW), shown or hidden as it was, and places the input
// method's composition window at the caret there: the top-left pixel of that cell. The
// third argument is not used.
void IME_POSITION(const int16_t& COL, const int16_t& ROW, const int16_t& UNUSED);
