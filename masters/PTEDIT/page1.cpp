// PTEDIT page 1: the screen, the page-1 field chain and the two address look-ups
// (prefecture 00 = no address and municipality 000 = the prefecture alone, both skipping
// the street).
#include "masters/common/frame.h"
#include "masters/common/mnt_cycle.h"
#include "masters/common/screen.h"
#include "masters/PTEDIT/ptedit.h"
#include "platform/runtime/cp932.h"
#include "renkit/renkit.h"

namespace {

using mc::screen_put;

using mc::screen_blanks;
using mc::screen_put_u8;
void line(float x1, float y1, float x2, float y2) { CRT_LINE(x1, y1, x2, y2, 0); }

// Looks TRH_ADRCD up in ZZ-ADR (its own position block: the partner record made current
// for a later update or delete stays current); returns FILE_STAT.
int16_t get_address() {
  FILE_OP = BTR_GET_EQUAL;
  FILE_KEYNO = ADR_KEY0;
  FILE_STAT = GET_ADR(TRH_ADRCD, FILE_OP, FILE_KEYNO);
  return FILE_STAT;
}

}  // namespace

void SCREEN_DRAW() {
  CRT_LINE_BOX(0, 0, G_CRT_COLS, G_CRT_ROWS, 0);
  mc::header_draw();
  mc::mnt_draw_cells();
  screen_put_u8(10, 6, "取引先コード  :");
  screen_put_u8(10, 8, "＜カナ索引＞  :");
  screen_put_u8(10, 10, "取引先名称・  :");
  screen_put_u8(10, 12, "取引先略称・  :");
}

void PAGE1_DRAW() {
  mc::screen_clear_graphics();
  for (int row = 14; row <= 24; ++row) screen_blanks(0, row, 79);
  CRT_LINE_BOX(0, 0, G_CRT_COLS, G_CRT_ROWS, 0);
  UPPER_LINES_DRAW();
  line(27, 15, 35, 15);             // postal code
  line(27, 17, 29, 17);             // prefecture code
  line(32, 17, 35, 17);             // municipality number
  CRT_LINE_BOX(43, 16, 51, 17, 0);  // prefecture name box
  CRT_LINE_BOX(51, 16, 71, 17, 0);  // municipality name box
  line(27, 19, 67, 19);             // street
  line(27, 21, 47, 21);             // telephone
  line(27, 23, 47, 23);             // fax
  screen_put_u8(10, 14, "郵便番号<〒>  :");
  screen_put_u8(10, 16, "住所・コード  :     -    ");
  screen_put_u8(10, 18, " 〃 ・番地等  :");
  screen_put_u8(10, 20, "＜電話番号＞  :");
  screen_put_u8(10, 22, "ＦＡＸ番号・  :");
}

void UPPER_LINES_DRAW() {
  line(27, 5, 28, 5);    // kind
  line(27, 7, 33, 7);    // partner code
  line(27, 9, 47, 9);    // kana
  line(27, 11, 67, 11);  // name
  line(27, 13, 47, 13);  // short name
}

void VALUE_CLEAR() {
  screen_blanks(27, 8, 20);
  screen_blanks(27, 10, 40);
  screen_blanks(27, 12, 20);
}

void VALUE_SHOW() {
  screen_put(27, 8, TRH_KANA);
  screen_put(27, 10, TRH_NAME);
  screen_put(27, 12, TRH_RNAME);
}

void LOWER_CLEAR() {
  screen_blanks(27, 14, 10);
  screen_blanks(27, 16, 2);
  screen_blanks(32, 16, 3);
  screen_blanks(43, 16, 8);
  screen_blanks(51, 16, 20);
  screen_blanks(27, 18, 40);
  screen_blanks(27, 20, 20);
  screen_blanks(27, 22, 20);
}

void ADR_NAME_SHOW() {
  screen_put(27, 14, TRH_ZIP);
  screen_put(27, 16, TRH_PREFCD);
  screen_put(32, 16, TRH_CITYCD);
  screen_put(27, 18, TRH_ADDR);
  screen_put(27, 20, TRH_TEL);
  screen_put(27, 22, TRH_FAX);
  // A look-up only to show names: any failure shows blank boxes, without a message.
  CLR_ADR();
  if (get_address() == BST_OK) REC_ADR();
  screen_put(43, 16, ADR_PREF);
  screen_put(51, 16, ADR_CITY);
}

