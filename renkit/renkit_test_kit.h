// The library's start for every test above the console: a new headless console (the console
// test kit's start), the library's console and print globals as a program finds them when it
// starts, no printer object, and on request a recording printer. A test that calls start()
// sees nothing that an earlier test in the same process set.
#pragma once

#include <memory>
#include <string_view>

#include "platform/console/testkit.h"
#include "platform/printer/recording.h"
#include "platform/runtime/cp932.h"
#include "renkit/renkit.h"

namespace rktest {

// A new headless console of COLS x ROWS with key script SCRIPT (a used-up script throws
// console::ScriptEnded); G_CRT_COLS and G_CRT_ROWS match it, every other G_CRT_* and G_PRN_*
// global, G_PRN_FONT and PRN_ABT hold their start values, and PRN_OBJ is empty.
inline void start(int cols = 80, int rows = 25, std::string_view script = "") {
  console::testkit::start(cols, rows, script);
  G_CRT_COLS = static_cast<int16_t>(cols);
  G_CRT_ROWS = static_cast<int16_t>(rows);
  G_CRT_FONT_NAME = rt::cp932("ＭＳ 明朝");
  G_CRT_FONT_SIZE = 16;
  G_CRT_FCOLOR = 7;
  G_CRT_BCOLOR = 0;
  G_CRT_XCOLOR = 15;
  G_CRT_ATTR = 4;
  G_CRT_MSG_ATTR = 5;
  G_CRT_FONT_W = G_CRT_CHR_W = G_CRT_CHR_H = G_CRT_WIN_W = G_CRT_WIN_H = 0;
  G_CRT_SCR_W = G_CRT_SCR_H = G_CRT_OUT_W = G_CRT_OUT_H = 0;
  G_CRT_CLI_W = G_CRT_CLI_H = G_CRT_NEW_W = G_CRT_NEW_H = 0;
  G_PRN_FONT_NAME = rt::cp932("ＭＳ 明朝");
  G_PRN_FONT_SIZE = 10;
  G_PRN_KNJ_W = G_PRN_W2 = G_PRN_HH = G_PRN_SUB_OFS = G_PRN_LINE = 0;
  G_PRN_FONT = PRN_FONT_T{10, 0, 0, 0, 0, {}};
  PRN_ABT = 0;
  PRN_OBJ.reset();
}

// Makes PRN_OBJ a recording printer and returns its log; DIALOG answers its set-up dialog
// (none: OK with the setup unchanged).
inline std::shared_ptr<prn::Recording> record_prints(prn::SetupDialog dialog = nullptr) {
  auto log = std::make_shared<prn::Recording>();
  PRN_OBJ = prn::make_recording_printer(log, std::move(dialog));
  return log;
}

}  // namespace rktest
