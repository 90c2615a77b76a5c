// DBMAKE end to end: the create buffer handed to the record manager (seen through a
// stand-in that logs each call and passes it on), the name check, the limits that refuse
// a specification before anything is created, and the field navigation.
#include <sstream>

#include "recfile/common/recfile_test_kit.h"

namespace recfile_test {
namespace {

// One field's keys: a value typed and Enter, or a named key ("{Down}") alone.
std::string f(const std::string& v) { return !v.empty() && v[0] == '{' ? v : v + "{Enter}"; }

// One segment's fields: position, length, three flags (empty: Enter alone), OK.
std::string seg(const std::string& pos, const std::string& len, const std::string& dup,
                const std::string& mod, const std::string& sg) {
  return f(pos) + f(len) + f(dup) + f(mod) + f(sg) + "{Enter}";
}

// The partner master's specification: 240 bytes, 512-byte pages, 3 keys (1, 2, 2 segments).
const std::string kTrhSpec = "240{Enter}512{Enter}3{Enter}{Enter}1{Enter}2{Enter}2{Enter}" +
                             seg("1", "6", "", "", "") + seg("7", "20", "", "2", "16") +
                             seg("1", "6", "", "2", "") + seg("95", "5", "", "2", "16") +
                             seg("1", "6", "", "2", "");

// The create buffer of that specification as it must reach the record manager.
std::string trh_buffer_hex() {
  std::string zero10 = std::string(20, '0');
  return "F0000002030000000000000000000000"
         "010006000000" +
         zero10 + "070014001200" + zero10 + "010006000200" + zero10 + "5F0005001200" + zero10 +
         "010006000200" + zero10;
}

std::string hex(const std::string& s) {
  static const char* d = "0123456789ABCDEF";
  std::string h;
  for (unsigned char c : s) h += std::string{d[c >> 4], d[c & 15]};
  return h;
}

class DbmakeTest : public RecfileTest {
 protected:
  DbmakeTest() : RecfileTest(DBMAKE_EXE) {}
  RunResult make(const std::string& keys) {
    return run(keys, {{"RENKIT_RECMGR_LIB", RECMGR_SPY},
                      {"RECMGR_SPY_REAL", RECMGR_REAL},
                      {"RECMGR_SPY_LOG", path("spy.log")}});
  }
  // The create calls the record manager was handed: field name -> value, one map each.
  std::vector<std::map<std::string, std::string>> creates() {
    std::vector<std::map<std::string, std::string>> out;
    std::istringstream in(read_file("spy.log"));
    for (std::string line; std::getline(in, line);) {
      std::map<std::string, std::string> m;
      std::istringstream words(line);
      for (std::string w; words >> w;) m[w.substr(0, w.find('='))] = w.substr(w.find('=') + 1);
      if (m["op"] == "14") out.push_back(m);
    }
    return out;
  }
};

TEST_F(DbmakeTest, TheExampleSpecificationReachesTheRecordManagerByteForByte) {
  RunResult r =
      make("ZZ-TRH{Enter}" + kTrhSpec + "{Dump:confirm.txt}{Enter}{Dump:done.txt}{Enter}" +
           "{Enter}{Dump:again.txt}{Enter}" + kEnd);
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  auto c = creates();
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0]["data"], trh_buffer_hex());
  EXPECT_EQ(c[0]["datalen"], "96");
  EXPECT_EQ(c[0]["keyno"], "0");
  EXPECT_EQ(c[0]["key"], hex(DRVDAT + "ZZ-TRH"));
  // The file is made and is the partner master the programs rely on.
  EXPECT_EQ(recmgr::create_buffer({240,
                                   512,
                                   0,
                                   {recmgr::KeySpec{false, false, {{1, 6}}},
                                    recmgr::KeySpec{false, true, {{7, 20}, {1, 6}}},
                                    recmgr::KeySpec{false, true, {{95, 5}, {1, 6}}}}}),
            RECMGR_MASTER_SPEC("ZZ-TRH"));
  int16_t open = -1;
  records("ZZ-TRH", &open);
  EXPECT_EQ(open, 0);

  auto confirm = dump_rows("confirm.txt");
  EXPECT_EQ(cells(confirm, 10, 28, 40), "  Indexed File の初期作成を行います ！  ");
  EXPECT_EQ(cells(confirm, 13, 23, 4), "   5");  // the segment total
  EXPECT_EQ(cells(confirm, 36, 12, 2), " 2");    // last key number
  EXPECT_EQ(cells(confirm, 36, 16, 2), " 4");    // last slot number
  EXPECT_EQ(msg_line("done.txt"), "  正常終了しました　！！                ");
  // Back at the kept name, which now names an existing file.
  EXPECT_EQ(msg_line("again.txt"), "  同名のファイルが、存在します　！！    ");
  EXPECT_EQ(r.beeps, 2);
}

