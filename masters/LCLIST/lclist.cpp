// LCLIST's main module: its values, its screen, its two-range entry (no final check: after
// ESC the ranges are used as they stand), its record filter, and its list: headings,
// page frame and record band for the list print run.
#include "masters/LCLIST/lclist.h"

#include "masters/common/list_run.h"
#include "masters/common/screen.h"
#include "platform/runtime/cp932.h"
#include "renkit/renkit.h"

namespace {

using mc::screen_put;

// Processing kinds, range count and list constants (TITLE_SET).
int16_t KBN_EXEC = 0, KBN_END = 0, RANGE_CNT = 0;
constexpr int kHeadWidth = 113;
constexpr int32_t kMaxLines = 72, kLineStep = 2;

// The ranges by item from 1: 1 prefecture code, 2 municipality number.
struct RangeItem {
  int16_t width;
  double max;
  int16_t row;
  const char* from_default;
  const char* to_default;
};
constexpr RangeItem kItems[3] = {{}, {2, 99, 8, "00", "99"}, {3, 999, 10, "000", "999"}};
constexpr int16_t kFromCol = 27, kToCol = 37;
std::string RANGE_FROM[3], RANGE_TO[3];

// Entry state.
int16_t RANGE_ITEM = 1, CUR_ITEM = 1, ERR_ITEM = 0, RANGE_OK = 0, SELECT_OK = 0;
int16_t ESC_FLAG = 0, BACK_FLAG = 0, EDIT_X = 0, EDIT_Y = 0;
double EDIT_MIN = 0, EDIT_MAX = 0;
std::string EDIT_CODE;

void put_u8(int col, int row, const char* utf8) { screen_put(col, row, rt::cp932(utf8)); }

void RANGE_INIT() {
  PROC_KBN = 0;
  for (int i = 1; i <= RANGE_CNT; ++i) {
    RANGE_FROM[i] = kItems[i].from_default;
    RANGE_TO[i] = kItems[i].to_default;
  }
}

void SCREEN_DRAW() {
  mc::screen_clear_all();
  CRT_LINE_BOX(0, 0, G_CRT_COLS, G_CRT_ROWS, 0);
  CRT_LINE(27, 5, 28, 5, 0);  // kind
  CRT_LINE(27, 9, 29, 9, 0);  // prefecture from, to
  CRT_LINE(37, 9, 39, 9, 0);
  CRT_LINE(27, 11, 30, 11, 0);  // municipality from, to
  CRT_LINE(37, 11, 40, 11, 0);
  mc::header_draw();
  put_u8(10, 4, "[ 処理区分 ]  :");
  put_u8(32, 4, "(  1: 実行  9: 終了  )");
  put_u8(10, 6, "＜抽出範囲＞  :  開始  ～  最終");
  put_u8(10, 8, "都道府県ＣＤ  :        ～      ");
  put_u8(10, 10, "市区町村番号  :        ～      ");
  put_u8(56, 26, "Yes : Enter");
}

void RANGE_SHOW() {
  for (int i = 1; i <= RANGE_CNT; ++i) {
    screen_put(kFromCol, kItems[i].row, RANGE_FROM[i]);
    screen_put(kToCol, kItems[i].row, RANGE_TO[i]);
  }
}

void RANGE_BLANK() {
  for (int i = 1; i <= RANGE_CNT; ++i) {
    screen_put(kFromCol, kItems[i].row, std::string(kItems[i].width, ' '));
    screen_put(kToCol, kItems[i].row, std::string(kItems[i].width, ' '));
  }
}

void edit_set(int16_t col, const std::string& value) {
  EDIT_X = col;
  EDIT_Y = kItems[CUR_ITEM].row;
  EDIT_MIN = 0;
  EDIT_MAX = kItems[CUR_ITEM].max;
  EDIT_CODE = value;
}
void FROM_SET() { edit_set(kFromCol, RANGE_FROM[CUR_ITEM]); }
void TO_SET() { edit_set(kToCol, RANGE_TO[CUR_ITEM]); }
void FROM_GET() { RANGE_FROM[CUR_ITEM] = EDIT_CODE; }
void TO_GET() { RANGE_TO[CUR_ITEM] = EDIT_CODE; }

void RANGE_CHK() {
  RANGE_OK = 1;
  ERR_ITEM = CUR_ITEM;
  if (RANGE_TO[CUR_ITEM] < RANGE_FROM[CUR_ITEM]) RANGE_OK = 0;
}

// The range entry from item RANGE_ITEM: returns with BACK_FLAG 1 after cursor-up in the
// first from field, otherwise (ESC, or the last to field completed) ready for the run.
void range_entry() {
  int16_t item = RANGE_ITEM;
  bool in_to = false;
  for (;;) {
    ESC_FLAG = 0;
    BACK_FLAG = 0;
    if (!in_to) {
      CUR_ITEM = item;
      FROM_SET();
      RET_KEY = CODE(EDIT_CODE, EDIT_X, EDIT_Y, EDIT_MIN, EDIT_MAX);
      CUR_ITEM = item;
      FROM_GET();
      if (RET_KEY == 27) {
        ESC_FLAG = 1;
        return;
      }
      if (RET_KEY == 30) {
        if (item == 1) {
          BACK_FLAG = 1;
          return;
        }
        item = item - 1;
      } else if (RET_KEY == 31 || RET_KEY == 13) {
        in_to = true;
      }
    } else {
      TO_SET();
      RET_KEY = CODE(EDIT_CODE, EDIT_X, EDIT_Y, EDIT_MIN, EDIT_MAX);
      TO_GET();
      if (RET_KEY == 27) {
        ESC_FLAG = 1;
        return;
      }
      if (RET_KEY == 30) {
        in_to = false;
      } else if (RET_KEY == 31 || RET_KEY == 13) {
        RANGE_CHK();
        in_to = false;
        if (RANGE_OK == 1) {
          if (item == RANGE_CNT) return;
          item = item + 1;
        }
      }
    }
  }
}

// The record filter on the address record last moved by REC_ADR.
bool SELECT_CHK() {
  SELECT_OK = 0;
  if (ADR_PREFCD < RANGE_FROM[1] || ADR_PREFCD > RANGE_TO[1]) return false;
  if (ADR_CITYCD < RANGE_FROM[2] || ADR_CITYCD > RANGE_TO[2]) return false;
  SELECT_OK = 1;
  return true;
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
  v.select = SELECT_CHK;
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
    range_entry();
    if (BACK_FLAG == 1) return;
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
  RANGE_INIT();
  SCREEN_DRAW();
  VALSET_ADR();
  mc::FILE_OPEN({OPEN_ADR});
  if (FILE_STAT != 0) PRG_ABORT();
  mc::test_fault_point();
  for (;;) {
    RET_KEY = NUME_INT(PROC_KBN, 27, 4, 1, 0, 1, 9);
    if (RET_KEY != 13 && RET_KEY != 31) continue;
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
