// PTEDIT page 1: the screen, the page-1 field chain and the two address look-ups
// (prefecture 00 = no address and municipality 000 = the prefecture alone, both skipping
// the street).
#include <algorithm>
#include <span>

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

// The boxes on row 16 that show the looked-up prefecture and municipality names.
struct NameBox {
  const std::string* text;
  int16_t col, width;
  void draw() const { CRT_LINE_BOX(col, 16, col + width, 17, 0); }
  void clear() const { screen_blanks(col, 16, width); }
  void show() const { screen_put(col, 16, *text); }
};
const NameBox kPrefName{&ADR_PREF, 43, 8}, kCityName{&ADR_CITY, 51, 20};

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
  line(27, 15, 35, 15);  // postal code
  line(27, 17, 29, 17);  // prefecture code
  line(32, 17, 35, 17);  // municipality number
  kPrefName.draw();
  kCityName.draw();
  line(27, 19, 67, 19);  // street
  line(27, 21, 47, 21);  // telephone
  line(27, 23, 47, 23);  // fax
  screen_put_u8(10, 14, "郵便番号<〒>  :");
  screen_put_u8(10, 16, "住所・コード  :     -    ");
  screen_put_u8(10, 18, " 〃 ・番地等  :");
  screen_put_u8(10, 20, "＜電話番号＞  :");
  screen_put_u8(10, 22, "ＦＡＸ番号・  :");
}

void UPPER_LINES_DRAW() {
  mc::kind_underline_draw();
  line(27, 7, 33, 7);    // partner code
  line(27, 9, 47, 9);    // kana
  line(27, 11, 67, 11);  // name
  line(27, 13, 47, 13);  // short name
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
  kPrefName.clear();
  kCityName.clear();
  if (TRH_PREFCD == "00") {  // no address: the municipality and the street are skipped
    TRH_CITYCD = "000";
    TRH_ADRCD = TRH_PREFCD + TRH_CITYCD;
    screen_put(32, 16, TRH_CITYCD);
    return skip_street();
  }
  TRH_ADRCD = TRH_PREFCD + "000";
  if (get_address() != BST_OK) return address_refused(8);
  REC_ADR();
  kPrefName.show();
  return Step::kCity;
}

Step municipality_step() {
  CLR_ADR();
  kCityName.clear();
  TRH_ADRCD = TRH_PREFCD + TRH_CITYCD;
  if (TRH_CITYCD == "000") return skip_street();  // the prefecture as a whole
  if (get_address() != BST_OK) return address_refused(9);
  REC_ADR();
  kCityName.show();
  return Step::kStreet;
}

// The page-1 fields in screen order: editor, cell, whether the input method is open
// around it, where cursor-up and Enter (or cursor-down) lead (the address codes lead on
// through their look-up steps), and how many bytes clearing it blanks.
struct Page1Field {
  Step step;
  mc::MntField field;
  Step up, next;
  Step (*next_step)();  // taken instead of NEXT when set
  int16_t blanks;
};

constexpr auto kAnk = mc::FieldEditor::kAnk, kKnj = mc::FieldEditor::kKnj,
               kCode = mc::FieldEditor::kCode;

const Page1Field kPage1[] = {
    {Step::kKana, {kAnk, &TRH_KANA, 27, 8, true}, Step::kToKey, Step::kName, nullptr, 20},
    {Step::kName, {kKnj, &TRH_NAME, 27, 10, true}, Step::kKana, Step::kRname, nullptr, 40},
    {Step::kRname, {kKnj, &TRH_RNAME, 27, 12, true}, Step::kName, Step::kZip, nullptr, 20},
    {Step::kZip, {kAnk, &TRH_ZIP, 27, 14, false}, Step::kRname, Step::kPref, nullptr, 10},
    {Step::kPref,
     {kCode, &TRH_PREFCD, 27, 16, false, 0, 99},
     Step::kZip,
     Step::kCity,
     prefecture_step,
     2},
    {Step::kCity,
     {kCode, &TRH_CITYCD, 32, 16, false, 0, 999},
     Step::kPref,
     Step::kStreet,
     municipality_step,
     3},
    {Step::kStreet, {kKnj, &TRH_ADDR, 27, 18, true}, Step::kPref, Step::kTel, nullptr, 40},
    {Step::kTel, {kAnk, &TRH_TEL, 27, 20, false}, Step::kPref, Step::kFax, nullptr, 20},
    {Step::kFax, {kAnk, &TRH_FAX, 27, 22, false}, Step::kTel, Step::kNextScreen, nullptr, 20},
};

// The fields from FIRST to LAST, in screen order.
std::span<const Page1Field> fields(Step first, Step last) {
  const auto at = [](Step s) {
    return std::find_if(std::begin(kPage1), std::end(kPage1),
                        [s](const Page1Field& f) { return f.step == s; });
  };
  return {at(first), at(last) + 1};
}

void fields_clear(Step first, Step last) {
  for (const Page1Field& f : fields(first, last)) screen_blanks(f.field.col, f.field.row, f.blanks);
}

void fields_show(Step first, Step last) {
  for (const Page1Field& f : fields(first, last))
    screen_put(f.field.col, f.field.row, *f.field.text);
}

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

using ptedit::Step;

void VALUE_CLEAR() { ptedit::fields_clear(Step::kKana, Step::kRname); }

void VALUE_SHOW() { ptedit::fields_show(Step::kKana, Step::kRname); }

void LOWER_CLEAR() {
  ptedit::fields_clear(Step::kZip, Step::kFax);
  kPrefName.clear();
  kCityName.clear();
}

void ADR_NAME_SHOW() {
  ptedit::fields_show(Step::kZip, Step::kFax);
  // A look-up only to show names: any failure shows blank boxes, without a message.
  CLR_ADR();
  if (get_address() == BST_OK) REC_ADR();
  kPrefName.show();
  kCityName.show();
}
