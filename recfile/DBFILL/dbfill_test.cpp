// DBFILL end to end: the validation pass and its messages, the record-length checks (a
// whole record and no more after each comma, CR LF line ends), the load with its
// counters, a duplicate key stopping it, and a save file of more lines than a 16-bit
// counter holds.
#include "recfile/common/recfile_test_kit.h"

namespace recfile_test {
namespace {

// A 240-byte record whose first six bytes are CODE.
std::string rec(const std::string& code, char fill = 'x') {
  std::string r = code;
  r.resize(240, fill);
  return r;
}

const recmgr::FileSpec kSpec240{240, 512, 0, {recmgr::KeySpec{false, false, {{1, 6}}}}};

class DbfillTest : public RecfileTest {
 protected:
  DbfillTest() : RecfileTest(DBFILL_EXE) {}
  RunResult fill(const std::string& keys) { return run(keys); }
};

TEST_F(DbfillTest, TheValidationPassRefusesFilesThatAreNotAlike) {
  const std::string l1 = "240," + rec("000001") + "\r\n";
  struct Case {
    std::string name, bytes, msg;
  } cases[] = {
      {"EMPTY1", "", "  該当データ、ありません　！！          "},
      {"FIRST0", "\r\n" + l1, "  保存の１行目データ、空です　！！      "},
      {"NOCOMA", "240 " + rec("000001") + "\r\n", "  区切り文字   ，  ありません　！！     "},
      {"SHORT2", l1 + "240," + rec("000002").substr(1) + "\r\n",
       "  セーブデータの長さが違います　！！    "},
      {"EMPTY2", l1 + "\r\n" + l1, "  セーブデータの長さが違います　！！    "},
      {"COMMA2", l1 + "240 " + rec("000002") + "\r\n", "  コンマの位置が違います　！！          "},
      {"ZERO24", l1 + "0240," + rec("000002").substr(1) + "\r\n",
       "  コンマの位置が違います　！！          "},
      {"PREFIX", l1 + "241," + rec("000002") + "\r\n", "  レコード長さ　エラー ！！             "},
      {"LONG01", std::string(40000, 'x') + "\r\n", "  ３２７６７バイトを超える行があります！"},
      // A save file whose CR LF ends became LF: one line of all its records, too long.
      {"LFLONG", times("240," + rec("000001") + "\n", 200),
       "  行の終わりがＣＲ　ＬＦではありません！"},
      {"NOSAVE", "", "  該当ファイル　ありません　！！        "},
      {"NOFILE", l1, "  Indexed File  ありません　！！        "},
      {"A?BCDE", l1, "  使用出来ない文字を含んでいます　！！  "},
      {"ABCDE ", l1, "  スペースを含まないでください　！！    "},
  };
  std::string keys;
  int n = 0;
  for (const Case& c : cases) {
    if (c.name != "NOSAVE") write_file(c.name + ".-B", c.bytes);
    if (c.name != "NOFILE") make_file(c.name, kSpec240);
    keys += c.name + "{Enter}{Dump:n" + std::to_string(n++) + ".txt}{Enter}";
  }
  RunResult r = fill(keys + kEnd);
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(msg_line("n" + std::to_string(i) + ".txt"), cases[i].msg) << cases[i].name;
    if (cases[i].name != "NOFILE" && cases[i].name != "NOSAVE") {
      EXPECT_TRUE(records(cases[i].name).empty()) << cases[i].name;
    }
  }
  // The record file's name is shown once the save file has passed.
  EXPECT_EQ(cells(dump_rows("n11.txt"), 27, 6, 6), "NOFILE");
  EXPECT_EQ(r.beeps, 2 * n);
}

TEST_F(DbfillTest, RecordLengthMustMatchAndEveryLineCarryAWholeRecord) {
  std::vector<std::string> recs = {rec("000001"), rec("000002")};
  make_file("ZZ-TRH", kSpec240);
  write_file("ZZ-TRH.-B", save_lines(recs));
  make_file("CUT001", kSpec240);
  std::string cut;
  for (auto& r : recs) cut += "240," + r.substr(0, 200) + "\r\n";  // records cut short
  write_file("CUT001.-B", cut);
  make_file("LFENDS", kSpec240);
  write_file("LFENDS.-B", "240," + recs[0] + "\n240," + recs[1] + "\n");  // CR LF became LF
  // Saved by an editor that writes LF line ends and drops the records' trailing blanks:
  // one line again, the next prefix now inside the first 240 bytes after the comma.
  make_file("LFTRIM", kSpec240);
  std::string trimmed;
  for (auto& r : recs) trimmed += "240," + r.substr(0, 220) + "\n";
  write_file("LFTRIM.-B", trimmed);
  make_file("LFONE1", kSpec240);
  write_file("LFONE1.-B", "240," + recs[0] + "\n");  // one record, its CR LF became LF
  make_file("OVER01", kSpec240);
  std::string over;
  for (auto& r : recs) over += "240," + r + "x\r\n";  // one byte more than the prefix says
  write_file("OVER01.-B", over);
  RunResult r = fill(
      "ZZ-TRH{Enter}200{Enter}{Dump:len.txt}{Enter}{Up}"
      "CUT001{Enter}240{Enter}{Dump:cut.txt}{Enter}"
      "LFENDS{Enter}240{Enter}{Dump:lf.txt}{Enter}"
      "LFTRIM{Enter}240{Enter}{Dump:trim.txt}{Enter}"
      "LFONE1{Enter}240{Enter}{Dump:lfone.txt}{Enter}"
      "OVER01{Enter}240{Enter}{Dump:over.txt}{Enter}" +
      std::string(kEnd));
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  EXPECT_EQ(msg_line("len.txt"), "  レコード長さ　エラー ！！             ");
  EXPECT_EQ(msg_line("cut.txt"), "  レコード長に足りない行があります　！！");
  EXPECT_EQ(msg_line("lf.txt"), "  行の終わりがＣＲ　ＬＦではありません！");
  EXPECT_EQ(msg_line("trim.txt"), "  行の終わりがＣＲ　ＬＦではありません！");
  EXPECT_EQ(msg_line("lfone.txt"), "  行の終わりがＣＲ　ＬＦではありません！");
  EXPECT_EQ(msg_line("over.txt"), "  レコード長を超える行があります　！！  ");
  for (const char* n : {"CUT001", "LFENDS", "LFTRIM", "LFONE1", "OVER01"})
    EXPECT_TRUE(records(n).empty()) << n;
}

TEST_F(DbfillTest, LoadsEveryLineAndCountsIt) {
  // Prefix 0240 reads as 240.
  std::vector<std::string> recs = {rec("000003", 'c'), rec("000001", 'a'), rec("000002", 'b')};
  std::string bytes;
  for (auto& r : recs) bytes += "0240," + r + "\r\n";
  write_file("ZZ-TRH.-B", bytes);
  make_file("ZZ-TRH", kSpec240);
  RunResult r =
      fill("ZZ-TRH{Enter}240{Enter}{Dump:keylen.txt}6{Enter}{Enter}{Dump:done.txt}{Enter}" +
           std::string(kEnd));
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  EXPECT_EQ(cells(dump_rows("keylen.txt"), 52, 10, 4), " 240");  // the key length's bound
  auto done = dump_rows("done.txt");
  EXPECT_EQ(cells(done, 0, 0, 40), "  正常終了しました　！！                ");
  EXPECT_EQ(cells(done, 27, 6, 6), "ZZ-TRH");
  EXPECT_EQ(cells(done, 25, 14, 8), "       3");
  EXPECT_EQ(cells(done, 25, 16, 8), "       3");
  EXPECT_EQ(records("ZZ-TRH"), (std::vector<std::string>{recs[1], recs[2], recs[0]}));
}

TEST_F(DbfillTest, ADuplicateKeyStopsTheLoadWithTheCountSoFar) {
  std::vector<std::string> recs = {rec("000001"), rec("000002"), rec("000001", 'y'), rec("000003")};
  write_file("ZZ-TRH.-B", save_lines(recs));
  make_file("ZZ-TRH", kSpec240);
  RunResult r =
      fill("ZZ-TRH{Enter}240{Enter}6{Enter}{Enter}{Dump:dup.txt}{Enter}{Dump:abort.txt}{Enter}");
  EXPECT_EQ(r.exit_status, 1) << r.screen;
  auto dup = dump_rows("dup.txt");
  EXPECT_EQ(cells(dup, 0, 0, 69),
            "  エラーを、検出しました　！！           STAT = 5   RECM = 2   DBFILL");
  EXPECT_EQ(cells(dup, 25, 14, 8), "       3");
  EXPECT_EQ(cells(dup, 25, 16, 8), "       2");
  EXPECT_EQ(cells(dump_rows("abort.txt"), 10, 30, 40), "  処  理  を  中  断  し  ま  す  ！！  ");
  EXPECT_EQ(records("ZZ-TRH"), (std::vector<std::string>{recs[0], recs[1]}));
}

TEST_F(DbfillTest, MoreLinesThanASixteenBitCounterAreLoaded) {
  const int n = 33000;
  std::string bytes;
  for (int i = 0; i < n; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "%06d", i);
    bytes += std::string("16,") + code + "0123456789\r\n";
  }
  write_file("MANY16.-B", bytes);
  make_file("MANY16", {16, 512, 0, {recmgr::KeySpec{false, false, {{1, 6}}}}});
  RunResult r =
      fill("MANY16{Enter}16{Enter}6{Enter}{Enter}{Dump:done.txt}{Enter}" + std::string(kEnd));
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  auto done = dump_rows("done.txt");
  EXPECT_EQ(cells(done, 0, 0, 40), "  正常終了しました　！！                ");
  EXPECT_EQ(cells(done, 25, 16, 8), "   33000");
  EXPECT_EQ(records("MANY16").size(), static_cast<size_t>(n));
}

}  // namespace
}  // namespace recfile_test
