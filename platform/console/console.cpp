// The console engine: the cell grid rendered and composited with the graphics layer, fonts,
// colours, drawing, the window, beeps and the input method. Keys, the key script and wait
// points are in keys.cpp; the shared state is in engine.h.
#include "platform/console/console.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/console/engine.h"
#include "platform/console/png.h"
#include "platform/runtime/cp932.h"
#include "platform/runtime/process.h"
#include "platform/runtime/rt_error.h"

namespace console {
namespace {

// The 16-colour palette of background and drawing colours: the eight base colours of the
// text table in pairs, the darker first: black, grey; dark blue, blue; dark red, red; dark
// magenta, magenta; dark green, green; dark cyan, cyan; dark yellow, yellow; light grey, white.
constexpr uint32_t kPalette[16] = {0x000000, 0x808080, 0x000080, 0x0000FF, 0x800000, 0xFF0000,
                                   0x800080, 0xFF00FF, 0x008000, 0x00FF00, 0x008080, 0x00FFFF,
                                   0x808000, 0xFFFF00, 0xC0C0C0, 0xFFFFFF};
// Text colours (foreground AND 7) of display modes 0, 1 and of modes 4, 5.
constexpr uint32_t kTextDim[8] = {0x808080, 0x000080, 0x800000, 0x800080,
                                  0x008000, 0x008080, 0x808000, 0xC0C0C0};
constexpr uint32_t kTextBright[8] = {0x000000, 0x0000FF, 0xFF0000, 0xFF00FF,
                                     0x00FF00, 0x00FFFF, 0xFFFF00, 0xFFFFFF};

const std::string kDefaultFont = "\x82\x6c\x82\x72\x20\x96\xbe\x92\xa9";  // "ＭＳ 明朝"

// These are the only display modes color() accepts: 0 and 1 take their ink from kTextDim, 4 and 5
// from kTextBright, and 1 and 5 also swap ink and field in cell_look.
bool valid_mode(int m) { return m == 0 || m == 1 || m == 4 || m == 5; }

int round_px(double v) { return static_cast<int>(std::lround(v)); }  // halves away from 0

Engine* g_engine = nullptr;

// The start-up check of a file written at the end, WHAT, at PATH: a FIFO (whose open would
// wait for a reader), a device, a socket or a directory there ends the run now, before the
// program does anything, with one line, as a key script that cannot be read does.
void refuse_exit_file(const char* what, const std::string& path) {
  // An empty path means the setting is absent and needs no check; otherwise a zero from
  // other_file_type lets the run go on.
  const unsigned other = path.empty() ? 0 : rt::other_file_type(path);
  if (other == 0) return;
  std::fprintf(stderr, "console: cannot write the %s %s: %s\n", what, shown_path(path).c_str(),
               rt::open_failure_text(EINVAL, other).c_str());
  std::fflush(stderr);
  std::_Exit(kExitNoInput);
}

}  // namespace

// The first call builds the engine and runs init_from_env, which may open a window, load a key
// script or end the process; later calls return the same engine.
Engine& E() {
  if (!g_engine) {
    g_engine = new Engine();  // lives until the process ends (used by the exit handler)
    g_engine->font_name = kDefaultFont;
    g_engine->init_from_env();
  }
  return *g_engine;
}

// A negative C picks the current drawing colour, and any index is masked into the palette, so 17
// gives entry 1, 0x808080.
uint32_t Engine::color_rgb(int c) const { return kPalette[(c < 0 ? draw : c) & 15]; }

// The grid size and font come first because the window's client size is the grid in pixels; layout
// then allocates the buffers, and the exit handler is registered last, after every check that can
// end the run.
void Engine::init_from_env() {
  grid.resize(80, 25);
  glyphs.load(font_name, static_cast<int>(font_size));
  std::string which = rt::env("RENKIT_CONSOLE");
  // With RENKIT_CONSOLE unset, a DISPLAY or WAYLAND_DISPLAY value selects SDL; any value other
  // than "sdl" gives the headless backend.
  if (which.empty())
    which =
        (!rt::env("DISPLAY").empty() || !rt::env("WAYLAND_DISPLAY").empty()) ? "sdl" : "headless";
  int w = grid.cols() * glyphs.cell_w(), h = grid.rows() * glyphs.cell_h();
  if (which == "sdl") {
    std::string err;
    backend = make_sdl_backend(w, h, &err);
    if (!backend) {
      std::fprintf(stderr,
                   "console: cannot open a window (%s); set RENKIT_CONSOLE=headless "
                   "and RENKIT_KEYS to run without a display\n",
                   err.c_str());
      std::fflush(stderr);
      std::_Exit(kExitNoInput);
    }
    is_headless = false;
  } else {
    backend = make_headless_backend(w, h);
  }
  std::string keys = rt::env("RENKIT_KEYS");
  if (!keys.empty()) load_key_script_file(keys);
  refuse_exit_file("screen dump", rt::env("RENKIT_SCREEN_DUMP"));
  refuse_exit_file("snapshot", rt::env("RENKIT_SNAPSHOT"));
  layout();
  std::atexit([] { write_exit_files(); });
}

// Sizes the three pixel layers from the grid and the cell size: 80 by 25 cells of 8 by 16 pixels
// give 640 by 400 pixels each. All start at zero and every row is marked changed, so sync renders
// the whole grid into text_ and composites it into fb_.
void Engine::layout() {
  fb_w = grid.cols() * glyphs.cell_w();
  fb_h = grid.rows() * glyphs.cell_h();
  size_t n = static_cast<size_t>(fb_w) * fb_h;
  text_.assign(n, 0);
  gfx_.assign(n, 0);
  fb_.assign(n, 0);
  grid.mark_all_changed();
  changed = true;
  sync();
}

// Blends each of the three colour bytes linearly by ALPHA out of 255 with integer division; the
// top byte of the result stays zero. From 0x00 to 0xFF with alpha 128 a byte becomes 255*128/255 =
// 128.
uint32_t mix(uint32_t from, uint32_t to, int alpha) {
  if (alpha == 0) return from;
  if (alpha == 255) return to;
  uint32_t out = 0;
  for (int sh = 0; sh < 24; sh += 8) {
    int f = (from >> sh) & 0xFF, t = (to >> sh) & 0xFF;
    out |= static_cast<uint32_t>(f + (t - f) * alpha / 255) << sh;
  }
  return out;
}

// Writes every glyph pixel, ink blended over field by its alpha, with no clipping: the caller
// places DST so that g.w by g.h pixels fit, stepping STRIDE pixels per row.
void blit_glyph(uint32_t* dst, int stride, const GlyphImage& g, uint32_t ink, uint32_t field) {
  for (int y = 0; y < g.h; ++y, dst += stride) {
    const uint8_t* a = &g.alpha[static_cast<size_t>(y) * g.w];
    for (int x = 0; x < g.w; ++x) dst[x] = mix(field, ink, a[x]);
  }
}

Engine::CellLook Engine::cell_look(int col, int row) {
  CellLook look;
  look.col = col;
  // A trail cell is drawn as part of the lead to its left; a trail in column 0 has none and is
  // treated as its own cell.
  if (grid.at(col, row).kind == CellKind::kTrail && col > 0) look.col = col - 1;
  const GridCell& cell = grid.at(look.col, row);
  look.cells = cell.kind == CellKind::kLead && look.col + 1 < grid.cols() ? 2 : 1;
  look.ink = (cell.mode == 0 || cell.mode == 1 ? kTextDim : kTextBright)[cell.fg & 7];
  // A cell not written since the last clear takes the engine's current background, which is why
  // color() re-renders every row when the background changes.
  look.field = kPalette[(cell.written ? cell.bg : bg) & 15];
  // Reverse video for modes 1 and 5 and for foregrounds 8 to 15: foreground 9 in mode 4 draws text
  // in the field colour on a 0x0000FF cell.
  if (cell.written && (cell.mode == 1 || cell.mode == 5 || cell.fg > 7))
    std::swap(look.ink, look.field);
  uint16_t code = look.cells == 2
                      ? static_cast<uint16_t>(cell.byte << 8 | grid.at(look.col + 1, row).byte)
                      : cell.byte;
  look.glyph = &glyphs.get(code, look.cells);
  return look;
}

void Engine::render_row(int row) {
  int cw = glyphs.cell_w(), ch = glyphs.cell_h();
  for (int c = 0; c < grid.cols(); ++c) {
    if (grid.at(c, row).kind == CellKind::kTrail && c > 0) continue;  // drawn with its lead
    CellLook look = cell_look(c, row);
    blit_glyph(&text_[static_cast<size_t>(row * ch) * fb_w + c * cw], fb_w, *look.glyph, look.ink,
               look.field);
  }
}

// True where a graphics pixel was drawn and no panel's cell rectangle covers it, so panel text
// hides lines and points beneath it while the panel is open.
bool Engine::gfx_shows(int x, int y) const {
  // set_gfx stores each pixel with 0xFF in the top byte, so even black (0) counts as drawn; zero
  // means nothing was drawn there.
  if (!gfx_[static_cast<size_t>(y) * fb_w + x]) return false;
  int cw = glyphs.cell_w(), ch = glyphs.cell_h();
  for (const PanelState& p : panels)
    if (x >= p.col * cw && x < (p.col + p.cols) * cw && y >= p.row * ch &&
        y < (p.row + p.rows) * ch)
      return false;
  return true;
}

void Engine::composite_rows(int y0, int y1) {
  // Without panels every drawn pixel wins, so a flat pass over the pixel rows is enough; the top
  // byte is masked off to leave the colour.
  if (panels.empty()) {
    for (size_t i = static_cast<size_t>(y0) * fb_w; i < static_cast<size_t>(y1) * fb_w; ++i)
      fb_[i] = gfx_[i] ? (gfx_[i] & 0xFFFFFF) : text_[i];
    return;
  }
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < fb_w; ++x) {
      size_t i = static_cast<size_t>(y) * fb_w + x;
      fb_[i] = gfx_shows(x, y) ? (gfx_[i] & 0xFFFFFF) : text_[i];
    }
}

