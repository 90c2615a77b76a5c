// LCLIST's main module: its values, its screen, its two ranges (the criteria entry over
// its own table of range items, without category slots), and its list: headings, page
// frame and record band for the list print run.
#include "masters/LCLIST/lclist.h"

#include "masters/common/criteria.h"
#include "masters/common/list_run.h"
#include "masters/common/screen.h"
#include "platform/runtime/cp932.h"
#include "renkit/renkit.h"

namespace {

using mc::screen_put_u8;

// Processing kinds and list constants (TITLE_SET).
int16_t KBN_EXEC = 0, KBN_END = 0;
constexpr int kHeadWidth = 113;
constexpr int32_t kMaxLines = 72, kLineStep = 2;

// The ranges by item from 1, both edited with CODE: 1 the prefecture code, 2 the
// municipality number. No category slots; after ESC the ranges are used as they stand.
constexpr int16_t kFromCol = 27, kToCol = 37;
const mc::RangeItem kItems[3] = {
    {},
    {&ADR_PREFCD, 2, true, 99, 8, '0', '9'},
    {&ADR_CITYCD, 3, true, 999, 10, '0', '9'},
};

mc::CriteriaForm range_form() {
  return {.filter_items = RANGE_CNT,
          .items = kItems,
          .from_col = kFromCol,
          .to_col = kToCol,
          .categories = false};
}

void SCREEN_DRAW() {
  mc::screen_clear_all();
  CRT_LINE_BOX(0, 0, G_CRT_COLS, G_CRT_ROWS, 0);
  mc::kind_underline_draw();
  mc::range_lines_draw();
  mc::header_draw();
  mc::kind_prompt_draw("(  1: 実行  9: 終了  )");
  screen_put_u8(10, 6, "＜抽出範囲＞  :  開始  ～  最終");
  screen_put_u8(10, 8, "都道府県ＣＤ  :        ～      ");
  screen_put_u8(10, 10, "市区町村番号  :        ～      ");
  mc::yes_enter_draw();
}

// Blanks every range value.
void RANGE_BLANK() {
  for (int i = 1; i <= RANGE_CNT; ++i) {
    mc::screen_blanks(kFromCol, kItems[i].row, static_cast<int>(kItems[i].width));
    mc::screen_blanks(kToCol, kItems[i].row, static_cast<int>(kItems[i].width));
  }
}

// ---- The list.

// Page frame (print columns and lines, every line solid).
void page_frame() {
  PRN_LINE_BOX(6, 0, 114, 80, 0);
  PRN_LINE(6, 5, 114, 5, 0);
  for (int y = 8; y <= 78; y += 2) PRN_LINE(6, y, 114, y, 0);
  for (int x : {18, 30, 52}) PRN_LINE(x, 5, x, 80, 0);
}

// HEAD1 on line 1, HEAD2 on line 3, HEAD3 on line 6; the first band starts at line 8.
void page_heads() {
  PRN_LF(1);
  PRN_STR(0, 1, mc::HEAD1);
  PRN_LF(1);
  PRN_STR(0, 1, mc::HEAD2);
  PRN_LF(1);
  PRN_LF(1);
  PRN_STR(0, 1, mc::HEAD3);
  PRN_LF(1);
}

// The record on the second line of its band: code "pp - ccc", prefecture, municipality.
void line_print() {
  PRN_LF(1);
  PRN_STR(8, 0, ADR_PREFCD + " - " + ADR_CITYCD);
  PRN_STR(19, 0, ADR_PREF);
  PRN_STR(31, 1, ADR_CITY);
}

mc::ListValues list_values() {
  mc::ListValues v;
  v.read = GET_ADR;
  v.move = REC_ADR;
  v.key_no = ADR_KEY0;
  v.record_key = [] { return ADR_CD; };
  v.key_from = RANGE_FROM[1] + RANGE_FROM[2];
  v.key_to = RANGE_TO[1] + RANGE_TO[2];
  v.select = [] {
    SELECT_CHK();  // on the address record last moved by REC_ADR
    return SELECT_OK == 1;
  };
  v.orient = prn::kPortrait;
  v.max_lines = kMaxLines;
  v.line_step = kLineStep;
  v.head_width = kHeadWidth;
  v.tag_col = 7;
  v.date_col = 89;
  v.page_label_col = 107;
  v.page_col = 109;
  v.page_pic = "####";
  v.head2 = {{35, rt::cp932("＊＊＊＊　住所名称マスター　一覧表　＊＊＊＊")}};
  v.head3 = {{6, rt::cp932(" <住所ＣＤ> ")},
             {18, rt::cp932(" 都道府県名 ")},
             {30, rt::cp932(" ＜  市区町村名称  ＞ ")}};
  v.page_frame = page_frame;
  v.page_heads = page_heads;
  v.line_print = line_print;
  return v;
}

// Kind 1: the range entry and the run, until cursor-up in the first from field.
void list_kind() {
  for (;;) {
    RANGE_SHOW();
    if (mc::RANGE_ENTRY(mc::CriteriaStart::kRangeItem) == mc::CriteriaEnd::kBack) return;
    RANGE_ITEM = 2;  // cursor-up at the start question: the municipality from field
    if (mc::LIST_PRINT(list_values()) == mc::ListEnd::kDone) RANGE_ITEM = 1;
  }
}

}  // namespace

namespace lclist {

mc::ProgramValues values() {
  mc::ProgramValues v;
  v.name = "LCLIST";
  v.rows = 28;
  v.print_font_size = 10;
  v.mode = "■印刷■";
  v.title = "＊＊＊＊　住所名称マスター　一覧表　＊＊＊＊";
  v.tag = "[LCLIST]";
  v.note = "Ａ４・縦";
  v.msg[0] = "  該当データ　ありません　！！          ";
  v.msg[9] = "  エラーを  検出しました  ！！          ";
  v.job[9] = "  データ  ファイル    オープン中  ！！  ";
  v.trap = mc::TrapForm::kCloseFiles;
  v.file_close = [] { CLOSE_ADR(); };
  v.title_set = [] {
    KBN_EXEC = 1;
    KBN_END = 9;
    RANGE_CNT = 2;
  };
  return v;
}

void body() {
  mc::criteria_form_set(range_form());
  RANGE_INIT();
  SCREEN_DRAW();
  VALSET_ADR();
  mc::FILE_OPEN({OPEN_ADR});
  if (FILE_STAT != 0) PRG_ABORT();
  mc::test_fault_point();
  for (;;) {
    RET_KEY = mc::kind_input();
    if (RET_KEY != KC_ENTER && RET_KEY != KC_DOWN) continue;
    RANGE_ITEM = 1;
    if (PROC_KBN == KBN_EXEC) {
      list_kind();
    } else if (PROC_KBN == KBN_END) {
      RANGE_BLANK();
      PRG_END();  // returns after cursor-up
    }
  }
}

}  // namespace lclist
