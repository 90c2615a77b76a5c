// A small program for the SDL2 window tests:
//   console_sdl_probe OUTDIR [MODE [FONT_SIZE [CC [IME]]]]
// Every mode signals OUTDIR/ready at its first wait.
//   (no MODE)  opens the window as the start-up chain does (80 x 28 cells of 16 px), draws
//              text, writes its framebuffer to OUTDIR/fb.png, then records the codes of four
//              keys, opens the input method, records one more key (OUTDIR/keys.txt) and ends.
//   field      a 40 x 10 grid in FONT_SIZE px (16) and the colour scheme CC (0: 7/0/15,
//              1: 0/15/0) with a filled, underlined field "ABCD" at (10, 3); with the input
//              method open (IME 1, the default) or closed (0) and the cursor shown at
//              (12, 3), records every key until ESC (added to OUTDIR/keys.txt, codes one by
//              one as they come).
//   beep       beeps twice, then waits for one key.
//   tls        no window: loads a module whose thread-local block the heap gives at the
//              16th byte of a page (OUTDIR/tls.txt says "placed", or "missed" where the heap
//              did not give that spot back) and ends; in a sanitizer build, run it with
//              the quarantine off (ASAN_OPTIONS=quarantine_size_mb=0:
//              thread_local_quarantine_size_kb=0), so that a freed block comes back.
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/runtime/cp932.h"

namespace {

void signal_ready_at_first_wait(const std::string& dir) {
  console::set_wait_hook([dir, signalled = false]() mutable {
    if (!signalled) std::ofstream(dir + "/ready") << "ready\n";
    signalled = true;
  });
}

void fit_window() {
  console::Size out = console::outer_size(), cli = console::client_size();
  console::resize_window(console::cols() * console::cell_width() + out.w - cli.w,
                         console::rows() * console::cell_height() + out.h - cli.h);
  console::move_window(20, 30);
  console::hide_window();
  console::show_window();
}

int window(const std::string& dir) {
  console::set_font(rt::cp932("ＭＳ ゴシック"), 16);
  console::set_text_size(80, 28);
  fit_window();
  console::locate(2, 2);
  console::print(rt::cp932("漢字テキスト ABC 表示確認"));
  console::color(7, 0, 15, 5);
  console::locate(2, 4);
  console::print(rt::cp932("  反転表示  "));
  console::color(7, 0, 15, 4);
  console::box(7, 79, 400, 120, console::kSolid);
  console::write_png(dir + "/fb.png");
  signal_ready_at_first_wait(dir);
  std::ofstream keys(dir + "/keys.txt");
  for (int i = 0; i < 4; ++i) keys << console::getkey() << " " << std::flush;
  console::set_ime_open(true);
  keys << console::getkey() << "\n";
  return 0;
}

int field(const std::string& dir, int size, bool light, bool ime) {
  console::set_font(rt::cp932("ＭＳ ゴシック"), size);
  console::set_text_size(40, 10);
  if (light)
    console::color(0, 15, 0, 4);
  else
    console::color(7, 0, 15, 4);
  console::cls();
  fit_window();
  const int col = 10, row = 3, width = 4;
  console::locate(col, row);
  console::print("ABCD");
  int cw = console::cell_width(), ch = console::cell_height();
  console::line(col * cw - 1, (row + 1) * ch - 1, (col + width) * cw - 1, (row + 1) * ch - 1,
                console::kSolid);
  console::set_ime_open(ime);
  signal_ready_at_first_wait(dir);
  std::ofstream keys(dir + "/keys.txt", std::ios::app);
  for (int k = 0; k != console::KC_ESC;) {
    console::locate(col + 2, row, true);
    console::set_ime_position((col + 2) * cw, row * ch);
    k = console::getkey();
    keys << k << " " << std::flush;
  }
  return 0;
}

int beep(const std::string& dir) {
  console::set_text_size(20, 4);
  fit_window();
  signal_ready_at_first_wait(dir);
  console::beep();
  console::beep();
  console::getkey();
  return 0;
}

// Places the module's block of this thread at the 16th byte of a page: takes 24-byte heap
// blocks until one starts there, gives it back and uses the module's block at once, so that
// its allocation takes that spot.
int tls(const std::string& dir) {
  void* lib = dlopen(SDL_PROBE_TLS_MODULE, RTLD_NOW);
  auto* block = lib ? reinterpret_cast<void* (*)()>(dlsym(lib, "probe_tls_block")) : nullptr;
  if (!block) return 3;
  std::vector<void*> held;
  std::uintptr_t spot = 0;
  while (!spot && held.size() < 100000) {
    void* p = std::malloc(24);
    if (reinterpret_cast<std::uintptr_t>(p) % 4096 == 16) {
      spot = reinterpret_cast<std::uintptr_t>(p);
      std::free(p);
    } else {
      held.push_back(p);
    }
  }
  bool placed = spot && reinterpret_cast<std::uintptr_t>(block()) == spot;
  for (void* p : held) std::free(p);
  std::ofstream(dir + "/tls.txt") << (placed ? "placed" : "missed") << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string dir = argv[1], mode = argc > 2 ? argv[2] : "";
  if (mode.empty()) return window(dir);
  auto arg = [&](int i, int fallback) { return argc > i ? std::stoi(argv[i]) : fallback; };
  if (mode == "field") return field(dir, arg(3, 16), arg(4, 0) == 1, arg(5, 1) == 1);
  if (mode == "beep") return beep(dir);
  if (mode == "tls") return tls(dir);
  return 2;
}