// Only rows the grid reports as changed are re-rendered; each then recomposites its own band of
// pixel rows, r*ch up to (r+1)*ch, so pending text and graphics meet in fb_.
void Engine::sync() {
  int ch = glyphs.cell_h();
  grid.take_changed_rows([&](int r) {
    render_row(r);
    composite_rows(r * ch, (r + 1) * ch);
  });
}

const uint32_t* Engine::composite_at(int x, int y) {
  sync();
  if (x < 0 || y < 0 || x >= fb_w || y >= fb_h) return nullptr;
  return &fb_[static_cast<size_t>(y) * fb_w + x];
}

// A headless engine never presents. Otherwise nothing is shown unless something changed, FORCE is
// set or the cursor's blink state differs from the one on screen.
void Engine::present(bool force) {
  if (is_headless) return;
  bool lit = cursor_lit_now();
  if (!changed && !force && lit == shown_lit) return;
  changed = false;
  shown_lit = lit;
  last_present = std::chrono::steady_clock::now();
  sync();
  std::vector<uint32_t> image = fb_;
  overlay(image, lit);
  backend->present(image.data(), fb_w, fb_h);
}

void Engine::set_gfx(int x, int y, uint32_t rgb) {
  if (x < 0 || y < 0 || x >= fb_w || y >= fb_h) return;
  size_t i = static_cast<size_t>(y) * fb_w + x;
  gfx_[i] = 0xFF000000u | rgb;
  // fb_ is written directly only where the pixel shows; under a panel it keeps the text.
  if (gfx_shows(x, y)) fb_[i] = rgb;
  changed = true;
}

