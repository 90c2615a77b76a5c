// Tests of the console engine and its headless backend: text placement, double-byte cells,
// glyphs whole in their cells, colours and display modes, the key script's delivery rules,
// and program runs through the test kit.
#include "platform/console/console.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/console/keyscript.h"
#include "platform/console/testkit.h"
#include "platform/runtime/cp932.h"
#include "platform/runtime/fonts.h"
#include "platform/runtime/test_support.h"

namespace tk = console::testkit;
using rt::cp932;

namespace {

using testsupport::error_of;

// The test kit's start gives every test a new console: nothing one test set reaches the next.
TEST(ConsoleTestStart, LeavesNothingOfTheLastTest) {
  tk::start(40, 10, "abc");
  console::set_font(cp932("ＭＳ ゴシック"), 20);
  console::set_coord_mode(1);
  console::color(2, 3, 4, 0);
  console::locate(5, 5, true);
  console::set_scale(100, 100);
  console::set_close_enabled(false);
  console::set_pointer(11);
  console::set_ime_open(true);
  console::set_ime_font({"x", 12});
  console::set_ime_position(3, 4);
  console::hide_window();
  console::beep();
  int hooked = 0;
  console::set_hardcopy_handler([&] { ++hooked; });
  console::set_wait_hook([&] { ++hooked; });

  tk::start(80, 25);
  EXPECT_EQ(console::cols(), 80);
  EXPECT_EQ(console::rows(), 25);
  EXPECT_EQ(console::font_name(), cp932("ＭＳ 明朝"));
  EXPECT_EQ(console::font_size(), 16);
  EXPECT_EQ(console::coord_mode(), 0);
  EXPECT_EQ(console::fg_color(), 7);
  EXPECT_EQ(console::bg_color(), 0);
  EXPECT_EQ(console::draw_color(), 15);
  EXPECT_EQ(console::display_mode(), 4);
  EXPECT_EQ(console::cursor_col(), 0);
  EXPECT_FALSE(console::cursor_visible());
  EXPECT_TRUE(console::close_enabled());
  EXPECT_EQ(console::pointer(), 0);
  EXPECT_FALSE(console::ime_open());
  EXPECT_EQ(console::ime_font().height, 0);
  EXPECT_EQ(console::ime_position().x, -1);
  EXPECT_TRUE(console::window_visible());
  EXPECT_EQ(console::beep_count(), 0);
  console::hardcopy();
  EXPECT_EQ(hooked, 0);
  EXPECT_THROW(console::getkey(), console::ScriptEnded) << "a used-up script ends the test";
  EXPECT_EQ(hooked, 0) << "no wait hook left";
}

TEST(ConsoleText, PrintsAtCursorAndWrapsAndScrolls) {
  tk::start(10, 3);
  console::locate(7, 0);
  console::print("ABCDE");  // 3 fit on row 0, the rest wraps to row 1
  EXPECT_EQ(tk::row(0), "       ABC");
  EXPECT_EQ(tk::row(1), "DE        ");
  console::locate(0, 2);
  console::print_line("last");  // a line end on the last row scrolls up
  EXPECT_EQ(tk::row(0), "DE        ");
  EXPECT_EQ(tk::row(1), "last      ");
  EXPECT_EQ(tk::row(2), "          ");
  EXPECT_EQ(console::cursor_row(), 2);
  EXPECT_EQ(console::cursor_col(), 0);
}

TEST(ConsoleText, FillingTheLastCellDoesNotScroll) {
  tk::start(4, 2);
  console::locate(0, 1);
  console::print("WXYZ");
  EXPECT_EQ(tk::row(0), "    ");
  EXPECT_EQ(tk::row(1), "WXYZ");
}

TEST(ConsoleText, DoubleByteCharactersTakeTwoCellsAndNeverSplit) {
  tk::start(6, 2);
  console::locate(0, 0);
  console::print(cp932("A漢字"));
  EXPECT_EQ(tk::row_utf8(0), "A漢字 ");
  EXPECT_TRUE(tk::cell(1, 0).lead);
  EXPECT_TRUE(tk::cell(2, 0).trail);
  // Overwriting the trail half of 漢 blanks its lead half; overwriting 字's lead blanks its trail.
  console::locate(2, 0);
  console::print("xy");
  EXPECT_EQ(tk::row(0), "A xy  ");
  EXPECT_FALSE(tk::cell(4, 0).trail);
  // A double-byte character with one cell left on the row moves to the next row whole.
  console::locate(5, 0);
  console::print(cp932("字"));
  EXPECT_EQ(tk::row(0), "A xy  ");
  EXPECT_EQ(tk::row_utf8(1), "字    ");
}

TEST(ConsoleText, ScreenDumpKeepsEveryRowOnOneLine) {
  tk::start(6, 2);
  console::locate(0, 0);
  console::print(
      std::string("A\nB\r\x7F"
                  "C",
                  6));  // control bytes from a damaged record
  EXPECT_EQ(console::screen_text(), "A B  C\n\n");
}

TEST(ConsoleText, CursorOffTheGridIsError5) {
  tk::start(80, 25);
  EXPECT_EQ(error_of([] { console::locate(80, 0); }), 5);
  EXPECT_EQ(error_of([] { console::locate(-1, 0); }), 5);
  EXPECT_EQ(error_of([] { console::locate(0, 25); }), 5);
  EXPECT_EQ(error_of([] { console::locate(79, 24, true); }), 0);
  EXPECT_TRUE(console::cursor_visible());
  EXPECT_EQ(console::caret_x(), 79 * 8);
  EXPECT_EQ(console::caret_y(), 24 * 16);
}

TEST(ConsoleText, ClearsWholeScreenOrDrawnGraphicsOnly) {
  tk::start(10, 2);
  console::locate(0, 0);
  console::print("AB");
  console::line(0, 20, 79, 20, console::kSolid);
  console::clear_graphics();
  EXPECT_EQ(tk::row(0), "AB        ");
  EXPECT_EQ(console::point(10, 20), 0);
  console::line(0, 20, 79, 20, console::kSolid);
  console::cls();
  EXPECT_EQ(tk::row(0), "          ");
  EXPECT_EQ(console::point(10, 20), 0);
}

TEST(ConsolePanel, CoversTextAndDrawingsAndPutsBackWholeCharactersAtItsEdges) {
  tk::start(20, 4);
  console::print(cp932("あいうえおかきくけこ"));     // ten double-byte characters on row 0
  console::line(0, 8, 159, 8, console::kSolid, 12);  // a drawn line through rows 0-3
  console::locate(2, 3, true);
  console::Framebuffer before = console::framebuffer();
  std::string row0 = tk::row(0);
  {
    console::Panel panel(3, 0, 6, 2);  // from the second half of "い" into "お"
    console::color(4, 1, console::kKeep, 5);
    console::locate(3, 0, false);
    console::print("PANEL!");
    console::line(0, 20, 159, 20, console::kSolid, 10);  // drawn while the panel is open
    EXPECT_EQ(tk::row(0), cp932("あ PANEL! かきくけこ"));
    int cw = console::cell_width(), ch = console::cell_height(), drawn = 0;
    for (int y = 0; y < 2 * ch; ++y)
      for (int x = 3 * cw; x < 9 * cw; ++x)
        drawn += tk::pixel(x, y) == console::palette_rgb(12) ||
                 tk::pixel(x, y) == console::palette_rgb(10);
    EXPECT_EQ(drawn, 0) << "drawn pixels show in the box";
    EXPECT_EQ(tk::pixel(cw, 8), console::palette_rgb(12)) << "the line shows beside the box";
  }
  EXPECT_EQ(tk::row(0), row0);
  EXPECT_EQ(console::cursor_col(), 2);
  EXPECT_EQ(console::cursor_row(), 3);
  EXPECT_TRUE(console::cursor_visible());
  EXPECT_EQ(console::fg_color(), 7);
  EXPECT_EQ(console::display_mode(), 4);
  console::Framebuffer after = console::framebuffer();
  int cw = console::cell_width();
  EXPECT_EQ(after.at(5 * cw, 20), console::palette_rgb(10)) << "what was drawn meanwhile shows";
  for (int x = 0; x < after.width; ++x) after.pixels[20 * after.width + x] = before.at(x, 20);
  EXPECT_TRUE(after.pixels == before.pixels) << "the rest is as before";
}

TEST(ConsoleColour, ModesAndColoursAreCheckedAndKept) {
  tk::start(10, 2);
  for (int bad_mode : {2, 3, 6, -2})
    EXPECT_EQ(
        error_of([=] { console::color(console::kKeep, console::kKeep, console::kKeep, bad_mode); }),
        5)
        << bad_mode;
  EXPECT_EQ(error_of([] { console::color(16); }), 5);
  EXPECT_EQ(console::display_mode(), 4);
  console::color(0, 15, 0, 4);
  EXPECT_EQ(console::fg_color(), 0);
  console::color(console::kKeep, console::kKeep, console::kKeep, 5);
  EXPECT_EQ(console::fg_color(), 0);
  EXPECT_EQ(console::bg_color(), 15);
  EXPECT_EQ(console::display_mode(), 5);
}

TEST(ConsoleColour, ReverseVideoSwapsTextAndField) {
  tk::start(4, 1);
  struct Case {
    int fg, mode;
    bool reverse;
  } cases[] = {{7, 4, false}, {7, 5, true}, {7, 1, true}, {7, 0, false}, {9, 4, true}};
  for (const Case& c : cases) {
    console::color(c.fg, 0, console::kKeep, c.mode);
    console::locate(0, 0);
    console::print(" ");
    EXPECT_EQ(tk::cell(0, 0).reverse, c.reverse) << c.fg << "/" << c.mode;
    // A blank cell shows its field: the background colour, or the text colour reversed.
    uint32_t field = c.reverse ? console::text_rgb(c.fg, c.mode) : console::palette_rgb(0);
    EXPECT_EQ(tk::pixel(3, 8), field) << c.fg << "/" << c.mode;
  }
  // Modes 0/1 use the dim table, 4/5 the bright one.
  EXPECT_EQ(console::text_rgb(7, 4), 0xFFFFFFu);
  EXPECT_EQ(console::text_rgb(7, 0), 0xC0C0C0u);
  EXPECT_EQ(console::text_rgb(0, 0), 0x808080u);
  EXPECT_EQ(console::text_rgb(0, 4), 0x000000u);
}

TEST(ConsoleColour, PaletteHoldsTheBaseColoursInDarkAndBrightPairs) {
  const uint32_t want[16] = {0x000000, 0x808080, 0x000080, 0x0000FF, 0x800000, 0xFF0000,
                             0x800080, 0xFF00FF, 0x008000, 0x00FF00, 0x008080, 0x00FFFF,
                             0x808000, 0xFFFF00, 0xC0C0C0, 0xFFFFFF};
  tk::start(4, 1);
  for (int i = 0; i < 16; ++i) {
    console::color(console::kKeep, i);
    console::locate(0, 0);
    console::print(" ");
    console::pset(20, 8, i);
    EXPECT_EQ(tk::pixel(3, 8), want[i]) << "background " << i;
    EXPECT_EQ(tk::pixel(20, 8), want[i]) << "drawing colour " << i;
  }
}

TEST(ConsoleColour, ClearedCellsShowTheCurrentBackground) {
  tk::start(10, 3);
  console::locate(0, 0);
  console::print("A");  // written in 7 on 0: keeps its black field
  console::color(0, 15, 0, 4);
  // The blank screen of the start takes the new background at once.
  EXPECT_EQ(tk::pixel(40, 20), 0xFFFFFFu);
  EXPECT_EQ(console::point(40, 20), 0);
  EXPECT_EQ(tk::pixel(0, 0), 0x000000u);
  EXPECT_EQ(tk::cell(5, 1).bg, 15);
  EXPECT_FALSE(tk::cell(5, 1).reverse);
  console::cls();
  EXPECT_EQ(tk::pixel(0, 0), 0xFFFFFFu);
  EXPECT_EQ(console::point(0, 0), 0);
  // Past the grid's last pixel column or row there is no pixel: it reads 0.
  EXPECT_EQ(tk::pixel(80, 0), 0u);
  EXPECT_EQ(tk::pixel(0, 48), 0u);
  // A row a scroll brings in is blank in the current background too.
  console::locate(0, 2);
  console::print_line("x");
  console::color(console::kKeep, 3);
  EXPECT_EQ(tk::pixel(40, 40), 0x0000FFu);
  EXPECT_EQ(tk::cell(0, 1).bg, 15) << "the cell written in 0 on 15 keeps its field";
  EXPECT_EQ(tk::pixel(0, 16), 0xFFFFFFu);
}

TEST(ConsoleColour, GlyphsAreDrawnInTheTextColour) {
  tk::start(4, 1);
  console::locate(0, 0);
  console::print(cp932("■"));
  bool ink = false;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ink |= tk::pixel(x, y) == 0xFFFFFFu;
  EXPECT_TRUE(ink) << "no glyph pixels: font not found?";
  EXPECT_EQ(console::point(8, 8), -1);
}

// A coverage image, W x H values 0..255, row by row.
struct Coverage {
  int w = 0, h = 0;
  std::vector<int> a;
  int at(int x, int y) const { return a[static_cast<size_t>(y) * w + x]; }
};

// The smallest part of IMG that holds all its ink (empty when it has none).
Coverage inked_part(const Coverage& img) {
  int x0 = img.w, y0 = img.h, x1 = -1, y1 = -1;
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x)
      if (img.at(x, y)) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  Coverage out;
  if (x1 < 0) return out;
  out.w = x1 - x0 + 1, out.h = y1 - y0 + 1;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) out.a.push_back(img.at(x, y));
  return out;
}

