// Tests of the console set-up chain, the lines and boxes on cell corners and the super- and
// subscript characters, checked on the headless console's cells and framebuffer pixels.
#include "renkit/SUB003.h"

#include <gtest/gtest.h>

#include "platform/console/testkit.h"
#include "platform/runtime/cp932.h"
#include "platform/runtime/rt_error.h"
#include "renkit/renkit_test_kit.h"

namespace tk = console::testkit;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// The two colour schemes of the start-up: text, background and drawing colour.
struct Scheme {
  int16_t fg, bg, draw;
};
constexpr Scheme kDark{7, 0, 15}, kLight{0, 15, 0};  // the default and "/CC:1"

// Resets the console and the library's console variables, then sets the console up as a
// program does with grid COLS x ROWS, FONT_SIZE and COLOURS.
void start_up(int16_t cols, int16_t rows, float font_size = 16, Scheme colours = kDark) {
  rktest::start(80, 25);
  G_CRT_COLS = cols;
  G_CRT_ROWS = rows;
  G_CRT_FONT_SIZE = font_size;
  G_CRT_FCOLOR = colours.fg;
  G_CRT_BCOLOR = colours.bg;
  G_CRT_XCOLOR = colours.draw;
  CRT_USER_SIZE();
  CRT_SET_FONT();
  CRT_SET_TEXTSIZE();
  CRT_GET_WINDOWSIZE();
  CRT_SET_WINDOWSIZE();
  CRT_WINDOW_SHOW(2);
  CRT_SET_COLOR();
  console::set_coord_mode(0);
}

// True iff any pixel of the rectangle [x0, x1] x [y0, y1] is not background.
bool ink_in(int x0, int y0, int x1, int y1) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (console::point(x, y) != 0) return true;
  return false;
}

TEST(CrtSetUp, Font16Grid80x28GivesCells8x16AndClient640x448) {
  start_up(80, 28);
  EXPECT_EQ(G_CRT_FONT_W, 16.0f);
  EXPECT_EQ(G_CRT_CHR_W, 8.0f);
  EXPECT_EQ(G_CRT_CHR_H, 16.0f);
  EXPECT_EQ(G_CRT_WIN_W, 640.0f);
  EXPECT_EQ(G_CRT_WIN_H, 448.0f);
  // The new outer size adds the frame measured before the resize.
  EXPECT_EQ(G_CRT_NEW_W, 640.0f + (G_CRT_OUT_W - G_CRT_CLI_W));
  EXPECT_EQ(G_CRT_NEW_H, 448.0f + (G_CRT_OUT_H - G_CRT_CLI_H));
  EXPECT_EQ(console::client_size().w, 640);
  EXPECT_EQ(console::client_size().h, 448);
  EXPECT_EQ(console::outer_size().w, static_cast<int>(G_CRT_NEW_W));
  EXPECT_EQ(console::cols(), 80);
  EXPECT_EQ(console::rows(), 28);
  EXPECT_EQ(console::cell_width(), 8);
  EXPECT_EQ(console::cell_height(), 16);
  EXPECT_EQ(console::framebuffer().height, 448);
  EXPECT_TRUE(console::window_visible());
  EXPECT_EQ(console::display_mode(), 4);
  EXPECT_EQ(console::draw_color(), 15);
}

TEST(CrtSetUp, ColourOptionAndBadModeReachTheConsole) {
  start_up(80, 28);
  G_CRT_FCOLOR = 0;
  G_CRT_BCOLOR = 15;
  G_CRT_XCOLOR = 0;
  CRT_SET_COLOR();
  EXPECT_EQ(console::fg_color(), 0);
  EXPECT_EQ(console::bg_color(), 15);
  G_CRT_ATTR = 2;
  EXPECT_THROW(CRT_SET_COLOR(), rt::RuntimeError);
}

