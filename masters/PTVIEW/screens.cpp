// PTVIEW's screens: the header, the criteria screen, the result list with its rows, and
// the detail view with its key wait. Each procedure that draws a new lower part (rows 6 to
// 29) clears the drawn lines, draws the kind digit's underline again, its own lines and
// boxes, and blanks the lower part's text.
#include "masters/PTVIEW/ptview.h"

#include "masters/common/criteria.h"
#include "masters/common/frame.h"
#include "masters/common/kbn_table.h"
#include "masters/common/screen.h"
#include "platform/runtime/cp932.h"
#include "renkit/renkit.h"

namespace {

using mc::screen_blanks;
using mc::screen_put;
using mc::screen_put_u8;

constexpr int kNameBytes = 34;  // the partner name in a result row
constexpr int kKanaBytes = 16;  // the kana index in a result row
constexpr int kCityBytes = 16;  // the municipality name in a result row

// The display strings of the row being shown.
std::string ROW_NAME, ROW_CITY;

// Clears the drawn lines and draws the kind digit's underline again.
void lines_restart() {
  mc::screen_clear_graphics();
  mc::kind_underline_draw(mc::kCriteriaKindCol);
}

void lower_blank() {
  for (int row = 6; row <= 29; ++row) screen_blanks(0, row, 79);
}

// Looks the address of TRH_ADRCD up for showing only: any status but 0 leaves the names
// cleared (full-width blanks), without a word.
void address_lookup() {
  CLR_ADR();
  if (GET_ADR(TRH_ADRCD, BTR_GET_EQUAL, ADR_KEY0) == BST_OK) REC_ADR();
}

// Re-reads partner CODE for showing only. A partner no longer in the file shows cleared
// fields under its own code, never the values of the partner read before.
void partner_reread(const std::string& code) {
  CLR_TRH();
  TRH_CD = code;
  if (GET_TRH(code, BTR_GET_EQUAL, TRH_KEY0) == BST_OK) REC_TRH();
  address_lookup();
}

void display_strings() {
  ROW_CITY = rt::fit_width(ADR_CITY, kCityBytes);
  ROW_NAME = rt::fit_width(TRH_NAME, kNameBytes);
}

// Prints result row R at screen row R + 6 from the partner and display strings.
void row_print(int r) {
  int row = r + 6;
  screen_put(1, row, NUM_PIC("##", r));
  screen_put(4, row, rt::fit_width(TRH_KANA, kKanaBytes));
  screen_put(21, row, TRH_CD);
  screen_put(28, row, ROW_NAME);
  screen_put(63, row, ROW_CITY);
}

// The detail table: value cells and the box around each value, in drawing order.
struct DetailBox {
  float x1, y1, x2, y2;
};
constexpr DetailBox kDetailBoxes[] = {
    {19, 6, 39, 7},   {58, 6, 64, 7},   {19, 8, 59, 9},   {19, 10, 39, 11},
    {19, 12, 27, 13}, {27, 12, 35, 13}, {35, 12, 43, 13}, {43, 12, 63, 13},
    {19, 14, 59, 15}, {19, 16, 39, 17}, {58, 16, 78, 17},
};

// The category columns of the detail view per group: the name (":" 14 columns on) and
// the flag.
struct DetailGroup {
  std::array<std::string, 11>* flags;
  int name_col, flag_col;
};
const DetailGroup kDetailGroups[] = {
    {&TRH_KBN1, 2, 19},
    {&TRH_KBN2, 30, 47},
    {&TRH_KBN3, 58, 75},
};

}  // namespace

void HEAD_DRAW() {
  mc::screen_clear_all();
  mc::kind_underline_draw(mc::kCriteriaKindCol);
  mc::header_draw();
  mc::kind_prompt_draw("(  1: 実行  9: 終了  )", mc::kCriteriaKindCol);
  mc::yes_enter_draw();
}

void SCREEN_DRAW() {
  lines_restart();
  mc::criteria_draw(true);
  mc::yes_enter_draw();
}

void LIST_FRAME() {
  lines_restart();
  CRT_LINE_BOX(0.5, 6, 79.5, 29, 0);
  CRT_LINE_BOX(0.5, 7, 79.5, 7, 0);  // under the headings
  for (float x : {3.5f, 20.5f, 27.5f, 62.5f}) CRT_LINE_BOX(x, 6, x, 29, 0);
  lower_blank();
  screen_put_u8(1, 6, "№");
  screen_put_u8(4, 6, "＜  カナ索引  ＞");
  screen_put_u8(21, 6, "コード");
  screen_put_u8(28, 6, "＜ －－ 取　引　先　名　称 －－ ＞");
  screen_put_u8(63, 6, "＜市区町村名称＞");
}

void ROW_ADR_LOOKUP() {
  address_lookup();
  display_strings();
}

void ROW_SHOW() { row_print(ROW_NO); }

void ROWS_CLEAR() {
  for (int r = 1; r <= PAGE_ROWS; ++r) screen_blanks(1, r + 6, 79);
}

void PAGE_REDRAW() {
  SHOWN_ROWS = PAGE_DIR == DIR_BACK ? PAGE_ROWS : ROW_NO;
  for (int r = 1; r <= SHOWN_ROWS; ++r) {
    partner_reread(PAGE_CODE[r]);
    display_strings();
    row_print(r);
  }
}

void DETAIL_FRAME() {
  lines_restart();
  for (const DetailBox& b : kDetailBoxes) CRT_LINE_BOX(b.x1, b.y1, b.x2, b.y2, 0);
  lower_blank();
  screen_put_u8(2, 6, "＜カナ索引＞  :");
  screen_put_u8(41, 6, "＜取引先CD＞  :");
  screen_put_u8(2, 8, "取引先名称・  :");
  screen_put_u8(2, 10, "  〃  略称・  :");
  screen_put_u8(2, 12, "住所・〒、CD  :");
  screen_put_u8(2, 14, " 〃 ・番地等  :");
  screen_put_u8(2, 16, "＜電話番号＞  :");
  screen_put_u8(41, 16, "＜FAX 番号＞  :");
  KBN_NAMES_SHOW({kDetailGroups[0].name_col, kDetailGroups[1].name_col, kDetailGroups[2].name_col});
}

void DETAIL_SHOW() {
  partner_reread(PAGE_CODE[DISP_NO]);
  screen_put(19, 6, TRH_KANA);
  screen_put(58, 6, TRH_CD);
  screen_put(19, 8, TRH_NAME);
  screen_put(19, 10, TRH_RNAME);
  screen_put(19, 12, TRH_ZIP);
  screen_put(28, 12, TRH_PREFCD + "-" + TRH_CITYCD);
  screen_put(35, 12, ADR_PREF);
  screen_put(43, 12, ADR_CITY);
  screen_put(19, 14, TRH_ADDR);
  screen_put(19, 16, TRH_TEL);
  screen_put(58, 16, TRH_FAX);
  for (int s = 1; s <= 10; ++s)
    for (const DetailGroup& g : kDetailGroups) screen_put(g.flag_col, 17 + s, (*g.flags)[s]);
}

void DETAIL_VIEW() {
  DETAIL_FRAME();
  DETAIL_SHOW();
  mc::beep();
  MSGMSG(MSG_TABLE[3]);
  const bool print = mc::screen_wait_key() == '*';
  if (print) mc::screen_hard_copy();  // the detail with its message
  MSGCLS();
  LIST_FRAME();
  ROWS_CLEAR();
  PAGE_REDRAW();
}
