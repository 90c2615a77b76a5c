// DBDUMP end to end: every record in key-0 order with duplicates and keys of any byte
// value, the save-file warning and its complete replacement, and the runs that must leave
// the previous save file as it was (a record the format cannot carry, a failed read, a
// signal that ends the program).
#include <signal.h>

#include "recfile/common/recfile_test_kit.h"

namespace recfile_test {
namespace {

std::string rec16(const std::string& key, char fill) {
  std::string r = key;
  r.resize(16, fill);
  return r;
}

class DbdumpTest : public RecfileTest {
 protected:
  DbdumpTest() : RecfileTest(DBDUMP_EXE) {}
  RunResult dump(const std::string& keys) { return run(keys); }
  // Saves NAME with record length RECLEN and key length 2, then ends.
  std::string save_keys(const std::string& name, int reclen) {
    return name + "{Enter}" + std::to_string(reclen) + "{Enter}2{Enter}{Enter}";
  }
};

TEST_F(DbdumpTest, SavesEveryRecordInKeyOrderDuplicatesIncluded) {
  // Key 0 allows duplicates; keys below the blank, at and above 0xDF are all saved.
  std::vector<std::string> in = {
      rec16("\xE0"
            "A",
            'a'),
      rec16("BB", 'b'),
      rec16("\x01"
            "A",
            'c'),
      rec16("BB", 'd'),
      rec16("  ", 'e'),
      rec16("\xDF\xDF", 'f'),
      rec16("\xFF\xFF", 'g'),
      rec16("A,", '\n'),
  };
  make_file("DUPKEY", {16, 512, 0, {recmgr::KeySpec{true, false, {{1, 2}}}}}, in);
  RunResult r = dump(save_keys("DUPKEY", 16) + "{Dump:done.txt}{Enter}" + kEnd);
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  std::vector<std::string> order = {in[2], in[4], in[7], in[1], in[3], in[5], in[0], in[6]};
  EXPECT_EQ(read_file("DUPKEY.-B"), save_lines(order));
  auto done = dump_rows("done.txt");
  EXPECT_EQ(cells(done, 0, 0, 40), "  正常終了しました　！！                ");
  EXPECT_EQ(cells(done, 27, 6, 9), "DUPKEY.-B");
  EXPECT_EQ(cells(done, 25, 14, 8), "       8");
  EXPECT_EQ(cells(done, 25, 16, 8), "       8");
}

TEST_F(DbdumpTest, AnExistingSaveFileIsAnnouncedAndReplacedWhole) {
  make_file("ZZ-NEN", {16, 512, 0, {recmgr::KeySpec{false, false, {{1, 2}}}}},
            {rec16("01", 'x'), rec16("02", 'y')});
  write_file("ZZ-NEN.-B", std::string(5000, 'o'));
  RunResult r = dump(
      "ZZ-NEN{Enter}{Dump:warn.txt}{Enter}{Up}"  // cursor-up: the name again
      "{Enter}{Dump:warn2.txt}{Enter}16{Enter}2{Enter}{Enter}{Enter}" +
      std::string(kEnd));
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  EXPECT_EQ(msg_line("warn.txt"), "  同名ファイル有り　更新されます　！    ");
  EXPECT_EQ(msg_line("warn2.txt"), "  同名ファイル有り　更新されます　！    ");
  EXPECT_EQ(read_file("ZZ-NEN.-B"), save_lines({rec16("01", 'x'), rec16("02", 'y')}));
  EXPECT_EQ(r.beeps, 4);
}

TEST_F(DbdumpTest, AnEmptyFileGivesAnEmptySaveFileAndNoDataMessage) {
  make_file("TWOREC", {16, 512, 0, {recmgr::KeySpec{false, false, {{1, 2}}}}},
            {rec16("01", 'x'), rec16("02", 'y')});
  make_file("EMPTY1", {16, 512, 0, {recmgr::KeySpec{false, false, {{1, 2}}}}});
  fs::create_directory(path("ADIR01"));
  RunResult r = dump("ADIR01{Enter}{Dump:dir.txt}{Enter}" + save_keys("TWOREC", 16) + "{Enter}" +
                     save_keys("EMPTY1", 16) + "{Dump:done.txt}{Enter}" + kEnd);
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  EXPECT_EQ(msg_line("dir.txt"), "  該当ファイル　ありません　！！        ");
  auto done = dump_rows("done.txt");
  EXPECT_EQ(cells(done, 0, 0, 40), "  該当データ、ありません　！！          ");
  EXPECT_EQ(cells(done, 25, 16, 8), "       2");  // the last run's figure stays
  EXPECT_TRUE(fs::exists(path("EMPTY1.-B")));
  EXPECT_EQ(read_file("EMPTY1.-B"), "");
}

TEST_F(DbdumpTest, RunsThatFailLeaveThePreviousSaveFileAsItWas) {
  const std::string before = "16,previous line!\r\n";
  make_file("CRLINE", {16, 512, 0, {recmgr::KeySpec{false, false, {{1, 2}}}}},
            {rec16("01", 'x'), rec16("02", '\r'), rec16("03", 'z')});
  make_file("NULREC", {16, 512, 0, {recmgr::KeySpec{false, false, {{1, 2}}}}},
            {rec16("01", 'x'), rec16("02", '\0')});
  for (const char* n : {"CRLINE.-B", "NULREC.-B", "LONG01.-B"}) write_file(n, before);
  make_file("LONG01", {32, 512, 0, {recmgr::KeySpec{false, false, {{1, 2}}}}},
            {std::string(32, 'L')});
  // Each name is followed by the key that dismisses the save-file warning.
  RunResult r = dump(
      "CRLINE{Enter}{Enter}16{Enter}2{Enter}{Enter}{Dump:cr.txt}{Enter}{Dump:after.txt}"
      "NULREC{Enter}{Enter}{Down}{Down}{Enter}{Dump:nul.txt}{Enter}"
      // A record length shorter than the file's: the read fails at site 2.
      "LONG01{Enter}{Enter}{Down}{Down}{Enter}{Dump:read.txt}{Enter}{Enter}");
  EXPECT_EQ(r.exit_status, 1) << r.screen;
  for (const char* f : {"cr.txt", "nul.txt"})
    EXPECT_EQ(msg_line(f), "  ＣＲかＮＵＬを含むレコードがあります！") << f;
  // No success message: back at the file name.
  EXPECT_EQ(msg_line("after.txt"), "  終了確認 ＝ ＥＳＣキー                ");
  EXPECT_EQ(cells(dump_rows("read.txt"), 0, 0, 71),
            "  エラーを、検出しました　！！           STAT = 107   RECM = 2   DBDUMP");
  for (const char* n : {"CRLINE.-B", "NULREC.-B", "LONG01.-B"})
    EXPECT_EQ(read_file(n), before) << n;
  for (const auto& e : fs::directory_iterator(dir_))  // no temporary file is left
    EXPECT_EQ(e.path().string().find(".-B."), std::string::npos) << e.path();
}

TEST_F(DbdumpTest, TheTemporaryFileIsGoneBeforeAFailedRunIsReported) {
  // The program is left waiting on the report: nothing but the previous save file remains.
  make_file("CRLINE", {16, 512, 0, {recmgr::KeySpec{false, false, {{1, 2}}}}},
            {rec16("01", 'x'), rec16("02", '\r')});
  make_file("LONG01", {32, 512, 0, {recmgr::KeySpec{false, false, {{1, 2}}}}},
            {std::string(32, 'L')});
  for (const char* keys :
       {"CRLINE{Enter}16{Enter}2{Enter}{Enter}", "LONG01{Enter}16{Enter}2{Enter}{Enter}"}) {
    RunResult r = dump(keys);
    EXPECT_EQ(r.exit_status, console::kExitScriptEnd) << r.screen;
    for (const auto& e : fs::directory_iterator(dir_))
      EXPECT_EQ(e.path().string().find(".-B."), std::string::npos) << keys << e.path();
  }
}

TEST_F(DbdumpTest, ARunEndedByASignalLeavesNoTemporaryFile) {
  // The run is ended in the middle of its walk, by the stand-in record manager raising
  // the signal at its 20th get next.
  std::vector<std::string> in;
  for (int i = 10; i < 60; ++i) in.push_back(rec16(std::to_string(i), 'x'));
  make_file("SIGNAL", {16, 512, 0, {recmgr::KeySpec{false, false, {{1, 2}}}}}, in);
  write_file("SIGNAL.-B", "old");
  for (int sig : {SIGKILL, SIGTERM, SIGHUP}) {
    RunResult r = run(
        "SIGNAL{Enter}{Enter}16{Enter}2{Enter}{Enter}{Enter}" + std::string(kEnd),
        {{"RENKIT_RECMGR_LIB", RECMGR_SPY},
         {"RECMGR_SPY_REAL", RECMGR_REAL},
         {"RECMGR_SPY_AT", std::to_string(BTR_GET_NEXT) + "/20/signal:" + std::to_string(sig)}});
    EXPECT_EQ(r.exit_status, -1) << sig << r.screen;  // ended by the signal
    EXPECT_EQ(read_file("SIGNAL.-B"), "old") << sig;
    for (const auto& e : fs::directory_iterator(dir_))
      EXPECT_EQ(e.path().string().find(".-B."), std::string::npos) << sig << e.path();
  }
}

}  // namespace
}  // namespace recfile_test

