// Module SUB003: the console window set-up (cell and client metrics, font, grid, window
// size, placement, colours, mouse pointer), the pen styles with lines and boxes on cell
// boundaries, and super- and subscript characters. Holds the library's shared console
// variables below, which the programs set at start-up and every routine reads when it is
// called (a change takes effect at the next call).
// Start-up order: CRT_USER_SIZE, CRT_SET_FONT, CRT_SET_TEXTSIZE, CRT_GET_WINDOWSIZE,
// CRT_SET_WINDOWSIZE, CRT_WINDOW_SHOW(2), CRT_SET_COLOR, then coordinate mode 0.
#pragma once

#include <cstdint>
#include <string>

#include "platform/console/console.h"

// ---- Shared console variables (16-bit unless single; strings are CP932 bytes).
extern int16_t G_CRT_COLS;              // grid columns (80)
extern int16_t G_CRT_ROWS;              // grid rows (28, 30 or 32 by program; 25 until set)
extern std::string G_CRT_FONT_NAME;     // console font name ("ＭＳ 明朝")
extern float G_CRT_FONT_SIZE;           // font size in pixels (16)
extern int16_t G_CRT_FCOLOR;            // text colour (7)
extern int16_t G_CRT_BCOLOR;            // background colour (0)
extern int16_t G_CRT_XCOLOR;            // drawing colour (15)
extern int16_t G_CRT_ATTR;              // display mode of normal text (4)
extern int16_t G_CRT_MSG_ATTR;          // display mode of the job line (5, reverse video)
extern float G_CRT_FONT_W;              // = G_CRT_FONT_SIZE (CRT_USER_SIZE)
extern float G_CRT_CHR_W;               // cell width in pixels (CRT_USER_SIZE)
extern float G_CRT_CHR_H;               // cell height in pixels (CRT_USER_SIZE)
extern float G_CRT_WIN_W;               // client width wanted: G_CRT_CHR_W x G_CRT_COLS
extern float G_CRT_WIN_H;               // client height wanted: G_CRT_CHR_H x G_CRT_ROWS
extern float G_CRT_SCR_W, G_CRT_SCR_H;  // screen size (CRT_GET_WINDOWSIZE)
extern float G_CRT_OUT_W, G_CRT_OUT_H;  // window's outer size (CRT_GET_WINDOWSIZE)
extern float G_CRT_CLI_W, G_CRT_CLI_H;  // window's client size (CRT_GET_WINDOWSIZE)
extern float G_CRT_NEW_W, G_CRT_NEW_H;  // window's new outer size (CRT_SET_WINDOWSIZE)

// ---- Window set-up.
void CRT_USER_SIZE();               // computes the cell and client metrics from font size and grid
void CRT_SET_FONT();                // sets the console font G_CRT_FONT_NAME at G_CRT_FONT_SIZE
void CRT_SET_TEXTSIZE();            // sets the grid G_CRT_COLS x G_CRT_ROWS, scroll region all rows
void CRT_GET_WINDOWSIZE();          // reads the screen, outer and client sizes
void CRT_SET_WINDOWSIZE();          // resizes the window so its client area is G_CRT_WIN_W x _H
void CRT_WINDOW_SHOW(int16_t POS);  // places the window (1 top right, 2 centred, else top
                                    // left; negative -> 0), hides and shows it
void CRT_SET_COLOR();               // applies G_CRT_FCOLOR, _BCOLOR, _XCOLOR and mode G_CRT_ATTR
// The mouse pointer over the console window: the hourglass while BUSY, else the normal one.
void CRT_HOURGLASS(bool BUSY);

// ---- Pen styles of the line and box routines, on the console (CRT_) and the printer (PRN_).
inline constexpr int16_t PEN_SOLID = console::kSolid;
inline constexpr int16_t PEN_DASH = console::kDash;
inline constexpr int16_t PEN_DOT = console::kDot;
inline constexpr int16_t PEN_DASHDOT = console::kDashDot;
inline constexpr int16_t PEN_DASHDOTDOT = console::kDashDotDot;
inline constexpr int16_t PEN_NULL = console::kInvisible;

// ---- Lines and boxes between cell corners (X, Y in cells; STYLE a pen style, else nothing).
// Point (X, Y) is the pixel (X x G_CRT_CHR_W - 1, Y x G_CRT_CHR_H - 1), negatives 0.
void CRT_LINE(float X1, float Y1, float X2, float Y2, int16_t STYLE);
void CRT_LINE_BOX(float X1, float Y1, float X2, float Y2, int16_t STYLE);

// ---- Super- and subscripts (X, Y in cells; TYPE 2 double width, else normal width).
// The first character of CHR at half height in the upper half of its cell.
void CRT_SPR_CHR(float X, float Y, const std::string& CHR, int16_t TYPE);
// The same in the lower half.
void CRT_SUB_CHR(float X, float Y, const std::string& CHR, int16_t TYPE);
// Every character of TEXT in turn, advancing 0.5/1 cell (single/double-byte) for TYPE 2
// doubled; a TYPE other than 1 or 2 advances as TYPE 1.
void CRT_SPR_STR(float X, float Y, const std::string& TEXT, int16_t TYPE);
void CRT_SUB_STR(float X, float Y, const std::string& TEXT, int16_t TYPE);
// CRT_SPR_CHR / CRT_SUB_CHR (X, Y, digit, 2) for the single-byte digits 2 to 5.
void CRT_SPR_2(float X, float Y);
void CRT_SPR_3(float X, float Y);
void CRT_SPR_4(float X, float Y);
void CRT_SPR_5(float X, float Y);
void CRT_SUB_2(float X, float Y);
void CRT_SUB_3(float X, float Y);
void CRT_SUB_4(float X, float Y);
void CRT_SUB_5(float X, float Y);
