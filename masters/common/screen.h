// Screen services the programs share beyond the library's routines: positioned text with
// the cursor hidden (clipped at the grid's last column, never wrapping or scrolling),
// the clears, the display mode, the key waits, the screen hard copy, the console's
// coordinate mode, and the cells every program's confirmation uses on the job row.
#pragma once

#include <cstdint>
#include <string>

namespace mc {

// Prints CP932 TEXT at (COL,ROW) with the cursor hidden, in the current display mode.
// Text that would pass the last column is cut there (never half a character).
void screen_put(int col, int row, const std::string& text);

// As screen_put, with the text written as UTF-8 in the source (the system's own texts).
void screen_put_u8(int col, int row, const char* utf8);

// N single-byte blanks from (COL,ROW).
void screen_blanks(int col, int row, int n);

// As screen_put, with control bytes (0x00-0x1F, 0x7F) shown as blanks: for text read
// from files, such as the category names.
void screen_put_name(int col, int row, const std::string& text);

// Clears the drawn lines and boxes; the text stays.
void screen_clear_graphics();

// Clears the whole screen, text and drawn lines; the cursor goes home.
void screen_clear_all();

// Sets the display mode of the text printed next (G_CRT_ATTR, G_CRT_MSG_ATTR).
void screen_mode(int mode);

// One audible beep.
void beep();

// Waits until a key is pressed and drops it.
void screen_wait_any_key();

// Waits until a key is pressed and returns its code (a key typed ahead ends it at once).
int screen_wait_key();

// Prints a hard copy of the console screen on the printer object's printer.
void screen_hard_copy();

// Text positions in character cells (the console's default coordinate mode).
void screen_cell_mode();

// The job row's confirmation cells (row G_CRT_ROWS-2 of an 80-column screen): the answer
// cell at column 70, where YES_ANS and a page number are typed, and "Yes : Enter" before
// it, usually from column 56.
constexpr int16_t kAnswerCol = 70;
constexpr int16_t kYesEnterCol = 56;
inline constexpr char kYesEnter[] = "Yes : Enter";

// The job row, G_CRT_ROWS - 2.
int16_t job_row();

// Prints "Yes : Enter" on the job row from COL.
void yes_enter_draw(int col = kYesEnterCol);

// Reads VALUE (DIGITS digits, 0 to MAX) in the answer cell with NUME_INT; returns the
// ending key.
int16_t answer_input(int16_t& value, int16_t digits = 1, int16_t max = 0);

}  // namespace mc