namespace recfile_test {
namespace {

TEST_F(DbdumpTest, LengthFieldsAndConfirmationStepBack) {
  make_file("ZZ-NEN", {16, 512, 0, {recmgr::KeySpec{false, false, {{1, 2}}}}}, {rec16("01", 'x')});
  RunResult r = dump(
      "ZZ-NEN{Enter}16{Enter}{Dump:bound16.txt}2{Enter}"
      "{Esc}{Dump:confirm.txt}{Up}{Up}32{Enter}{Dump:bound32.txt}{Up}{Up}"
      "{Dump:name.txt}{Enter}{Down}{Down}{Up}{Up}{Down}{Down}{Down}{Enter}"
      "{Dump:run.txt}{Enter}" +
      std::string(kEnd));
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  EXPECT_EQ(cells(dump_rows("bound16.txt"), 52, 10, 4), "  16");
  EXPECT_EQ(cells(dump_rows("confirm.txt"), 10, 30, 40),
            "  処  理  を  開  始  し  ま  す　！！  ");
  EXPECT_EQ(cells(dump_rows("bound32.txt"), 52, 10, 4), "  32");
  EXPECT_EQ(msg_line("name.txt"), "  終了確認 ＝ ＥＳＣキー                ");
  // The record length 32 is longer than the file's 16: each line still holds 32 bytes.
  EXPECT_EQ(msg_line("run.txt"), "  正常終了しました　！！                ");
  EXPECT_EQ(read_file("ZZ-NEN.-B"), "32," + rec16("01", 'x') + std::string(16, ' ') + "\r\n");
}

}  // namespace
}  // namespace recfile_test

namespace recfile_test {
namespace {

TEST_F(DbdumpTest, AMissingRecordManagerEndsTheProgramAtTheOpen) {
  make_file("ZZ-NEN", {16, 512, 0, {recmgr::KeySpec{false, false, {{1, 2}}}}}, {rec16("01", 'x')});
  write_file("ZZ-NEN.-B", "old");
  RunResult r = run("ZZ-NEN{Enter}{Enter}16{Enter}2{Enter}{Enter}{Dump:err.txt}{Enter}{Enter}",
                    {{"RENKIT_RECMGR_LIB", path("no-such-library.so")}});
  EXPECT_EQ(r.exit_status, 2) << r.screen;
  EXPECT_EQ(cells(dump_rows("err.txt"), 40, 0, 8), " ERR = 5");
  EXPECT_EQ(read_file("ZZ-NEN.-B"), "old");
}

}  // namespace
}  // namespace recfile_test
