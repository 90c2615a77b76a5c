// Sample screen: Japanese text, a reverse-video line and a box, written as a PNG snapshot
// of the console framebuffer. Usage: console_sample OUT.png [FONT_SIZE]
#include <cstdio>
#include <cstdlib>

#include "platform/console/console.h"
#include "platform/runtime/cp932.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: console_sample OUT.png [FONT_SIZE]\n");
    return 2;
  }
  // A missing size argument gives the start font size of 16 pixels; set_font rounds it to whole
  // pixels.
  double size = argc > 2 ? std::atof(argv[2]) : 16;
  console::set_font(rt::cp932("ＭＳ ゴシック"), size);
  console::set_text_size(80, 28);
  console::color(7, 0, 15, 4);
  console::locate(18, 2);
  console::print(rt::cp932("＊＊＊＊　取引先データ　画面問合せ　＊＊＊＊"));
  console::locate(70, 2);
  console::print("[PTVIEW]");
  console::locate(4, 6);
  console::print(rt::cp932("取引先ＣＤ : 000123   株式会社　サンプル商事  ｶﾌﾞｼｷｶﾞｲｼｬ"));
  console::locate(4, 8);
  console::print(rt::cp932("住所 : 東京都千代田区丸の内１－１－１"));
  // Read after set_font, because the cell follows the font: size / 2 wide and size high, so 8 x 16
  // at 16 px.
  int cw = console::cell_width(), ch = console::cell_height();
  // Corners on the last pixel of the cells before them: at 16 px, (15, 79) to (623, 159), framing
  // rows 5 to 9.
  console::box(2 * cw - 1, 5 * ch - 1, 78 * cw - 1, 10 * ch - 1, console::kSolid);
  // Runs along the last pixel row of row 6, under the customer line (y = 111 at 16 px).
  console::line(4 * cw - 1, 7 * ch - 1, 50 * cw - 1, 7 * ch - 1, console::kDot);
  // Mode 5 is reverse video: the closing notice shows as text on a field of the text colour.
  console::color(7, 0, 15, 5);
  console::locate(10, 26);
  console::print(rt::cp932("  プ ロ グ ラ ム を 終 了 し ま す  ！  "));
  console::color(7, 0, 15, 4);
  if (!console::write_png(argv[1])) {
    std::fprintf(stderr, "console_sample: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
