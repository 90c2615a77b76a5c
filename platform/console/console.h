// The character-cell console: a grid of cells holding CP932 bytes with colours, a layer of
// drawn graphics above it, both composited into one RGB framebuffer; keys in, beeps, the
// window, the input method and the mouse pointer. Every text in and out is CP932 bytes.
// One console per process, started on first use; the backend (`RENKIT_CONSOLE`: `sdl` or
// `headless`) only presents the framebuffer and delivers keys. Not thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// ---------------------------------------------------------------------------------------
// Start and end
//
// The console starts on the first call of any routine below: `RENKIT_CONSOLE=sdl` opens a
// window, `headless` keeps everything in memory; unset, it is `sdl` when DISPLAY or
// WAYLAND_DISPLAY is set, else `headless`. The start grid is 80 x 25 cells of a 16-pixel
// font, colours 7/0/15, display mode 4.
//
// Headless key script: `RENKIT_KEYS=file` (or set_key_script()). See "Keys" below.
//
// Exit statuses the console itself ends a program with:
constexpr int kExitNoInput = 2;    // no display and no key script: nothing can answer a
                                   // wait; or a key script refused at start-up (see
                                   // "Keys"); one line on stderr says so
constexpr int kExitScriptEnd = 3;  // the key script is used up and the program waits again;
                                   // the screen is dumped (stderr, RENKIT_SCREEN_DUMP,
                                   // RENKIT_SNAPSHOT) first
//
// At a normal exit (and at both exits above) the console writes the cell grid as UTF-8
// lines to the file named by `RENKIT_SCREEN_DUMP` and the framebuffer as PNG to
// `RENKIT_SNAPSHOT`, when those are set. `RENKIT_BEEP_LOG=file` appends one line "beep"
// per beep, so another process can count them.

// Writes the screen dump / snapshot files now if the settings name them (also done at exit).
void write_exit_files();

// ---------------------------------------------------------------------------------------
// Grid, font, coordinate mode
//
// Cells are (column, row) from (0, 0). A double-byte character takes two cells (lead byte
// in the left one). The scroll region is the whole grid. The cell is font size / 2 pixels
// wide and font size pixels high; the framebuffer is exactly the grid.

// Sets the grid to COLS x ROWS (each 1..255) and clears it; the cursor goes home.
void set_text_size(int cols, int rows);
int cols();
int rows();

// Sets the font by its CP932 name ("ＭＳ ゴシック", "ＭＳ 明朝", or any fontconfig name) and
// its size in pixels (whole, 4..96 after rounding); the screen is redrawn in it.
void set_font(const std::string& name, double size_px);
const std::string& font_name();
double font_size();
int cell_width();   // pixels
int cell_height();  // pixels

// Coordinate mode: 1 pixels, 0 default (cells for text). Drawing is in pixels in both;
// the mode is kept and reported, nothing else depends on it.
void set_coord_mode(int mode);
int coord_mode();

// ---------------------------------------------------------------------------------------
// Cursor and text

// Moves the cursor to (COL, ROW). A column or row off the grid is run-time error 5.
void locate(int col, int row);
// As locate(), then shows or hides the cursor.
void locate(int col, int row, bool visible);
void show_cursor(bool visible);
int cursor_col();
int cursor_row();
bool cursor_visible();

// Writes TEXT (CP932) at the cursor in the current colours and display mode, moving the
// cursor on; at the end of a row it wraps to the next, below the last row the grid scrolls
// up. A double-byte character never straddles rows (it moves to the next row whole).
// Text overwrites the cells' text only: drawn graphics stay.
void print(std::string_view text);
// As print(), then a line end: the cursor goes to column 0 of the next row (scrolling
// below the last row).
void print_line(std::string_view text);

// Clears text and drawn graphics; cursor home. Cleared cells (also those a scroll brings in
// and those of a new grid) show the current background colour, whenever it is set.
void cls();
// Clears the drawn graphics only; the text stays.
void clear_graphics();

