// DBFILL, the record-file load program: a save file (name + ".-B") checked as a whole,
// then read again and each line's record inserted into the existing record file of the
// same name. Nothing is inserted unless every line passed the checks and the load finds
// the very regular file checked, unchanged; each line is compared with the line checked
// at its place before its insert, so that a file that changes during the load stops it
// before the first line that differs, and only a load of exactly the lines checked ends
// as a success.
#include <algorithm>

#include "masters/common/frame.h"
#include "masters/common/screen.h"
#include "platform/runtime/cp932.h"
#include "platform/runtime/process.h"
#include "platform/runtime/rt_error.h"
#include "recfile/common/save_file.h"
#include "recfile/common/utility.h"
#include "renkit/renkit.h"

namespace {

using rf::BASE_NAME;
using rf::Check;
using rf::DATA_BUF;
using rf::KEY_BUF;
using rf::READ_CNT;
using rf::RECLEN;

std::string SAVE_LINE;
int32_t SAVE_LINE_CNT = 0;
int32_t FIRST_LEN = 0;         // byte length of line 1
int32_t FIRST_COMMA = 0;       // position of line 1's first "," counted from 1
std::string FIRST_PREFIX;      // line 1's bytes before that comma
std::string FIRST_TAIL;        // line 1's bytes after it
rf::LineDigests SAVE_DIGESTS;  // the lines the validation pass read, one digest a line
rf::FileStamp SAVE_STAMP;      // the save file the validation pass read, as it was then

// Texts of the refusals the format's own checks leave open (40 bytes each).
const char* const kShortRecord = "  レコード長に足りない行があります　！！";
const char* const kLongRecord = "  レコード長を超える行があります　！！  ";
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

// True when line 1's bytes after its comma, not one record long, are lines whose CR LF
// ends became LF: they hold an LF followed by line 1's own prefix and comma, wherever the
// LF falls (records cut short of their trailing blanks put it inside the first record),
// or they end in an LF.
bool lf_joined() {
  return FIRST_TAIL.find("\n" + FIRST_PREFIX + ",") != std::string::npos ||
         (!FIRST_TAIL.empty() && FIRST_TAIL.back() == '\n');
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
  SAVE_DIGESTS.clear();
  file.open(save_path());
  SAVE_STAMP = file.opened_stamp();
  while (fault.empty() && !file.at_end()) {
    SAVE_LINE = file.read_line();
    ++SAVE_LINE_CNT;
    SAVE_DIGESTS.add(SAVE_LINE);
    const int32_t len = static_cast<int32_t>(SAVE_LINE.size());
    const int32_t comma = comma_of(SAVE_LINE);
    if (SAVE_LINE_CNT == 1) {
      FIRST_LEN = len;
      FIRST_COMMA = comma;
      FIRST_PREFIX = comma == 0 ? "" : SAVE_LINE.substr(0, static_cast<size_t>(comma - 1));
      FIRST_TAIL = comma == 0 ? "" : SAVE_LINE.substr(static_cast<size_t>(comma));
      if (len == 0) {
        fault = MSG_TABLE[11];
      } else if (len > static_cast<int32_t>(rf::SaveFileReader::kMaxLine)) {
        fault = rt::cp932(comma != 0 && lf_joined() ? kLfLineEnds : kLongLine);
      } else if (comma == 0) {
        fault = MSG_TABLE[12];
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
    if (rf::field([] { return ACCEPT_ANK(BASE_NAME, 27, 4); }) == KC_UP) continue;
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
// carry exactly one record after its comma (all lines are alike, so line 1 tells).
Check record_length_check() {
  if (rf::prefix_value(FIRST_PREFIX) != RECLEN) {
    rf::field_error(MSG_TABLE[15]);
    return Check::kAgain;
  }
  const size_t reclen = static_cast<size_t>(RECLEN);
  const char* fault = FIRST_TAIL.size() == reclen  ? nullptr
                      : lf_joined()                ? kLfLineEnds
                      : FIRST_TAIL.size() < reclen ? kShortRecord
                                                   : kLongRecord;
  if (!fault) return Check::kPass;
  rf::field_error(rt::cp932(fault));
  return Check::kToName;
}

// Opens FILE for the load; true when it is the very regular file the validation pass
// read, unchanged, and false, with nothing open, when the save file's name no longer
// names it so.
bool as_validated(rf::SaveFileReader& file) {
  return file.open_unchanged(save_path(), SAVE_STAMP, SAVE_DIGESTS);
}

// The load: every line inserted in file order, from the file the validation pass read.
// A path that no longer names that very regular file, unchanged, is refused before
// anything is inserted; a line that is not the one checked at its place (the file changed
// during the load) stops the load before its insert, as a file found changed after the
// last line does, and the records inserted by then stay. Either way the read counter has
// taken in the line that differs.
void LOAD_RECORDS() {
  rf::run_start();
  rf::SaveFileReader file;
  const size_t reclen = static_cast<size_t>(RECLEN);
  const auto stop_changed = [&](bool opened) {
    DATA_BUF.assign(reclen, ' ');
    if (opened) rf::CLOSE_FILE();
    file.close();
    rf::field_error(rt::cp932(kChanged));
    MSGCLS();
  };
  if (!as_validated(file)) return stop_changed(false);
  // In load mode the inserts are synced once, by the close, before the end message. A load
  // that fails shows as written only the records the record manager had committed: a
  // group of inserts it could not commit is not in the file (the close's own commit is
  // not counted).
  const auto committed = [] {
    return static_cast<int32_t>(std::min<uint64_t>(recmgr_committed(rf::POS_BLOCK.data()),
                                                   static_cast<uint64_t>(rf::WRITE_CNT)));
  };
  rf::OPEN_FILE(RECMGR_OPEN_LOAD);
  rf::counters_zero();
  while (!file.at_end()) {
    SAVE_LINE = file.read_line();
    rf::count_read();
    // A line past the last one checked, or other than the one checked at its place, stops
    // the load; the shape test keeps even a digest collision from handing over a short
    // record.
    if (!SAVE_DIGESTS.same(static_cast<size_t>(READ_CNT - 1), SAVE_LINE) || !like_first(SAVE_LINE))
      return stop_changed(true);
    DATA_BUF = SAVE_LINE.substr(static_cast<size_t>(FIRST_COMMA));
    KEY_BUF = DATA_BUF.substr(0, reclen);
    if (rf::call(BTR_INSERT) != BST_OK) {
      rf::recount_written(committed());
      rf::abort_at(rf::kSiteRecord);
    }
    rf::count_write();
  }
  if (READ_CNT != SAVE_LINE_CNT || file.changed_since_open()) return stop_changed(true);
  DATA_BUF.assign(reclen, ' ');
  const int32_t before_close = committed();
  rf::CLOSE_FILE([before_close] { rf::recount_written(before_close); });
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
