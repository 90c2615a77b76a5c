// ERAEDT end to end on real record files: the screen, an era added, changed and deleted
// (the date parts rebuilt into the stored dates, the filler written as blanks), the range
// checks of the dates and the Western years, the look-up messages, cursor-up along the
// field chain, and the writes refused because another process got there first.
#include <map>

#include "masters/common/program_test_kit.h"
#include "renkit/ZZ-NEN.h"

namespace eraedt_test {
namespace {

using namespace mctest;

class EraedtTest : public ProgramTest {
 protected:
  EraedtTest() : ProgramTest(ERAEDT_EXE, "eraedt_test_") {}

  static constexpr Master kNen{VALSET_NEN, OPEN_NEN, CLOSE_NEN, CLR_NEN,
                               REC_NEN,    GET_NEN,  &NEN_REC,  &NEN_CD};
  // The raw record of era CODE, or "" when it is not in ZZ-NEN.
  std::string era(const std::string& code) { return record(kNen, code); }
  // Changes ZZ-NEN as another process would (see change_record).
  void change_era(const std::string& code, const std::function<int16_t()>& fn) {
    change_record(kNen, code, fn);
  }
};

const std::string kEnd = "9{Enter}{Enter}";

// An era record as ERAEDT writes it.
std::string nen(const std::string& code, const std::string& alpha, const std::string& kanji,
                const std::string& from, const std::string& to, const std::string& from_y,
                const std::string& to_y) {
  return code + ank(alpha, 2) + knj(kanji, 4) + from + to + from_y + to_y + std::string(57, ' ');
}

TEST_F(EraedtTest, StartUpScreenThenTheKindPrompt) {
  RunResult r = run("{Dump:start.txt}{Snap:start.png}" + kEnd);
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  // The frame and the lines under the inputs.
  Picture png = read_png(path("start.png"));
  struct {
    int x1, x2, y;
  } lines[] = {{0, 80, 0},   {0, 80, 28},  {27, 28, 5},  {33, 35, 7},  {33, 35, 9},
               {33, 37, 11}, {33, 35, 13}, {39, 41, 13}, {45, 47, 13}, {33, 35, 15},
               {39, 41, 15}, {45, 47, 15}, {33, 37, 17}, {33, 37, 19}};
  for (const auto& l : lines) expect_hline(png, l.x1, l.x2, l.y);
  auto s = dump_rows("start.txt");
  ASSERT_EQ(s.size(), 28u);
  expect_cells(s, {
                      {70, 1, "<Ver1.4>"},
                      {2, 2, "■保守■"},
                      {18, 2, "＊＊＊＊＊　年号名称マスター保守　＊＊＊＊＊"},
                      {70, 2, "[ERAEDT]"},
                      {70, 3, "        "},
                      {10, 4, "[ 処理区分 ]  :   "},
                      {32, 4, "(  1: 追加  2: 変更  3: 削除  9: 終了  )"},
                      {10, 6, "＜年号名称コード＞  :     "},
                      {10, 8, "＜年号名称・英字＞  :     "},
                      {10, 10, "＜   〃   ・漢字＞  :       "},
                      {10, 12, "和暦日付範囲・開始  :     年    月    日"},
                      {10, 14, "     〃     ・終了  :     年    月    日"},
                      {10, 16, "対応西暦範囲・開始  :       年          "},
                      {10, 18, "     〃     ・終了  :       年          "},
                      {56, 26, "Yes : Enter"},
                      {0, 0, std::string(40, ' ')},
                      {10, 26, std::string(40, ' ')},
                  });
}

TEST_F(EraedtTest, DemoDataHoldsTheModernEras) {
  EXPECT_EQ(era("01"), nen("01", "M", "明治", "010908", "450729", "1868", "1912"));
  EXPECT_EQ(era("03"), nen("03", "S", "昭和", "011225", "640107", "1926", "1989"));
  EXPECT_EQ(era("05"), nen("05", "R", "令和", "010501", "991231", "2019", "2117"));
}

// An era through the whole cycle. The date parts typed are rebuilt into the stored dates;
// a filler another process filled is written back as blanks.
TEST_F(EraedtTest, AddChangeAndDeleteAnEra) {
  std::map<std::string, std::string> seen;
  auto on_sync = [&](const std::string& name) {
    seen[name] = era("06");
    if (name == "added") {  // the filler filled behind ERAEDT's back
      change_era("06", [] {
        NEN_REC.replace(28, 57, std::string(57, 'F'));
        return UPD_NEN("06", BTR_UPDATE, NEN_KEY0);
      });
    }
  };
  std::string keys =
      "1{Enter}06{Enter}"            // add era 06: not registered
      "Z{Enter}未来{Enter}"          // Latin and kanji names
      "1{Enter}1{Enter}1{Enter}"     // first day 01 01 01 (Enter right-aligns)
      "10{Enter}12{Enter}31{Enter}"  // last day 10 12 31
      "2118{Enter}2127{Enter}{Dump:confirm.txt}{Enter}{Dump:after.txt}{Sync:added}"
      "{Up}2{Enter}{Down}{Dump:found.txt}"   // change era 06: the record shown
      "{Enter}{Enter}{Down}2{Enter}{Down}"   // names kept; the start month 02
      "{Down}{Down}{Down}{Down}2130{Enter}"  // the last day kept; the Western end 2130
      "{Enter}{Sync:changed}"
      "{Up}3{Enter}{Down}{Dump:delete.txt}{Enter}{Sync:deleted}{Up}" +
      kEnd;
  RunResult r = run(keys, {}, on_sync);
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  EXPECT_EQ(r.beeps, 0);

  EXPECT_EQ(cells(dump_rows("confirm.txt"), 10, 26, 40),
            " 年 号 名 称 デ ー タ を 追 加 し ま す ");
  EXPECT_EQ(seen["added"], nen("06", "Z", "未来", "010101", "101231", "2118", "2127"));
  // After a write the values are blank and the era code stays.
  auto after = dump_rows("after.txt");
  EXPECT_EQ(cells(after, 33, 6, 2), "06");
  struct {
    int col, row, width;
  } values[] = {{33, 8, 2},  {33, 10, 4}, {33, 12, 2}, {39, 12, 2}, {45, 12, 2},
                {33, 14, 2}, {39, 14, 2}, {45, 14, 2}, {33, 16, 4}, {33, 18, 4}};
  for (const auto& v : values)
    EXPECT_EQ(cells(after, v.col, v.row, v.width), std::string(v.width, ' '))
        << v.col << "," << v.row;
  // The found record's values in their cells.
  auto found = dump_rows("found.txt");
  EXPECT_EQ(cells(found, 33, 8, 2), "Z ");
  EXPECT_EQ(cells(found, 33, 10, 4), "未来");
  EXPECT_EQ(cells(found, 10, 12, 40), "和暦日付範囲・開始  :  01 年 01 月 01 日");
  EXPECT_EQ(cells(found, 10, 14, 40), "     〃     ・終了  :  10 年 12 月 31 日");
  EXPECT_EQ(cells(found, 33, 16, 4), "2118");
  EXPECT_EQ(cells(found, 33, 18, 4), "2127");
  EXPECT_EQ(seen["changed"], nen("06", "Z", "未来", "010201", "101231", "2118", "2130"));
  EXPECT_EQ(cells(dump_rows("delete.txt"), 10, 26, 40), " 年 号 名 称 デ ー タ を 削 除 し ま す ");
  EXPECT_EQ(seen["deleted"], "");
  EXPECT_EQ(era("05"), nen("05", "R", "令和", "010501", "991231", "2019", "2117"));
}

// A last day before the first day sends the cursor back to the end year, and a Western end
// year before the start year keeps it there, both without a beep or a message; equal
// values are accepted.
TEST_F(EraedtTest, RangesThatRunBackwardsSendTheCursorBack) {
  RunResult r =
      run("1{Enter}07{Enter}A{Enter}試験{Enter}"
          "5{Enter}6{Enter}7{Enter}"  // first day 05 06 07
          "5{Enter}6{Enter}6{Enter}"  // last day 05 06 06: one day before
          "{Dump:dates.txt}"
          "{Down}{Down}7{Enter}"                    // back on the end year: day 07, the same day
          "2000{Enter}1999{Enter}{Dump:years.txt}"  // Western end before start: stays
          "2000{Enter}{Dump:confirm.txt}{Enter}{Up}" +
          kEnd);
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  for (const char* f : {"dates.txt", "years.txt"}) {
    auto s = dump_rows(f);
    EXPECT_EQ(cells(s, 0, 0, 80), std::string(80, ' ')) << f;
    EXPECT_EQ(cells(s, 10, 26, 40), std::string(40, ' ')) << f;  // no confirmation yet
  }
  EXPECT_EQ(cells(dump_rows("dates.txt"), 45, 14, 2), "06");
  EXPECT_EQ(cells(dump_rows("years.txt"), 33, 18, 4), "1999");
  EXPECT_EQ(cells(dump_rows("confirm.txt"), 10, 26, 40),
            " 年 号 名 称 デ ー タ を 追 加 し ま す ");
  EXPECT_EQ(era("07"), nen("07", "A", "試験", "050607", "050607", "2000", "2000"));
  EXPECT_EQ(r.beeps, 0);
}

// The date editors refuse 00 and values past their bounds; the Western years take 0000.
TEST_F(EraedtTest, DatePartsStayWithinTheirBounds) {
  RunResult r =
      run("1{Enter}08{Enter}{Enter}{Enter}"
          "{Enter}{Dump:zero.txt}1{Enter}"        // year 00 refused, then 01
          "13{Enter}12{Enter}32{Enter}30{Enter}"  // month 13, day 32 refused; February 30 is not
          "2{Enter}2{Enter}30{Enter}"
          "0{Enter}0{Enter}{Enter}{Up}" +
          kEnd);
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  EXPECT_EQ(cells(dump_rows("zero.txt"), 33, 12, 2), "00");
  EXPECT_EQ(era("08"), nen("08", "", "", "011230", "020230", "0000", "0000"));
}

// Every refused look-up: one beep and its message, which the next editor's return takes
// away; the value cells as the case leaves them.
TEST_F(EraedtTest, RegisteredAndUnregisteredCodesAreRefusedWithABeep) {
  struct Case {
    const char* what;
    const char* kind;
    const char* code;
    const char* message;
    const char* kanji;  // (33,10)
  } cases[] = {
      {"add of a registered era", "1", "03", "  年号名称データ  登録済  ！！          ", "昭和"},
      {"change of a missing era", "2", "09", "  年号名称データ  未登録  ！！          ", "    "},
      {"delete of a missing era", "3", "09", "  年号名称データ  未登録  ！！          ", "    "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult r = run(std::string(c.kind) + "{Enter}" + c.code +
                      "{Enter}{Dump:refused.txt}"
                      "{Esc}{Dump:gone.txt}{Up}" +
                      kEnd);
    ASSERT_EQ(r.exit_status, 0) << r.screen;
    auto s = dump_rows("refused.txt");
    EXPECT_EQ(cells(s, 0, 0, 40), c.message);
    EXPECT_EQ(cells(s, 33, 10, 4), c.kanji);
    EXPECT_EQ(cells(dump_rows("gone.txt"), 0, 0, 40), std::string(40, ' '));
    EXPECT_EQ(r.beeps, 1);
  }
}

// Cursor-up along the chain: each row's first field to the first field of the row above,
// any other field to the one before; ESC enters the same field again; from the
// confirmation to the Western end year (change) or the era code (delete).
TEST_F(EraedtTest, CursorUpFollowsTheFieldChain) {
  RunResult r =
      run("2{Enter}03{Enter}{Up}{Down}"  // Latin name: cursor-up to the era code
          "{Enter}{Esc}{Enter}"          // kanji name: ESC again
          "{Down}{Down}{Down}{Up}"       // end year: up to the start year, not the day
          "2{Enter}{Down}{Down}"         // start year 02; month, day
          "{Down}{Down}{Down}{Up}"       // Western start year: up to the end year
          "63{Enter}{Down}{Down}"        // end year 63; month, day
          "{Down}{Down}{Up}"             // confirmation: up to the Western end year
          "1990{Enter}{Enter}"           // written
          "{Up}3{Enter}{Down}{Up}{Up}" +
          kEnd);  // delete: cursor-up to the era code, then up
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  EXPECT_EQ(era("03"), nen("03", "S", "昭和", "021225", "630107", "1926", "1990"));
  EXPECT_EQ(r.beeps, 0);
}

// An era written elsewhere with a double-byte character in its Latin name: the editor
// refuses it with its message and the cursor goes back to the era code instead of holding
// the operator in the field for good; nothing is written.
TEST_F(EraedtTest, NameItsEditorCannotTakeIsLeftBackwards) {
  change_era("03", [] {
    NEN_ALPHA = rt::cp932("昭");
    SET_NEN();
    return UPD_NEN("03", BTR_UPDATE, NEN_KEY0);
  });
  std::string before = era("03");
  RunResult r = run("2{Enter}03{Enter}{Dump:refused.txt}x{Dump:back.txt}{Up}" + kEnd);
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  EXPECT_EQ(cells(dump_rows("refused.txt"), 0, 0, 18), "  引数エラー！！  ");
  EXPECT_EQ(cells(dump_rows("back.txt"), 0, 0, 40), std::string(40, ' '));
  EXPECT_EQ(era("03"), before);
}

// The three writes refused because another process changed ZZ-NEN while the confirmation
// waited: the message (and hint), any key, the input dropped, the file as the other
// process left it.
TEST_F(EraedtTest, ConflictsWithAnotherProcessDropTheInput) {
  struct Case {
    const char* what;
    std::string keys;
    std::function<int16_t()> other;
    const char* message;
    const char* hint;
    const char* code;
  } cases[] = {
      {"insert",
       "1{Enter}06{Enter}Z{Enter}{Enter}1{Enter}1{Enter}1{Enter}1{Enter}1{Enter}1{Enter}"
       "1{Enter}1{Enter}",
       [] {
         NEN_ALPHA = "Y";
         SET_NEN();
         return ADD_NEN("  ", BTR_INSERT, NEN_KEY0);
       },
       "  他プロセスで、追加されています  ！！  ", "有効とするためには、変更して下さい", "06"},
      {"update", "2{Enter}03{Enter}X{Enter}" + times("{Down}", 9),
       [] {
         NEN_TO_Y = "1999";
         SET_NEN();
         return UPD_NEN("03", BTR_UPDATE, NEN_KEY0);
       },
       "  他プロセスで、変更されています  ！！  ", "変更するためには、再入力して下さい", "03"},
      {"delete", "3{Enter}03{Enter}", [] { return DEL_NEN("03", BTR_DELETE, NEN_KEY0); },
       "  他プロセスで、削除されています  ！！  ", "", "03"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string other_rec;
    auto after = expect_conflict(
        c.keys,
        [&] {
          change_era(c.code, c.other);
          other_rec = era(c.code);
        },
        c.message, c.hint, "{Up}" + kEnd);
    EXPECT_EQ(cells(after, 33, 6, 2), c.code);
    EXPECT_EQ(cells(after, 33, 8, 4), "    ");
    EXPECT_EQ(era(c.code), other_rec);
  }
}

}  // namespace
}  // namespace eraedt_test