// The code point of the one character UTF8 holds.
uint32_t codepoint(const char* utf8) {
  const auto* p = reinterpret_cast<const uint8_t*>(utf8);
  if (p[0] < 0x80) return p[0];
  int more = p[0] >= 0xF0 ? 3 : p[0] >= 0xE0 ? 2 : 1;
  uint32_t cp = p[0] & (0x3F >> more);
  for (int i = 1; i <= more; ++i) cp = (cp << 6) | (p[i] & 0x3F);
  return cp;
}

// The glyph of CODEPOINT as FreeType renders FACE at its current size, hinted (TARGET
// FT_LOAD_TARGET_NORMAL: smooth; FT_LOAD_TARGET_MONO: one-bit); empty when it cannot.
Coverage freetype_glyph(FT_Face face, uint32_t codepoint, FT_Int32 target) {
  Coverage own;
  if (FT_Load_Char(face, codepoint, FT_LOAD_RENDER | target) != 0) return own;
  const FT_Bitmap& bm = face->glyph->bitmap;
  own.w = static_cast<int>(bm.width), own.h = static_cast<int>(bm.rows);
  for (int y = 0; y < own.h; ++y)
    for (int x = 0; x < own.w; ++x) {
      const uint8_t* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
      own.a.push_back(bm.pixel_mode == FT_PIXEL_MODE_MONO
                          ? ((row[x >> 3] >> (7 - (x & 7))) & 1) * 255
                          : row[x]);
    }
  return own;
}

