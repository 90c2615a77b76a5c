// LCEDIT end to end on real record files: the screen, prefecture and municipality records
// added, changed and deleted (the prefecture name copied into a municipality record when
// it is written), the look-up messages, cursor-up and ESC, the writes refused because
// another process got there first, and PTEDIT showing the names LCEDIT wrote.
#include <sqlite3.h>

#include <cstring>
#include <map>

#include "masters/common/program_test_kit.h"

namespace lcedit_test {
namespace {

using namespace mctest;

class LceditTest : public ProgramTest {
 protected:
  LceditTest() : ProgramTest(LCEDIT_EXE, "lcedit_test_") {}
};

// The key script that ends LCEDIT from its kind prompt.
const std::string kEnd = "9{Enter}{Enter}";

// An address record as LCEDIT writes it.
std::string adr(const std::string& code, const std::string& pref, const std::string& city) {
  return code + knj(pref, 8) + knj(city, 20) + std::string(52, ' ');
}

// A name cell of WIDTH as shown: blanks when nothing is shown, else the double-byte name.
std::string shown(const std::string& name, size_t width) {
  return name.empty() ? std::string(width, ' ') : rt::utf8(knj(name, width));
}

TEST_F(LceditTest, StartUpScreenThenTheKindPrompt) {
  RunResult r = run("{Dump:start.txt}{Snap:start.png}" + kEnd);
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  // The frame and the lines under the inputs.
  Picture png = read_png(path("start.png"));
  struct {
    int x1, x2, y;
  } lines[] = {{0, 80, 0},  {0, 80, 28}, {27, 28, 5}, {27, 29, 7},
               {32, 35, 7}, {27, 35, 9}, {27, 47, 11}};
  for (const auto& l : lines) expect_hline(png, l.x1, l.x2, l.y);
  auto s = dump_rows("start.txt");
  ASSERT_EQ(s.size(), 28u);
  expect_cells(s, {
                      {70, 1, "<Ver1.4>"},
                      {2, 2, "■保守■"},
                      {18, 2, "＊＊＊＊＊　住所名称マスター保守　＊＊＊＊＊"},
                      {70, 2, "[LCEDIT]"},
                      {70, 3, "        "},
                      {10, 4, "[ 処理区分 ]  :   "},  // the editors show their values once entered
                      {32, 4, "(  1: 追加  2: 変更  3: 削除  9: 終了  )"},
                      {10, 6, "住所名称ＣＤ  :     -     "},
                      {10, 8, "都道府県名称  :            "},
                      {10, 10, "市区町村名称  :" + std::string(24, ' ')},
                      {56, 26, "Yes : Enter"},
                      {0, 0, "                                        "},
                      {10, 26, "                                        "},
                  });
}

// Stores bytes of the wrong length for the record with key 0 CODE in record file FILE,
// as a damaged file holds them: reading that record alone fails (status 116).
void damage_record(const fs::path& file, const std::string& code) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  const std::string sql =
      "UPDATE rm_record SET data = zeroblob(90) WHERE k0 = CAST('" + code + "' AS BLOB)";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_changes(db), 1);
  sqlite3_close(db);
}

