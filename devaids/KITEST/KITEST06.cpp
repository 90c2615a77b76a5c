// KITEST06, the text-screen settings screen: eight fields (window position, rows, three
// colours, intensity, font name, font size) that, once confirmed, set the library's
// console variables and rebuild the console window with them.
#include <cmath>

#include "devaids/KITEST/kitest.h"
#include "masters/common/screen.h"
#include "platform/runtime/cp932.h"
#include "platform/runtime/numconv.h"
#include "renkit/renkit.h"

namespace {

using mc::screen_put;
using mc::screen_put_u8;

// One field: its row, digits, range and first-display picture.
struct Field {
  int16_t row, dig, min, max;
  const char* pic;
};
constexpr Field kFields[8] = {
    {6, 1, 0, 2, "#"},      // window position: 0 top left, 1 top right, 2 centred
    {8, 2, 26, 32, "##"},   // rows
    {10, 2, 0, 15, "##"},   // text colour
    {12, 2, 0, 15, "##"},   // background colour
    {14, 2, 0, 15, "##"},   // foreground colour
    {16, 1, 0, 1, "#"},     // attribute: 0 normal, 1 low intensity
    {18, 1, 0, 1, "#"},     // font name: 0 Mincho, 1 Gothic
    {20, 2, 12, 24, "##"},  // font size
};
enum { kPos, kRows, kFcolor, kBcolor, kXcolor, kAttr, kFont, kSize };

void SCREEN_DRAW() {
  kitest::frame_draw("<CRT-06>");
  screen_put_u8(10, 4, "※※※※※　 テキスト画面の各種設定   ※※※※※");
  screen_put_u8(10, 6, "画面表示位置  :       (  0 : 左上   1 : 右上   2 : 中央  )");
  screen_put_u8(10, 8, "画面表示行数  :       (  ２６  ～  ３２  )");
  screen_put_u8(10, 10, "テキストｶﾗｰ   :       (  　０  ～  １５  )");
  screen_put_u8(10, 12, "ﾊﾞｯｸｸﾞﾗﾝﾄﾞｶﾗｰ :       (  　０  ～  １５  )");
  screen_put_u8(10, 14, "ﾌｫｱｸﾞﾗﾝﾄｶﾗｰ   :       (  　０  ～  １５  )");
  screen_put_u8(10, 16, "ﾃｷｽﾄｱﾄﾘﾋﾞｭｰﾄ  :       (  0 : 通常輝度   1 : 低 輝 度  )");
  screen_put_u8(10, 18, "画面ﾌｫﾝﾄ名称  :       (  0 : 明 朝 体   1 : ゴシック  )");
  screen_put_u8(10, 20, "画面ﾌｫﾝﾄｻｲｽﾞ  :       (  １２  ～  ２４  )");
  for (const Field& f : kFields) CRT_LINE(27, f.row + 1, 27 + f.dig, f.row + 1, PEN_SOLID);
}

void APPLY(const int16_t (&v)[8]) {
  G_CRT_ROWS = v[kRows];
  G_CRT_FCOLOR = v[kFcolor];
  G_CRT_BCOLOR = v[kBcolor];
  G_CRT_XCOLOR = v[kXcolor];
  G_CRT_ATTR = 4;
  G_CRT_MSG_ATTR = 5;
  if (v[kAttr] == 1) {
    G_CRT_ATTR = 0;
    G_CRT_MSG_ATTR = 1;
  }
  G_CRT_FONT_NAME = rt::cp932("ＭＳ 明朝");
  if (v[kFont] == 1) G_CRT_FONT_NAME = rt::cp932("ＭＳ ゴシック");
  G_CRT_FONT_SIZE = v[kSize];
  mc::WINDOW_INIT(v[kPos]);
}

}  // namespace

void KITEST06() {
  mc::run_module("KITEST06", [] {
    SCREEN_DRAW();
    int16_t v[8] = {2,
                    G_CRT_ROWS,
                    G_CRT_FCOLOR,
                    G_CRT_BCOLOR,
                    G_CRT_XCOLOR,
                    0,
                    0,
                    TO_I16_EVEN(G_CRT_FONT_SIZE)};
    for (int i = 0; i < 8; ++i) screen_put(27, kFields[i].row, NUM_PIC(kFields[i].pic, v[i]));
    int f = kPos;
    for (;;) {
      const Field& fd = kFields[f];
      RET_KEY = NUME_INT(v[f], 27, fd.row, fd.dig, 0, fd.min, fd.max);
      MSGCLS();
      if (RET_KEY == KC_UP) {
        if (f > kPos) --f;
        continue;
      }
      if (RET_KEY != KC_ENTER && RET_KEY != KC_DOWN) continue;
      if (f < kSize) {
        ++f;
        continue;
      }
      if (v[kSize] % 2 != 0) {  // the size check: even sizes only
        mc::beep();
        mc::beep();
        MSGWAIT(MSG_TABLE[1]);
        MSGCLS();
        continue;
      }
      RET_KEY = SURE_MOV_RET();
      MSGCLS();
      while (RET_KEY == KC_ESC) {
        RET_KEY = SURE_MOV_RET();
        MSGCLS();
      }
      if (RET_KEY == KC_ENTER) break;
      // cursor-up: back to the font size
    }
    APPLY(v);
    PROC_NO = 0;
  });
}
