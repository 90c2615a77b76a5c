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

void put_u8(int col, int row, const char* utf8) { screen_put(col, row, rt::cp932(utf8)); }
void blanks(int col, int row, int n) { screen_put(col, row, std::string(n, ' ')); }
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
  put_u8(10, 6, "取引先コード  :");
  put_u8(10, 8, "＜カナ索引＞  :");
  put_u8(10, 10, "取引先名称・  :");
  put_u8(10, 12, "取引先略称・  :");
}

void PAGE1_DRAW() {
  mc::screen_clear_graphics();
  for (int row = 14; row <= 24; ++row) blanks(0, row, 79);
  CRT_LINE_BOX(0, 0, G_CRT_COLS, G_CRT_ROWS, 0);
  UPPER_LINES_DRAW();
  line(27, 15, 35, 15);  // postal code
  line(27, 17, 29, 17);  // prefecture code
  line(32, 17, 35, 17);  // municipality number
  CRT_LINE_BOX(43, 16, 51, 17, 0);  // prefecture name box
  CRT_LINE_BOX(51, 16, 71, 17, 0);  // municipality name box
  line(27, 19, 67, 19);  // street
  line(27, 21, 47, 21);  // telephone
  line(27, 23, 47, 23);  // fax
  put_u8(10, 14, "郵便番号<〒>  :");
  put_u8(10, 16, "住所・コード  :     -    ");
  put_u8(10, 18, " 〃 ・番地等  :");
  put_u8(10, 20, "＜電話番号＞  :");
  put_u8(10, 22, "ＦＡＸ番号・  :");
}

void UPPER_LINES_DRAW() {
  line(27, 5, 28, 5);    // kind
  line(27, 7, 33, 7);    // partner code
  line(27, 9, 47, 9);    // kana
  line(27, 11, 67, 11);  // name
  line(27, 13, 47, 13);  // short name
}

void VALUE_CLEAR() {
  blanks(27, 8, 20);
  blanks(27, 10, 40);
  blanks(27, 12, 20);
}

void VALUE_SHOW() {
  screen_put(27, 8, TRH_KANA);
  screen_put(27, 10, TRH_NAME);
  screen_put(27, 12, TRH_RNAME);
}

void LOWER_CLEAR() {
  blanks(27, 14, 10);
  blanks(27, 16, 2);
  blanks(32, 16, 3);
  blanks(43, 16, 8);
  blanks(51, 16, 20);
  blanks(27, 18, 40);
  blanks(27, 20, 20);
  blanks(27, 22, 20);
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
  blanks(43, 16, 8);
  blanks(51, 16, 20);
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
  blanks(51, 16, 20);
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
  enum Editor { kAnk, kKnj, kCode } editor;
  std::string* text;
  int16_t col, row;
  bool fep;
  double max;  // CODE's range is 0 to MAX
  Step up, next;
  Step (*next_step)();  // taken instead of NEXT when set
};

const Page1Field kPage1[] = {
    {Step::kKana, Page1Field::kAnk, &TRH_KANA, 27, 8, true, 0, Step::kToKey, Step::kName, nullptr},
    {Step::kName, Page1Field::kKnj, &TRH_NAME, 27, 10, true, 0, Step::kKana, Step::kRname, nullptr},
    {Step::kRname, Page1Field::kKnj, &TRH_RNAME, 27, 12, true, 0, Step::kName, Step::kZip, nullptr},
    {Step::kZip, Page1Field::kAnk, &TRH_ZIP, 27, 14, false, 0, Step::kRname, Step::kPref, nullptr},
    {Step::kPref, Page1Field::kCode, &TRH_PREFCD, 27, 16, false, 99, Step::kZip, Step::kCity,
     prefecture_step},
    {Step::kCity, Page1Field::kCode, &TRH_CITYCD, 32, 16, false, 999, Step::kPref, Step::kStreet,
     municipality_step},
    {Step::kStreet, Page1Field::kKnj, &TRH_ADDR, 27, 18, true, 0, Step::kPref, Step::kTel, nullptr},
    {Step::kTel, Page1Field::kAnk, &TRH_TEL, 27, 20, false, 0, Step::kPref, Step::kFax, nullptr},
    {Step::kFax, Page1Field::kAnk, &TRH_FAX, 27, 22, false, 0, Step::kTel, Step::kNextScreen, nullptr},
};

}  // namespace

Step page1_field(Step step) {
  for (const Page1Field& f : kPage1) {
    if (f.step != step) continue;
    if (f.fep) FEP_ON();
    switch (f.editor) {
      case Page1Field::kAnk: RET_KEY = ACCEPT_ANK(*f.text, f.col, f.row); break;
      case Page1Field::kKnj: RET_KEY = ACCEPT_KNJ(*f.text, f.col, f.row); break;
      case Page1Field::kCode: RET_KEY = CODE(*f.text, f.col, f.row, 0, f.max); break;
    }
    if (f.fep) FEP_OFF();
    if (f.editor == Page1Field::kCode) MSGCLS();  // whatever key ended the code
    // A value the editor cannot take (-1: a record written elsewhere with, say, single-byte
    // text in a double-byte field) is shown, refused with its message, and left backwards:
    // asking again would hold the operator in the field for good.
    if (RET_KEY == KC_UP || RET_KEY == -1) return f.up;
    if (RET_KEY == KC_ENTER || RET_KEY == KC_DOWN) return f.next_step ? f.next_step() : f.next;
    return step;  // ESC, Home and any other key: the same field again
  }
  return step;
}

}  // namespace ptedit