namespace {

void check_cell(int col, int row) {
  Engine& e = E();
  if (col < 0 || row < 0 || col >= e.grid.cols() || row >= e.grid.rows()) RT_RAISE(5);
}

// Steps from (x1,y1) to (x2,y2) one pixel at a time with Bresenham's integer error term, dy kept
// negative; both endpoints are plotted, so a zero-length line sets one pixel.
void plot_line(int x1, int y1, int x2, int y2, int style, uint32_t rgb) {
  // On/off run lengths in pixels of the pen styles (dash, dot, dash-dot, dash-dot-dot).
  static const std::vector<int> kPatterns[kDashDotDot + 1] = {
      {1, 0}, {18, 6}, {3, 3}, {9, 6, 3, 6}, {9, 3, 3, 3, 3, 3}};
  if (style < kSolid || style > kDashDotDot) return;  // invisible, or no pen: nothing
  const std::vector<int>& pat = kPatterns[style];
  int period = 0;
  for (int v : pat) period += v;
  Engine& e = E();
  int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int err = dx + dy, step = 0;
  while (true) {
    bool on = true;
    if (style != kSolid) {
      // The pattern runs along the line's own pixels from its start, alternating on and off runs,
      // the first on. Dash-dot has period 24: step 10 is past the first run of 9 and inside the
      // off run ending at 15, so that pixel stays unset.
      int pos = step % period, acc = 0;
      for (size_t k = 0; k < pat.size(); ++k) {
        acc += pat[k];
        if (pos < acc) {
          on = (k % 2) == 0;
          break;
        }
      }
    }
    if (on) e.set_gfx(x1, y1, rgb);
    if (x1 == x2 && y1 == y2) break;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
    ++step;
  }
}

}  // namespace

