// Screen services over the console.
#include "masters/common/screen.h"

#include "platform/console/console.h"
#include "platform/runtime/cp932.h"
#include "renkit/renkit.h"

namespace mc {

void screen_put(int col, int row, const std::string& text) {
  console::locate(col, row, false);
  // Cells left on the row from COL: on an 80-column grid, col 75 leaves 5, and whole_chars_prefix
  // keeps at most that many bytes without splitting a double-byte character. A COL at or past the
  // edge prints nothing, though locate has already moved the cursor.
  int room = console::cols() - col;
  if (room <= 0) return;
  console::print(std::string_view(text).substr(0, rt::whole_chars_prefix(text, room)));
}

// The UTF-8 text is converted to CP932 before screen_put clips it, so the column limit counts
// CP932 bytes, not UTF-8 ones.
void screen_put_u8(int col, int row, const char* utf8) { screen_put(col, row, rt::cp932(utf8)); }

void screen_blanks(int col, int row, int n) { screen_put(col, row, std::string(n, ' ')); }

void screen_put_name(int col, int row, const std::string& text) {
  std::string shown = text;
  for (size_t i = 0; i < shown.size(); ++i) {
    auto b = static_cast<uint8_t>(shown[i]);
    // A lead byte in the last position has no trail to skip, so it is tested as a control byte
    // like any other byte.
    if (rt::is_lead_byte(b) && i + 1 < shown.size()) {
      ++i;  // a trail byte is never a control byte, but it may look like one to a scan
      continue;
    }
    if (b < 0x20 || b == 0x7F) shown[i] = ' ';
  }
  screen_put(col, row, shown);
}

void screen_clear_graphics() { console::clear_graphics(); }

void screen_clear_all() { console::cls(); }

void screen_mode(int mode) { console::color(console::kKeep, console::kKeep, console::kKeep, mode); }

void beep() { console::beep(); }

void screen_wait_any_key() { console::wait_key(); }

int screen_wait_key() { return console::wait_key(); }

void screen_hard_copy() { console::hardcopy(); }

void screen_cell_mode() { console::set_coord_mode(0); }

int16_t job_row() { return static_cast<int16_t>(G_CRT_ROWS - 2); }

void yes_enter_draw(int col) { screen_put(col, job_row(), kYesEnter); }

int16_t answer_input(int16_t& value, int16_t digits, int16_t max) {
  return NUME_INT(value, kAnswerCol, job_row(), digits, 0, 0, max);
}

}  // namespace mc
