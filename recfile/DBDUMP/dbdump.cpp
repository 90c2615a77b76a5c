// DBDUMP, the record-file save program: every record of a record file, in key-0 order
// and duplicates included, written to its save file (name + ".-B") one line each. The
// file is written under a temporary name and takes the save file's place only when the
// whole walk and the record file's close have succeeded.
#include "masters/common/frame.h"
#include "masters/common/screen.h"
#include "platform/runtime/cp932.h"
#include "platform/runtime/process.h"
#include "recfile/common/save_file.h"
#include "recfile/common/utility.h"
#include "renkit/renkit.h"

namespace {

using rf::BASE_NAME;
using rf::DATA_BUF;
using rf::KEY_BUF;
using rf::KEYLEN;
using rf::RECLEN;

std::string SAVE_NAME;
std::string SAVE_PREFIX;

// Shown when a record holds a byte that the save file cannot carry back (a CR ends a
// line, a NUL is dropped on reading): the run stops and the previous save file stays.
const char* const kUnsavable = "  ＣＲかＮＵＬを含むレコードがあります！";

mc::ProgramValues values() {
  mc::ProgramValues v = rf::utility_values(
      "DBDUMP", 32, "■保存■", "＊＊＊＊　Indexed File ｾｰﾌﾞ処理　＊＊＊＊＊＊", "[DBDUMP]");
  v.msg = {rf::kTextForbidden,
           rf::kTextBlank,
           rf::kTextMissing,
           "  同名ファイル有り　更新されます　！    ",
           "",
           "",
           "",
           rf::kTextNoData,
           rf::kTextDone,
           rf::kTextError};
  return v;
}

void SCREEN_DRAW() {
  rf::grid_draw("ファイル名称  :        　　　(  半角英数６文字  )",
                "保存ファイル  :        .-B   (                  )");
}

// The file-name field and its checks; returns when a name has passed them.
void name_field() {
  for (;;) {
    if (rf::field([] { return ACCEPT_ANK(BASE_NAME, 27, 4); }) == KC_UP) continue;
    switch (rf::CHECK_FILE_NAME(BASE_NAME, DRVDAT + BASE_NAME, true)) {
      case rf::NameFault::kForbidden: rf::field_error(MSG_TABLE[1]); continue;
      case rf::NameFault::kBlank: rf::field_error(MSG_TABLE[2]); continue;
      case rf::NameFault::kExistence: rf::field_error(MSG_TABLE[3]); continue;
      case rf::NameFault::kNone: break;
    }
    mc::screen_put(27, 6, BASE_NAME);
    SAVE_NAME = rf::save_name(BASE_NAME);
    if (rt::file_exists(DRVDAT + SAVE_NAME)) rf::field_error(MSG_TABLE[4]);  // a warning only
    return;
  }
}

bool savable(const std::string& record) {
  return record.find('\r') == std::string::npos && record.find('\0') == std::string::npos;
}

// One run: the record file walked with get first and get next along key 0.
void DUMP_RECORDS() {
  rf::run_start();
  SAVE_PREFIX = std::to_string(RECLEN) + ",";
  rf::OPEN_FILE();
  rf::SaveFileWriter save(DRVDAT + SAVE_NAME);
  // A run given up removes its temporary file before it is reported.
  const auto give_up = [&save] { save.discard(); };
  rf::counters_zero();
  KEY_BUF.assign(static_cast<size_t>(KEYLEN), ' ');
  for (int16_t op = BTR_GET_FIRST;; op = BTR_GET_NEXT) {
    if (KEY_BUF.size() != static_cast<size_t>(KEYLEN))
      KEY_BUF.assign(static_cast<size_t>(KEYLEN), ' ');
    rf::call(op);
    if (FILE_STAT == BST_END_OF_FILE) break;
    if (FILE_STAT != BST_OK) {
      give_up();
      rf::abort_at(rf::kSiteRecord);
    }
    rf::count_read();
    if (!savable(DATA_BUF)) {
      give_up();
      rf::CLOSE_FILE();
      rf::field_error(rt::cp932(kUnsavable));
      MSGCLS();
      return;
    }
    save.write_line(SAVE_PREFIX, DATA_BUF);
    rf::count_write();
  }
  save.finish();
  rf::CLOSE_FILE(give_up);
  save.commit();
  rf::RESULT();
}

void run() {
  for (;;) {
    name_field();
    if (rf::LENGTH_INPUT()) DUMP_RECORDS();
  }
}

}  // namespace

int main(int argc, char** argv) {
  return mc::START_UP(argc, argv, values(), [] {
    BASE_NAME.assign(6, ' ');  // VALUE_INIT
    SAVE_NAME.clear();
    RECLEN = 0;
    KEYLEN = 0;
    SCREEN_DRAW();
    mc::test_fault_point();
    run();
  });
}
