// The record-file utilities' shared frame.
#include "recfile/common/utility.h"

#include <algorithm>

#include "masters/common/screen.h"
#include "platform/runtime/cp932.h"
#include "platform/runtime/process.h"
#include "renkit/renkit.h"

namespace rf {

// Six blanks until the name field fills it; OPEN_FILE and CLOSE_FILE append it to DRVDAT, so its
// bytes form the file path as typed.
std::string BASE_NAME(6, ' ');
int16_t RECLEN = 0, KEYLEN = 0;
// Passed by reference to every RECCALL through call, so what the manager writes back into them
// carries over to the next call.
std::string POS_BLOCK, DATA_BUF, KEY_BUF;
uint32_t DATA_LEN = 0;
int16_t FILE_OP = 0, FILE_KEYNO = 0;
int32_t READ_CNT = 0, WRITE_CNT = 0;

namespace {
constexpr int kCountCol = 27;
constexpr int kReadRow = 14;
constexpr int kWriteRow = 16;
}  // namespace

mc::ProgramValues utility_values(const std::string& name, int16_t rows, const std::string& mode,
                                 const std::string& title, const std::string& tag) {
  mc::ProgramValues v;
  v.name = name;
  v.rows = rows;
  v.print_font_size = 10;
  v.version = "<Ver1.3>";
  v.mode = mode;
  v.title = title;
  v.tag = tag;
  v.note = "";
  v.trap = mc::TrapForm::kNoClose;
  return v;
}

void frame_box() {
  mc::screen_clear_all();
  CRT_LINE_BOX(0, 0, G_CRT_COLS, G_CRT_ROWS, PEN_SOLID);
}

void frame_yes_enter() { mc::yes_enter_draw(); }

void grid_draw(const char* row4_label, const char* row6_label) {
  frame_box();
  // Underlines run under the field cells: columns 27 to 33 on rows 5, 7, 15 and 17, and 27 to 31
  // under the four-cell number fields of rows 8 and 10.
  for (int row : {5, 7, 15, 17}) CRT_LINE(27, row, 33, row, PEN_SOLID);
  for (int row : {9, 11}) CRT_LINE(27, row, 31, row, PEN_SOLID);
  mc::header_draw();
  mc::screen_put_u8(10, 4, row4_label);
  mc::screen_put_u8(10, 6, row6_label);
  mc::screen_put_u8(10, 8, "レコード長    :              (    16  ～  1024  )");
  mc::screen_put_u8(10, 10, "索引キー長さ  :              (     1  ～        )");
  mc::screen_put(10, 12, std::string(49, ' '));
  mc::screen_put_u8(10, 14, "読み込み件数  :          件                      ");
  mc::screen_put_u8(10, 16, "書き込み件数  :          件                      ");
  frame_yes_enter();
}

// Loops until Enter, cursor down or cursor up; on ESC, PRG_END is called and, when it returns, the
// same field is edited again.
int16_t field(const std::function<int16_t()>& editor) {
  for (;;) {
    ENDMSG();
    RET_KEY = editor();
    MSGCLS();
    if (RET_KEY == KC_ESC) {
      PRG_END();
      continue;
    }
    if (RET_KEY == KC_ENTER || RET_KEY == KC_DOWN || RET_KEY == KC_UP) return RET_KEY;
  }
}

void field_error(const std::string& text) {
  mc::beep();
  mc::beep();
  MSGWAIT(text);
}

void msg_row_cls() {
  MSGCLS();
  mc::screen_blanks(40, 0, G_CRT_COLS - 40);
}

// The first fault found wins: a name with both a slash and a blank gives kForbidden, and existence
// is checked only for a name with neither.
NameFault CHECK_FILE_NAME(const std::string& name, const std::string& path, bool must_exist) {
  static const std::string kForbidden = "\\/:*?\"<>|";
  for (char f : kForbidden)
    for (char c : name)
      if (c == f) return NameFault::kForbidden;
  for (char c : name)
    if (c == ' ') return NameFault::kBlank;
  if (rt::file_exists(path) != must_exist) return NameFault::kExistence;
  return NameFault::kNone;
}

// Cursor up on the record length returns false, kAgain edits it again, cursor up on the key length
// goes back one step, and at the confirmation any key but Enter or cursor up asks again.
bool LENGTH_INPUT(const std::function<Check()>& reclen_check) {
  enum { kRecLen, kKeyLen, kConfirm } step = kRecLen;
  for (;;) {
    switch (step) {
      case kRecLen:
        if (field([] { return NUME_INT(RECLEN, 27, 8, 4, 0, 16, 1024); }) == KC_UP) return false;
        switch (reclen_check ? reclen_check() : Check::kPass) {
          case Check::kPass: step = kKeyLen; break;
          case Check::kAgain: break;
          case Check::kToName: return false;
        }
        break;
      case kKeyLen:
        // Shows RECLEN as the key length's upper bound each time this step is entered, so it
        // follows any change made on the record length.
        mc::screen_put(52, 10, NUM_PIC("####", RECLEN));
        step = field([] { return NUME_INT(KEYLEN, 27, 10, 4, 0, 1, RECLEN); }) == KC_UP ? kRecLen
                                                                                        : kConfirm;
        break;
      case kConfirm:
        RET_KEY = SURE_STT_PRC();
        JOBCLS();
        MSGCLS();
        if (RET_KEY == KC_UP) step = kKeyLen;
        if (RET_KEY == KC_ENTER) return true;
        break;
    }
  }
}

void run_start() {
  // Must run before the first call: the manager is told RECLEN bytes and gets a buffer of that
  // many blanks.
  POS_BLOCK.assign(RECMGR_POS_BLOCK_LEN, ' ');
  DATA_LEN = static_cast<uint32_t>(RECLEN);
  DATA_BUF.assign(static_cast<size_t>(RECLEN), ' ');
}

int16_t call(int16_t op, int16_t key_no) {
  FILE_OP = op;
  FILE_KEYNO = key_no;
  // The key length is KEY_BUF's size; the status is kept in FILE_STAT, which abort_at reports.
  FILE_STAT = RECCALL(FILE_OP, POS_BLOCK, DATA_BUF, DATA_LEN, KEY_BUF,
                      static_cast<int16_t>(KEY_BUF.size()), FILE_KEYNO);
  return FILE_STAT;
}

void abort_at(int16_t site) {
  MSGRECM(PRG_NAME, FILE_STAT, site);
  PRG_ABORT();
}

void OPEN_FILE(int16_t mode) {
  // The path is NUL-ended and the NUL counts in the key length: DRVDAT "./" with "ABCDEF" passes 9
  // bytes.
  KEY_BUF = DRVDAT + BASE_NAME + '\0';
  if (call(BTR_OPEN, mode) != BST_OK) abort_at(kSiteOpen);
}

void CLOSE_FILE(const std::function<void()>& before_abort) {
  KEY_BUF = DRVDAT + BASE_NAME + '\0';
  if (call(BTR_CLOSE) == BST_OK) return;
  if (before_abort) before_abort();
  abort_at(kSiteClose);
}

void counters_zero() {
  READ_CNT = 0;
  WRITE_CNT = 0;
}

void show_count(int32_t count, int row) {
  // The two cells left of the six are blanks of the label: up to 999,999 the figure
  // looks as the six-cell picture would show it, and a later smaller figure overwrites
  // a larger one whole.
  // Integer digits straight (the figure is shown twice per record: no real-number
  // formatting on that path); the picture's own overflow form beyond eight digits.
  if (count < 0 || count > 99999999) {
    mc::screen_put(kCountCol - 2, row, NUM_PIC("########", count));
    return;
  }
  char cells[8];
  std::fill(cells, cells + 8, ' ');
  // Digits fill from the right end: 1234567 leaves cell 0 blank; the do-while writes one '0' for a
  // count of 0.
  int at = 8;
  do {
    cells[--at] = static_cast<char>('0' + count % 10);
    count /= 10;
  } while (count > 0);
  mc::screen_put(kCountCol - 2, row, std::string(cells, 8));
}

void count_read() { show_count(++READ_CNT, kReadRow); }
void count_write() { show_count(++WRITE_CNT, kWriteRow); }
void recount_written(int32_t count) {
  // Only lowers the counter: with WRITE_CNT 10, a count of 7 shows 7, and 12 leaves 10 as it is.
  if (count < WRITE_CNT) show_count(WRITE_CNT = count, kWriteRow);
}

void RESULT() {
  JOBCLS();
  MSGWAIT(WRITE_CNT != 0 ? MSG_TABLE[9] : MSG_TABLE[8]);
  MSGCLS();
}

}  // namespace rf