// A look-up answered with a status other than found or not found ends the program:
// the status and the look-up's call-site number (1 for a prefecture transaction, 2 for the
// prefecture record of a municipality transaction, 3 for the municipality record), then
// the abnormal end. ZZ-ADR holds a damaged municipality record under a sound prefecture
// record, then a damaged prefecture record too.
TEST_F(LceditTest, UnexpectedLookUpStatusTakesTheAbnormalEnd) {
  struct Case {
    const char* damaged;
    const char* city;
    const char* site;
  } cases[] = {{"13101", "101", "3"}, {"13000", "000", "1"}, {"13000", "101", "2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.site);
    damage_record(dir_ / "ZZ-ADR", c.damaged);
    RunResult r = run(std::string("2{Enter}13{Enter}") + c.city +
                      "{Enter}{Dump:recm.txt}x"
                      "{Dump:abort.txt}{Enter}");
    EXPECT_EQ(r.exit_status, 1) << r.screen;
    EXPECT_EQ(cells(dump_rows("recm.txt"), 0, 0, 71),
              "  エラーを、検出しました　！！           STAT = 116   RECM = " +
                  std::string(c.site) + "   LCEDIT");
    EXPECT_EQ(cells(dump_rows("abort.txt"), 10, 26, 40),
              "  処  理  を  中  断  し  ま  す  ！！  ");
    EXPECT_EQ(r.beeps, 1);
  }
}

// A prefecture and its municipalities through every kind: each municipality written
// carries the prefecture's name as it stands at the write.
TEST_F(LceditTest, PrefectureNameIsCopiedIntoEachMunicipalityAtItsWrite) {
  std::map<std::string, std::map<std::string, std::string>> seen;  // sync name -> code -> record
  auto snapshot = [&](const std::string& name) {
    for (const char* code : {"48000", "48100", "48200"}) seen[name][code] = address(code);
  };
  std::string keys =
      "1{Enter}48{Enter}000{Enter}"  // add prefecture 48
      "試験県{Enter}{Dump:confirm.txt}{Enter}"
      "{Down}100{Enter}{Dump:city.txt}"  // add municipality 48100
      "試験市{Enter}{Enter}{Dump:after.txt}{Sync:added}"
      "{Up}2{Enter}{Down}000{Enter}"  // change the prefecture's name
      "新試験県{Enter}{Enter}"
      "{Up}1{Enter}{Down}200{Enter}"  // add municipality 48200
      "第二市{Enter}{Enter}{Sync:renamed}"
      "{Up}2{Enter}{Down}100{Enter}{Dump:change.txt}"  // 48100 confirmed unchanged
      "{Enter}{Enter}{Sync:confirmed}"
      "{Up}3{Enter}{Down}{Down}{Dump:delete.txt}{Enter}{Sync:deleted}"  // delete 48100
      "{Up}" +
      kEnd;
  RunResult r = run(keys, {}, snapshot);
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  EXPECT_EQ(r.beeps, 0);

  EXPECT_EQ(cells(dump_rows("confirm.txt"), 10, 26, 40),
            " 住 所 名 称 デ ー タ を 追 加 し ま す ");
  // The municipality transaction shows its prefecture's name before the name field.
  auto city = dump_rows("city.txt");
  EXPECT_EQ(cells(city, 27, 8, 8), "試験県　");
  EXPECT_EQ(cells(city, 27, 10, 20), std::string(20, ' '));
  // After a write: the key kept, the names blank.
  auto after = dump_rows("after.txt");
  EXPECT_EQ(cells(after, 27, 6, 8), "48 - 100");
  EXPECT_EQ(cells(after, 27, 8, 40), std::string(40, ' '));
  EXPECT_EQ(cells(after, 27, 10, 20), std::string(20, ' '));

  EXPECT_EQ(seen["added"]["48000"], adr("48000", "試験県", ""));
  EXPECT_EQ(seen["added"]["48100"], adr("48100", "試験県", "試験市"));
  EXPECT_EQ(seen["renamed"]["48000"], adr("48000", "新試験県", ""));
  EXPECT_EQ(seen["renamed"]["48100"], adr("48100", "試験県", "試験市"));  // not refreshed
  EXPECT_EQ(seen["renamed"]["48200"], adr("48200", "新試験県", "第二市"));
  // A municipality found is shown with its prefecture's current name, and a change that
  // only confirms it stores that name.
  auto change = dump_rows("change.txt");
  EXPECT_EQ(cells(change, 27, 8, 8), "新試験県");
  EXPECT_EQ(cells(change, 27, 10, 6), "試験市");
  EXPECT_EQ(seen["confirmed"]["48100"], adr("48100", "新試験県", "試験市"));
  EXPECT_EQ(seen["confirmed"]["48000"], adr("48000", "新試験県", ""));
  EXPECT_EQ(cells(dump_rows("delete.txt"), 10, 26, 40), " 住 所 名 称 デ ー タ を 削 除 し ま す ");
  EXPECT_EQ(seen["deleted"]["48100"], "");
  EXPECT_EQ(seen["deleted"]["48000"], adr("48000", "新試験県", ""));
  EXPECT_EQ(seen["deleted"]["48200"], adr("48200", "新試験県", "第二市"));
}

// Every refused look-up: one beep, its message until the prefecture code editor returns,
// the names shown as the case leaves them, and the cursor back on the prefecture code.
TEST_F(LceditTest, RegisteredAndUnregisteredCodesAreRefusedWithABeep) {
  struct Case {
    const char* what;
    const char* kind;
    const char* pref;
    const char* city;
    const char* message;
    const char* pref_cell;  // (27,8), 8 cells
    const char* city_cell;  // (27,10), 20 cells
  } cases[] = {
      {"add of a prefecture", "1", "13", "000", "  都道府県ＣＤ  登録済  ！！            ",
       "東京都", "　"},  // its record's city: full-width blanks
      {"change of a missing prefecture", "2", "48", "000",
       "  都道府県ＣＤ  未登録  ！！            ", "", ""},
      {"delete of a missing prefecture", "3", "48", "000",
       "  都道府県ＣＤ  未登録  ！！            ", "", ""},
      {"add under a missing prefecture", "1", "48", "100",
       "  都道府県ＣＤ  未登録  ！！            ", "", ""},
      {"add of a municipality", "1", "13", "101", "  住所名称ＣＤ　登録済　！！            ",
       "東京都", "千代田区"},
      {"change of a missing municipality", "2", "13", "999",
       "  住所名称ＣＤ  未登録　！！            ", "東京都　", ""},
      {"delete of a missing municipality", "3", "13", "999",
       "  住所名称ＣＤ  未登録　！！            ", "東京都　", ""},
  };
  for (const auto& c : cases) {
    std::string before = address("13000") + address("13101");
    RunResult r = run(std::string(c.kind) + "{Enter}" + c.pref + "{Enter}" + c.city +
                      "{Enter}{Dump:refused.txt}"
                      "{Esc}{Dump:gone.txt}{Up}" +
                      kEnd);  // the cursor is on the prefecture code
    ASSERT_EQ(r.exit_status, 0) << c.what << "\n" << r.screen;
    auto s = dump_rows("refused.txt");
    EXPECT_EQ(cells(s, 0, 0, 40), c.message) << c.what;
    EXPECT_EQ(cells(s, 27, 8, 8), shown(c.pref_cell, 8)) << c.what;
    EXPECT_EQ(cells(s, 27, 10, 20), shown(c.city_cell, 20)) << c.what;
    EXPECT_EQ(cells(dump_rows("gone.txt"), 0, 0, 40), std::string(40, ' ')) << c.what;
    EXPECT_EQ(r.beeps, 1) << c.what;
    EXPECT_EQ(address("13000") + address("13101"), before) << c.what;
  }
}

// Cursor-up and ESC: the kind prompt and the confirmation ask again on ESC; ESC in a key
// or name field enters it again; cursor-up goes from the municipality number to the
// prefecture code, from the prefecture code to the kind prompt, from a name field to the
// prefecture code, and from the confirmation to the name field (add, change) or the
// prefecture code (delete). Each step is shown by where the next keys land.
TEST_F(LceditTest, CursorUpAndEscMoveAsListed) {
  RunResult r =
      run("{Esc}{Up}2{Enter}"              // kind prompt: ESC and cursor-up ask again
          "{Esc}13{Enter}{Esc}101{Enter}"  // ESC in both key fields: the same field again
          "{Dump:name.txt}{Esc}{Up}"       // city name: ESC again, cursor-up to the prefecture
          "{Up}{Dump:kind.txt}2{Enter}"    // prefecture code: cursor-up to the kind prompt
          "{Down}{Up}{Down}{Down}"         // municipality: cursor-up to the prefecture code
          "千代田町{Enter}{Esc}{Up}"       // confirmation: ESC asks again; cursor-up to the name
          "{Dump:back.txt}{Enter}{Enter}"  // the name as typed; confirmed and written
          "{Up}3{Enter}{Down}{Down}{Up}"   // delete: cursor-up at the confirmation
          "{Up}" +
          kEnd);  // back on the prefecture code: cursor-up, end
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  auto name = dump_rows("name.txt");
  EXPECT_EQ(cells(name, 27, 6, 8), "13 - 101");
  EXPECT_EQ(cells(name, 27, 8, 8), "東京都　");
  EXPECT_EQ(cells(name, 27, 10, 20), shown("千代田区", 20));
  EXPECT_EQ(cells(dump_rows("kind.txt"), 27, 4, 1), "2");
  EXPECT_EQ(cells(dump_rows("back.txt"), 27, 10, 20), shown("千代田町", 20));
  EXPECT_EQ(address("13101"), adr("13101", "東京都", "千代田町"));  // changed, not deleted
  EXPECT_EQ(r.beeps, 0);
}

// The three writes refused because another process changed ZZ-ADR while the confirmation
// waited: the message (and hint), any key, the input dropped, the file as the other
// process left it. The change and the delete act on a municipality, the record read last.
TEST_F(LceditTest, ConflictsWithAnotherProcessDropTheInput) {
  struct Case {
    const char* what;
    std::string keys;
    std::function<int16_t()> other;
    const char* message;
    const char* hint;
    const char* code;
  } cases[] = {
      {"insert", "1{Enter}48{Enter}000{Enter}試験県{Enter}",
       [] {
         ADR_PREF = knj("他県", 8);
         SET_ADR();
         return ADD_ADR("     ", BTR_INSERT, ADR_KEY0);
       },
       "  他プロセスで、追加されています  ！！  ", "有効とするためには、変更して下さい", "48000"},
      {"update", "2{Enter}13{Enter}101{Enter}千代田町{Enter}",
       [] {
         ADR_CITY = knj("他区", 20);
         SET_ADR();
         return UPD_ADR("13101", BTR_UPDATE, ADR_KEY0);
       },
       "  他プロセスで、変更されています  ！！  ", "変更するためには、再入力して下さい", "13101"},
      {"delete", "3{Enter}13{Enter}101{Enter}",
       [] { return DEL_ADR("13101", BTR_DELETE, ADR_KEY0); },
       "  他プロセスで、削除されています  ！！  ", "", "13101"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string other_rec, prefecture = address("13000");
    auto after = expect_conflict(
        c.keys,
        [&] {
          change_address(c.code, c.other);
          other_rec = address(c.code);
        },
        c.message, c.hint, "{Up}" + kEnd);
    EXPECT_EQ(cells(after, 27, 6, 8),
              std::string(c.code).substr(0, 2) + " - " + std::string(c.code).substr(2));
    EXPECT_EQ(cells(after, 27, 8, 8), std::string(8, ' '));
    EXPECT_EQ(cells(after, 27, 10, 20), std::string(20, ' '));
    EXPECT_EQ(address(c.code), other_rec);
    EXPECT_EQ(address("13000"), prefecture);
  }
}

// A municipality record written elsewhere with single-byte text in its name: the name
// editor refuses it with its message and the cursor goes back to the prefecture code,
// instead of holding the operator in the field for good; nothing is written.
TEST_F(LceditTest, NameItsEditorCannotTakeIsLeftBackwards) {
  change_address("13101", [] {
    ADR_CITY = ank("CHIYODA", 20);
    SET_ADR();
    return UPD_ADR("13101", BTR_UPDATE, ADR_KEY0);
  });
  std::string before = address("13101");
  RunResult r = run("2{Enter}13{Enter}101{Enter}{Dump:refused.txt}x{Up}" + kEnd);
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  EXPECT_EQ(cells(dump_rows("refused.txt"), 0, 0, 18), "  引数エラー！！  ");
  EXPECT_EQ(address("13101"), before);
}

// The partner maintenance program shows the names LCEDIT wrote: partner 000101 lies in
// 13101, whose prefecture and municipality names LCEDIT changes.
TEST_F(LceditTest, PartnerMaintenanceShowsTheNamesWritten) {
  RunResult r =
      run("2{Enter}13{Enter}000{Enter}東京府{Enter}{Enter}"
          "{Down}101{Enter}千代田町{Enter}{Enter}{Up}" +
          kEnd);
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  RunResult p = run_exe(PTEDIT_EXE, "2{Enter}000101{Enter}{Dump:ptedit.txt}{Up}{Up}" + kEnd);
  ASSERT_EQ(p.exit_status, 0) << p.screen;
  EXPECT_EQ(cells(dump_rows("ptedit.txt"), 43, 16, 28), "東京府　" + shown("千代田町", 20));
}

}  // namespace
}  // namespace lcedit_test
