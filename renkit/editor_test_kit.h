// Shared set-up of the line and editor tests: a fresh headless 80 x 25 console with the
// library's console variables to match, a key script per test, and readers of the screen.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/testkit.h"
#include "platform/runtime/cp932.h"
#include "renkit/renkit.h"
#include "renkit/renkit_test_kit.h"

namespace edtest {

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { rktest::start(80, 25); }
  void TearDown() override { console::set_wait_hook(nullptr); }

  // Sets the key script; keys are typed one per wait.
  void keys(const std::string& script) { console::set_key_script(script); }

  // N bytes of row ROW from column COL, as UTF-8 for readable failures.
  static std::string screen(int col, int row, int n) {
    return rt::utf8(console::row_bytes(row).substr(col, n));
  }

  // Where the cursor stands at a wait point, and whether it is shown.
  struct Cursor {
    int col, row;
    bool visible;
    bool operator==(const Cursor&) const = default;
  };

  // Row ROW and the cursor as they stand at each wait point (what an operator sees while
  // a wait is open).
  void watch_row(int row) {
    seen_.clear();
    cursors_.clear();
    console::set_wait_hook([this, row] {
      seen_.push_back(console::row_bytes(row));
      cursors_.push_back({console::cursor_col(), console::cursor_row(), console::cursor_visible()});
    });
  }
  std::vector<std::string> seen_;
  std::vector<Cursor> cursors_;
};

}  // namespace edtest
