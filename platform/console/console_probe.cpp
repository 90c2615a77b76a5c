// A small program for the console's out-of-process tests: shows a title, then shows the code
// of every key it reads (blocking reads) on row 2, beeps on ESC, and ends on Enter with
// status 0. With the argument "drain" it empties the pending keys before every read.
#include <cstring>
#include <string>

#include "platform/console/console.h"
#include "platform/runtime/cp932.h"

int main(int argc, char** argv) {
  bool drain = argc > 1 && std::strcmp(argv[1], "drain") == 0;
  console::set_text_size(40, 5);
  console::locate(0, 0);
  console::print(rt::cp932("キー確認"));
  std::string seen;
  while (true) {
    if (drain)
      while (console::inkey() != console::kNoKey) {
      }
    int k = console::getkey();
    if (k == console::KC_ENTER) break;
    if (k == console::KC_ESC) console::beep();
    seen += std::to_string(k) + " ";
    console::locate(0, 2);
    console::print(seen);
  }
  return 0;
}
