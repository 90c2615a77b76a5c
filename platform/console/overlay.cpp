// What the window shows over the framebuffer: the blinking cursor (a bar over the lower
// quarter of its cell, like a character terminal's), and the text the input
// method is composing at the composition position (its converted segment in reverse video,
// the rest underlined, an upright bar at its cursor). Neither is part of the framebuffer, so
// pixel reads, snapshots and screen dumps never see them.
#include <algorithm>

#include "platform/console/engine.h"
#include "platform/runtime/cp932.h"

namespace console {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kBlinkHalf = std::chrono::milliseconds(530);  // lit, then dark, as long

void fill(std::vector<uint32_t>& px, int stride, int x, int y, int w, int h, uint32_t rgb) {
  for (int j = y; j < y + h; ++j) std::fill_n(&px[static_cast<size_t>(j) * stride + x], w, rgb);
}

}  // namespace

bool Engine::cursor_lit_now() const {
  return cursor_visible && (Clock::now() - blink_start) / kBlinkHalf % 2 == 0;
}

void Engine::restart_blink() {
  blink_start = Clock::now();
  changed = true;
}

void Engine::overlay(std::vector<uint32_t>& px, bool lit) {
  int cw = glyphs.cell_w(), ch = glyphs.cell_h();
  if (!composition.utf8.empty()) {
    int x = ime_x >= 0 ? ime_x : std::min(grid.cur_col, grid.cols() - 1) * cw;
    int y = ime_y >= 0 ? ime_y : grid.cur_row * ch;
    uint32_t ink = text_rgb(fg, mode), field = palette_rgb(bg);
    std::vector<std::string> chars = rt::cp932_chars(composition.utf8);
    const Composition& c = composition;
    int cursor_x = -1;
    for (int i = 0; i < static_cast<int>(chars.size()) && y >= 0 && y + ch <= fb_h; ++i) {
      const std::string& b = chars[i];
      int cells = b.size() == 2 ? 2 : 1;
      if (x < 0 || x + cells * cw > fb_w) break;
      if (i == c.cursor) cursor_x = x;
      uint16_t code =
          cells == 2
              ? static_cast<uint16_t>(static_cast<uint8_t>(b[0]) << 8 | static_cast<uint8_t>(b[1]))
              : static_cast<uint8_t>(b[0]);
      bool in_segment = c.seg_len > 0 && i >= c.seg_start && i < c.seg_start + c.seg_len;
      blit_glyph(&px[static_cast<size_t>(y) * fb_w + x], fb_w, glyphs.get(code, cells),
                 in_segment ? field : ink, in_segment ? ink : field);
      if (!in_segment) fill(px, fb_w, x, y + ch - 1, cells * cw, 1, ink);
      x += cells * cw;
    }
    if (c.cursor >= static_cast<int>(chars.size())) cursor_x = x;
    if (c.seg_len <= 0 && cursor_x >= 0 && cursor_x + 2 <= fb_w && y >= 0 && y + ch <= fb_h)
      fill(px, fb_w, cursor_x, y, 2, ch, ink);
    return;  // while composing, the composition's own cursor stands for the cursor
  }
  if (!lit || !cursor_visible) return;
  // The bar: the drawing colour, the character's strokes through it in the cell's field
  // colour, drawn lines under it covered (the text colour where the field has the drawing
  // colour, so that the bar never vanishes).
  int col = std::min(grid.cur_col, grid.cols() - 1), row = grid.cur_row;
  CellLook look = cell_look(col, row);
  uint32_t bar = color_rgb(kDrawColor);
  if (bar == look.field) bar = look.ink;
  int gx = (col - look.col) * cw, rows = std::max(3, ch / 4);
  for (int y = ch - rows; y < ch; ++y)
    for (int x = 0; x < cw; ++x) {
      size_t i = static_cast<size_t>(row * ch + y) * fb_w + col * cw + x;
      int alpha = look.glyph->alpha[static_cast<size_t>(y) * look.glyph->w + gx + x];
      px[i] = gfx_shows(col * cw + x, row * ch + y) ? bar : mix(bar, look.field, alpha);
    }
}

// ---- the console's routines -------------------------------------------------------------

void set_composition(std::string_view utf8, int cursor, int seg_start, int seg_len) {
  Engine& e = E();
  e.composition = Engine::Composition{std::string(utf8), cursor, seg_start, seg_len};
  e.changed = true;
}

}  // namespace console
