// The settings every program takes at start-up: the five directory prefixes from the
// environment and the console font, font size and colour scheme from the command line.
// Both are read once, before the window is made; nothing is ever written back.
#pragma once

#include <string>

// Directory prefixes (DRVDAT lives in the library: the record modules put it in front
// of every file name). Unset or empty gives "./"; a set value is used unchanged.
extern std::string DRVSYS, DRVUTL, DRVWRK, DRVPWD;

namespace mc {

// What the command line chooses for the console.
struct ConsoleOptions {
  std::string font_name;  // CP932: "ＭＳ 明朝", or "ＭＳ ゴシック" with /FN:1
  float font_size = 16;   // 16, or the largest of the /FS:nn switches given
  int fcolor = 7, bcolor = 0, xcolor = 15;  // 0, 15, 0 with /CC:1
};

// Returns the options a command line (CP932 bytes) asks for. Each switch is found as an
// exact, case-sensitive substring anywhere, never starting on a trail byte.
ConsoleOptions parse_options(const std::string& command_line);

// Returns the prefix for the value of a directory variable: the value itself, or "./"
// when it is empty.
std::string drive_prefix(const std::string& value);

}  // namespace mc

// Reads DRVSYS, DRVDAT, DRVUTL, DRVWRK and DRVPWD from the environment, in that order.
void DRV_SET();

// Sets the library's console font, size and colours from the process's command line.
void OPTION_SET();
