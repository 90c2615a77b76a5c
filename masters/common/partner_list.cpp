// The partner lists' screen and main loop.
#include "masters/common/partner_list.h"

#include <algorithm>

#include "masters/common/criteria.h"
#include "masters/common/frame.h"
#include "masters/common/mnt_cycle.h"
#include "masters/common/screen.h"
#include "renkit/renkit.h"

namespace mc {

// The screen is cleared before anything is drawn; RANGE_SHOW comes last so the criteria values sit
// over the drawn screen.
void PARTNER_LIST_SCREEN(const PartnerList& p) {
  screen_clear_all();
  kind_underline_draw(kCriteriaKindCol);
  header_draw();
  kind_prompt_draw(p.legend, kCriteriaKindCol);
  criteria_draw(false);  // the screen has just been cleared
  yes_enter_draw();
  RANGE_SHOW();
}

void PARTNER_LIST_LOOP(const PartnerList& p) {
  test_fault_point();
  for (;;) {
    // Only Enter or cursor-down accepts the kind. RANGE_ITEM is reset to 1 before both the end
    // question and a list.
    RET_KEY = kind_input(kCriteriaKindCol);
    if (RET_KEY != KC_ENTER && RET_KEY != KC_DOWN) continue;
    RANGE_ITEM = 1;
    if (PROC_KBN == KBN_END) {
      PRG_END();  // returns after cursor-up
      continue;
    }
    // A kind that is not in p.kinds is ignored, and the prompt is asked again.
    if (std::find(p.kinds.begin(), p.kinds.end(), PROC_KBN) == p.kinds.end()) continue;
    CriteriaStart start = CriteriaStart::kRangeItem;
    // Criteria entry starts at the range item. A checked entry prints, and a print that ends with
    // kBack re-enters the criteria at kGroup3; any other result returns to the kind prompt.
    while (RANGE_ENTRY(start) == CriteriaEnd::kChecked && LIST_PRINT(p.list()) == ListEnd::kBack)
      start = CriteriaStart::kGroup3;
  }
}

ProgramValues partner_list_values() {
  ProgramValues v;
  v.rows = 32;
  v.mode = "■印刷■";
  v.note = "Ａ４・横";
  v.msg[0] = "  該当データ　ありません　！！          ";
  v.msg[9] = "  エラーを  検出しました  ！！          ";
  v.job[8] = "  取引先区分名ファイル  読み込み中  ！  ";
  v.job[9] = "  データ  ファイル    オープン中  ！！  ";
  v.trap = TrapForm::kCloseFiles;
  return v;
}

// Key 0 runs from RANGE_FROM[1] to RANGE_TO[1], and a record is kept only when SELECT_CHK leaves
// SELECT_OK at 1.
ListValues partner_list_by_code() {
  ListValues v;
  v.read = GET_TRH;
  v.move = REC_TRH;
  v.key_no = TRH_KEY0;
  v.record_key = [] { return TRH_CD; };
  v.key_from = RANGE_FROM[1];
  v.key_to = RANGE_TO[1];
  v.select = [] {
    SELECT_CHK();
    return SELECT_OK == 1;
  };
  v.orient = prn::kLandscape;
  v.tag_col = 1;
  v.page_pic = "###";
  return v;
}

void partner_list_heads12() {
  PRN_LF(4);
  PRN_STR(0, 1, HEAD1);
  PRN_LF(1);
  PRN_STR(0, 1, HEAD2);
  PRN_LF(2);
}

}  // namespace mc