// ---------------------------------------------------------------------------------------
// Colour
//
// Foreground (text) 0..15, background 0..15, drawing colour 0..15, display mode 0, 1, 4, 5.
// Text colour = foreground AND 7 from the mode's table: modes 0, 1 grey, dark blue, red,
// magenta, green, cyan, yellow, light grey; modes 4, 5 black, blue, red, magenta, green,
// cyan, yellow, white. Background and drawing colours 0..15 from the 16-colour palette:
// black, grey, dark blue, blue, dark red, red, dark magenta, magenta, dark green, green,
// dark cyan, cyan, dark yellow, yellow, light grey, white.
// Modes 1 and 5, or a foreground above 7: reverse video (text in the background colour on
// a field of the text colour). Cells keep the colours they were written with; cells not
// written since the last clear show the current background.
constexpr int kKeep = -1;  // "leave this setting as it is"
// Sets any of the four (kKeep keeps one). A mode of 2 or 3, or any value out of range, is
// run-time error 5 (nothing changes).
void color(int fg, int bg = kKeep, int draw = kKeep, int mode = kKeep);
int fg_color();
int bg_color();
int draw_color();
int display_mode();
// 0xRRGGBB of palette entry 0..15 (background and drawing colours).
uint32_t palette_rgb(int index);
// 0xRRGGBB of text colour FG in display MODE.
uint32_t text_rgb(int fg, int mode);

// ---------------------------------------------------------------------------------------
// Graphics (the layer above the text; all coordinates in pixels of the client area, or in
// the units set by set_scale(); fractions round to the nearest pixel, halves away from 0).

// Pen styles of line() and box().
enum PenStyle { kSolid = 0, kDash = 1, kDot = 2, kDashDot = 3, kDashDotDot = 4, kInvisible = 5 };
constexpr int kDrawColor = -1;  // "the drawing colour" for the colour arguments below

// A line from (X1, Y1) to (X2, Y2), both ends included, in pen STYLE 0..5; any other
// STYLE draws nothing.
void line(double x1, double y1, double x2, double y2, int style, int color = kDrawColor);
// The outline of the box with corners (X1, Y1) and (X2, Y2), as line().
void box(double x1, double y1, double x2, double y2, int style, int color = kDrawColor);
// Sets one pixel. A point off the client area does nothing.
void pset(double x, double y, int color = kDrawColor);
// Returns 0 if the composite pixel has the background colour, else -1 (off the area: 0).
int point(double x, double y);
// Draws the first character of CH in the text colour with its top-left corner at (X, Y),
// magnified MX times across and MY times down (whole factors >= 1), onto the graphics layer
// (only the glyph's own pixels; no field behind it).
void draw_char(double x, double y, std::string_view ch, int mx, int my);
// Lets (0, 0)-(W, H) address the client area, that is the grid's pixels (W, H > 0; a unit is
// framebuffer width / W pixels).
void set_scale(double w, double h);
// Back to the pixel scale.
void reset_scale();

// ---------------------------------------------------------------------------------------
// Window (pixels). Headless: a 1920 x 1080 screen, a frame of 8 px each side and a 31-px
// title bar (outer = client + 16 x 39). SDL: the real display and window.
struct Size {
  int w = 0, h = 0;
};
Size screen_size();
Size outer_size();
Size client_size();
// Resizes the window to an outer size, keeping its position.
void resize_window(int outer_w, int outer_h);
// Moves the window's top-left corner to (X, Y) on the screen.
void move_window(int x, int y);
int window_x();
int window_y();
void hide_window();
void show_window();
bool window_visible();
// The window's close button: when disabled, close requests are ignored; when enabled
// (the start), a close request ends the program with status 1.
void set_close_enabled(bool enabled);
bool close_enabled();

// Mouse pointer shapes; any other value shows the normal pointer.
enum PointerShape { kPointerNormal = 0, kPointerWait = 2 };  // wait: the hourglass
void set_pointer(int shape);
int pointer();

// ---------------------------------------------------------------------------------------
// Beep, input method, hard copy

// The window sounds a short tone (nothing where the machine has no audio device); beeps in
// a row sound one after the other, each its own tone. Headless: counted and logged only.
void beep();
int beep_count();  // beeps since start (or since the test kit's last reset)

