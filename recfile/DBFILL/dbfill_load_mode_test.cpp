// DBFILL loads through the record manager's load mode: it opens the record file in that
// mode, another program writes the file while the load stands still in the middle (held
// at an insert by the stand-in record manager) and sees what it has loaded so far, and the
// end message follows the close.
#include <stdlib.h>

#include <sstream>
#include <string>
#include <vector>

#include "recfile/common/recfile_test_kit.h"

namespace recfile_test {
namespace {

std::string rec(int i) {
  std::string r = std::to_string(1000000 + i).substr(1);
  r.resize(240, static_cast<char>('a' + i % 26));
  return r;
}

// The calls in the stand-in record manager's log, "op=N keyno=N" each.
std::vector<std::string> calls(const std::string& log) {
  std::vector<std::string> out;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    const size_t cut = line.find(" datalen=");
    out.push_back(line.substr(0, cut));
  }
  return out;
}

class DbfillLoadModeTest : public RecfileTest {
 protected:
  DbfillLoadModeTest() : RecfileTest(DBFILL_EXE) {}
};

TEST_F(DbfillLoadModeTest, LoadsInLoadModeWhileAnotherProgramWritesTheFile) {
  constexpr int kLines = 1000, kHeldAt = 600;
  std::vector<std::string> recs;
  for (int i = 0; i < kLines; ++i) recs.push_back(rec(i));
  write_file("LOADMD.-B", save_lines(recs));
  make_file("LOADMD", {240, 512, 0, {recmgr::KeySpec{false, false, {{1, 6}}}}});
  int16_t other = -1;
  std::string last_seen;
  RunResult r = run(
      "LOADMD{Enter}240{Enter}6{Enter}{Enter}{Dump:end.txt}{Enter}" + std::string(kEnd),
      {{"RENKIT_RECMGR_LIB", RECMGR_SPY},
       {"RECMGR_SPY_REAL", RECMGR_REAL},
       {"RECMGR_SPY_LOG", path("spy.log")},
       {"RECMGR_SPY_AT", "2/" + std::to_string(kHeldAt + 1) + "/sync:held"}},
      [&](const std::string&) {
        // An insert of another program in normal mode, waiting a second at most for the
        // file's lock, while the load holds before its next insert.
        setenv("RENKIT_RECMGR_BUSY_MS", "1000", 1);
        std::string pos(RECMGR_POS_BLOCK_LEN, ' '), data(240, ' '), key = DRVDAT + "LOADMD" + '\0';
        uint32_t len = 240;
        other = RECCALL(BTR_OPEN, pos, data, len, key, static_cast<int16_t>(key.size()), 0);
        if (other == BST_OK) {
          std::string k;
          data = "P00001";
          data.resize(240, 'P');
          other = RECCALL(BTR_INSERT, pos, data, len, k, 0, 0);
          RECCALL(BTR_CLOSE, pos, data, len, key, static_cast<int16_t>(key.size()), 0);
        }
        unsetenv("RENKIT_RECMGR_BUSY_MS");
        last_seen = get_record("LOADMD", BTR_GET_LESS, "P00000").substr(0, 6);
      });
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  EXPECT_EQ(other, BST_OK);
  EXPECT_EQ(last_seen, rec(kHeldAt - 1).substr(0, 6));  // every record the load inserted so far
  EXPECT_EQ(msg_line("end.txt"), "  正常終了しました　！！                ");
  std::vector<std::string> want = recs;
  want.push_back(std::string("P00001") + std::string(234, 'P'));
  EXPECT_TRUE(records("LOADMD") == want) << "not the save file's records and the other's";
  const std::vector<std::string> made = calls(read_file("spy.log"));
  ASSERT_EQ(made.size(), kLines + 2u);
  EXPECT_EQ(made.front(), "op=0 keyno=" + std::to_string(RECMGR_OPEN_LOAD));
  EXPECT_EQ(made.back(), "op=1 keyno=0");
}

}  // namespace
}  // namespace recfile_test
