// PTVIEW's main module: its table of values, its start-up after the common chain, the main
// loop (kind prompt, criteria, start confirmation) and the search: a walk over key 1 (kana
// index + partner code) that checks the keyboard for ESC before every read, fills a page
// of 22 rows forward from the top or backward from the bottom, and the page prompt.
#include "masters/PTVIEW/ptview.h"

#include <algorithm>

#include "masters/common/criteria.h"
#include "masters/common/frame.h"
#include "masters/common/kbn_table.h"
#include "masters/common/mnt_cycle.h"
#include "masters/common/screen.h"
#include "renkit/renkit.h"

// Key 1's length: the kana index and the partner code.
constexpr auto kKey1Len = static_cast<int16_t>(RECLAYOUT_KEY_LEN(TRH_LAYOUT, TRH_KEYS[TRH_KEY1]));

int16_t KBN_EXEC = 1;
int16_t PAGE_ROWS = 22, SEARCH_KEY_LEN = kKey1Len, DIR_FWD = 1, DIR_BACK = 2;
std::array<int16_t, 3> PAGE_OP{}, PAGE_STEP{};
std::string KEY_FROM, KEY_TO, READ_KEY, KEY_BUF;
int16_t PAGE_DIR = 1, ROW_NO = 0, FOUND_FLAG = 0, SHOWN_ROWS = 0, DISP_NO = 0;
std::vector<std::string> PAGE_KEY, PAGE_CODE;

