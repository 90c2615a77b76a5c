// KITEST00, the menu: draws the menu screen (with the console font in use), reads the
// menu number and asks the start or end question.
#include "devaids/KITEST/kitest.h"
#include "masters/common/screen.h"
#include "platform/runtime/cp932.h"
#include "renkit/renkit.h"

namespace {

using mc::screen_put;
using mc::screen_put_u8;

// Row 18 mixes converted text with G_CRT_FONT_NAME and the font sizes, so it goes through
// screen_put with each literal passed through cp932 rather than through screen_put_u8.
void SCREEN_DRAW() {
  kitest::frame_draw("<CRT-00>");
  screen_put_u8(10, 4, "＜処理番号＞  :");
  CRT_LINE(27, 5, 28, 5, PEN_SOLID);
  screen_put_u8(10, 6, "１． 数値入力制御用サブプログラムのテスト               ");
  screen_put_u8(10, 8, "２． 文字列入力制御サブプログラムのテスト               ");
  screen_put_u8(10, 10, "３． プリンター印字制御のサンプルルーチン （ Ａ４・縦 ）");
  screen_put_u8(10, 12, "４．                  〃                  （ Ａ４・横 ）");
  screen_put_u8(10, 14, "５． 数値計算サブモジュールのテスト 、上付下付文字の表示");
  screen_put_u8(10, 16, "６． テキスト画面の各種設定");
  screen_put(10, 18,
             rt::cp932("     フォント名称  :  ") + G_CRT_FONT_NAME +
                 rt::cp932("    フォントサイズ  : ") + kitest::str_single(G_CRT_FONT_W) + " X" +
                 kitest::str_single(G_CRT_CHR_H));
  screen_put_u8(10, 20, "９． 終了");
}

enum class Step { kNumber, kStart, kEnd, kReturn };

Step number_input() {
  // NUME_INT allows 1 to 9; 7 and 8 pass that check but name no item and are asked again, as is
  // any key but Enter or Down, Up included.
  RET_KEY = NUME_INT(PROC_NO, 27, 4, 1, 0, 1, 9);
  MSGCLS();
  if (RET_KEY != KC_ENTER && RET_KEY != KC_DOWN) return Step::kNumber;
  if (PROC_NO >= 1 && PROC_NO <= 6) return Step::kStart;
  if (PROC_NO == 9) return Step::kEnd;
  return Step::kNumber;  // 7 and 8
}

// Shared by the start and end questions: Up returns to the menu number, Enter leaves the module,
// and any other answer maps to kStart.
Step question(int16_t (*ask)()) {
  RET_KEY = ask();
  MSGCLS();
  JOBCLS();
  if (RET_KEY == KC_UP) return Step::kNumber;
  if (RET_KEY == KC_ENTER) return Step::kReturn;
  return Step::kStart;  // asked again by the caller's step
}

}  // namespace

void KITEST00() {
  mc::run_module("KITEST00", [] {
    SCREEN_DRAW();
    screen_put(27, 4, NUM_PIC("#", PROC_NO));
    Step step = Step::kNumber;
    for (;;) {
      switch (step) {
        case Step::kNumber: step = number_input(); break;
        case Step::kStart: step = question(SURE_STT_PRC); break;
        case Step::kEnd:
          step = question(SURE_END_PRG);
          // For the end question, kStart is turned back into kEnd so that the end question, not
          // the start one, is asked again.
          if (step == Step::kStart) step = Step::kEnd;
          break;
        case Step::kReturn: return;  // PROC_NO holds the choice (9: the end)
      }
    }
  });
}
