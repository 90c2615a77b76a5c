// ERAEDT, the era name master maintenance program: the era records of ZZ-NEN, one a
// transaction, through the maintenance cycle. Ten data fields: the Latin and kanji names,
// the first and last day in the era's own count (year, month, day each), and the Western
// years of those days. Leaving the last day forward checks that the era does not end
// before it starts, leaving the Western end year forward that the years do not run
// backwards; either sends the cursor back without a word. The message line is blanked
// after every editor, so a message stays only until the next field is left.
#include <iterator>

#include "masters/common/frame.h"
#include "masters/common/mnt_cycle.h"
#include "masters/common/screen.h"
#include "renkit/ZZ-NEN.h"
#include "renkit/renkit.h"

namespace {

using mc::screen_put;

mc::ProgramValues values() {
  mc::ProgramValues v;
  v.name = "ERAEDT";
  v.rows = 28;
  v.print_font_size = 10;
  v.mode = "■保守■";
  v.title = "＊＊＊＊＊　年号名称マスター保守　＊＊＊＊＊";
  v.tag = "[ERAEDT]";
  v.note = "";
  v.msg = {"  年号名称データ  登録済  ！！          ",
           "  年号名称データ  未登録  ！！          ",
           "  オーバーフロー  ！！                  ",
           "  他プロセスで、追加されています  ！！  ",
           "  他プロセスで、変更されています  ！！  ",
           "  他プロセスで、削除されています  ！！  ",
           "",
           "",
           "",
           "  エラーを  検出しました  ！！          "};
  v.job = {" 年 号 名 称 デ ー タ を 追 加 し ま す ",
           " 年 号 名 称 デ ー タ を 変 更 し ま す ",
           " 年 号 名 称 デ ー タ を 削 除 し ま す ",
           "",
           "",
           "",
           "",
           "",
           "",
           "  データ  ファイル    オープン中  ！！  "};
  v.trap = mc::TrapForm::kCloseFiles;
  v.file_close = CLOSE_NEN;
  v.title_set = mc::MNT_KBN_SET;
  return v;
}

void VALUE_INIT() {
  PROC_KBN = 0;
  CLR_NEN();
  NEN_CD = "00";
}

void SCREEN_DRAW() {
  auto line = [](float x1, float y1, float x2, float y2) { CRT_LINE(x1, y1, x2, y2, 0); };
  auto put = mc::screen_put_u8;
  mc::screen_clear_all();
  CRT_LINE_BOX(0, 0, G_CRT_COLS, G_CRT_ROWS, 0);
  mc::header_draw();
  mc::mnt_draw_cells();
  put(10, 6, "＜年号名称コード＞  :");
  put(10, 8, "＜年号名称・英字＞  :");
  put(10, 10, "＜   〃   ・漢字＞  :");
  put(10, 12, "和暦日付範囲・開始  :     年    月    日");
  put(10, 14, "     〃     ・終了  :     年    月    日");
  put(10, 16, "対応西暦範囲・開始  :       年          ");
  put(10, 18, "     〃     ・終了  :       年          ");
  line(27, 5, 28, 5);                 // kind
  line(33, 7, 35, 7);                 // era code
  line(33, 9, 35, 9);                 // Latin name
  line(33, 11, 37, 11);               // kanji name
  for (float row : {13.0f, 15.0f}) {  // year, month, day of the first and the last day
    line(33, row, 35, row);
    line(39, row, 41, row);
    line(45, row, 47, row);
  }
  line(33, 17, 37, 17);  // Western start year
  line(33, 19, 37, 19);  // Western end year
}

// The ten value cells: the variable shown there and its width.
struct ValueCell {
  std::string* value;
  int col, row, width;
};
const ValueCell kValueCells[] = {
    {&NEN_ALPHA, 33, 8, 2},    {&NEN_KANJI, 33, 10, 4},   {&NEN_FROM_YY, 33, 12, 2},
    {&NEN_FROM_MM, 39, 12, 2}, {&NEN_FROM_DD, 45, 12, 2}, {&NEN_TO_YY, 33, 14, 2},
    {&NEN_TO_MM, 39, 14, 2},   {&NEN_TO_DD, 45, 14, 2},   {&NEN_FROM_Y, 33, 16, 4},
    {&NEN_TO_Y, 33, 18, 4},
};

void VALUE_CLEAR() {
  for (const ValueCell& c : kValueCells) mc::screen_blanks(c.col, c.row, c.width);
}

void VALUE_SHOW() {
  for (const ValueCell& c : kValueCells) screen_put(c.col, c.row, *c.value);
}

// The data fields in screen order, and the two ways out of the data phase.
enum class Field {
  kAlpha,
  kKanji,
  kFromYY,
  kFromMM,
  kFromDD,
  kToYY,
  kToMM,
  kToDD,
  kFromY,
  kToY,
  kToKey,
  kToConfirm,
};

// Leaving the start day forward: the first day rebuilt from its parts.
Field from_day_done() {
  NEN_FROM = NEN_FROM_YY + NEN_FROM_MM + NEN_FROM_DD;
  NEN_CD_FROM = NEN_CD + NEN_FROM;
  return Field::kToYY;
}

// Leaving the end day forward: the last day rebuilt; an era ending before it starts goes
// back to the end year.
Field to_day_done() {
  NEN_TO = NEN_TO_YY + NEN_TO_MM + NEN_TO_DD;
  NEN_CD_TO = NEN_CD + NEN_TO;
  return NEN_CD_TO >= NEN_CD_FROM ? Field::kFromY : Field::kToYY;  // byte strings, unsigned
}

// Leaving the Western end year forward: years running backwards keep the cursor there.
Field western_done() { return NEN_TO_Y >= NEN_FROM_Y ? Field::kToConfirm : Field::kToY; }

// Each field: its editor and cell, where cursor-up leads (a row's first field to the first
// field of the row above), where Enter or cursor-down leads, or the step taken instead.
struct DataField {
  Field field;
  mc::MntField edit;
  Field up, next;
  Field (*on_next)();
};

constexpr auto kAnk = mc::FieldEditor::kAnk, kKnj = mc::FieldEditor::kKnj,
               kCode = mc::FieldEditor::kCode;

constexpr DataField kFields[] = {
    {Field::kAlpha, {kAnk, &NEN_ALPHA, 33, 8, false}, Field::kToKey, Field::kKanji, nullptr},
    {Field::kKanji, {kKnj, &NEN_KANJI, 33, 10, true}, Field::kAlpha, Field::kFromYY, nullptr},
    {Field::kFromYY,
     {kCode, &NEN_FROM_YY, 33, 12, false, 1, 99},
     Field::kKanji,
     Field::kFromMM,
     nullptr},
    {Field::kFromMM,
     {kCode, &NEN_FROM_MM, 39, 12, false, 1, 12},
     Field::kFromYY,
     Field::kFromDD,
     nullptr},
    {Field::kFromDD,
     {kCode, &NEN_FROM_DD, 45, 12, false, 1, 31},
     Field::kFromMM,
     Field::kToYY,
     from_day_done},
    {Field::kToYY,
     {kCode, &NEN_TO_YY, 33, 14, false, 1, 99},
     Field::kFromYY,
     Field::kToMM,
     nullptr},
    {Field::kToMM, {kCode, &NEN_TO_MM, 39, 14, false, 1, 12}, Field::kToYY, Field::kToDD, nullptr},
    {Field::kToDD,
     {kCode, &NEN_TO_DD, 45, 14, false, 1, 31},
     Field::kToMM,
     Field::kFromY,
     to_day_done},
    {Field::kFromY,
     {kCode, &NEN_FROM_Y, 33, 16, false, 0, 9999},
     Field::kToYY,
     Field::kToY,
     nullptr},
    {Field::kToY,
     {kCode, &NEN_TO_Y, 33, 18, false, 0, 9999},
     Field::kFromY,
     Field::kToConfirm,
     western_done},
};

static_assert(
    [] {
      for (size_t i = 0; i < std::size(kFields); ++i)
        if (static_cast<size_t>(kFields[i].field) != i) return false;
      return true;
    }(),
    "kFields is indexed by Field");

// Runs the data fields from FIELD until the phase is left.
mc::MntExit data_from(Field field) {
  for (;;) {
    if (field == Field::kToKey) return mc::MntExit::kToKey;
    if (field == Field::kToConfirm) return mc::MntExit::kToConfirm;
    const DataField& f = kFields[static_cast<int>(field)];
    mc::field_edit(f.edit);
    MSGCLS();
    switch (mc::field_move(RET_KEY)) {
      case mc::FieldMove::kBack: field = f.up; break;
      case mc::FieldMove::kNext: field = f.on_next ? f.on_next() : f.next; break;
      case mc::FieldMove::kAgain: break;
    }
  }
}

mc::MntExit DATA_INPUT(mc::MntEntry entry) {
  switch (entry) {
    case mc::MntEntry::kFirstField: return data_from(Field::kAlpha);
    case mc::MntEntry::kDeleteStep: return mc::MntExit::kToConfirm;
    case mc::MntEntry::kConfirmBack:
      return PROC_KBN == KBN_DEL ? mc::MntExit::kToKey : data_from(Field::kToY);
  }
  return mc::MntExit::kToKey;
}

mc::MntProgram cycle() {
  mc::MntProgram p;
  p.keys = {{&NEN_CD, 33, 6, 0, 99}};
  p.lookup = [] {
    CLR_NEN();
    VALUE_CLEAR();
    mc::MntLookup r;
    r.status = GET_NEN(NEN_CD, BTR_GET_EQUAL, NEN_KEY0);
    return r;
  };
  p.show_found = [] {
    REC_NEN();
    VALUE_SHOW();
  };
  p.data_input = DATA_INPUT;
  mc::mnt_writes(p, {SET_NEN, ADD_NEN, UPD_NEN, DEL_NEN, &NEN_CD, NEN_LAYOUT[0].width});
  p.clear_after_write = VALUE_CLEAR;
  p.clear_before_end = VALUE_CLEAR;
  p.msgcls_after_kind = true;
  p.msgcls_in_confirm = true;
  p.msgcls_after_end = true;
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  return mc::START_UP(argc, argv, values(), [] {
    VALUE_INIT();
    SCREEN_DRAW();
    VALSET_NEN();
    mc::FILE_OPEN({OPEN_NEN});
    if (FILE_STAT != BST_OK) PRG_ABORT();
    mc::MNT_CYCLE(cycle());
  });
}