// True iff the ink of CELL is, pixel for pixel, the glyph of CODEPOINT as FreeType renders
// it from FONT, SIZE pixels across and SIZE / 2 to SIZE down, hinted, smooth or one-bit:
// the glyph whole, nothing of it cut.
bool is_a_whole_glyph(const Coverage& cell, const rt::FontFile& font, uint32_t codepoint,
                      int size) {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return false;
  bool found = false;
  if (FT_New_Face(lib, font.path.c_str(), font.index, &face) == 0) {
    Coverage ink = inked_part(cell);
    for (int v = size; v >= size / 2 && !found; --v)
      for (FT_Int32 target : {FT_LOAD_TARGET_NORMAL, FT_LOAD_TARGET_MONO}) {
        if (FT_Set_Pixel_Sizes(face, size, v) != 0) continue;
        Coverage whole = inked_part(freetype_glyph(face, codepoint, target));
        found |= whole.w > 0 && whole.w == ink.w && whole.h == ink.h && whole.a == ink.a;
      }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  return found;
}

TEST(ConsoleGlyphs, ShowWholeAboveTheUnderlineRowAtEverySizeInBothFonts) {
  // Characters that reach the foot of the em: their ink must reach the lowest rows of the
  // glyph area, keep off the cell's last row (where field underlines run, drawn over
  // text) and be the whole glyph; the full-width low line fills both its cells.
  const char* chars[] = {"_", "g", "j", "y", "|", "＿"};
  for (const char* font : {"ＭＳ 明朝", "ＭＳ ゴシック"}) {
    rt::FontFile file = rt::font_file(cp932(font));
    ASSERT_FALSE(file.path.empty()) << font;
    for (int size = 12; size <= 24; size += 2) {
      tk::start(20, 1);
      console::set_font(cp932(font), size);
      int cw = size / 2, ch = size, low = ch - 1 - std::max(2, ch / 4), col = 0;
      for (const char* c : chars) {
        std::string bytes = cp932(c);
        int cells = static_cast<int>(bytes.size());
        console::locate(col, 0);
        console::print(bytes);  // white on black: the red channel is the coverage
        Coverage cell{cells * cw, ch, {}};
        for (int y = 0; y < ch; ++y)
          for (int x = 0; x < cells * cw; ++x)
            cell.a.push_back(static_cast<int>(tk::pixel(col * cw + x, y) >> 16));
        SCOPED_TRACE(std::string(c) + " in " + font + " at " + std::to_string(size) + " px");
        int foot = 0, underline_row = 0;
        for (int x = 0; x < cell.w; ++x) {
          for (int y = low; y < ch - 1; ++y) foot += cell.at(x, y) != 0;
          underline_row += cell.at(x, ch - 1) != 0;
        }
        EXPECT_GT(foot, 0) << "no ink in the lowest rows";
        EXPECT_EQ(underline_row, 0);
        EXPECT_TRUE(is_a_whole_glyph(cell, file, codepoint(c), size)) << "not the glyph whole";
        if (cells == 2) {
          EXPECT_GE(inked_part(cell).w, 2 * cw - 1) << "narrower than its cells";
        }
        col += cells + 1;
      }
    }
  }
}

// The coverage of CELLS cells from (COL, ROW), white text on black: the red channel.
Coverage cell_coverage(int col, int row, int cells) {
  int cw = console::cell_width(), ch = console::cell_height();
  Coverage cov{cells * cw, ch, {}};
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cells * cw; ++x)
      cov.a.push_back(static_cast<int>(tk::pixel((col * cw) + x, (row * ch) + y) >> 16));
  return cov;
}

TEST(ConsoleGlyphs, KanjiAndKanaKeepTheFontsOwnHeightAtEverySizeInBothFonts) {
  // Measured against the same font file as FreeType renders it at the same size: a glyph
  // may lose height only where it is taller than the rows above the underline row.
  const char* chars[] = {"査", "字", "列", "角", "全", "京", "処", "漢", "書", "あ", "ア", "の"};
  const int n = static_cast<int>(std::size(chars));
  FT_Library lib = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  for (const char* font : {"ＭＳ 明朝", "ＭＳ ゴシック"}) {
    rt::FontFile file = rt::font_file(cp932(font));
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(lib, file.path.c_str(), file.index, &face), 0) << font;
    for (int size = 12; size <= 24; size += 2) {
      SCOPED_TRACE(std::string(font) + " at " + std::to_string(size) + " px");
      tk::start(2 * n, 1);
      console::set_font(cp932(font), size);
      ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, size), 0);
      int rows = size - 1;  // above the underline row
      double off = 0;
      for (int i = 0; i < n; ++i) {
        console::locate(2 * i, 0);
        console::print(cp932(chars[i]));
        int got = inked_part(cell_coverage(2 * i, 0, 2)).h;
        int own = inked_part(freetype_glyph(face, codepoint(chars[i]), FT_LOAD_TARGET_NORMAL)).h;
        EXPECT_GE(got, std::min(own, rows) - 2)
            << chars[i] << ": " << got << " px high, the font's own " << own;
        off += std::abs(own - got);
      }
      EXPECT_LE(off / n, 1.0) << off / n << " px off the font's own height on average";
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
}