TEST(CrtSetUp, WindowShowPlacement) {
  start_up(80, 28);
  struct Case {
    int16_t pos;
    float new_w, new_h;
    int x, y;
  } cases[] = {
      {0, 656, 487, 0, 0},
      {3, 656, 487, 0, 0},
      {1, 656, 487, 1920 - 656 - 1, 0},
      {2, 656, 487, (1920 - 656) / 2 - 1, 296},  // (1080-487)/2-1 = 295.5 -> 296
      {2, 2000, 1200, 0, 0},                     // larger than the screen: 0 on each axis
      {1, 2000, 487, 0, 0},
  };
  for (const Case& c : cases) {
    G_CRT_SCR_W = 1920;
    G_CRT_SCR_H = 1080;
    G_CRT_NEW_W = c.new_w;
    G_CRT_NEW_H = c.new_h;
    console::hide_window();
    CRT_WINDOW_SHOW(c.pos);
    EXPECT_EQ(console::window_x(), c.x) << c.pos << " " << c.new_w;
    EXPECT_EQ(console::window_y(), c.y) << c.pos << " " << c.new_w;
    EXPECT_TRUE(console::window_visible());
  }
}

TEST(CrtSetUp, HourglassWhileBusyThenTheNormalPointer) {
  start_up(80, 28);
  CRT_HOURGLASS(true);
  EXPECT_EQ(console::pointer(), console::kPointerWait);
  CRT_HOURGLASS(false);
  EXPECT_EQ(console::pointer(), console::kPointerNormal);
}

TEST(CrtLine, ZeroCoordinatesDrawAlongPixelZero) {
  start_up(80, 28);
  CRT_LINE(0, 0, 10, 0, 0);
  EXPECT_EQ(tk::pixel(0, 0), kWhite);
  EXPECT_EQ(tk::pixel(79, 0), kWhite);
  EXPECT_EQ(tk::pixel(80, 0), 0u);
  EXPECT_EQ(tk::pixel(0, 1), 0u);
  CRT_LINE(0, 0, 0, 2, 0);
  EXPECT_EQ(tk::pixel(0, 31), kWhite);
  EXPECT_EQ(tk::pixel(1, 31), 0u);
}

TEST(CrtLine, StylesOutsideZeroToFiveAndInvisibleDrawNothing) {
  for (int16_t style : {6, -1, 5}) {
    start_up(80, 28);
    CRT_LINE(1, 1, 20, 1, style);
    CRT_LINE_BOX(1, 2, 20, 5, style);
    EXPECT_FALSE(ink_in(0, 0, 170, 90)) << style;
  }
}

TEST(CrtLine, UnderlineRunsAlongTheBottomPixelRowOfTheField) {
  start_up(80, 28);
  CRT_LINE(4, 3, 10, 3, 0);  // under the 6 cells from column 4 of row 2
  for (int x = 31; x <= 79; ++x) EXPECT_EQ(tk::pixel(x, 47), kWhite) << x;
  EXPECT_EQ(tk::pixel(30, 47), 0u);
  EXPECT_EQ(tk::pixel(80, 47), 0u);
  EXPECT_FALSE(ink_in(31, 46, 79, 46));
  EXPECT_FALSE(ink_in(31, 48, 79, 48));
}

TEST(CrtLine, DashedPenLeavesGaps) {
  start_up(80, 28);
  CRT_LINE(1, 1, 41, 1, 1);
  int on = 0;
  for (int x = 7; x <= 327; ++x) on += tk::pixel(x, 15) == kWhite;
  EXPECT_GT(on, 100);
  EXPECT_LT(on, 321);
}

TEST(CrtLineBox, FramesExactlyItsCells) {
  start_up(80, 28);
  CRT_LINE_BOX(2, 1, 5, 3, 0);  // frames columns 2-4 of rows 1-2
  const int left = 15, right = 39, top = 15, bottom = 47;
  for (int x = left; x <= right; ++x) {
    EXPECT_EQ(tk::pixel(x, top), kWhite) << x;
    EXPECT_EQ(tk::pixel(x, bottom), kWhite) << x;
  }
  for (int y = top; y <= bottom; ++y) {
    EXPECT_EQ(tk::pixel(left, y), kWhite) << y;
    EXPECT_EQ(tk::pixel(right, y), kWhite) << y;
  }
  EXPECT_FALSE(ink_in(left + 1, top + 1, right - 1, bottom - 1));  // inside untouched
  EXPECT_FALSE(ink_in(left - 1, top - 1, left - 1, bottom + 1));   // nothing outside
  EXPECT_FALSE(ink_in(right + 1, top - 1, right + 1, bottom + 1));
  EXPECT_FALSE(ink_in(left, top - 1, right, top - 1));
  EXPECT_FALSE(ink_in(left, bottom + 1, right, bottom + 1));
}

