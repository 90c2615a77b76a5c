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

const std::string& fw_blanks20() {  // 20 full-width blanks (40 bytes)
  static const std::string t = [] {
    std::string s;
    for (int i = 0; i < 20; ++i) s += "\x81\x40";
    return s;
  }();
  return t;
}

void put_u8(int col, int row, const char* utf8) { screen_put(col, row, rt::cp932(utf8)); }
void blanks(int col, int row, int n) { screen_put(col, row, std::string(n, ' ')); }
void line(float x1, float y1, float x2, float y2) { CRT_LINE(x1, y1, x2, y2, 0); }

constexpr int16_t kEnter = 13, kUp = 30, kDown = 31;
bool forward(int16_t key) { return key == kEnter || key == kDown; }

}  // namespace

void SCREEN_DRAW() {
  CRT_LINE_BOX(0, 0, G_CRT_COLS, G_CRT_ROWS, 0);
  screen_put(70, 1, HDR_VERSION);
  screen_put(2, 2, HDR_MODE);
  screen_put(18, 2, HDR_TITLE);
  screen_put(70, 2, HDR_TAG);
  screen_put(70, 3, HDR_NOTE);
  put_u8(10, 4, "[ 処理区分 ]  :");
  put_u8(10, 6, "取引先コード  :");
  put_u8(10, 8, "＜カナ索引＞  :");
  put_u8(10, 10, "取引先名称・  :");
  put_u8(10, 12, "取引先略称・  :");
  put_u8(32, 4, "(  1: 追加  2: 変更  3: 削除  9: 終了  )");
  put_u8(56, G_CRT_ROWS - 2, "Yes : Enter");
}

void PAGE1_DRAW() {
  mc::screen_clear_graphics();
  for (int row = 14; row <= 24; ++row) blanks(0, row, 79);
  CRT_LINE_BOX(0, 0, G_CRT_COLS, G_CRT_ROWS, 0);
  line(27, 5, 28, 5);    // kind
  line(27, 7, 33, 7);    // partner code
  line(27, 9, 47, 9);    // kana
  line(27, 11, 67, 11);  // name
  line(27, 13, 47, 13);  // short name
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
  FILE_OP = 5;
  FILE_KEYNO = 0;
  FILE_STAT = GET_ADR(TRH_ADRCD, 5, 0);
  if (FILE_STAT == 0) REC_ADR();
  screen_put(43, 16, ADR_PREF);
  screen_put(51, 16, ADR_CITY);
}

namespace ptedit {
namespace {

// A text field read with the input method open, whatever key ends it.
int16_t with_fep(int16_t (*editor)(std::string&, int16_t, int16_t), std::string& text,
                 int16_t col, int16_t row) {
  FEP_ON();
  int16_t key = editor(text, col, row);
  FEP_OFF();
  return key;
}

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
  TRH_ADDR = fw_blanks20();
  screen_put(27, 18, TRH_ADDR);
  return Step::kTel;
}

Step prefecture_step() {
  CLR_ADR();
  blanks(43, 16, 8);
  blanks(51, 16, 20);
  if (TRH_PREFCD == "00") {  // no address
    TRH_CITYCD = "000";
    TRH_ADRCD = TRH_PREFCD + TRH_CITYCD;
    TRH_ADDR = fw_blanks20();
    screen_put(32, 16, TRH_CITYCD);
    screen_put(27, 18, TRH_ADDR);
    return Step::kTel;
  }
  TRH_ADRCD = TRH_PREFCD + "000";
  FILE_OP = 5;
  FILE_KEYNO = 0;
  FILE_STAT = GET_ADR(TRH_ADRCD, 5, 0);
  if (FILE_STAT != 0) return address_refused(8);
  REC_ADR();
  screen_put(43, 16, ADR_PREF);
  return Step::kCity;
}

Step municipality_step() {
  CLR_ADR();
  blanks(51, 16, 20);
  TRH_ADRCD = TRH_PREFCD + TRH_CITYCD;
  if (TRH_CITYCD == "000") return skip_street();  // the prefecture as a whole
  FILE_OP = 5;
  FILE_KEYNO = 0;
  FILE_STAT = GET_ADR(TRH_ADRCD, 5, 0);
  if (FILE_STAT != 0) return address_refused(9);
  REC_ADR();
  screen_put(51, 16, ADR_CITY);
  return Step::kStreet;
}

}  // namespace

Step page1_field(Step step) {
  switch (step) {
    case Step::kKana:
      RET_KEY = with_fep(ACCEPT_ANK, TRH_KANA, 27, 8);
      return RET_KEY == kUp ? Step::kToKey : forward(RET_KEY) ? Step::kName : step;
    case Step::kName:
      RET_KEY = with_fep(ACCEPT_KNJ, TRH_NAME, 27, 10);
      return RET_KEY == kUp ? Step::kKana : forward(RET_KEY) ? Step::kRname : step;
    case Step::kRname:
      RET_KEY = with_fep(ACCEPT_KNJ, TRH_RNAME, 27, 12);
      return RET_KEY == kUp ? Step::kName : forward(RET_KEY) ? Step::kZip : step;
    case Step::kZip:
      RET_KEY = ACCEPT_ANK(TRH_ZIP, 27, 14);
      return RET_KEY == kUp ? Step::kRname : forward(RET_KEY) ? Step::kPref : step;
    case Step::kPref:
      RET_KEY = CODE(TRH_PREFCD, 27, 16, 0, 99);
      MSGCLS();
      return RET_KEY == kUp ? Step::kZip : forward(RET_KEY) ? prefecture_step() : step;
    case Step::kCity:
      RET_KEY = CODE(TRH_CITYCD, 32, 16, 0, 999);
      MSGCLS();
      return RET_KEY == kUp ? Step::kPref : forward(RET_KEY) ? municipality_step() : step;
    case Step::kStreet:
      RET_KEY = with_fep(ACCEPT_KNJ, TRH_ADDR, 27, 18);
      return RET_KEY == kUp ? Step::kPref : forward(RET_KEY) ? Step::kTel : step;
    case Step::kTel:
      RET_KEY = ACCEPT_ANK(TRH_TEL, 27, 20);
      return RET_KEY == kUp ? Step::kPref : forward(RET_KEY) ? Step::kFax : step;
    case Step::kFax:
      RET_KEY = ACCEPT_ANK(TRH_FAX, 27, 22);
      return RET_KEY == kUp ? Step::kTel : forward(RET_KEY) ? Step::kNextScreen : step;
    default:
      return step;
  }
}

}  // namespace ptedit
