// Screen services the programs share beyond the library's routines: positioned text with
// the cursor hidden (clipped at the grid's last column, never wrapping or scrolling),
// the clear of the drawn lines, the any-key wait, and the console's coordinate mode.
#pragma once

#include <cstdint>
#include <string>

namespace mc {

// Prints CP932 TEXT at (COL,ROW) with the cursor hidden, in the current display mode.
// Text that would pass the last column is cut there (never half a character).
void screen_put(int col, int row, const std::string& text);

// As screen_put, with control bytes (0x00-0x1F, 0x7F) shown as blanks: for text read
// from files, such as the category names.
void screen_put_name(int col, int row, const std::string& text);

// Clears the drawn lines and boxes; the text stays.
void screen_clear_graphics();

// Clears the whole screen, text and drawn lines; the cursor goes home.
void screen_clear_all();

// One audible beep.
void beep();

// Waits until a key is pressed and drops it.
void screen_wait_any_key();

// Text positions in character cells (the console's default coordinate mode).
void screen_cell_mode();

}  // namespace mc