// Input method: open or closed. The window takes printable keys as the desktop's keyboard
// layout gives them in both modes: closed, straight from the keys; open, through the
// desktop's input method, whose text being composed shows at the position of
// set_ime_position() (or the cursor cell) until it is committed or cancelled.
void set_ime_open(bool open);
bool ime_open();
// The composition font (face name as CP932 bytes, height in pixels).
struct ImeFont {
  std::string face;
  int height = 0;
};
void set_ime_font(const ImeFont& font);
ImeFont ime_font();
// Places the composition window with its top-left at pixel (X, Y) of the client area.
void set_ime_position(int x, int y);
struct Point {
  int x = -1, y = -1;
};
// Where set_ime_position() last placed the composition window; (-1, -1) when it has not
// been placed since the start (or the test kit's last reset).
Point ime_position();
// The caret: the top-left pixel of the cursor cell, in client pixels.
int caret_x();
int caret_y();

// The input method's text being composed, UTF-8 (empty: none). CURSOR and the converted
// segment [SEG_START, SEG_START + SEG_LEN) count characters (SEG_LEN 0: no segment).
// The window's backend sets it as the input method reports it; tests may too.
void set_composition(std::string_view utf8, int cursor, int seg_start = 0, int seg_len = 0);

// A copy of the composite framebuffer: W x H pixels of 0xRRGGBB, row by row.
struct Framebuffer {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
// The framebuffer as pixel reads, snapshots and hard copies see it (no cursor, nothing
// being composed).
Framebuffer framebuffer();
// One pixel of that framebuffer as 0xRRGGBB, read in place (nothing is copied); 0 off it.
uint32_t pixel(int x, int y);
// What the window shows: the framebuffer with the text being composed at its place and the
// cursor, when shown, in the blink phase CURSOR_LIT: a bar in the drawing colour over the
// lower quarter of the cursor cell (at least 3 pixel rows), so it stands out from the
// one-pixel field underlines and from text. The window blinks it about twice a second and
// keeps it lit while the cursor moves.
Framebuffer window_image(bool cursor_lit);
// Screen hard copy: calls the handler that the printer registered (it reads framebuffer());
// without one it does nothing.
void set_hardcopy_handler(std::function<void()> handler);
void hardcopy();

// Screen dump: the grid's rows as UTF-8 lines (trailing blanks dropped, control bytes
// shown as blanks, so a row is always one line), '\n' after each.
std::string screen_text();
// Writes the screen dump, or the framebuffer as a PNG file, to the file PATH (UTF-8). PATH
// must name a regular file or nothing: a symbolic link, a FIFO, a device or a socket there
// is neither followed, waited on, written to nor replaced. Returns false on failure, with
// *WHY (when given) the line that says so, naming the file (as shown_path() shows it, on
// one line) and the cause.
bool write_screen_dump(const std::string& path, std::string* why = nullptr);
bool write_png(const std::string& path, std::string* why = nullptr);

// ---------------------------------------------------------------------------------------
// Keys
//
// Codes: printable characters as their bytes (a double-byte character is two keys, lead
// byte first); the named keys below.
constexpr int KC_ENTER = 13;
constexpr int KC_ESC = 27;
constexpr int KC_BS = 8;
constexpr int KC_UP = 30;
constexpr int KC_DOWN = 31;
constexpr int KC_LEFT = 29;
constexpr int KC_RIGHT = 28;
constexpr int KC_HOME = 11;
constexpr int KC_INS = 18;
constexpr int KC_DEL = 127;   // also Ctrl+Backspace
constexpr int KC_CLEAR = 12;  // Shift+Home, keypad Clear
constexpr int KC_PGUP = 19;
constexpr int KC_PGDN = 20;
constexpr int KC_END = 21;
constexpr int kNoKey = -1;

// Non-blocking read: the next pending key, or kNoKey. Never echoed. Headless: a scripted
// key is never handed to this read (so a drain cannot eat the script), except a marked one.
int inkey();
// Blocking read of one key (not echoed). This is a wait point.
int getkey();
// The idle step of a wait loop built on inkey() (`while ((k = inkey()) < 0) idle();`):
// the SDL backend sleeps until an event or a few milliseconds pass; headless, this is a
// wait point that makes the next scripted key pending.
void idle();
// The wait loop above: returns the first key that arrives.
int wait_key();

// Headless key script, UTF-8 text. Plain text is typed as its CP932 bytes (line breaks in
// the script are ignored, "{{" types "{"); a script file that is not UTF-8 is taken to be
// CP932 and its text typed as it stands. Items in braces:
//   {Enter} {Esc} {BS} {Up} {Down} {Left} {Right} {Home} {Ins} {Del} {Clear} {PgUp}
//   {PgDn} {End} {Tab} {Space}   named keys (any letter case; also {Escape} {Return}
//            {Backspace} {Insert} {Delete} {PageUp} {PageDown});  {Key:NN} key code NN
//   {!X}     a marked key (X a key name or one character): it becomes pending as soon as
//            the keys before it have been read, so a drain or a non-blocking read sees it
//            (keys typed ahead, e.g. ESC while a program prints)
//   {Dump:FILE} {Snap:FILE}   at the wait point where they come up, write the screen dump
//            (UTF-8) or a PNG snapshot to FILE, then go on with the next item
//   {Polls:N}  the program's next N non-blocking reads find no key; then the item is gone,
//            so that a marked key after it comes up while the program works without
//            waiting (ESC during a search), past the drains of the keys before it; at a
//            wait point it is gone at once
//   {Sync:NAME}   at the wait point where it comes up: in process, call the sync handler
//            with NAME; in another process, create "$RENKIT_SYNC_DIR/NAME.ready" (the
//            working directory when unset) and wait until "NAME.go" exists there (at most
//            60 s; then the run ends as if the script were used up)
// A scripted key is handed over only at a wait point (getkey(), idle()). A wait point
// with the script used up ends the run (kExitScriptEnd; in process: throws ScriptEnded).
// The file RENKIT_KEYS names must be a regular file (or a symbolic link to one) of at most
// 1 MiB (kMaxKeyScriptBytes, keyscript.h). A missing file, a directory, a FIFO, a device or
// a socket, a larger file, or a bad item ends the program at start-up, before it waits for
// anything, with one line naming the file and the cause (kExitNoInput).
struct ScriptEnded : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Sets the key script (UTF-8 text as above), replacing any script and pending keys.
// Throws std::invalid_argument for an unknown item.
void set_key_script(std::string_view script);
// True when a key script is set (RENKIT_KEYS or set_key_script()).
bool has_key_script();
// Calls HOOK at every wait point, before a scripted key is handed over (nullptr: none).
void set_wait_hook(std::function<void()> hook);
// Handles {Sync:NAME} items in process (nullptr: the file handshake above).
void set_sync_handler(std::function<void(const std::string&)> handler);
// In process: end of script throws ScriptEnded instead of ending the process.
void set_throw_on_script_end(bool enabled);
// Makes key KEY pending now, as if typed (tests and backends).
void push_key(int key);

// ---------------------------------------------------------------------------------------
// Panels
//
// A panel is a box of cells shown over the screen for a while (the printer's set-up panel,
// a notice). While it is open, what was drawn on the graphics layer under its box is hidden
// (kept, not shown), so that what is written into its cells shows clean, in the window, in
// pixel reads and in snapshots. Closing it (the object's end, also by an exception) puts
// back the cells it covered, the cursor and its visibility, the colours and the display
// mode, and shows the drawn graphics under it again: the screen is as it was. Panels may
// nest; a new grid size ends every open panel without putting anything back.
class Panel {
 public:
  // Opens a panel over COLS x ROWS cells from (COL, ROW), cut to the grid.
  Panel(int col, int row, int cols, int rows);
  ~Panel();
  Panel(const Panel&) = delete;
  Panel& operator=(const Panel&) = delete;

 private:
  int id_ = 0;
};

// ---------------------------------------------------------------------------------------
// Cell inspection (screen dumps, tests)
struct Cell {
  uint8_t byte = ' ';            // the byte in this cell (lead or trail byte of a double-byte char)
  bool lead = false;             // first cell of a double-byte character
  bool trail = false;            // second cell of a double-byte character
  int fg = 7, bg = 0, mode = 4;  // colours and display mode it was written with
  bool reverse = false;          // shown in reverse video
};
Cell cell(int col, int row);
// The bytes of row ROW (CP932, cols() bytes).
std::string row_bytes(int row);

// Replaces the console for the next test by a new engine in its start state (every setting
// at its default, no script, no hooks, no panels, beep count 0), headless, 80 x 25, 16-px
// font; a used-up script throws ScriptEnded. Tests only.
void reset_for_test();

}  // namespace console