namespace ptedit {
namespace {

// A refused address look-up: two beeps, the message until a key, the line blanked.
Step address_refused(int slot) {
  mc::beep();
  mc::beep();
  MSGWAIT(MSG_TABLE[slot]);
  MSGCLS();
  return Step::kPref;
}

// The street is skipped: blanked in the record and on the screen.
Step skip_street() {
  TRH_ADDR = rt::wide_blanks(20);
  screen_put(27, 18, TRH_ADDR);
  return Step::kTel;
}

Step prefecture_step() {
  CLR_ADR();
  screen_blanks(43, 16, 8);
  screen_blanks(51, 16, 20);
  if (TRH_PREFCD == "00") {  // no address: the municipality and the street are skipped
    TRH_CITYCD = "000";
    TRH_ADRCD = TRH_PREFCD + TRH_CITYCD;
    screen_put(32, 16, TRH_CITYCD);
    return skip_street();
  }
  TRH_ADRCD = TRH_PREFCD + "000";
  if (get_address() != BST_OK) return address_refused(8);
  REC_ADR();
  screen_put(43, 16, ADR_PREF);
  return Step::kCity;
}

Step municipality_step() {
  CLR_ADR();
  screen_blanks(51, 16, 20);
  TRH_ADRCD = TRH_PREFCD + TRH_CITYCD;
  if (TRH_CITYCD == "000") return skip_street();  // the prefecture as a whole
  if (get_address() != BST_OK) return address_refused(9);
  REC_ADR();
  screen_put(51, 16, ADR_CITY);
  return Step::kStreet;
}

// The page-1 fields: editor, cell, whether the input method is open around it, and where
// cursor-up and Enter (or cursor-down) lead; the address codes lead on through their
// look-up steps.
struct Page1Field {
  Step step;
  mc::MntField field;
  Step up, next;
  Step (*next_step)();  // taken instead of NEXT when set
};

constexpr auto kAnk = mc::FieldEditor::kAnk, kKnj = mc::FieldEditor::kKnj,
               kCode = mc::FieldEditor::kCode;

const Page1Field kPage1[] = {
    {Step::kKana, {kAnk, &TRH_KANA, 27, 8, true}, Step::kToKey, Step::kName, nullptr},
    {Step::kName, {kKnj, &TRH_NAME, 27, 10, true}, Step::kKana, Step::kRname, nullptr},
    {Step::kRname, {kKnj, &TRH_RNAME, 27, 12, true}, Step::kName, Step::kZip, nullptr},
    {Step::kZip, {kAnk, &TRH_ZIP, 27, 14, false}, Step::kRname, Step::kPref, nullptr},
    {Step::kPref,
     {kCode, &TRH_PREFCD, 27, 16, false, 0, 99},
     Step::kZip,
     Step::kCity,
     prefecture_step},
    {Step::kCity,
     {kCode, &TRH_CITYCD, 32, 16, false, 0, 999},
     Step::kPref,
     Step::kStreet,
     municipality_step},
    {Step::kStreet, {kKnj, &TRH_ADDR, 27, 18, true}, Step::kPref, Step::kTel, nullptr},
    {Step::kTel, {kAnk, &TRH_TEL, 27, 20, false}, Step::kPref, Step::kFax, nullptr},
    {Step::kFax, {kAnk, &TRH_FAX, 27, 22, false}, Step::kTel, Step::kNextScreen, nullptr},
};

}  // namespace

Step page1_field(Step step) {
  for (const Page1Field& f : kPage1) {
    if (f.step != step) continue;
    mc::field_edit(f.field);
    if (f.field.editor == kCode) MSGCLS();  // whatever key ended the code
    switch (mc::field_move(RET_KEY)) {
      case mc::FieldMove::kBack: return f.up;
      case mc::FieldMove::kNext: return f.next_step ? f.next_step() : f.next;
      case mc::FieldMove::kAgain: break;
    }
    return step;  // ESC, Home and any other key: the same field again
  }
  return step;
}

}  // namespace ptedit