TEST(ConsoleGlyphs, RuledLinesJoinTheirNeighboursAtEverySizeInBothFontsAndSchemes) {
  // Boxes of the character set's 32 ruled-line characters, light, heavy and mixed: every
  // upright line must have ink in one pixel column all the way from the last pixel row of
  // the top corner's cell to the first of the bottom one's, across the underline rows, and
  // every line across in one pixel row from the last pixel column of the left corner's cell
  // to the first of the right one's; light lines thinner than heavy ones.
  const char* boxes[][5] = {{"┌─┬─┐", "│　│　│", "├─┼─┤", "│　│　│", "└─┴─┘"},
                            {"┏━┳━┓", "┃　┃　┃", "┣━╋━┫", "┃　┃　┃", "┗━┻━┛"},
                            {"┏━┯━┓", "┃　│　┃", "┠─┼─┨", "┃　│　┃", "┗━┷━┛"},
                            {"┌─┰─┐", "│　┃　│", "├─╂─┤", "│　┃　│", "└─┸─┘"},
                            {"┌─┬─┐", "│　│　│", "┝━┿━┥", "│　│　│", "└─┴─┘"}};
  struct Scheme {
    int fg, bg;
  } schemes[] = {{7, 0}, {0, 15}};
  for (const char* font : {"ＭＳ 明朝", "ＭＳ ゴシック"})
    for (int size = 12; size <= 24; size += 2)
      for (Scheme s : schemes) {
        tk::start(55, 5);
        console::set_font(cp932(font), size);
        console::color(s.fg, s.bg);
        for (int b = 0; b < 5; ++b)
          for (int r = 0; r < 5; ++r) {
            console::locate(11 * b, r);
            console::print(cp932(boxes[b][r]));
          }
        int cw = size / 2, ch = size;
        uint32_t field = console::palette_rgb(s.bg);
        // True iff some line at AT in [AT0, AT1) has ink from RUN0 to RUN1 (inclusive),
        // upright (AT a pixel column) or across (AT a pixel row).
        auto straight = [&](bool upright, int at0, int at1, int run0, int run1) {
          for (int at = at0; at < at1; ++at) {
            int run = run0;
            while (run <= run1 && tk::pixel(upright ? at : run, upright ? run : at) != field) ++run;
            if (run > run1) return true;
          }
          return false;
        };
        // The ink of the column through the middle of a line across: its thickness.
        auto thickness = [&](int col, int row) {
          int t = 0;
          for (int y = row * ch; y < (row + 1) * ch; ++y)
            t += tk::pixel((col + 1) * cw, y) != field;
          return t;
        };
        for (int b = 0; b < 5; ++b) {
          SCOPED_TRACE(std::string(font) + " at " + std::to_string(size) + " px, " +
                       std::to_string(s.fg) + " on " + std::to_string(s.bg) + ", box " +
                       boxes[b][0]);
          int x0 = 11 * b * cw;
          for (int g : {0, 2, 4}) {
            EXPECT_TRUE(straight(true, x0 + 2 * g * cw, x0 + (2 * g + 2) * cw, ch - 1, 4 * ch))
                << "upright line " << g << " broken";
            EXPECT_TRUE(straight(false, g * ch, (g + 1) * ch, x0 + 2 * cw - 1, x0 + 8 * cw))
                << "line across " << g << " broken";
          }
        }
        EXPECT_LT(thickness(2, 0), thickness(13, 0)) << "─ not thinner than ━";
        EXPECT_GT(thickness(2, 0), 0);
      }
}

// True iff any composite pixel of [x0, x1] x [y0, y1] is not background.
bool ink_in(int x0, int y0, int x1, int y1) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (console::point(x, y) != 0) return true;
  return false;
}

TEST(ConsoleGraphics, MagnifiedCharacterScaleAndPixels) {
  tk::start(20, 5);
  console::draw_char(0, 0, "H", 2, 3);  // 8 x 16 cell -> 16 x 48 pixels
  EXPECT_TRUE(ink_in(8, 16, 15, 47));
  EXPECT_FALSE(ink_in(16, 0, 40, 79));
  EXPECT_FALSE(ink_in(0, 48, 40, 79));
  EXPECT_EQ(tk::row(0), std::string(20, ' '));  // graphics, not text
  // Half-pixel units: (0, 0)-(2W, 2H) over the grid's pixels, also while the window has
  // not been sized to the grid (its client area is still 640 x 400 here).
  ASSERT_NE(console::client_size().w, 160);
  console::set_scale(2.0 * 160, 2.0 * 80);
  console::pset(101, 61, 12);  // 50.5, 30.5 -> pixel (51, 31)
  console::reset_scale();
  EXPECT_EQ(tk::pixel(51, 31), console::palette_rgb(12));
  EXPECT_EQ(console::point(51, 31), -1);
  EXPECT_EQ(console::point(-1, 0), 0);  // off the area
  console::pset(3, 70, 0);              // in the background colour: reads as background
  EXPECT_EQ(console::point(3, 70), 0);
}

// The ink of the pixel box (X0, Y0)-(X0 + W - 1, Y0 + H - 1), white on black: its area (the
// red channel summed, so an anti-aliased pixel counts by its coverage) and the longest
// vertical and horizontal runs of lit pixels.
struct Ink {
  double area = 0;
  int vertical = 0, horizontal = 0;
};
Ink ink_of(int x0, int y0, int w, int h) {
  auto red = [&](int x, int y) { return static_cast<int>(tk::pixel(x, y) >> 16); };
  Ink ink;
  for (int x = x0; x < x0 + w; ++x)
    for (int y = y0, run = 0; y < y0 + h; ++y) {
      ink.area += red(x, y) / 255.0;
      run = red(x, y) ? run + 1 : 0;
      ink.vertical = std::max(ink.vertical, run);
    }
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0, run = 0; x < x0 + w; ++x) {
      run = red(x, y) ? run + 1 : 0;
      ink.horizontal = std::max(ink.horizontal, run);
    }
  return ink;
}

TEST(ConsoleGraphics, DrawnCharactersKeepThinStrokesAtEveryFontSize) {
  // Minimum runs as a share of the cell height: "|" is one long vertical stroke; the plus
  // signs have both bars; the kanji has long strokes both ways (its longest vertical one,
  // crossed by its bars, is 5 pixels in the 12 rows a 14-pixel cell draws it in).
  struct Case {
    const char* utf8;
    double vertical, horizontal;
  } cases[] = {{"|", 0.5, 0}, {"+", 0.3, 0.3}, {"＋", 0.4, 0.4}, {"漢", 0.35, 0.5}};
  for (int size = 12; size <= 24; size += 2) {
    tk::start(20, 3);
    console::set_font(cp932("ＭＳ ゴシック"), size);
    int col = 0;
    for (const Case& c : cases) {
      std::string ch = cp932(c.utf8);
      int w = static_cast<int>(ch.size()) * size / 2, x = col * size / 2;
      console::draw_char(x, 0, ch, 1, 1);
      console::locate(col, 2);  // the same character as text, for its coverage
      console::print(ch);
      col += static_cast<int>(ch.size()) + 1;
      Ink drawn = ink_of(x, 0, w, size), text = ink_of(x, 2 * size, w, size);
      SCOPED_TRACE(std::string(c.utf8) + " at " + std::to_string(size) + " px");
      EXPECT_GE(drawn.vertical, c.vertical * size);
      EXPECT_GE(drawn.horizontal, c.horizontal * size);
      // Every stroke is there: about as much ink as the smooth text has.
      EXPECT_GE(drawn.area, 0.65 * text.area);
      EXPECT_LE(drawn.area, 1.5 * text.area);
    }
  }
}

