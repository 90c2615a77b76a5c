// Test kit of the console, for the library's unit tests (in process) and the programs'
// end-to-end tests (another process). In process: a fresh headless console per test with a
// key script given as text; a used-up script throws console::ScriptEnded. Out of process:
// run an executable under the headless console with a key script and read back its exit
// status, final screen dump and beeps; the run is killed at its time limit, never hangs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console/console.h"

namespace console::testkit {

// ---- in process ----------------------------------------------------------------------

// Resets the console to a headless one of COLS x ROWS cells (16-px font, colours 7/0/15,
// mode 4, cursor home and hidden, beep count 0, no hooks) with key script SCRIPT (syntax in
// console.h). Call at the start of every test.
void start(int cols, int rows, std::string_view script = "");
// Row R as CP932 bytes (exactly cols() bytes) and as UTF-8 (trailing blanks kept).
std::string row(int r);
std::string row_utf8(int r);
// The text of ROW from COL, LEN bytes (CP932).
std::string text_at(int col, int row, int len);
// The whole screen as UTF-8 lines (the screen dump).
std::string screen();
// The cell's byte, halves and attributes (reverse video etc.).
inline Cell cell(int col, int row) { return console::cell(col, row); }
// The composite pixel at (X, Y) as 0xRRGGBB (0 off the framebuffer); copies nothing.
inline uint32_t pixel(int x, int y) { return console::pixel(x, y); }
// Beeps since start().
inline int beeps() { return console::beep_count(); }

// ---- another process -------------------------------------------------------------------

// Fill it member by member (g++ 12 warns on designated initializers that leave members out).
struct RunSpec {
  std::string exe;                                       // path of the executable
  std::vector<std::string> args;                         // its arguments
  std::vector<std::pair<std::string, std::string>> env;  // added to (and overriding) ours
  std::string keys;                                      // the key script (UTF-8)
  std::string cwd;                                       // working directory ("" = ours)
  int time_limit_ms = 20000;  // killed after this (five times as long under the sanitizers)
  // Called for each {Sync:NAME} item when the program reaches it; the program goes on when
  // this returns (e.g. after changing a record file from the test).
  std::function<void(const std::string& name)> on_sync;
};

struct RunResult {
  int exit_status = -1;  // the exit status; -1 when killed by a signal or the time limit
  bool timed_out = false;
  std::string screen;              // final screen dump, UTF-8 lines (RENKIT_SCREEN_DUMP)
  std::vector<std::string> lines;  // the same, one string per row
  int beeps = 0;                   // beeps of the run (RENKIT_BEEP_LOG)
  std::string out, err;            // the program's stdout and stderr
};

// Runs SPEC.exe under the headless console (RENKIT_CONSOLE=headless) with the key script.
RunResult run(const RunSpec& spec);

}  // namespace console::testkit