// ---- start and end ------------------------------------------------------------------

void write_exit_files() {
  // Runs from the atexit handler; it syncs so the dump and snapshot show text printed since the
  // last render.
  if (!g_engine) return;
  g_engine->sync();
  // Neither ends the run: the exit status stays the run's own.
  std::string why;
  const std::string dump = rt::env("RENKIT_SCREEN_DUMP");
  if (!dump.empty() && !write_screen_dump(dump, &why))
    std::fprintf(stderr, "console: %s\n", why.c_str());
  const std::string snap = rt::env("RENKIT_SNAPSHOT");
  if (!snap.empty() && !write_png(snap, &why)) std::fprintf(stderr, "console: %s\n", why.c_str());
}

// ---- grid, font, coordinate mode ----------------------------------------------------

void set_text_size(int cols, int rows) {
  if (cols < 1 || rows < 1 || cols > 255 || rows > 255) RT_RAISE(5);
  Engine& e = E();
  e.panels.clear();  // what they covered is gone with the old grid
  e.grid.resize(cols, rows);
  // layout reallocates and zeroes all three pixel layers, so drawn graphics are lost with the
  // resize; the panels dropped above restore nothing when destroyed.
  e.layout();
  e.present();
}
int cols() { return E().grid.cols(); }
int rows() { return E().grid.rows(); }

void set_font(const std::string& name, double size_px) {
  // The size is rounded, checked against 4..96, then made even: 15.4 becomes 14 and 16.6 becomes
  // 16. font_size keeps the value as given.
  int size = round_px(size_px);
  if (!std::isfinite(size_px) || size < 4 || size > 96) RT_RAISE(5);
  size &= ~1;  // a cell is half the size wide: keep it whole
  Engine& e = E();
  e.font_name = name;
  e.font_size = size_px;
  e.glyphs.load(name, size);
  e.layout();
  e.present();
}
const std::string& font_name() { return E().font_name; }
double font_size() { return E().font_size; }
int cell_width() { return E().glyphs.cell_w(); }
int cell_height() { return E().glyphs.cell_h(); }

