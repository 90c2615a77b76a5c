// Tests of the CP932 helpers, the integer conversions and the child process runner.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>

#include "platform/runtime/cp932.h"
#include "platform/runtime/number_text.h"
#include "platform/runtime/numconv.h"
#include "platform/runtime/process.h"
#include "platform/runtime/test_support.h"

namespace {

TEST(Cp932, RoundTripKeepsWindowsExtensions) {
  // ～ － ① ㈱ exist in CP932 but not in plain Shift-JIS.
  std::string s = rt::cp932("取引先～－①㈱ABC");
  EXPECT_EQ(s.size(), 17u);  // seven double-byte characters and three ASCII
  EXPECT_EQ(rt::utf8(s), "取引先～－①㈱ABC");
}

TEST(Cp932, BadBytesBecomeReplacementCharacters) {
  EXPECT_EQ(rt::utf8(std::string("A\x81", 2)), "A\xEF\xBF\xBD");
}

TEST(Cp932, FitWidthNeverSplitsADoubleByteCharacter) {
  struct Case {
    const char* in;
    size_t width;
    const char* out;
  } cases[] = {{"取引先", 5, "取引 "},
               {"取引先", 6, "取引先"},
               {"AB", 4, "AB  "},
               {"A取", 2, "A "},
               {"", 3, "   "}};
  for (const auto& c : cases)
    EXPECT_EQ(rt::fit_width(rt::cp932(c.in), c.width), rt::cp932(c.out)) << c.in << " " << c.width;
}

TEST(NumberText, SignPlaceDigitsAndTrailingBlank) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {0, " 0 "},
      {16, " 16 "},
      {-3, "-3 "},
      {2.5, " 2.5 "},
      {-0.25, "-0.25 "},
      {123456789012, " 123456789012 "},
      // Small values keep their 15 significant digits in exponent form.
      {1.24331830600142e-11, " 1.24331830600142E-11 "},
      {-1.23456789012345e-5, "-1.23456789012345E-05 "},
      {1e-5, " 1E-05 "},
      {4.44089209850063e-16, " 4.44089209850063E-16 "},
      {1.23456789012345e-4, " 0.000123456789012345 "},  // still plain from 1E-04
      // Large values: plain below 1E+15, also when they only round up to it.
      {123456789012345, " 123456789012345 "},
      {999999999999999.9, " 1E+15 "},
      {-1.5e300, "-1.5E+300 "},
  };
  for (const Case& c : cases) EXPECT_EQ(rt::number_text(c.v), c.text) << c.v;
}

TEST(NumConv, HalvesAndOverflow) {
  EXPECT_EQ(TO_I16(2.5), 3);
  EXPECT_EQ(TO_I16(-2.5), -3);
  EXPECT_EQ(TO_I16_EVEN(2.5), 2);
  EXPECT_EQ(TO_I16(32767.4), 32767);
  for (double bad : {32767.5, -32768.5, 1e300, double(NAN), double(INFINITY)})
    EXPECT_EQ(testsupport::error_of([bad] { TO_I16(bad); }), 6) << bad;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True while process PID runs (neither gone nor a zombie).
bool alive(const std::string& pid) {
  std::string stat = slurp("/proc/" + pid + "/stat");
  size_t close = stat.rfind(')');
  return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] != 'Z';
}

// The child's streams, environment and directory as the caller gives them.
TEST(RunChild, GivesTheChildItsStreamsEnvironmentAndDirectory) {
  testsupport::TempDir tmp("rt_child_");
  std::ofstream(tmp.path() + "/in") << "typed";
  int in = open((tmp.path() + "/in").c_str(), O_RDONLY);
  ASSERT_GE(in, 0);
  std::string out;
  rt::ChildRun run;
  run.argv = {"sh", "-c", "cat; echo \" $ONLY\"; pwd; echo oops >&2; exit 3"};
  run.env = std::vector<std::string>{"ONLY=given", "PATH=/usr/bin:/bin"};
  run.cwd = tmp.path();
  run.stdin_fd = in;
  run.stdout_text = &out;
  run.stderr_file = "err";  // in the child's directory
  rt::ChildEnd end = rt::run_child(run);
  close(in);
  EXPECT_TRUE(end.started);
  EXPECT_FALSE(end.timed_out);
  EXPECT_EQ(end.exit_status, 3);
  EXPECT_EQ(out, "typed given\n" + tmp.path() + "\n");
  EXPECT_EQ(slurp(tmp.path() + "/err"), "oops\n");

  run.argv = {"/no/such/program"};
  EXPECT_FALSE(rt::run_child(run).started);
}

// The time limit and ON_WAIT kill the child, and in a group of its own what it started too
// (else a grandchild holding the output open would outlive the wait).
TEST(RunChild, TimeLimitAndStopKillTheWholeGroup) {
  testsupport::TempDir tmp("rt_child_");
  const std::string pid_file = tmp.path() + "/pid";
  rt::ChildRun run;
  run.argv = {"sh", "-c", "sleep 30 & echo $! > " + pid_file + "; wait"};
  run.own_group = true;
  run.time_limit_ms = 300;
  auto t0 = std::chrono::steady_clock::now();
  rt::ChildEnd end = rt::run_child(run);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
  EXPECT_TRUE(end.timed_out);
  EXPECT_FALSE(end.stopped);
  EXPECT_EQ(end.exit_status, -1);
  EXPECT_EQ(end.signal, SIGKILL);
  std::string grandchild = slurp(pid_file);
  grandchild.erase(grandchild.find_last_not_of('\n') + 1);
  ASSERT_FALSE(grandchild.empty());
  for (int i = 0; i < 500 && alive(grandchild); ++i) usleep(10000);
  EXPECT_FALSE(alive(grandchild)) << "the grandchild outlived the time limit";

  int waits = 0;
  run.time_limit_ms = 60000;
  run.on_wait = [&] { return ++waits < 3; };
  end = rt::run_child(run);
  EXPECT_TRUE(end.stopped);
  EXPECT_FALSE(end.timed_out);
  EXPECT_EQ(waits, 3);
}

}  // namespace
