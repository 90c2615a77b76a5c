// KITEST01, the numeric editor test screen: seven fields, one per numeric editor and a
// second code field for the Home key, each preset with its test value; row 18 shows the
// text the signed decimal editor hands back.
#include "devaids/KITEST/kitest.h"
#include "masters/common/screen.h"
#include "renkit/renkit.h"

namespace {

using mc::screen_put;
using mc::screen_put_u8;

// The test values of one visit.
struct Values {
  int16_t integer = -123;
  int32_t long_int = 12345678;
  double real = 1234.5678;
  std::string code = "123456";
  std::string decimal = "12345.6789";
  std::string signed_decimal = "+1234.5678";
  std::string code2 = "987654";
};

void SCREEN_DRAW() {
  kitest::frame_draw("<CRT-01>");
  struct Label {
    int col, row;
    const char* text;
  };
  static const Label kLabels[] = {
      {10, 4, "※※　数値入力制御用"},
      {30, 4, "サブモジュールのテスト  ※※"},
      {10, 6, "整      数  :"},
      {10, 8, "ロング整数  :"},
      {10, 10, "倍精度実数  :"},
      {10, 12, "コ  ー  ド  :"},
      {10, 14, "文字型数値  :"},
      {10, 16, "符号付数値  :"},
      {10, 20, "コード(＝)  :"},
      {10, 21, " HOME 押下  :"},
      {48, 6, "[ ＳＺＺ９ ]            "},
      {48, 8, "[ ＺＺＺＺＺＺＺ９ ]    "},
      {48, 10, "[ ＳＺＺＺＺ．９９９９ ]"},
      {48, 12, "[ ９９９９９９ ]        "},
      {48, 14, "[ ９９９９９．９９９９ ]"},
      {48, 16, "[ Ｓ９９９９．９９９９ ]"},
      {48, 20, "[ ９９９９９９ ]        "},
  };
  for (const Label& l : kLabels) screen_put_u8(l.col, l.row, l.text);
  // Each row is {from column, to column, row} and underlines the field on the row above, e.g. {25,
  // 29, 7} sits under the four-cell integer on row 6.
  const int under[][3] = {{25, 29, 7},  {25, 33, 9},  {25, 35, 11}, {25, 31, 13},
                          {25, 35, 15}, {25, 35, 17}, {25, 31, 21}};
  for (const auto& u : under) CRT_LINE(u[0], u[2], u[1], u[2], PEN_SOLID);
}

// Fields 1 to 3 are shown through NUM_PIC pictures; the four text fields are shown as they stand.
void VALUE_SHOW(const Values& v) {
  screen_put(25, 6, NUM_PIC("####", v.integer));
  screen_put(25, 8, NUM_PIC("########", v.long_int));
  screen_put(25, 10, NUM_PIC("#####.####", v.real));
  screen_put(25, 12, v.code);
  screen_put(25, 14, v.decimal);
  screen_put(25, 16, v.signed_decimal);
  screen_put(25, 20, v.code2);
}

// The places of the screen: fields 1 to 7, the confirmation, and the way out.
enum Place { kField1 = 1, kField2, kField3, kField4, kField5, kField6, kField7, kConfirm, kLeave };

// Runs field F once; returns where to go next.
Place field(Place f, Values& v) {
  switch (f) {
    case kField1: RET_KEY = NUME_INT(v.integer, 25, 6, 3, 1, -999, 999); break;
    case kField2: RET_KEY = NUME_LNG(v.long_int, 25, 8, 8, 0, 0, 99999999); break;
    case kField3: RET_KEY = NUME_DBL(v.real, 25, 10, 4, 4, 1, -9999.9999, 9999.9999); break;
    case kField4: RET_KEY = CODE(v.code, 25, 12, 0, 999999); break;
    case kField5: RET_KEY = NUDE(v.decimal, 25, 14, 5, 4, 0, 99999.9999, 0); break;
    case kField6:
      // Row 18 is blanked before the signed editor runs and then shows the text that editor hands
      // back.
      screen_put(25, 18, std::string(10, ' '));
      RET_KEY = NUDE_SGN(v.signed_decimal, 25, 16, 4, 4, -9999.9999, 9999.9999, 1);
      screen_put(25, 18, v.signed_decimal);
      break;
    case kField7: RET_KEY = CODE(v.code2, 25, 20, 0, 999999); break;
    default: return kLeave;
  }
  MSGCLS();
  // Up on field 1 leaves the screen with no confirmation; because the enum starts at 1, f - 1 and
  // f + 1 are the neighbouring fields.
  if (RET_KEY == KC_UP) return f == kField1 ? kLeave : static_cast<Place>(f - 1);
  // Esc from any field goes straight to the confirmation.
  if (RET_KEY == KC_ESC) return kConfirm;
  if (RET_KEY == KC_ENTER || RET_KEY == KC_DOWN)
    return f == kField7 ? kConfirm : static_cast<Place>(f + 1);
  // Home on field 7 copies field 4's code into it and goes to the confirmation; Home on any other
  // field, like any other key, runs the same field again.
  if (f == kField7 && RET_KEY == KC_HOME) {
    v.code2 = v.code;
    screen_put(25, 20, v.code2);
    return kConfirm;
  }
  return f;
}

// Enter leaves the screen, Up goes back to field 7, and any other answer asks again.
Place confirm() {
  RET_KEY = SURE_MOV_RET();
  MSGCLS();
  JOBCLS();
  if (RET_KEY == KC_UP) return kField7;
  if (RET_KEY == KC_ENTER) return kLeave;
  return kConfirm;
}

}  // namespace

void KITEST01() {
  mc::run_module("KITEST01", [] {
    SCREEN_DRAW();
    // The values are built afresh on each visit, so edits do not carry over to the next visit.
    Values v;
    VALUE_SHOW(v);
    Place at = kField1;
    while (at != kLeave) at = at == kConfirm ? confirm() : field(at, v);
    // The menu shows PROC_NO when it is drawn, so it starts again from 0.
    PROC_NO = 0;
  });
}