void set_coord_mode(int mode) { E().coord_mode = mode; }
int coord_mode() { return E().coord_mode; }

// ---- cursor and text ----------------------------------------------------------------

void locate(int col, int row) {
  check_cell(col, row);
  Engine& e = E();
  e.grid.cur_col = col;
  e.grid.cur_row = row;
  e.restart_blink();
}
void locate(int col, int row, bool visible) {
  locate(col, row);
  show_cursor(visible);
}
void show_cursor(bool visible) {
  Engine& e = E();
  if (visible && !e.cursor_visible) e.restart_blink();
  e.cursor_visible = visible;
  e.changed = true;
}
// Clamped to the last column, so a cursor standing past it still reports a cell on the grid;
// caret_x uses this value.
int cursor_col() { return std::min(E().grid.cur_col, E().grid.cols() - 1); }
int cursor_row() { return E().grid.cur_row; }
bool cursor_visible() { return E().cursor_visible; }

// Only the grid changes here, in the engine's current colours and mode; the pixels follow at the
// next sync or present.
void print(std::string_view text) {
  Engine& e = E();
  e.changed = true;
  e.grid.write(text, static_cast<uint8_t>(e.fg), static_cast<uint8_t>(e.bg),
               static_cast<uint8_t>(e.mode));
}
void print_line(std::string_view text) {
  print(text);  // marks the change
  E().grid.newline();
}

void cls() {
  Engine& e = E();
  e.grid.clear();
  std::fill(e.gfx_.begin(), e.gfx_.end(), 0);
  e.changed = true;
  e.sync();
}

void clear_graphics() {
  Engine& e = E();
  std::fill(e.gfx_.begin(), e.gfx_.end(), 0);
  e.sync();
  // After the sync text_ holds the current text, so copying it over fb_ is the whole composite
  // without graphics.
  e.fb_ = e.text_;
  e.changed = true;
}

// ---- colour -------------------------------------------------------------------------

void color(int fg, int bg, int draw, int mode) {
  // Every argument is checked before any is stored, so one out-of-range value changes nothing;
  // kKeep leaves that part as it is.
  auto bad = [](int v, int hi) { return v != kKeep && (v < 0 || v > hi); };
  if (bad(fg, 15) || bad(bg, 15) || bad(draw, 15) || (mode != kKeep && !valid_mode(mode)))
    RT_RAISE(5);
  Engine& e = E();
  if (fg != kKeep) e.fg = fg;
  if (bg != kKeep && bg != e.bg) {
    e.bg = bg;
    e.grid.mark_all_changed();  // cells not written since the last clear show the new one
    e.changed = true;
  }
  if (draw != kKeep) e.draw = draw;
  if (mode != kKeep) e.mode = mode;
}
int fg_color() { return E().fg; }
int bg_color() { return E().bg; }
int draw_color() { return E().draw; }
int display_mode() { return E().mode; }
uint32_t palette_rgb(int index) { return kPalette[index & 15]; }
// Modes other than 0 and 1 take the bright table, and only the low three bits of FG count, so 10
// in mode 4 gives 0xFF0000.
uint32_t text_rgb(int fg, int mode) {
  return (mode == 0 || mode == 1 ? kTextDim : kTextBright)[fg & 7];
}

// ---- graphics -----------------------------------------------------------------------

void line(double x1, double y1, double x2, double y2, int style, int color) {
  Engine& e = E();
  e.sync();
  plot_line(round_px(e.to_px_x(x1)), round_px(e.to_px_y(y1)), round_px(e.to_px_x(x2)),
            round_px(e.to_px_y(y2)), style, e.color_rgb(color));
}

