// KITEST, the check program of the common library: a menu (KITEST00) and six test
// modules (KITEST01 to KITEST06), each a procedure without arguments run under its own
// error handler, talking to the main module only through PROC_NO, RET_KEY, the header
// texts, the message table and the library's state. This header also holds the screen
// frame the modules share and the number texts they print.
#pragma once

#include <cstdint>
#include <string>

#include "masters/common/frame.h"

// The menu number: 0 menu, 1..6 a test module, 9 end.
extern int16_t PROC_NO;

namespace kitest {

mc::ProgramValues values();
// The main loop on PROC_NO, after the start-up.
void body();

// The frame of every KITEST screen: cleared screen, the box along the edges, then
// frame_draw_texts(MARKER).
void frame_draw(const char* marker);
// The frame's texts: the header, the module MARKER at (70,3) and "Yes : Return" on the
// job line's row.
void frame_draw_texts(const char* marker);

// A number as the standard conversion writes it: "-" or a blank, the digits (up to 7
// significant for a single, 15 for a double), a point only for a fraction, no trailing
// blank.
std::string str_single(float v);
// A number as the console prints it (its text and one blank), whole, followed by blanks
// up to the width of the longest such text, so a longer number shown before leaves
// nothing behind.
std::string console_number(double v);

}  // namespace kitest

void KITEST00();  // the menu: leaves the chosen number in PROC_NO
void KITEST01();  // numeric editor test screen
void KITEST02();  // text editor test screen
void KITEST03();  // print sample page, A4 portrait
void KITEST04();  // print sample page, A4 landscape
void KITEST05();  // equations and super/subscript screen
void KITEST06();  // text-screen settings screen
