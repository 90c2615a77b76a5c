// DBFILL, the record-file load program: a save file (name + ".-B") checked as a whole,
// then read again and each line's record inserted into the existing record file of the
// same name. Nothing is inserted unless every line passed the checks; each line is
// checked again as it is loaded.
#include "masters/common/frame.h"
#include "masters/common/screen.h"
#include "platform/console/console.h"
#include "platform/runtime/cp932.h"
#include "platform/runtime/process.h"
#include "recfile/common/save_file.h"
#include "recfile/common/utility.h"
#include "renkit/renkit.h"

namespace {

using rf::BASE_NAME;
using rf::Check;
using rf::DATA_BUF;
using rf::KEY_BUF;
using rf::RECLEN;

std::string SAVE_LINE;
int32_t SAVE_LINE_CNT = 0;
int32_t FIRST_LEN = 0;     // byte length of line 1
int32_t FIRST_COMMA = 0;   // position of line 1's first "," counted from 1
std::string FIRST_PREFIX;  // line 1's bytes before that comma
std::string FIRST_TAIL;    // line 1's bytes after it

// Texts of the refusals the format's own checks leave open (40 bytes each).
const char* const kShortRecord = "  レコード長に足りない行があります　！！";
const char* const kLfLineEnds = "  行の終わりがＣＲ　ＬＦではありません！";
const char* const kLongLine = "  ３２７６７バイトを超える行があります！";
const char* const kChanged = "  保存ファイルが途中で変わりました！！  ";

mc::ProgramValues values() {
  mc::ProgramValues v = rf::utility_values(
      "DBFILL", 32, "■展開■", "＊＊＊＊　Indexed File ﾛｰﾄﾞ処理　＊＊＊＊＊＊", "[DBFILL]");
  v.msg = {rf::kTextForbidden,
           rf::kTextBlank,
           rf::kTextMissing,
           "  Indexed File  ありません　！！        ",
           "",
           "",
           "",
           rf::kTextNoData,
           rf::kTextDone,
           rf::kTextError,
           "  保存の１行目データ、空です　！！      ",
           "  区切り文字   ，  ありません　！！     ",
           "  セーブデータの長さが違います　！！    ",
           "  コンマの位置が違います　！！          ",
           "  レコード長さ　エラー ！！             "};
  return v;
}

void SCREEN_DRAW() {
  rf::grid_draw("保存ﾌｧｲﾙ名称  :        .-B   (  半角英数６文字  )",
                "Indexed File  :        　　　(                  )");
}

std::string save_path() { return DRVDAT + rf::save_name(BASE_NAME); }

// Position of the first "," counted from 1, 0 when there is none.
int32_t comma_of(const std::string& line) {
  size_t at = line.find(',');
  return at == std::string::npos ? 0 : static_cast<int32_t>(at + 1);
}

// True when LINE is shaped like line 1: same length, first comma and prefix.
bool like_first(const std::string& line) {
  return static_cast<int32_t>(line.size()) == FIRST_LEN && comma_of(line) == FIRST_COMMA &&
         line.compare(0, static_cast<size_t>(FIRST_COMMA - 1), FIRST_PREFIX) == 0;
}

// The validation pass over the whole save file; false after it has shown why it refused.
bool CHECK_SAVE_FILE() {
  rf::SaveFileReader file;
  std::string fault;
  SAVE_LINE_CNT = 0;
  file.open(save_path());
  while (fault.empty() && !file.at_end()) {
    SAVE_LINE = file.read_line();
    ++SAVE_LINE_CNT;
    const int32_t len = static_cast<int32_t>(SAVE_LINE.size());
    const int32_t comma = comma_of(SAVE_LINE);
    if (SAVE_LINE_CNT == 1) {
      FIRST_LEN = len;
      FIRST_COMMA = comma;
      if (len == 0) {
        fault = MSG_TABLE[11];
      } else if (len > static_cast<int32_t>(rf::SaveFileReader::kMaxLine)) {
        fault = rt::cp932(kLongLine);
      } else if (comma == 0) {
        fault = MSG_TABLE[12];
      } else {
        FIRST_PREFIX = SAVE_LINE.substr(0, static_cast<size_t>(comma - 1));
        FIRST_TAIL = SAVE_LINE.substr(static_cast<size_t>(comma));
      }
    } else if (len != FIRST_LEN) {
      fault = MSG_TABLE[13];
    } else if (comma != FIRST_COMMA) {
      fault = MSG_TABLE[14];
    } else if (SAVE_LINE.compare(0, static_cast<size_t>(comma - 1), FIRST_PREFIX) != 0) {
      fault = MSG_TABLE[15];
    }
  }
  if (fault.empty() && SAVE_LINE_CNT == 0) fault = MSG_TABLE[8];
  if (!fault.empty()) {
    rf::field_error(fault);
    file.close();
    return false;
  }
  file.close();
  return true;
}

// The file-name field with every check of the name step; returns when all have passed.
void name_field() {
  for (;;) {
    if (rf::field([] { return ACCEPT_ANK(BASE_NAME, 27, 4); }) == console::KC_UP) continue;
    switch (rf::CHECK_FILE_NAME(BASE_NAME, save_path(), true)) {
      case rf::NameFault::kForbidden: rf::field_error(MSG_TABLE[1]); continue;
      case rf::NameFault::kBlank: rf::field_error(MSG_TABLE[2]); continue;
      case rf::NameFault::kExistence: rf::field_error(MSG_TABLE[3]); continue;
      case rf::NameFault::kNone: break;
    }
    if (!CHECK_SAVE_FILE()) continue;
    mc::screen_put(27, 6, BASE_NAME);
    if (!rt::file_exists(DRVDAT + BASE_NAME)) {
      rf::field_error(MSG_TABLE[4]);
      continue;
    }
    return;
  }
}

// After the record length: the prefix must read as the typed length, and every line must
// carry a whole record after its comma (all lines are alike, so line 1 tells). A line 1
// not one record long that holds an LF followed by its own prefix and comma is a file
// whose CR LF line ends became LF: its lines ran together into one, wherever the LF
// falls (records cut short of their trailing blanks put it inside the first record).
Check record_length_check() {
  if (rf::prefix_value(FIRST_PREFIX) != RECLEN) {
    rf::field_error(MSG_TABLE[15]);
    return Check::kAgain;
  }
  const size_t reclen = static_cast<size_t>(RECLEN);
  if (FIRST_TAIL.size() != reclen &&
      FIRST_TAIL.find("\n" + FIRST_PREFIX + ",") != std::string::npos) {
    rf::field_error(rt::cp932(kLfLineEnds));
    return Check::kToName;
  }
  if (FIRST_TAIL.size() < reclen) {
    rf::field_error(rt::cp932(kShortRecord));
    return Check::kToName;
  }
  return Check::kPass;
}

// The load: every line inserted in file order.
void LOAD_RECORDS() {
  rf::run_start();
  rf::SaveFileReader file;
  file.open(save_path());
  rf::OPEN_FILE();
  rf::counters_zero();
  const size_t reclen = static_cast<size_t>(RECLEN);
  while (!file.at_end()) {
    SAVE_LINE = file.read_line();
    rf::count_read();
    if (!like_first(SAVE_LINE)) {  // changed since the validation pass
      DATA_BUF.assign(reclen, ' ');
      rf::CLOSE_FILE();
      file.close();
      rf::field_error(rt::cp932(kChanged));
      MSGCLS();
      return;
    }
    DATA_BUF = SAVE_LINE.substr(static_cast<size_t>(FIRST_COMMA));
    KEY_BUF = DATA_BUF.substr(0, reclen);
    if (rf::call(BTR_INSERT) != BST_OK) rf::abort_at(rf::kSiteRecord);
    rf::count_write();
  }
  DATA_BUF.assign(reclen, ' ');
  rf::CLOSE_FILE();
  file.close();
  rf::RESULT();
}

void run() {
  for (;;) {
    name_field();
    if (rf::LENGTH_INPUT(record_length_check)) LOAD_RECORDS();
  }
}

}  // namespace

int main(int argc, char** argv) {
  return mc::START_UP(argc, argv, values(), [] {
    BASE_NAME.assign(6, ' ');  // VALUE_INIT
    RECLEN = 0;
    rf::KEYLEN = 0;
    SCREEN_DRAW();
    mc::test_fault_point();
    run();
  });
}