// Four separate lines, corner to corner, so the dash pattern restarts on each side and every
// corner is plotted twice.
void box(double x1, double y1, double x2, double y2, int style, int color) {
  Engine& e = E();
  e.sync();
  int a = round_px(e.to_px_x(x1)), b = round_px(e.to_px_y(y1));
  int c = round_px(e.to_px_x(x2)), d = round_px(e.to_px_y(y2));
  uint32_t rgb = e.color_rgb(color);
  plot_line(a, b, c, b, style, rgb);
  plot_line(c, b, c, d, style, rgb);
  plot_line(c, d, a, d, style, rgb);
  plot_line(a, d, a, b, style, rgb);
}

void pset(double x, double y, int color) {
  Engine& e = E();
  e.sync();
  e.set_gfx(round_px(e.to_px_x(x)), round_px(e.to_px_y(y)), e.color_rgb(color));
}

int point(double x, double y) {
  Engine& e = E();
  const uint32_t* p = e.composite_at(round_px(e.to_px_x(x)), round_px(e.to_px_y(y)));
  // Returns -1 where the composited pixel differs from the current background's palette colour,
  // and 0 where it matches or lies off the framebuffer.
  return p && *p != kPalette[e.bg] ? -1 : 0;
}

// Only the first character of CH is drawn, double-byte when its lead has a trail. Each glyph pixel
// with any alpha becomes an MX by MY block of the text colour, unblended: with MX 2 and MY 3,
// glyph pixel (1,0) fills x0+2..x0+3, y0..y0+2.
void draw_char(double x, double y, std::string_view ch, int mx, int my) {
  if (ch.empty()) return;
  if (mx < 1 || my < 1) RT_RAISE(5);
  Engine& e = E();
  e.sync();
  uint8_t b = static_cast<uint8_t>(ch[0]);
  bool dbl = rt::is_lead_byte(b) && ch.size() > 1;
  uint16_t code = dbl ? static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(ch[1])) : b;
  const GlyphImage& g = e.glyphs.get(code, dbl ? 2 : 1, GlyphStyle::kSolid);
  int x0 = round_px(e.to_px_x(x)), y0 = round_px(e.to_px_y(y));
  uint32_t ink = text_rgb(e.fg, e.mode);
  for (int gy = 0; gy < g.h; ++gy)
    for (int gx = 0; gx < g.w; ++gx)
      if (g.alpha[static_cast<size_t>(gy) * g.w + gx] != 0)
        for (int j = 0; j < my; ++j)
          for (int i = 0; i < mx; ++i) e.set_gfx(x0 + gx * mx + i, y0 + gy * my + j, ink);
}

void set_scale(double w, double h) {
  if (!(w > 0) || !(h > 0)) RT_RAISE(5);
  E().scale_w = w;
  E().scale_h = h;
}
void reset_scale() {
  E().scale_w = 0;
  E().scale_h = 0;
}

// ---- window -------------------------------------------------------------------------

Size screen_size() { return E().backend->screen_size(); }
Size outer_size() { return E().backend->outer_size(); }
Size client_size() { return E().backend->client_size(); }
void resize_window(int w, int h) {
  E().backend->resize(w, h);
  E().present(true);
}
void move_window(int x, int y) { E().backend->move(x, y); }
int window_x() { return E().backend->x(); }
int window_y() { return E().backend->y(); }
void hide_window() { E().backend->set_visible(false); }
void show_window() {
  E().backend->set_visible(true);
  E().present(true);
}
bool window_visible() { return E().backend->visible(); }
void set_close_enabled(bool enabled) { E().close_enabled = enabled; }
bool close_enabled() { return E().close_enabled; }
void set_pointer(int shape) {
  E().pointer = shape == kPointerWait ? kPointerWait : kPointerNormal;
  E().backend->set_pointer(E().pointer);
}
int pointer() { return E().pointer; }

// ---- beep, input method, hard copy ----------------------------------------------------

void beep() {
  Engine& e = E();
  // Counted before the backend sounds it, so beep_count includes the beeps of a headless run;
  // RENKIT_BEEP_LOG gets one appended line per beep, the file opened and closed each time.
  ++e.beeps;
  e.backend->beep();
  std::string log = rt::env("RENKIT_BEEP_LOG");
  if (!log.empty()) std::ofstream(log, std::ios::app) << "beep\n";
}
int beep_count() { return E().beeps; }

