// DBFILL killed in the middle of a load of 100,000 records: the record file opens and
// holds exactly the save file's first lines, every record reported inserted among them.
#include <csignal>

#include "platform/runtime/process.h"
#include "recfile/common/recfile_test_kit.h"

extern char** environ;

namespace recfile_test {
namespace {

std::string line_record(int i) {
  char code[8];
  std::snprintf(code, sizeof code, "%06d", i);
  std::string r = code + rt::cp932("取引先ﾃｽﾄ") + std::to_string(i * 7);
  r.resize(240, '.');
  return r;
}

class DbfillCrashTest : public RecfileTest {
 protected:
  DbfillCrashTest() : RecfileTest(DBFILL_EXE) {}
  // The key 0 value of the last record, or "".
  std::string last_key(const std::string& name) {
    return get_record(name, BTR_GET_LESS, "999999").substr(0, 6);
  }
};

TEST_F(DbfillCrashTest, KilledInTheMiddleOfALoadLeavesEveryInsertedRecord) {
  const int n = 100000;
  std::vector<std::string> recs;
  recs.reserve(n);
  for (int i = 0; i < n; ++i) recs.push_back(line_record(i));
  write_file("CRASH1.-B", save_lines(recs));
  make_file("CRASH1", {240, 512, 0, {recmgr::KeySpec{false, false, {{1, 6}}}}});
  write_file("keys.txt", "CRASH1{Enter}240{Enter}6{Enter}{Enter}{Enter}{Esc}{Enter}");

  rt::ChildRun child;
  child.argv = {DBFILL_EXE};
  child.env.emplace();
  for (char** e = environ; *e; ++e) child.env->push_back(*e);
  child.env->push_back("RENKIT_CONSOLE=headless");
  child.env->push_back("RENKIT_KEYS=" + path("keys.txt"));
  child.env->push_back("DRVDAT=" + (dir_ / "").string());
  // Kill it once 20,000 records are in, while it goes on inserting.
  child.time_limit_ms = 60000;
  child.step_ms = 5;
  std::string seen;
  child.on_wait = [&] { return (seen = last_key("CRASH1")) < "020000"; };
  rt::ChildEnd end = rt::run_child(child);
  ASSERT_TRUE(end.started);
  ASSERT_FALSE(end.timed_out) << "20,000 records were not in within 60 s";
  ASSERT_TRUE(end.stopped && end.signal == SIGKILL) << "the load ended before it was killed";
  ASSERT_GE(seen, "020000");

  int16_t open = -1;
  std::vector<std::string> in = records("CRASH1", &open);
  ASSERT_EQ(open, BST_OK);
  ASSERT_GE(in.size(), 20001u);
  ASSERT_LT(in.size(), static_cast<size_t>(n));
  for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(in[i], recs[i]) << i;
}

}  // namespace
}  // namespace recfile_test