TEST_F(DbmakeTest, NameCheckOrderAndItsMessages) {
  write_file("EXISTS", "x");
  fs::create_directory(path("ADIR01"));
  struct Case {
    std::string name, msg;
  } cases[] = {
      {"AB*D E", "  使用出来ない文字を含んでいます　！！  "},  // forbidden before blank
      {"ABCDE ", "  スペースを含まないでください　！！    "},
      {"EXISTS", "  同名のファイルが、存在します　！！    "},
  };
  std::string keys;
  int n = 0;
  for (const Case& c : cases)
    keys += c.name + "{Enter}{Dump:n" + std::to_string(n++) + ".txt}{Enter}";
  for (char f : std::string("\\/:*?\"<>|"))
    keys += std::string("A") + (f == '{' ? "{{" : std::string(1, f)) + "AAAA{Enter}{Dump:n" +
            std::to_string(n++) + ".txt}{Enter}";
  // Names that pass go on to the record length, whose cursor-up returns to the name.
  for (const char* ok : {"abc.12", "ｱｲｳ123", "ADIR01"})
    keys += std::string(ok) + "{Enter}{Dump:n" + std::to_string(n++) + ".txt}{Up}";
  RunResult r = make(keys + "{Up}{Dump:up.txt}" + kEnd);
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(msg_line("n" + std::to_string(i) + ".txt"), cases[i].msg);
  for (int i = 3; i < 12; ++i)
    EXPECT_EQ(msg_line("n" + std::to_string(i) + ".txt"),
              "  使用出来ない文字を含んでいます　！！  ")
        << i;
  for (int i = 12; i < 15; ++i)
    EXPECT_EQ(msg_line("n" + std::to_string(i) + ".txt"),
              "  終了確認 ＝ ＥＳＣキー                ")
        << i;
  EXPECT_EQ(cells(dump_rows("up.txt"), 19, 4, 6), "ADIR01");  // cursor-up asks the name again
  EXPECT_EQ(r.beeps, 2 * 12);
  EXPECT_TRUE(creates().empty());
}

TEST_F(DbmakeTest, RefusedSpecificationsCreateNothing) {
  std::string keys =
      "NEWONE{Enter}240{Enter}"
      "1000{Enter}{Dump:page.txt}{Enter}"                               // not a multiple of 512
      "512{Enter}9{Enter}{Dump:keys.txt}{Enter}"                        // 9 keys on 512-byte pages
      "3{Enter}{Enter}3{Enter}3{Enter}3{Enter}{Dump:total.txt}{Enter}"  // total 9 > 8
      "{Up}{Up}{Up}4096{Enter}10{Enter}{Enter}" +                       // back to the page size
      times("4{Enter}", 10) +
      "{Dump:slots.txt}{Enter}" +  // total 40 > 31 slots
      // A segment past the record's end: the record manager refuses it.
      "{Up}{Up}{Up}{Up}16{Enter}512{Enter}1{Enter}{Enter}1{Enter}" + seg("15", "15", "", "", "") +
      "{Enter}{Dump:refused.txt}{Enter}" + kEnd;
  RunResult r = make(keys);
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  EXPECT_EQ(msg_line("page.txt"), "  ５１２の倍数にして下さい　！！        ");
  EXPECT_EQ(msg_line("keys.txt"), "  索引キーの数が、多すぎます　！！      ");
  auto total = dump_rows("total.txt");
  EXPECT_EQ(cells(total, 0, 0, 40), "  セグメントキーの数が、多すぎます ！！ ");
  EXPECT_EQ(cells(total, 13, 23, 4), "   9");
  auto slots = dump_rows("slots.txt");
  EXPECT_EQ(cells(slots, 0, 0, 40), "  セグメントの合計は、３１までです　！！");
  EXPECT_EQ(cells(slots, 13, 23, 4), "  40");
  // Status 114 at call site 1 with the typed name; the program goes on.
  EXPECT_EQ(cells(dump_rows("refused.txt"), 0, 0, 71),
            "  エラーを、検出しました　！！           STAT = 114   RECM = 1   NEWONE");
  EXPECT_EQ(creates().size(), 1u);
  EXPECT_FALSE(fs::exists(path("NEWONE")));
  for (const auto& e : fs::directory_iterator(dir_))  // the spy's log and the dumps only
    EXPECT_TRUE(e.path().filename() == "spy.log" || e.path().extension() == ".txt") << e.path();
}

TEST_F(DbmakeTest, AFailedCreateLeavesNothingBesideTheNextMessage) {
  // A segment past the record's end: the record manager refuses the create; the next
  // file is made. Its success message stands alone on the message row.
  const std::string spec = "16{Enter}512{Enter}1{Enter}{Enter}1{Enter}";
  RunResult r = make("BADONE{Enter}" + spec + seg("15", "15", "", "", "") +
                     "{Enter}{Dump:refused.txt}{Enter}{Dump:name.txt}GOODON{Enter}" + spec +
                     seg("1", "15", "", "", "") + "{Enter}{Dump:done.txt}{Enter}" + kEnd);
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  EXPECT_EQ(cells(dump_rows("refused.txt"), 40, 0, 31), " STAT = 114   RECM = 1   BADONE");
  EXPECT_EQ(cells(dump_rows("name.txt"), 0, 0, 80),
            "  終了確認 ＝ ＥＳＣキー                " + std::string(40, ' '));
  EXPECT_EQ(cells(dump_rows("done.txt"), 0, 0, 80),
            "  正常終了しました　！！                " + std::string(40, ' '));
  EXPECT_TRUE(fs::exists(path("GOODON")));
}