// Pixels where the window image differs from the framebuffer, as a box (x0, y0, x1, y1) and
// a count.
struct Diff {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, count = 0;
};
Diff window_diff(const console::Framebuffer& img) {
  console::Framebuffer fb = console::framebuffer();
  Diff d;
  for (int y = 0; y < fb.height; ++y)
    for (int x = 0; x < fb.width; ++x)
      if (img.at(x, y) != fb.at(x, y)) {
        d.x0 = std::min(d.x0, x), d.y0 = std::min(d.y0, y);
        d.x1 = std::max(d.x1, x), d.y1 = std::max(d.y1, y);
        ++d.count;
      }
  return d;
}

TEST(ConsoleWindow, CursorIsABarInTheDrawingColourOverAFilledUnderlinedField) {
  for (int size : {12, 16, 24})
    for (bool light : {false, true}) {
      SCOPED_TRACE(std::to_string(size) + (light ? " px, light" : " px, dark"));
      tk::start(20, 3);
      console::set_font(cp932("ＭＳ ゴシック"), size);
      console::color(light ? 0 : 7, light ? 15 : 0, light ? 0 : 15, 4);
      uint32_t draw = console::palette_rgb(console::draw_color());
      uint32_t field = console::palette_rgb(console::bg_color());
      int cw = size / 2, ch = size, rows = std::max(3, ch / 4);
      console::locate(2, 1);
      console::print("A_CD");
      console::line(2 * cw - 1, 2 * ch - 1, 6 * cw - 1, 2 * ch - 1, console::kSolid);
      console::locate(3, 1, true);  // over the "_", whose stroke lies in the bar's rows
      // The dark phase, pixel reads and snapshots show no cursor.
      EXPECT_EQ(window_diff(console::window_image(false)).count, 0);
      console::Framebuffer lit = console::window_image(true);
      // The bar: the lower quarter of the cell (at least 3 rows) in the drawing colour, the
      // underline under it included, the letter's strokes showing through in the field colour.
      int drawn = 0, through = 0;
      for (int y = 2 * ch - rows; y < 2 * ch; ++y)
        for (int x = 3 * cw; x < 4 * cw; ++x) {
          drawn += lit.at(x, y) == draw;
          through += lit.at(x, y) == field;
        }
      EXPECT_GE(drawn * 10, rows * cw * 6);
      EXPECT_GT(through, 0);
      for (int x = 3 * cw; x < 4 * cw; ++x) EXPECT_EQ(lit.at(x, 2 * ch - 1), draw);
      Diff d = window_diff(lit);  // nothing else changes
      EXPECT_GE(d.x0, 3 * cw);
      EXPECT_LT(d.x1, 4 * cw);
      EXPECT_GE(d.y0, 2 * ch - rows);
      console::show_cursor(false);
      EXPECT_EQ(window_diff(console::window_image(true)).count, 0);
    }
}

TEST(ConsoleWindow, CompositionShowsAtTheImePositionUntilCommittedOrCancelled) {
  tk::start(30, 3);
  console::locate(2, 1, true);
  console::set_ime_position(2 * 8, 16);
  console::set_composition("かんじ", 3);  // the reading, cursor at its end
  Diff reading = window_diff(console::window_image(false));
  EXPECT_EQ(reading.x0, 16);
  EXPECT_EQ(reading.y0, 16);
  EXPECT_GE(reading.x1, 16 + 6 * 8);  // three double-byte characters and the cursor after them
  EXPECT_LT(reading.x1, 16 + 6 * 8 + 4);
  EXPECT_EQ(reading.y1, 31);
  console::set_composition("感じ", 2, 0, 2);  // converted: the segment in reverse video
  console::Framebuffer converted = console::window_image(false);
  Diff d = window_diff(converted);
  EXPECT_EQ(d.x0, 16);
  EXPECT_LT(d.x1, 16 + 4 * 8);
  EXPECT_EQ(converted.at(16, 16), console::text_rgb(7, 4));  // a field of the text colour
  EXPECT_EQ(tk::row(1), std::string(30, ' '));               // nothing reaches the grid
  console::set_composition("", 0);                           // committed or cancelled
  EXPECT_EQ(window_diff(console::window_image(false)).count, 0);
  console::set_ime_open(true);
  console::set_composition("か", 1);
  console::set_ime_open(false);  // closing the input method drops the composition
  EXPECT_EQ(window_diff(console::window_image(false)).count, 0);
}

TEST(ConsoleKeys, DrainNeverEatsAScriptedKey) {
  tk::start(10, 2, "a{Enter}");
  EXPECT_EQ(console::inkey(), console::kNoKey);  // a drain sees nothing
  EXPECT_EQ(console::getkey(), 'a');
  EXPECT_EQ(console::inkey(), console::kNoKey);
  EXPECT_EQ(console::wait_key(), console::KC_ENTER);
}

TEST(ConsoleKeys, MarkedKeyIsSeenByADrain) {
  tk::start(10, 2, "{Enter}{!Esc}x");
  EXPECT_EQ(console::getkey(), console::KC_ENTER);
  EXPECT_EQ(console::inkey(), console::KC_ESC);  // typed ahead: pending at once
  EXPECT_EQ(console::inkey(), console::kNoKey);  // the next plain key waits for a wait point
  EXPECT_EQ(console::getkey(), 'x');
}

TEST(ConsoleKeys, PollsDelayAMarkedKeyPastDrains) {
  tk::start(10, 2, "{Enter}{Polls:2}{!Esc}{Polls:9}x");
  EXPECT_EQ(console::getkey(), console::KC_ENTER);
  EXPECT_EQ(console::inkey(), console::kNoKey);  // a drain after the Enter finds nothing
  EXPECT_EQ(console::inkey(), console::kNoKey);
  EXPECT_EQ(console::inkey(), console::KC_ESC);  // the third read
  EXPECT_EQ(console::inkey(), console::kNoKey);
  EXPECT_EQ(console::getkey(), 'x');  // a wait ends the count at once
  EXPECT_THROW(console::set_key_script("{Polls:x}"), std::invalid_argument);
  EXPECT_THROW(console::set_key_script("{!Polls:1}"), std::invalid_argument);
}

TEST(ConsoleKeys, UsedUpScriptEndsTheRun) {
  tk::start(10, 2, "q");
  EXPECT_EQ(console::getkey(), 'q');
  EXPECT_THROW(console::getkey(), console::ScriptEnded);
  EXPECT_THROW(console::idle(), console::ScriptEnded);
}

