// DBFILL killed in the middle of a load of 100,000 records: the record file opens and
// holds exactly the save file's first lines, every record reported inserted among them.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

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

  std::vector<std::string> env_s;
  for (char** e = environ; *e; ++e) env_s.push_back(*e);
  env_s.push_back("RENKIT_CONSOLE=headless");
  env_s.push_back("RENKIT_KEYS=" + path("keys.txt"));
  env_s.push_back("DRVDAT=" + (dir_ / "").string());
  std::vector<char*> env;
  for (auto& s : env_s) env.push_back(s.data());
  env.push_back(nullptr);
  std::string exe = DBFILL_EXE;
  char* argv[] = {exe.data(), nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, env.data()), 0);

  // Kill it once 20,000 records are in, while it goes on inserting.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::string seen;
  while ((seen = last_key("CRASH1")) < "020000" && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the load ended before it was killed";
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