namespace {

mc::ProgramValues values() {
  mc::ProgramValues v;
  v.name = "PTVIEW";
  v.rows = 32;
  v.print_font_size = 10;
  v.mode = "■画面■";
  v.title = "＊＊＊＊　取引先データ　画面問合せ　＊＊＊＊";
  v.tag = "[PTVIEW]";
  v.note = "<カナ順>";
  v.msg = {"  該当データ　ありません　！！          ",
           "  続きのデータ　ありません　！！        ",
           "  どれかキーを押して下さい　！！        ",
           "",
           "",
           "",
           "",
           "",
           "",
           "  エラーを  検出しました  ！！          "};
  v.job = {"  取引先データの表示を、開始します　！  ",
           "  検索中　！！ 　中止 ＝ ＥＳＣ ＫＥＹ  ",
           "",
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
  v.title_set = [] {
    KBN_EXEC = 1;
    KBN_END = 9;
    RANGE_CNT = 6;
    PAGE_ROWS = 22;
    PAGE_KEY.assign(PAGE_ROWS + 1, "");
    PAGE_CODE.assign(PAGE_ROWS + 1, "");
    SEARCH_KEY_LEN = kKey1Len;
    DIR_FWD = 1;
    PAGE_OP[DIR_FWD] = BTR_GET_GREATER;
    PAGE_STEP[DIR_FWD] = 1;
    DIR_BACK = 2;
    PAGE_OP[DIR_BACK] = BTR_GET_LESS;
    PAGE_STEP[DIR_BACK] = -1;
  };
  return v;
}

// Message slots.
constexpr int kMsgNothingFound = 1, kMsgNoMore = 2;
// Job-line slots.
constexpr int kJobStart = 1, kJobSearching = 2;
constexpr int kDispEnd = 99;  // the page prompt's number that ends the search

void SEARCH_RESET() {
  std::fill(PAGE_KEY.begin(), PAGE_KEY.end(), "");
  std::fill(PAGE_CODE.begin(), PAGE_CODE.end(), "");
  FOUND_FLAG = 0;
  PAGE_DIR = DIR_FWD;
  ROW_NO = 0;
}

void SEARCH_TEXT_SHOW() {
  mc::screen_mode(G_CRT_MSG_ATTR);
  mc::screen_put(20, G_CRT_ROWS - 2, JOB_TABLE[kJobSearching]);
  mc::screen_mode(G_CRT_ATTR);
}

void SEARCH_TEXT_CLEAR() { mc::screen_blanks(20, G_CRT_ROWS - 2, 40); }

void PAGE_PROMPT_SHOW() {
  mc::screen_put(7, G_CRT_ROWS - 2, " More : Return      Back : B-TAB  ");
  mc::screen_put(41, G_CRT_ROWS - 2, "    End : 99      Disp-No. :      ");
}

void PAGE_PROMPT_CLEAR() { mc::screen_blanks(7, G_CRT_ROWS - 2, 70); }

// The criteria screen again with the kept values; the kind prompt follows.
void criteria_screen() {
  SCREEN_DRAW();
  RANGE_SHOW();
}

// How a walk ended.
enum class WalkEnd { kPageFull, kNoMore, kEsc };

// Reads partners in direction PAGE_DIR from READ_KEY, showing each selected one at once,
// until the page is full, the range or the file ends, or ESC was typed.
WalkEnd walk() {
  for (;;) {
    if (SCAN_ESC() == 1) return WalkEnd::kEsc;
    FILE_OP = PAGE_OP[PAGE_DIR];
    FILE_KEYNO = TRH_KEY1;
    KEY_BUF = READ_KEY;
    FILE_STAT = GET_TRH(KEY_BUF, FILE_OP, FILE_KEYNO);
    if (FILE_STAT == BST_END_OF_FILE) return WalkEnd::kNoMore;
    if (FILE_STAT != BST_OK) {
      MSGRECM(PRG_NAME, FILE_STAT, RECM_SITE_READ);
      PRG_ABORT();
    }
    REC_TRH();
    READ_KEY = TRH_KANA + TRH_CD;
    // std::string orders bytes as unsigned char: the key order of the record manager.
    if (READ_KEY > KEY_TO) return WalkEnd::kNoMore;
    // Below KEY_FROM no partner can pass the kana and code ranges: a backward walk stops
    // there instead of reading on to the start of the file.
    if (PAGE_DIR == DIR_BACK && READ_KEY < KEY_FROM) return WalkEnd::kNoMore;
    SELECT_CHK();
    if (SELECT_OK != 1) continue;
    FOUND_FLAG = 1;
    ROW_NO += PAGE_STEP[PAGE_DIR];
    PAGE_KEY[ROW_NO] = READ_KEY;
    PAGE_CODE[ROW_NO] = TRH_CD;
    ROW_ADR_LOOKUP();
    ROW_SHOW();
    if ((PAGE_DIR == DIR_BACK && ROW_NO == 1) || (PAGE_DIR == DIR_FWD && ROW_NO == PAGE_ROWS))
      return WalkEnd::kPageFull;
  }
}

// The end of a walk that found no page to show: the message until a key is pressed.
void walk_message(int slot) {
  mc::beep();
  MSGWAIT(MSG_TABLE[slot]);
  MSGCLS();
}

// A new page in DIRECTION from KEY.
void page_start(int16_t direction, const std::string& key) {
  READ_KEY = key;
  PAGE_DIR = direction;
  ROW_NO = direction == DIR_BACK ? PAGE_ROWS + 1 : 0;
  ROWS_CLEAR();
  SEARCH_TEXT_SHOW();
}

// The search: the walk and the page prompt, until the operator or the data ends it; the
// criteria screen is drawn again before it returns.
void INQ_SEARCH() {
  for (;;) {
    WalkEnd end = walk();
    if (end != WalkEnd::kPageFull) {
      SEARCH_TEXT_CLEAR();
      if (end == WalkEnd::kEsc) break;
      if (FOUND_FLAG == 0) {
        walk_message(kMsgNothingFound);
        break;
      }
      if (PAGE_DIR == DIR_BACK || ROW_NO == 0) {
        walk_message(kMsgNoMore);
        break;
      }
    }
    // The page prompt, until the operator pages or ends.
    bool paged = false;
    while (!paged) {
      SHOWN_ROWS = PAGE_DIR == DIR_BACK ? PAGE_ROWS : ROW_NO;
      mc::beep();
      PAGE_PROMPT_SHOW();
      RET_KEY = mc::answer_input(DISP_NO, 2, kDispEnd);
      PAGE_PROMPT_CLEAR();
      if (RET_KEY == KC_UP) {
        page_start(DIR_BACK, PAGE_KEY[1]);
        paged = true;
      } else if (RET_KEY == KC_ENTER && DISP_NO == 0) {
        int start = PAGE_DIR == DIR_BACK ? PAGE_ROWS : std::min(ROW_NO, PAGE_ROWS);
        page_start(DIR_FWD, PAGE_KEY[start]);
        paged = true;
      } else if (RET_KEY == KC_ENTER && DISP_NO == kDispEnd) {
        criteria_screen();
        return;
      } else if (RET_KEY == KC_ENTER && DISP_NO >= 1 && DISP_NO <= SHOWN_ROWS) {
        DETAIL_VIEW();
      } else if (RET_KEY == KC_ESC) {
        mc::screen_hard_copy();
      }
    }
  }
  criteria_screen();
}

// Start: the search keys from the kana and code ranges, the list frame, the search text.
void search_start() {
  SEARCH_RESET();
  KEY_FROM = RANGE_FROM[2] + RANGE_FROM[1];
  KEY_TO = RANGE_TO[2] + RANGE_TO[1];
  READ_KEY = KEY_FROM;
  READ_KEY[SEARCH_KEY_LEN - 1] -= 1;  // "0" becomes "/": Get Greater returns KEY_FROM itself
  LIST_FRAME();
  SEARCH_TEXT_SHOW();
}

// The start confirmation: true to start, false for cursor-up (back into the criteria).
bool start_confirmed() {
  for (;;) {
    JOBMSG(JOB_TABLE[kJobStart]);
    RET_KEY = mc::answer_input(YES_ANS);
    JOBCLS();
    MSGCLS();
    if (RET_KEY == KC_UP) return false;
    if (RET_KEY == KC_ENTER) return true;
  }
}

// The main loop; leaves only through PRG_END, PRG_ABORT or the error trap.
[[noreturn]] void INQ_LOOP() {
  mc::test_fault_point();
  for (;;) {
    RET_KEY = mc::kind_input(mc::kCriteriaKindCol);
    if (RET_KEY != KC_ENTER && RET_KEY != KC_DOWN) continue;
    RANGE_ITEM = 1;
    if (PROC_KBN == KBN_END) {
      PRG_END();
      continue;
    }
    if (PROC_KBN != KBN_EXEC) continue;
    mc::CriteriaStart from = mc::CriteriaStart::kRangeItem;
    while (mc::RANGE_ENTRY(from) == mc::CriteriaEnd::kChecked) {
      if (start_confirmed()) {
        search_start();
        INQ_SEARCH();
        break;
      }
      from = mc::CriteriaStart::kGroup3;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  return mc::START_UP(argc, argv, values(), [] {
    RANGE_INIT();
    KBN_TBL_READ();
    HEAD_DRAW();
    SCREEN_DRAW();
    RANGE_SHOW();
    VALSET_TRH();
    VALSET_ADR();
    mc::FILE_OPEN({OPEN_TRH, OPEN_ADR});
    if (FILE_STAT != BST_OK) PRG_ABORT();
    INQ_LOOP();
  });
}