TEST(ConsoleKeys, ScriptTypesCp932BytesAndNamedKeys) {
  tk::start(10, 2, "漢{Up}{Down}{Left}{Right}{Home}{Ins}{Del}{BS}{PgUp}{PgDn}{End}{Key:7}{{\n");
  std::string k = cp932("漢");
  std::vector<int> want = {static_cast<uint8_t>(k[0]),
                           static_cast<uint8_t>(k[1]),
                           30,
                           31,
                           29,
                           28,
                           11,
                           18,
                           127,
                           8,
                           19,
                           20,
                           21,
                           7,
                           '{'};
  for (int w : want) EXPECT_EQ(console::getkey(), w);
  console::set_key_script("{ENTER}{escape}{Return}");
  for (int w : {13, 27, 13}) EXPECT_EQ(console::getkey(), w);
  for (const char* bad : {"{Bogus}", "{Enter", "{Key:300}", "{!Dump:x}"})
    EXPECT_THROW(console::set_key_script(bad), std::invalid_argument) << bad;
}

// A script saved as CP932 instead of UTF-8 is typed as it stands, read character by
// character: a double-byte character whose second byte is '{' (ボ 0x83 0x7B, ＋ 0x81 0x7B) or
// '}' (マ 0x83 0x7D) is text, a marked key or part of a path, never an item's brace.
TEST(ConsoleKeys, ScriptWrittenInCp932IsTypedAsItStandsCharacterByCharacter) {
  struct Case {
    std::string script;  // UTF-8 here, saved as CP932
    std::string typed;   // the keys, as UTF-8
    size_t marked;       // how many of them are marked
    std::string dump;    // the path of a {Dump:} item, as UTF-8
  } cases[] = {
      {"取引{Enter}{!先}", "取引\r先", 2, ""},
      {"ボタン＋商会{Enter}", "ボタン＋商会\r", 0, ""},
      {"{!ボ}{!マ}{!＋}", "ボマ＋", 6, ""},
      {"マ{Dump:ボマ＋.txt}ソ", "マソ", 0, "ボマ＋.txt"},
      {"商{!}}", "商}", 1, ""},  // a marked "}"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::string typed, dump;
    size_t marked = 0;
    for (const auto& it : console::parse_key_script(cp932(c.script))) {
      if (it.kind == console::ScriptItem::kDump) dump = it.arg;
      if (it.kind != console::ScriptItem::kKey) continue;
      typed += static_cast<char>(it.key);
      marked += it.marked;
    }
    EXPECT_EQ(typed, cp932(c.typed));
    EXPECT_EQ(marked, c.marked);
    EXPECT_EQ(dump, c.dump.empty() ? "" : cp932(c.dump));
  }
}

TEST(ConsoleKeys, WaitHookAndSyncItemsRunAtWaitPoints) {
  tk::start(10, 2, "a{Sync:change}b");
  int waits = 0;
  std::vector<std::string> syncs;
  console::set_wait_hook([&] { ++waits; });
  console::set_sync_handler([&](const std::string& n) { syncs.push_back(n); });
  EXPECT_EQ(console::getkey(), 'a');
  EXPECT_TRUE(syncs.empty());
  EXPECT_EQ(console::getkey(), 'b');
  EXPECT_EQ(syncs, std::vector<std::string>{"change"});
  EXPECT_EQ(waits, 2);
}

TEST(ConsoleMisc, ImePositionReadsBackWhereTheCompositionWindowWasPlaced) {
  tk::start(10, 2);
  EXPECT_EQ(console::ime_position().x, -1);
  EXPECT_EQ(console::ime_position().y, -1);
  console::set_ime_position(24, 16);
  EXPECT_EQ(console::ime_position().x, 24);
  EXPECT_EQ(console::ime_position().y, 16);
}

TEST(ConsoleMisc, BeepsCountAndHardcopyCallsTheHandler) {
  tk::start(10, 2);
  console::beep();
  console::beep();
  EXPECT_EQ(tk::beeps(), 2);
  console::hardcopy();  // no handler: nothing happens
  int copies = 0;
  console::set_hardcopy_handler([&] {
    ++copies;
    EXPECT_EQ(console::framebuffer().width, 80);
  });
  console::hardcopy();
  EXPECT_EQ(copies, 1);
}

// ---- programs run through the kit ------------------------------------------------------

tk::RunSpec probe(const std::string& keys, std::vector<std::string> args = {}) {
  tk::RunSpec s;
  s.exe = CONSOLE_PROBE;
  s.keys = keys;
  s.args = std::move(args);
  return s;
}

TEST(ConsoleRun, KeysArriveAndEnterEndsNormally) {
  tk::RunResult r = tk::run(probe("a{Esc}{Up}{Enter}"));
  EXPECT_EQ(r.exit_status, 0) << r.err;
  ASSERT_GE(r.lines.size(), 3u);
  EXPECT_EQ(r.lines[0], "キー確認");
  EXPECT_EQ(r.lines[2], "97 27 30");
  EXPECT_EQ(r.beeps, 1);
}

TEST(ConsoleRun, UsedUpScriptDumpsTheScreenAndExits3) {
  tk::RunResult r = tk::run(probe("ab", {"drain"}));
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_status, console::kExitScriptEnd);
  ASSERT_GE(r.lines.size(), 3u);
  EXPECT_EQ(r.lines[2], "97 98");  // the drain before each read ate no scripted key
  EXPECT_NE(r.err.find("key script is used up"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("キー確認"), std::string::npos) << r.err;
}

TEST(ConsoleRun, NoScriptAndNoDisplayExits2WithOneLine) {
  tk::RunSpec s = probe("");
  s.env = {{"RENKIT_KEYS", ""}, {"DISPLAY", ""}};
  tk::RunResult r = tk::run(s);
  EXPECT_EQ(r.exit_status, console::kExitNoInput);
  // One line with the ways the operator can see and answer the program: a display they
  // see, a key script, or a virtual display watched through VNC. Not xvfb-run, whose
  // virtual display nobody sees or types at.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  for (const char* hint :
       {"no display and no key script", "DISPLAY", "RENKIT_KEYS", "VNC", "Without a desktop"})
    EXPECT_NE(r.err.find(hint), std::string::npos) << hint << " in " << r.err;
  EXPECT_EQ(r.err.find("xvfb-run"), std::string::npos) << r.err;
}

