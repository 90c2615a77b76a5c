// LCEDIT, the address name master maintenance program: prefecture records (municipality
// number 000) and municipality records of ZZ-ADR, one a transaction, through the
// maintenance cycle. A municipality transaction first reads its prefecture record and
// keeps that record's name, which every municipality record it writes carries; both reads
// go through ZZ-ADR's one position block, so the municipality read last is the record an
// update or delete acts on.
#include "masters/common/frame.h"
#include "masters/common/mnt_cycle.h"
#include "masters/common/screen.h"
#include "renkit/renkit.h"

// The prefecture name of the current municipality transaction, as its prefecture record
// holds it.
std::string KEPT_PREF;

namespace {

using mc::screen_put;

constexpr int16_t kPrefMsgRegistered = 1, kPrefMsgMissing = 2;
constexpr int16_t kCityMsgRegistered = 7, kCityMsgMissing = 8;
const char kWholePrefecture[] = "000";  // the municipality number of a prefecture record
// Call-site numbers of the three look-ups: the prefecture record of a prefecture
// transaction, the prefecture record of a municipality transaction, the municipality.
constexpr int16_t kSitePrefecture = RECM_SITE_READ, kSiteOwnPrefecture = 2, kSiteMunicipality = 3;
// Where ADR_PREF lies in the record buffer.
constexpr RecField kPrefField = ADR_LAYOUT[1];
static_assert(kPrefField.var == &ADR_PREF);

mc::ProgramValues values() {
  mc::ProgramValues v;
  v.name = "LCEDIT";
  v.rows = 28;
  v.print_font_size = 10;
  v.mode = "■保守■";
  v.title = "＊＊＊＊＊　住所名称マスター保守　＊＊＊＊＊";
  v.tag = "[LCEDIT]";
  v.note = "";
  v.msg = {"  都道府県ＣＤ  登録済  ！！            ",
           "  都道府県ＣＤ  未登録  ！！            ",
           "  オーバーフロー  ！！                  ",
           "  他プロセスで、追加されています  ！！  ",
           "  他プロセスで、変更されています  ！！  ",
           "  他プロセスで、削除されています  ！！  ",
           "  住所名称ＣＤ　登録済　！！            ",
           "  住所名称ＣＤ  未登録　！！            ",
           "",
           "  エラーを  検出しました  ！！          "};
  v.job = {" 住 所 名 称 デ ー タ を 追 加 し ま す ",
           " 住 所 名 称 デ ー タ を 変 更 し ま す ",
           " 住 所 名 称 デ ー タ を 削 除 し ま す ",
           "",
           "",
           "",
           "",
           "",
           "",
           "  データ  ファイル    オープン中  ！！  "};
  v.trap = mc::TrapForm::kCloseFiles;
  v.file_close = CLOSE_ADR;
  v.title_set = mc::MNT_KBN_SET;
  return v;
}

void VALUE_INIT() {
  PROC_KBN = 0;
  CLR_ADR();
  ADR_PREFCD = "00";
  ADR_CITYCD = "000";
  ADR_CD = "00000";
}

void SCREEN_DRAW() {
  auto line = [](float x1, float y1, float x2, float y2) { CRT_LINE(x1, y1, x2, y2, 0); };
  mc::screen_clear_all();
  CRT_LINE_BOX(0, 0, G_CRT_COLS, G_CRT_ROWS, 0);
  mc::header_draw();
  mc::mnt_draw_cells();
  mc::screen_put_u8(10, 6, "住所名称ＣＤ  :     -    ");
  mc::screen_put_u8(10, 8, "都道府県名称  :");
  mc::screen_put_u8(10, 10, "市区町村名称  :");
  line(27, 5, 28, 5);    // kind
  line(27, 7, 29, 7);    // prefecture code
  line(32, 7, 35, 7);    // municipality number
  line(27, 9, 35, 9);    // prefecture name
  line(27, 11, 47, 11);  // municipality name
}

void VALUE_CLEAR() {
  mc::screen_blanks(27, 8, 8);
  mc::screen_blanks(27, 10, 20);
}

void VALUE_SHOW() {
  screen_put(27, 8, ADR_PREF);
  screen_put(27, 10, ADR_CITY);
}

bool prefecture_path() { return ADR_CITYCD == kWholePrefecture; }

// The look-up: the prefecture record alone, or the prefecture record (kept name) and then
// the municipality record, both through ZZ-ADR's position block.
mc::MntLookup lookup() {
  CLR_ADR();
  VALUE_CLEAR();
  mc::MntLookup r;
  if (prefecture_path()) {
    ADR_CD = ADR_PREFCD + ADR_CITYCD;
    r.status = GET_ADR(ADR_CD, BTR_GET_EQUAL, ADR_KEY0);
    r.site = kSitePrefecture;
    r.found_msg = kPrefMsgRegistered;
    r.missing_msg = kPrefMsgMissing;
    return r;
  }
  ADR_CD = ADR_PREFCD + kWholePrefecture;
  FILE_STAT = GET_ADR(ADR_CD, BTR_GET_EQUAL, ADR_KEY0);
  if (FILE_STAT != BST_OK) {
    r.status = FILE_STAT;
    r.site = kSiteOwnPrefecture;
    // No municipality without its prefecture, whatever the kind.
    r.refuse = FILE_STAT == BST_KEY_NOT_FOUND;
    r.missing_msg = kPrefMsgMissing;
    return r;
  }
  KEPT_PREF = ADR_REC.substr(kPrefField.offset, kPrefField.width);  // straight from the buffer
  screen_put(27, 8, KEPT_PREF);
  CLR_ADR();
  ADR_CD = ADR_PREFCD + ADR_CITYCD;
  r.status = GET_ADR(ADR_CD, BTR_GET_EQUAL, ADR_KEY0);
  r.site = kSiteMunicipality;
  r.found_msg = kCityMsgRegistered;
  r.missing_msg = kCityMsgMissing;
  if (r.status == BST_KEY_NOT_FOUND) ADR_PREF = KEPT_PREF;
  return r;
}

void show_found() {
  REC_ADR();
  if (!prefecture_path()) ADR_PREF = KEPT_PREF;  // the prefecture's current name
  VALUE_SHOW();
}

// The transaction's one name field (the prefecture's or the municipality's).
mc::MntExit name_input() {
  const mc::MntField name = prefecture_path()
                                ? mc::MntField{mc::FieldEditor::kKnj, &ADR_PREF, 27, 8, true}
                                : mc::MntField{mc::FieldEditor::kKnj, &ADR_CITY, 27, 10, true};
  for (;;) {
    switch (mc::field_move(mc::field_edit(name))) {
      case mc::FieldMove::kBack: return mc::MntExit::kToKey;
      case mc::FieldMove::kNext: return mc::MntExit::kToConfirm;
      case mc::FieldMove::kAgain: break;
    }
  }
}

mc::MntExit DATA_INPUT(mc::MntEntry entry) {
  switch (entry) {
    case mc::MntEntry::kFirstField: return name_input();
    case mc::MntEntry::kDeleteStep: return mc::MntExit::kToConfirm;
    case mc::MntEntry::kConfirmBack:
      return PROC_KBN == KBN_DEL ? mc::MntExit::kToKey : name_input();
  }
  return mc::MntExit::kToKey;
}

mc::MntProgram cycle() {
  mc::MntProgram p;
  p.keys = {{&ADR_PREFCD, 27, 6, 0, 99}, {&ADR_CITYCD, 32, 6, 0, 999}};
  p.lookup = lookup;
  p.show_found = show_found;
  p.data_input = DATA_INPUT;
  mc::mnt_writes(p, {SET_ADR, ADD_ADR, UPD_ADR, DEL_ADR, &ADR_CD, ADR_LAYOUT[0].width});
  p.clear_after_write = VALUE_CLEAR;
  p.clear_before_end = VALUE_CLEAR;
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  return mc::START_UP(argc, argv, values(), [] {
    VALUE_INIT();
    SCREEN_DRAW();
    VALSET_ADR();
    mc::FILE_OPEN({OPEN_ADR});
    if (FILE_STAT != BST_OK) PRG_ABORT();
    mc::MNT_CYCLE(cycle());
  });
}
