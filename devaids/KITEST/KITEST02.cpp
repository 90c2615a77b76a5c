// KITEST02, the text editor test screen: three 30-byte texts edited with the single-byte,
// double-byte and mixed text editors, the input method open around the last two.
#include "devaids/KITEST/kitest.h"
#include "masters/common/screen.h"
#include "platform/runtime/cp932.h"
#include "renkit/renkit.h"

namespace {

using mc::screen_put;
using mc::screen_put_u8;

// The frame box and the three 30-column underlines, 27 to 57 below rows 6, 8 and 10, are drawn
// before frame_draw_texts.
void SCREEN_DRAW() {
  mc::screen_clear_all();
  CRT_LINE_BOX(0, 0, G_CRT_COLS, G_CRT_ROWS, PEN_SOLID);
  CRT_LINE(27, 7, 57, 7, PEN_SOLID);
  CRT_LINE(27, 9, 57, 9, PEN_SOLID);
  CRT_LINE(27, 11, 57, 11, PEN_SOLID);
  kitest::frame_draw_texts("<CRT-02>");
  struct Label {
    int col, row;
    const char* text;
  };
  static const Label kLabels[] = {
      {10, 4, "※※　文字列入力制御用"},
      {32, 4, "サブモジュールのテスト  ※※"},
      {10, 6, "半角文字のみ  :"},
      {10, 8, "全角文字のみ  :"},
      {10, 10, "全半角文字可  :"},
      {10, 12, "＜ 備  考 ＞   "},
      {24, 12, "１．全て上書きモードです"},
      {24, 14, "２．左右の矢印キー（ ← → ）は、文字対応です"},
      {24, 16, "３．ＩＮＳキーで、１空白挿入です ( 文字対応 )"},
      {24, 18, "４．ＤＥＬキーで、１文字削除です ( 文字対応 )"},
      {24, 20, "５．ＢＳキーで、  １文字後退です ( 文字対応 )"},
  };
  for (const Label& l : kLabels) screen_put_u8(l.col, l.row, l.text);
}

enum Place { kAnk, kKnj, kAny, kQuestion, kLeave };

// Where an editor's ending key leads from field F (the one before it, the one after it).
Place after_field(Place f, Place before, Place after) {
  // Enter and Down move on, Up moves back, Esc jumps to the question, and any other key runs field
  // F again.
  if (RET_KEY == KC_ENTER || RET_KEY == KC_DOWN) return after;
  if (RET_KEY == KC_UP) return before;
  if (RET_KEY == KC_ESC) return kQuestion;
  return f;
}

}  // namespace

void KITEST02() {
  mc::run_module("KITEST02", [] {
    SCREEN_DRAW();
    // The three texts are built once per visit and keep their edits while the operator moves
    // between fields.
    std::string ank = rt::cp932("12345=+*/-ABCDEｧｨｩｪｫ!|#$%&'()`");
    std::string knj = rt::cp932("１２３４５ＡＢＣＤＥあいうえお");
    std::string any = rt::cp932("＝＋＊／－ｱｲｳｴｵＡＢＣＤＥ12345");
    screen_put(27, 6, ank);
    screen_put(27, 8, knj);
    screen_put(27, 10, any);
    Place at = kAnk;
    while (at != kLeave) {
      switch (at) {
        case kAnk:
          RET_KEY = ACCEPT_ANK(ank, 27, 6);
          MSGCLS();
          // Up on the first field leaves the screen without the question.
          at = after_field(kAnk, kLeave, kKnj);
          break;
        case kKnj:
          // The input method is open only around the double-byte and mixed editors, and it is
          // closed again before the ending key is judged.
          FEP_ON();
          RET_KEY = ACCEPT_KNJ(knj, 27, 8);
          FEP_OFF();
          MSGCLS();
          at = after_field(kKnj, kAnk, kAny);
          break;
        case kAny:
          FEP_ON();
          RET_KEY = ACCEPT_ANY(any, 27, 10);
          FEP_OFF();
          MSGCLS();
          at = after_field(kAny, kKnj, kQuestion);
          break;
        case kQuestion:
          RET_KEY = SURE_MOV_RET();
          MSGCLS();
          JOBCLS();
          // Enter leaves, Up goes back to the mixed field, and any other answer asks again.
          at = RET_KEY == KC_ENTER ? kLeave : RET_KEY == KC_UP ? kAny : kQuestion;
          break;
        case kLeave: break;
      }
    }
    // The menu shows PROC_NO when it is drawn, so it starts again from 0.
    PROC_NO = 0;
  });
}