TEST(ConsoleRun, KeyScriptThatCannotBeReadExits2WithOneLine) {
  testsupport::TempDir tmp("rk_keys_");
  const std::string dir = tmp.path(), bad = dir + "/bad.txt";
  std::ofstream(bad) << "a{Nokey}";
  struct Case {
    std::string path, says;
  } cases[] = {{dir, "Is a directory"}, {dir + "/none.txt", "No such file"}, {bad, "Nokey"}};
  for (const Case& c : cases) {
    tk::RunSpec s = probe("");
    s.env = {{"RENKIT_KEYS", c.path}};
    tk::RunResult r = tk::run(s);
    EXPECT_EQ(r.exit_status, console::kExitNoInput) << c.path;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.path), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

// A key script must be a regular file of a sane size. A FIFO with no writer, a device that
// never ends and a file past the bound are refused at start-up, at once, with one line;
// the run's time limit stands in for a start-up that hangs or fills memory. A symbolic
// link to a script is followed, and a script of exactly the bound is read.
TEST(ConsoleRun, KeyScriptThatIsNoRegularFileOrTooLargeExits2AtOnce) {
  namespace fs = std::filesystem;
  testsupport::TempDir tmp("rk_keys_");
  const std::string dir = tmp.path(), fifo = dir + "/fifo", good = dir + "/good.txt";
  const std::string big = dir + "/big.txt", most = dir + "/most.txt", link = dir + "/link";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(good) << "a{Enter}";
  fs::create_symlink(good, link);
  for (const std::string& f : {big, most}) std::ofstream(f) << "{Enter}";  // NULs follow
  fs::resize_file(big, console::kMaxKeyScriptBytes + 1);
  fs::resize_file(most, console::kMaxKeyScriptBytes);
  struct Case {
    std::string path, says;
  } cases[] = {{fifo, "not a regular file (a FIFO)"},
               {"/dev/zero", "not a regular file (a character device)"},
               {big, "larger than the 1 MiB a key script may have (1048577 bytes)"},
               {link, ""}};
  for (const Case& c : cases) {
    tk::RunSpec s = probe("");
    s.env = {{"RENKIT_KEYS", c.path}};
    s.time_limit_ms = 5000;
    tk::RunResult r = tk::run(s);
    EXPECT_FALSE(r.timed_out) << c.path;
    if (c.says.empty()) {  // the script behind the link is typed
      EXPECT_EQ(r.exit_status, 0) << r.err;
      ASSERT_GE(r.lines.size(), 3u) << r.err;
      EXPECT_EQ(r.lines[2], "97");
      continue;
    }
    EXPECT_EQ(r.exit_status, console::kExitNoInput) << c.path << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.path), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  EXPECT_EQ(console::read_key_script_file(most).size(), console::kMaxKeyScriptBytes - 6);
}

// A bad item, or text that CP932 cannot hold, is shown in its error line with its control
// characters as \xHH and cut short: the line stays one line, with nothing for the terminal
// to act on, whatever the item or text holds (a line break, an escape sequence, a
// megabyte). Text is shown from the character CP932 cannot hold where that alone fits.
TEST(ConsoleRun, BadItemOrTextIsShownOnOneShortLineWithoutControlCharacters) {
  const std::string face = "\xF0\x9F\x98\x80";  // U+1F600, not in CP932
  std::string faces;
  while (faces.size() < 20000) faces += face;
  testsupport::TempDir tmp("rk_keys_");
  struct Case {
    std::string item, shown;
  } cases[] = {
      {"{Ent\ner}", "{Ent\\x0Aer}"},
      {"{Key:\x1b[2J\x1b]0;title\x07}", "{Key:\\x1B[2J\\x1B]0;title\\x07}"},
      {"{" + std::string(1000000, 'x') + "}", "{" + std::string(40, 'x') + "...}"},
      {"{Dump\xc2\x9b" + std::string(60, 'y') + "}", "{Dump\\x9B" + std::string(32, 'y') + "...}"},
      {"{\x83\x41\x1b}", "{ア\\x1B}"},  // a script in CP932: its item shown in UTF-8
      {"bc\x1b]0;title\x07" + face, "CP932: abc\\x1B]0;title\\x07" + face + " ("},
      {faces, "CP932: a" + faces.substr(0, 36) + "... ("},
      {std::string(100, 'x') + face + "\x1b[2J", "CP932: ..." + face + "\\x1B[2J ("},
  };
  for (const Case& c : cases) {
    const std::string keys = tmp.path() + "/keys.txt";
    std::ofstream(keys, std::ios::binary) << "a" << c.item << "{Enter}";
    tk::RunSpec s = probe("");
    s.env = {{"RENKIT_KEYS", keys}};
    tk::RunResult r = tk::run(s);
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(r.exit_status, console::kExitNoInput) << r.err.substr(0, 200);
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err.substr(0, 200);
    EXPECT_LT(r.err.size(), 120 + keys.size()) << r.err.substr(0, 200);
    EXPECT_EQ(std::count_if(r.err.begin(), r.err.end() - 1,
                            [](char b) { return static_cast<uint8_t>(b) < 0x20 || b == 0x7F; }),
              0);
    EXPECT_NE(r.err.find(c.shown), std::string::npos) << r.err.substr(0, 200);
  }
}

TEST(ConsoleRun, DumpAndSnapshotFilesMidRunAndAtExit) {
  testsupport::TempDir tmp("rk_snap_");
  const std::string& dir = tmp.path();
  tk::RunSpec s = probe("a{Dump:" + dir + "/mid.txt}{Snap:" + dir + "/mid.png}b{Enter}");
  s.env = {{"RENKIT_SNAPSHOT", dir + "/end.png"}};
  tk::RunResult r = tk::run(s);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  std::ifstream mid(dir + "/mid.txt");
  std::string l0, l1, l2;
  std::getline(mid, l0);
  std::getline(mid, l1);
  std::getline(mid, l2);
  EXPECT_EQ(l0, "キー確認");
  EXPECT_EQ(l2, "97");  // dumped at the wait for the second key
  for (const char* png : {"/mid.png", "/end.png"}) {
    std::ifstream in(dir + png, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    EXPECT_EQ(std::string(sig + 1, 3), "PNG") << png;
  }
}

// The error line of a dump or snapshot file that cannot be written shows its path once, on
// one line, with its control characters as \xHH and whole, however deep the directory, so
// that the user can tell which file it was; only a path longer than any file's is cut.
TEST(ConsoleRun, DumpOrSnapshotPathIsShownWholeOnOneLineWithoutControlCharacters) {
  const std::string deep = "/nonexistent/" + std::string(200, 'd') + "/shot-7.png";
  const std::string huge = "/nonexistent/" + std::string(20000, 'h');
  const std::string missing = ": No such file or directory\n";
  struct Case {
    std::string keys, snapshot;  // the key script; RENKIT_SNAPSHOT, if set
    std::string line;            // the error line: "console: cannot write the ..."
    int status;
  } cases[] = {
      {"a{Dump:/nonexistent/\x1b]0;title\x07\x1b[2Jx}{Enter}", "",
       "screen dump /nonexistent/\\x1B]0;title\\x07\\x1B[2Jx" + missing, console::kExitNoInput},
      {"a{Snap:/nonexistent/x\ny}{Enter}", "", "snapshot /nonexistent/x\\x0Ay" + missing,
       console::kExitNoInput},
      {"a{Snap:" + deep + "}{Enter}", "", "snapshot " + deep + missing, console::kExitNoInput},
      {"a{Dump:" + huge + "}{Enter}", "",
       "screen dump " + huge.substr(0, PATH_MAX) + "...: File name too long\n",
       console::kExitNoInput},
      // The environment's file, written at the normal end: the run's own status stays.
      {"a{Enter}", "/nonexistent/\x1b[31mred\r",
       "snapshot /nonexistent/\\x1B[31mred\\x0D" + missing, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 100));
    tk::RunSpec s = probe(c.keys);
    if (!c.snapshot.empty()) s.env = {{"RENKIT_SNAPSHOT", c.snapshot}};
    tk::RunResult r = tk::run(s);
    EXPECT_EQ(r.exit_status, c.status);
    EXPECT_EQ(r.err, "console: cannot write the " + c.line);
  }
}

// A snapshot is written to a new temporary file of its own beside it, renamed into place:
// whatever another user planted at a temporary name (here "shot.png.tmp", the obvious one
// for "shot.png", linked to a file of the user's) is left alone, and a name of the longest
// length a directory holds is written too. Nothing but the snapshot is left, with the mode
// a new file gets (0666 less the umask).
TEST(ConsoleRun, SnapshotIsWrittenThroughATemporaryFileNobodyCanPlant) {
  testsupport::TempDir tmp("rk_snap_");
  const std::string dir = tmp.path(), victim = dir + "/victim", shot = dir + "/shot.png";
  std::ofstream(victim) << "victim";
  std::filesystem::create_symlink(victim, shot + ".tmp");
  const mode_t mask = umask(0);
  umask(mask);
  // A run that snapshots PNG mid-run and again at its end; then PNG must be a regular file
  // with a new file's mode holding a PNG picture.
  auto snap = [&](const std::string& png) {
    SCOPED_TRACE(png.substr(dir.size()));
    tk::RunSpec s = probe("a{Snap:" + png + "}{Enter}");
    s.env = {{"RENKIT_SNAPSHOT", png}};
    tk::RunResult r = tk::run(s);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    struct stat st;
    ASSERT_EQ(lstat(png.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    std::stringstream bytes;
    bytes << std::ifstream(png, std::ios::binary).rdbuf();
    EXPECT_EQ(bytes.str().substr(1, 3), "PNG");
  };
  snap(shot);
  std::stringstream target;
  target << std::ifstream(victim).rdbuf();
  EXPECT_EQ(target.str(), "victim");
  EXPECT_TRUE(std::filesystem::is_symlink(shot + ".tmp"));
  snap(dir + "/" + std::string(NAME_MAX - 4, 'n') + ".png");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 4);  // no temporary
}

// The screen dump and snapshot files, named in the environment or by {Dump:}/{Snap:}, must
// be regular files: a FIFO (which would hold the program up for good), a device, a socket
// or a symbolic link (which another user may have planted in a shared directory) there
// ends the program at once with one line and status 2, for the environment's files at
// start-up, before the program runs. Nothing is put in their place or written through them.
TEST(ConsoleRun, DumpOrSnapshotFileThatIsNoRegularFileExits2AtOnce) {
  testsupport::TempDir tmp("rk_snap_");
  const std::string dir = tmp.path(), fifo = dir + "/fifo", sock = dir + "/sock";
  const std::string victim = dir + "/victim", link = dir + "/link";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(victim) << "victim";
  std::filesystem::create_symlink(victim, link);
  const int sock_fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(sock.size(), sizeof addr.sun_path);
  std::copy(sock.begin(), sock.end(), addr.sun_path);
  ASSERT_EQ(bind(sock_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  struct Case {
    std::string keys, env, path, file, kind;
    bool at_start;  // refused before the program reaches its first wait point
  } cases[] = {
      {"a{Enter}", "RENKIT_SCREEN_DUMP", fifo, "screen dump", "a FIFO", true},
      {"a{Enter}", "RENKIT_SNAPSHOT", fifo, "snapshot", "a FIFO", true},
      {"a{Enter}", "RENKIT_SCREEN_DUMP", sock, "screen dump", "a socket", true},
      {"a{Dump:" + fifo + "}{Enter}", "", fifo, "screen dump", "a FIFO", false},
      {"a{Snap:" + fifo + "}{Enter}", "", fifo, "snapshot", "a FIFO", false},
      {"a{Dump:/dev/null}{Enter}", "", "/dev/null", "screen dump", "a character device", false},
      {"a{Enter}", "RENKIT_SNAPSHOT", link, "snapshot", "a symbolic link", true},
      {"a{Dump:" + link + "}{Enter}", "", link, "screen dump", "a symbolic link", false},
      {"a{Snap:" + link + "}{Enter}", "", link, "snapshot", "a symbolic link", false},
  };
  const std::string started = dir + "/started.txt";  // dumped at the first wait point
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys + " " + c.env);
    std::filesystem::remove(started);
    tk::RunSpec s = probe("{Dump:" + started + "}" + c.keys);
    s.time_limit_ms = 5000;
    if (!c.env.empty()) s.env = {{c.env, c.path}};
    tk::RunResult r = tk::run(s);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, console::kExitNoInput) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("cannot write the " + c.file + " " + c.path + ": not a regular file (" +
                         c.kind + ")"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(std::filesystem::exists(started), !c.at_start);
    struct stat st;
    ASSERT_EQ(lstat(c.path.c_str(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode));
  }
  close(sock_fd);
  std::stringstream target;
  target << std::ifstream(victim).rdbuf();
  EXPECT_EQ(target.str(), "victim");
  // A regular file there is written over as before, the dump emptied first.
  const std::string dump = dir + "/dump.txt", snap = dir + "/snap.png";
  for (const std::string& f : {dump, snap}) std::ofstream(f) << std::string(5000, '#');
  tk::RunSpec s = probe("a{Dump:" + dump + "}{Enter}");
  s.env = {{"RENKIT_SNAPSHOT", snap}};
  tk::RunResult r = tk::run(s);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  std::stringstream text, png;
  text << std::ifstream(dump).rdbuf();
  png << std::ifstream(snap, std::ios::binary).rdbuf();
  EXPECT_EQ(text.str().rfind("キー確認\n", 0), 0u) << text.str();
  EXPECT_EQ(text.str().find('#'), std::string::npos) << text.str();
  EXPECT_EQ(png.str().substr(1, 3), "PNG");
}

TEST(ConsoleRun, SyncItemPausesUntilTheTestHasActed) {
  std::vector<std::string> seen;
  tk::RunSpec s = probe("a{Sync:edit}b{Enter}");
  s.on_sync = [&](const std::string& n) { seen.push_back(n); };
  tk::RunResult r = tk::run(s);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(seen, std::vector<std::string>{"edit"});
  EXPECT_EQ(r.lines[2], "97 98");
}

}  // namespace
