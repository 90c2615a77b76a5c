// The console engine's state, shared by the files that make up the engine (console.cpp:
// grid, drawing and window; keys.cpp: keys, the key script and wait points; overlay.cpp:
// the cursor and the composition the window shows over the framebuffer). Nothing outside
// platform/console includes it.
//
// Pixels: `text_` is the grid rendered alone (cell fields and glyphs); `gfx_` is the drawn
// graphics layer (0 = nothing drawn, else 0xFF000000 | RGB); `fb_` is the composite that
// pixel reads and snapshots see; the window shows `fb_` with the overlay. Grid writes leave changed
// rows in the grid; sync() takes them, re-renders them into `text_` and re-composites them;
// graphics writes update `fb_` directly.
//
// Panels: an open panel covers a box of cells; the graphics layer keeps what was drawn
// under it, but neither `fb_` nor the cursor shows it there until the panel closes.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/console/backend.h"
#include "platform/console/console.h"
#include "platform/console/glyphs.h"
#include "platform/console/grid.h"
#include "platform/console/keyscript.h"

namespace console {

struct Engine {
  std::unique_ptr<Backend> backend;
  bool is_headless = true;
  Grid grid;
  Glyphs glyphs;
  std::string font_name;
  double font_size = 16;
  int coord_mode = 0;
  int fg = 7, bg = 0, draw = 15, mode = 4;
  bool cursor_visible = false;
  double scale_w = 0, scale_h = 0;  // 0: pixel scale
  int fb_w = 0, fb_h = 0;
  std::vector<uint32_t> text_, gfx_, fb_;
  bool close_enabled = true;
  int pointer = 0;
  bool ime_open = false;
  ImeFont ime_font;
  int ime_x = -1, ime_y = -1;
  struct Composition {
    std::string utf8;
    int cursor = 0, seg_start = 0, seg_len = 0;
  } composition;
  int beeps = 0;
  // Open panels, oldest first: the box they cover and what they put back when they close.
  struct PanelState {
    int id = 0;
    int col = 0, row = 0, cols = 0, rows = 0;  // the covered box, in cells
    int saved_col = 0;                         // first cell of SAVED (a character's start)
    std::vector<std::vector<GridCell>> saved;  // the covered cells of each row, whole characters
    int cur_col = 0, cur_row = 0;
    bool cursor_visible = false;
    int fg = 7, bg = 0, draw = 15, mode = 4;
  };
  std::vector<PanelState> panels;
  int next_panel_id = 1;
  std::function<void()> hardcopy;
  // Keys.
  std::deque<int> pending;
  std::deque<ScriptItem> script;
  bool has_script = false;
  std::function<void()> wait_hook;
  std::function<void(const std::string&)> sync_handler;
  bool throw_on_end = false;
  std::chrono::steady_clock::time_point last_present;
  bool changed = true;  // something the window shows changed since the last present()
  std::chrono::steady_clock::time_point blink_start;  // the cursor is lit from here on
  bool shown_lit = false;                             // the cursor's phase at the last present()

  void init_from_env();
  void load_key_script_file(const std::string& path);
  void layout();  // resizes the pixel buffers to the grid and font, redraws all
  void sync();
  void render_row(int row);
  // How the cell at (COL, ROW) is drawn: its character's first cell, width, glyph and colours
  // (reverse video applied).
  struct CellLook {
    int col = 0, cells = 1;
    const GlyphImage* glyph = nullptr;
    uint32_t ink = 0, field = 0;
  };
  CellLook cell_look(int col, int row);
  void composite_rows(int y0, int y1);
  // Syncs, then the composite pixel at (X, Y) in `fb_`; nullptr off the framebuffer.
  const uint32_t* composite_at(int x, int y);
  // True where a drawn pixel shows: drawn at (X, Y) and no open panel covers it.
  bool gfx_shows(int x, int y) const;
  void present(bool force = false);
  // overlay.cpp
  bool cursor_lit_now() const;  // the blink phase of a shown cursor, now
  void restart_blink();         // the cursor moved or was shown: lit from now on
  // PIXELS (the framebuffer's copy) with the composition and, if LIT, the cursor over it.
  void overlay(std::vector<uint32_t>& pixels, bool lit);
  void set_gfx(int x, int y, uint32_t rgb);
  // A scale addresses the drawing surface, the framebuffer (the client area once the
  // window has been sized to the grid).
  double to_px_x(double x) const { return scale_w > 0 ? x * fb_w / scale_w : x; }
  double to_px_y(double y) const { return scale_h > 0 ? y * fb_h / scale_h : y; }
  uint32_t color_rgb(int c) const;  // palette entry C, or the drawing colour for C < 0
  // keys.cpp
  void wait_point(int timeout_ms);
  [[noreturn]] void end_run(int status, const std::string& why);
  void do_sync(const std::string& name);
};

// The process's engine, started on first use.
Engine& E();

// FROM blended towards TO by ALPHA (0..255).
uint32_t mix(uint32_t from, uint32_t to, int alpha);
// Paints glyph image G at DST (rows STRIDE pixels apart): INK blended over FIELD by coverage.
void blit_glyph(uint32_t* dst, int stride, const GlyphImage& g, uint32_t ink, uint32_t field);

}  // namespace console
