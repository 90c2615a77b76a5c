// A small program for the SDL2 window test: opens the window as the start-up chain does
// (80 x 28 cells of 16 px), draws text, writes its framebuffer to OUTDIR/fb.png, signals
// OUTDIR/ready at its first wait, then records the codes of four keys, opens the input
// method, records one more key (OUTDIR/keys.txt) and ends.
#include <fstream>
#include <string>

#include "platform/console/console.h"
#include "platform/runtime/cp932.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string dir = argv[1];
  console::set_font(rt::cp932("ＭＳ ゴシック"), 16);
  console::set_text_size(80, 28);
  console::Size out = console::outer_size(), cli = console::client_size();
  console::resize_window(640 + out.w - cli.w, 448 + out.h - cli.h);
  console::move_window(20, 30);
  console::hide_window();
  console::show_window();
  console::locate(2, 2);
  console::print(rt::cp932("漢字テキスト ABC 表示確認"));
  console::color(7, 0, 15, 5);
  console::locate(2, 4);
  console::print(rt::cp932("  反転表示  "));
  console::color(7, 0, 15, 4);
  console::box(7, 79, 400, 120, console::kSolid);
  console::write_png(dir + "/fb.png");
  bool signalled = false;
  console::set_wait_hook([&] {
    if (!signalled) std::ofstream(dir + "/ready") << "ready\n";
    signalled = true;
  });
  std::ofstream keys(dir + "/keys.txt");
  for (int i = 0; i < 4; ++i) keys << console::getkey() << " " << std::flush;
  console::set_ime_open(true);
  keys << console::getkey() << "\n";
  return 0;
}