TEST_F(DbmakeTest, ThirtyOneSegmentsFillEverySlot) {
  std::string keys =
      "BIG001{Enter}1024{Enter}4096{Enter}10{Enter}{Enter}" + times("3{Enter}", 9) + "4{Enter}";
  for (int slot = 0; slot < 31; ++slot) {
    bool last_of_key = slot % 3 == 2 && slot < 27 ? true : slot == 30;
    keys += seg(std::to_string(slot + 1), "1", "", "", last_of_key ? "" : "16");
  }
  RunResult r = make(keys + "{Enter}{Enter}" + kEnd);
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  auto c = creates();
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0]["datalen"], "512");
  EXPECT_EQ(c[0]["data"].substr(2 * (16 + 16 * 30), 12), "1F0001000000");  // slot 30
  EXPECT_EQ(c[0]["data"].substr(2 * (16 + 16 * 29), 12), "1E0001001000");  // slot 29
  EXPECT_TRUE(fs::exists(path("BIG001")));
}

TEST_F(DbmakeTest, NavigationKeepsOrClearsTheKeySpecifications) {
  std::string keys =
      "ZZ-TRH{Enter}" + kTrhSpec +
      // Final confirmation: ESC and Down only ask again; cursor-up goes back to key 0's
      // first segment with every entry kept, so Down through the fields reuses them.
      "{Esc}{Down}{Up}{Dump:back.txt}" + times("{Down}{Down}{Down}{Down}{Down}{Enter}", 5) +
      "{Enter}{Enter}"
      // A second file: Down through the file specification and the counts, which passing
      // forwards clears the key specifications: the flags that Down keeps are 0.
      "ZZ-TR2{Enter}{Down}{Down}{Down}{Down}{Down}{Down}{Down}" +
      seg("1", "6", "{Down}", "{Down}", "{Down}") + seg("7", "20", "{Down}", "{Down}", "16") +
      seg("1", "6", "", "2", "") +
      // Cursor-up from key 2's first segment to key 1's first, then from key 0's first
      // segment back to the counts; passing them again clears the mod flag typed above.
      "{Up}{Dump:key1.txt}{Up}{Up}{Dump:counts.txt}{Down}{Down}{Down}" +
      seg("1", "6", "{Down}", "{Down}", "{Down}") + seg("7", "20", "{Down}", "{Down}", "16") +
      seg("1", "6", "{Down}", "{Down}", "{Down}") + seg("95", "5", "{Down}", "{Down}", "16") +
      seg("1", "6", "{Down}", "{Down}", "{Down}") + "{Enter}{Enter}" + kEnd;
  RunResult r = make(keys);
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  auto back = dump_rows("back.txt");
  EXPECT_EQ(cells(back, 36, 12, 2), " 0");
  EXPECT_EQ(cells(back, 36, 16, 2), " 0");
  EXPECT_EQ(cells(dump_rows("key1.txt"), 36, 12, 2), " 1");
  EXPECT_EQ(cells(dump_rows("key1.txt"), 36, 16, 2), " 1");
  EXPECT_EQ(cells(dump_rows("counts.txt"), 0, 0, 40), "  終了確認 ＝ ＥＳＣキー                ");
  auto c = creates();
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0]["data"], trh_buffer_hex());
  std::string zero10 = std::string(20, '0');
  EXPECT_EQ(c[1]["data"],
            "F0000002030000000000000000000000"
            "010006000000" +
                zero10 + "070014001000" + zero10 + "010006000000" + zero10 + "5F0005001000" +
                zero10 + "010006000000" + zero10);
}

TEST_F(DbmakeTest, EndQuestionReturnsToTheSameFieldOrEnds) {
  RunResult r = make(
      "ABCDEF{Enter}240{Enter}{Esc}{Dump:question.txt}{Up}{Dump:back.txt}"
      "1000{Enter}{Dump:page.txt}{Enter}{Esc}{Esc}{Dump:again.txt}{Enter}");
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  EXPECT_EQ(cells(dump_rows("question.txt"), 10, 28, 40),
            "  プ ロ グ ラ ム を 終 了 し ま す  ！  ");
  EXPECT_EQ(cells(dump_rows("back.txt"), 0, 0, 40), "  終了確認 ＝ ＥＳＣキー                ");
  EXPECT_EQ(msg_line("page.txt"),
            "  ５１２の倍数にして下さい　！！        ");  // the page size again
  EXPECT_EQ(cells(dump_rows("again.txt"), 10, 28, 40), "  プ ロ グ ラ ム を 終 了 し ま す  ！  ");
}

}  // namespace
}  // namespace recfile_test