void set_ime_open(bool open) {
  Engine& e = E();
  e.ime_open = open;
  e.backend->set_ime(open, caret_x(), caret_y(), e.glyphs.cell_h());
  if (!open) set_composition("", 0);  // closing drops what was being composed
}
bool ime_open() { return E().ime_open; }
void set_ime_font(const ImeFont& font) { E().ime_font = font; }
ImeFont ime_font() { return E().ime_font; }
void set_ime_position(int x, int y) {
  Engine& e = E();
  e.ime_x = x;
  e.ime_y = y;
  e.backend->set_ime(e.ime_open, x, y, e.glyphs.cell_h());
}
Point ime_position() { return Point{E().ime_x, E().ime_y}; }
int caret_x() { return cursor_col() * E().glyphs.cell_w(); }
int caret_y() { return cursor_row() * E().glyphs.cell_h(); }

Framebuffer framebuffer() {
  Engine& e = E();
  e.sync();
  return Framebuffer{e.fb_w, e.fb_h, e.fb_};
}
uint32_t pixel(int x, int y) {
  const uint32_t* p = E().composite_at(x, y);
  return p ? *p : 0;
}
Framebuffer window_image(bool cursor_lit) {
  Framebuffer f = framebuffer();
  E().overlay(f.pixels, cursor_lit);
  return f;
}
void set_hardcopy_handler(std::function<void()> handler) { E().hardcopy = std::move(handler); }
void hardcopy() {
  if (E().hardcopy) E().hardcopy();
}

