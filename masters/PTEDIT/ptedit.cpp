// PTEDIT's main module: its table of values, its start-up after the common chain, the
// opening and closing of ZZ-TRH and ZZ-ADR, and its part of the maintenance cycle.
#include "masters/PTEDIT/ptedit.h"

#include "masters/common/frame.h"
#include "masters/common/kbn_table.h"
#include "masters/common/mnt_cycle.h"
#include "renkit/renkit.h"

namespace {

mc::ProgramValues values() {
  mc::ProgramValues v;
  v.name = "PTEDIT";
  v.rows = 28;
  v.print_font_size = 10;
  v.mode = "■保守■";
  v.title = "＊＊＊＊　 取引先名マスター　保守 　＊＊＊＊";
  v.tag = "[PTEDIT]";
  v.note = "";
  v.msg = {"  取引先ＣＤ  登録済  ！！              ", "  取引先ＣＤ  未登録  ！！              ",
           "  オーバーフロー  ！！                  ", "  他プロセスで、追加されています  ！！  ",
           "  他プロセスで、変更されています  ！！  ", "  他プロセスで、削除されています  ！！  ",
           "  住所名称ＣＤ　未登録　！！            ", "  都道府県ＣＤ  未登録　！！            ",
           "  市区町村番号  未登録　！！            ", "  エラーを  検出しました  ！！          "};
  v.job = {"  取 引 先 デ ー タ を  追 加 し ま す  ",
           "  取 引 先 デ ー タ を  変 更 し ま す  ",
           "  取 引 先 デ ー タ を  削 除 し ま す  ",
           "",
           "",
           "",
           "",
           "",
           "  取引先区分名ファイル  読み込み中  ！  ",
           "  データ  ファイル    オープン中  ！！  "};
  v.trap = mc::TrapForm::kCloseFiles;
  v.file_close = [] {
    CLOSE_TRH();
    CLOSE_ADR();
  };
  v.title_set = mc::MNT_KBN_SET;
  return v;
}

// Codes start at zero. Prefecture "00" is the no-address case that prefecture_step fills out with
// municipality "000", skipping the street.
void VALUE_INIT() {
  PROC_KBN = 0;
  CLR_TRH();
  TRH_CD = "000000";
  TRH_PREFCD = "00";
  TRH_CITYCD = "000";
}

// Runs the data phase from STEP until it leaves page 1 / page 2.
mc::MntExit data_from(ptedit::Step step) {
  using ptedit::Step;
  // Each step returns the next one. Only kToKey and kToConfirm leave the loop, and every page-1
  // step goes through page1_field.
  for (;;) {
    switch (step) {
      case Step::kToKey: return mc::MntExit::kToKey;
      case Step::kToConfirm: return mc::MntExit::kToConfirm;
      case Step::kNextScreen: step = ptedit::NEXT_SCREEN(); break;
      case Step::kFlags1: step = ptedit::FLAG_INPUT(1); break;
      case Step::kFlags2: step = ptedit::FLAG_INPUT(2); break;
      case Step::kFlags3: step = ptedit::FLAG_INPUT(3); break;
      default: step = ptedit::page1_field(step); break;
    }
  }
}

mc::MntExit DATA_INPUT(mc::MntEntry entry) {
  using ptedit::Step;
  // kFirstField starts at the kana field because the partner code is the cycle's key. kDeleteStep
  // goes straight to the next-screen question, which for a delete shows the flags and heads for
  // the confirmation.
  switch (entry) {
    case mc::MntEntry::kFirstField: return data_from(Step::kKana);
    case mc::MntEntry::kDeleteStep: return data_from(Step::kNextScreen);
    case mc::MntEntry::kConfirmBack:
      // A delete reached the confirmation from the next-screen question with page 2 drawn. Page 1
      // is redrawn before that question is asked again. Other kinds go back to the third flag
      // column.
      if (PROC_KBN == KBN_DEL) {
        PAGE1_DRAW();
        ADR_NAME_SHOW();
        return data_from(Step::kNextScreen);
      }
      return data_from(Step::kFlags3);
  }
  return mc::MntExit::kToKey;
}

mc::MntProgram cycle() {
  mc::MntProgram p;
  // The partner code sits at column 27, row 6, and ranges from 0 to 999999, six digits as in
  // VALUE_INIT.
  p.keys = {{&TRH_CD, 27, 6, 0, 999999}};
  // Both pages' values are blanked before the read, so a key that isn't found leaves empty fields.
  p.lookup = [] {
    CLR_TRH();
    VALUE_CLEAR();
    LOWER_CLEAR();
    mc::MntLookup r;
    r.status = GET_TRH(TRH_CD, BTR_GET_EQUAL, TRH_KEY0);
    return r;
  };
  p.show_found = [] {
    REC_TRH();
    VALUE_SHOW();
    ADR_NAME_SHOW();
  };
  p.data_input = DATA_INPUT;
  mc::mnt_writes(p, {SET_TRH, ADD_TRH, UPD_TRH, DEL_TRH, &TRH_CD, TRH_LAYOUT[0].width});
  // Page 1 is redrawn because the write may have been confirmed from page 2.
  p.clear_after_write = [] {
    VALUE_CLEAR();
    PAGE1_DRAW();
  };
  p.clear_before_end = [] {
    VALUE_CLEAR();
    LOWER_CLEAR();
  };
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  return mc::START_UP(argc, argv, values(), [] {
    VALUE_INIT();
    SCREEN_DRAW();
    PAGE1_DRAW();
    KBN_TBL_READ();  // after the screen is drawn: the flag names are needed on page 2 only
    VALSET_TRH();
    VALSET_ADR();
    // Both files are opened in one call. A non-OK FILE_STAT after it ends the program through
    // PRG_ABORT.
    mc::FILE_OPEN({OPEN_TRH, OPEN_ADR});
    if (FILE_STAT != BST_OK) PRG_ABORT();
    mc::MNT_CYCLE(cycle());
  });
}