TEST(CrtLineBox, TextPrintedOverALineLeavesIt) {
  start_up(80, 28);
  CRT_LINE(0, 2, 10, 2, 0);
  console::locate(0, 1);
  console::print("          ");
  EXPECT_EQ(tk::pixel(40, 31), kWhite);
}

// Ink pixels of [x0, x1] x [y0, y1], each checked to be in colour RGB.
int ink_count(int x0, int y0, int x1, int y1, uint32_t rgb) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (console::point(x, y) != 0) {
        ++n;
        EXPECT_EQ(tk::pixel(x, y), rgb) << x << "," << y;
      }
  return n;
}

TEST(CrtScript, SuperscriptInUpperHalfSubscriptInLowerHalf) {
  struct Case {
    void (*routine)(float, float);
    int y0, y1;  // rows that must hold the ink
    Scheme colours;
  } cases[] = {{CRT_SPR_2, 80, 87, kDark},
               {CRT_SUB_2, 88, 95, kDark},
               {CRT_SPR_2, 80, 87, kLight},
               {CRT_SUB_2, 88, 95, kLight}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colours.bg);
    start_up(80, 28, 16, c.colours);
    c.routine(10, 5);
    // A shrunken digit in the drawing colour, not a block: part of its half cell is ink.
    int ink = ink_count(80, c.y0, 87, c.y1, console::palette_rgb(c.colours.draw));
    EXPECT_GT(ink, 4);
    EXPECT_LT(ink, 48);
    // Nothing outside those half-cell rows of cell (10, 5), one cell wide.
    EXPECT_FALSE(ink_in(60, 60, 110, c.y0 - 1));
    EXPECT_FALSE(ink_in(60, c.y1 + 1, 110, 120));
    EXPECT_FALSE(ink_in(60, c.y0, 79, c.y1));
    EXPECT_FALSE(ink_in(88, c.y0, 110, c.y1));
    // The scale is the pixel scale again.
    console::pset(5, 5);
    EXPECT_EQ(console::point(5, 5), -1);
  }
}

TEST(CrtScript, WhatWasInTheCellIsShrunkWithTheCharacter) {
  start_up(80, 28);
  console::locate(10, 5);
  console::print(rt::cp932("■"));        // a full block over cells 10-11 of row 5
  CRT_SUB_2(10, 5);                      // reads the block and the 2 together, erases, shrinks
  EXPECT_FALSE(ink_in(80, 80, 95, 87));  // the upper half is empty now
  EXPECT_TRUE(ink_in(80, 88, 87, 95));
}

TEST(CrtScript, StringAdvancesHalfACellPerSingleByteCharacter) {
  start_up(80, 28);
  CRT_SPR_STR(10, 5, "m2", 1);
  EXPECT_TRUE(ink_in(80, 80, 83, 87));  // "m" half a cell wide
  EXPECT_TRUE(ink_in(84, 80, 87, 87));  // "2" half a cell on
  EXPECT_FALSE(ink_in(80, 88, 95, 95));
  EXPECT_FALSE(ink_in(88, 76, 100, 100));
  console::Framebuffer type1 = console::framebuffer();
  // Width types other than 1 and 2 advance as type 1 and raise no error.
  for (int16_t type : {0, 3, 11, -1}) {
    start_up(80, 28);
    CRT_SPR_STR(10, 5, "m2", type);
    EXPECT_EQ(console::framebuffer().pixels, type1.pixels) << type;
  }
  start_up(80, 28);
  CRT_SPR_STR(10, 5, "", 1);
  EXPECT_FALSE(ink_in(0, 0, 200, 120));
}

TEST(CrtScript, DoubleWidthStringOfDoubleByteCharactersAdvancesTwoCells) {
  start_up(80, 28);
  CRT_SUB_STR(10, 5, rt::cp932("漢字"), 2);
  EXPECT_TRUE(ink_in(80, 88, 95, 95));   // 漢: cells 10-11
  EXPECT_TRUE(ink_in(96, 88, 111, 95));  // 字: cells 12-13
  EXPECT_FALSE(ink_in(112, 80, 130, 100));
}

}  // namespace