// One line per grid row, empty rows included: control bytes become blanks before the CP932 bytes
// are converted to UTF-8, and trailing blanks are dropped, so 25 rows give 25 lines.
std::string screen_text() {
  Engine& e = E();
  std::string out;
  for (int r = 0; r < e.grid.rows(); ++r) {
    std::string bytes = e.grid.row_bytes(r);
    for (char& c : bytes) {  // control bytes show as nothing on the screen: one row, one line
      auto b = static_cast<uint8_t>(c);
      if (b < 0x20 || b == 0x7F) c = ' ';
    }
    std::string line = rt::utf8(bytes);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

bool write_screen_dump(const std::string& path, std::string* why) {
  // A failed write or close sets cause from errno; the result is true only while cause stays
  // empty.
  const std::string text = screen_text();
  std::string cause;
  if (std::FILE* f = rt::write_regular_file(path, &cause)) {
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !written) cause = std::strerror(errno);
  }
  if (!cause.empty() && why)
    *why = "cannot write the screen dump " + shown_path(path) + ": " + cause;
  return cause.empty();
}

bool write_png(const std::string& path, std::string* why) {
  Engine& e = E();
  // Synced so the snapshot holds text printed since the last render; it is fb_ itself, without the
  // cursor overlay.
  e.sync();
  std::string cause;
  if (write_png_file(path, e.fb_.data(), e.fb_w, e.fb_h, &cause)) return true;
  if (why) *why = "cannot write the snapshot " + shown_path(path) + ": " + cause;
  return false;
}

// ---- panels -------------------------------------------------------------------------

Panel::Panel(int col, int row, int cols, int rows) {
  Engine& e = E();
  Engine::PanelState p;
  p.id = id_ = e.next_panel_id++;
  // The box is clamped into the grid: on 80 columns, col 75 with 10 columns keeps column 75 and 5
  // columns.
  p.col = std::clamp(col, 0, e.grid.cols());
  p.row = std::clamp(row, 0, e.grid.rows());
  p.cols = std::clamp(cols, 0, e.grid.cols() - p.col);
  p.rows = std::clamp(rows, 0, e.grid.rows() - p.row);
  // The saved cells reach out to the whole characters at the box's edges, so that what the
  // panel writes over half of one can be put back.
  int first = p.col, last = p.col + p.cols;
  // first and last are widened over all rows together, so one saved range of columns serves every
  // row of the panel.
  for (int r = p.row; r < p.row + p.rows && p.cols > 0; ++r) {
    if (p.col > 0 && e.grid.at(p.col, r).kind == CellKind::kTrail) first = p.col - 1;
    // A lead at the right edge has its trail just outside: with the box over columns 10 to 19 and
    // a lead at 19, the saved range reaches column 20.
    if (last < e.grid.cols() && e.grid.at(last - 1, r).kind == CellKind::kLead)
      last = p.col + p.cols + 1;
  }
  p.saved_col = first;
  for (int r = p.row; r < p.row + p.rows && last > first; ++r)
    p.saved.push_back(e.grid.cells(first, r, last - first));
  p.cur_col = e.grid.cur_col, p.cur_row = e.grid.cur_row;
  p.cursor_visible = e.cursor_visible;
  p.fg = e.fg, p.bg = e.bg, p.draw = e.draw, p.mode = e.mode;
  e.panels.push_back(std::move(p));
  // The sync renders pending rows; the panel's own rows are then recomposited even if unchanged,
  // so graphics under the box disappear now.
  e.sync();
  int ch = e.glyphs.cell_h();
  e.composite_rows(e.panels.back().row * ch, (e.panels.back().row + e.panels.back().rows) * ch);
  e.changed = true;
}

Panel::~Panel() {
  Engine& e = E();
  auto it = std::find_if(e.panels.begin(), e.panels.end(),
                         [&](const Engine::PanelState& p) { return p.id == id_; });
  if (it == e.panels.end()) return;  // dropped with its grid
  Engine::PanelState p = std::move(*it);
  e.panels.erase(it);
  for (size_t i = 0; i < p.saved.size(); ++i)
    e.grid.put_cells(p.saved_col, p.row + static_cast<int>(i), p.saved[i]);
  e.grid.cur_col = p.cur_col, e.grid.cur_row = p.cur_row;
  e.cursor_visible = p.cursor_visible;
  e.fg = p.fg, e.draw = p.draw, e.mode = p.mode;
  if (e.bg != p.bg) {
    e.bg = p.bg;
    e.grid.mark_all_changed();
  }
  e.restart_blink();
  e.sync();  // the restored rows are changed: rendered and composited with their graphics
}

// ---- cells --------------------------------------------------------------------------

Cell cell(int col, int row) {
  check_cell(col, row);
  const GridCell& g = E().grid.at(col, row);
  Cell c;
  c.byte = g.byte;
  c.lead = g.kind == CellKind::kLead;
  c.trail = g.kind == CellKind::kTrail;
  if (!g.written) {  // a cleared cell: a blank field of the current background
    c.fg = E().fg;
    c.bg = E().bg;
    c.mode = E().mode;
    return c;
  }
  c.fg = g.fg;
  c.bg = g.bg;
  c.mode = g.mode;
  c.reverse = g.mode == 1 || g.mode == 5 || g.fg > 7;
  return c;
}
std::string row_bytes(int row) {
  if (row < 0 || row >= E().grid.rows()) RT_RAISE(5);
  return E().grid.row_bytes(row);
}

void reset_for_test() {
  E();  // the process's first start (exit handler, settings) happens as in a program
  // A new engine: every field at its default, so nothing a test set can reach the next.
  delete g_engine;
  g_engine = new Engine();
  Engine& e = *g_engine;
  // A fixed 640 by 400 headless window, whatever RENKIT_CONSOLE says; no key script is loaded and
  // no exit-file check runs for the new engine.
  e.backend = make_headless_backend(640, 400);
  e.font_name = kDefaultFont;
  e.glyphs.load(e.font_name, static_cast<int>(e.font_size));
  e.grid.resize(80, 25);
  e.throw_on_end = true;
  e.layout();
}

}  // namespace console
