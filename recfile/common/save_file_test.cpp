// The save file's reading rules, the reader that opens regular files only, the length
// prefix, and the writer that replaces the previous file only on commit and leaves no
// temporary file when a signal ends it.
#include "recfile/common/save_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/runtime/rt_error.h"
#include "platform/runtime/test_support.h"

namespace {

namespace fs = std::filesystem;

class SaveFileTest : public ::testing::Test {
 protected:
  std::string path(const std::string& n = "ZZ-TRH.-B") const { return (dir_ / n).string(); }
  void write(const std::string& bytes) const {
    std::ofstream(path(), std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string read() const {
    std::ifstream in(path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> lines(const std::string& bytes) {
    write(bytes);
    rf::SaveFileReader r;
    r.open(path());
    std::vector<std::string> out;
    while (!r.at_end()) out.push_back(r.read_line());
    return out;
  }
  testsupport::TempDir tmp_{"save_file_test"};
  fs::path dir_ = tmp_.path();
};

TEST_F(SaveFileTest, LinesFollowTheReadingRules) {
  using L = std::vector<std::string>;
  struct Case {
    std::string bytes;
    L want;
  } cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},                // CR alone ends a line too
      {"a\nb\r\n", {"a\nb"}},                // a lone LF belongs to the line
      {"a\r\n\r\nb", {"a", "", "b"}},        // bytes behind the last CR: one more line
      {std::string("a\0b\r\n", 5), {"ab"}},  // NUL bytes are dropped
      {"a\x1A"
       "b\r\n\x1A",
       {"a\x1A"
        "b"}},  // 0x1A ends the file only as last byte
      {"\x1A", {}},
      {"a\r\n\r", {"a", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(lines(c.bytes), c.want) << c.bytes;
}

TEST_F(SaveFileTest, ALastByte0x1AIsFoundAcrossTheReadBuffer) {
  // 65 lines of 1000 bytes, then a line whose 0x1A is the last byte of the reader's
  // 64 KiB buffer.
  std::vector<std::string> want(65, std::string(1000, 'x'));
  std::string bytes;
  for (const std::string& l : want) bytes += l + "\r\n";
  std::string last(65535 - bytes.size(), 'z');
  EXPECT_EQ(lines(bytes + last + "\x1A"), [&] {
    auto w = want;
    w.push_back(last);
    return w;
  }());
  EXPECT_EQ(lines(bytes + last +
                  "\x1A"
                  "y"),
            [&] {
              auto w = want;
              w.push_back(last +
                          "\x1A"
                          "y");
              return w;
            }());
}

TEST_F(SaveFileTest, AnOverlongLineComesBackCutOneByteOverTheLimit) {
  auto l = lines(std::string(40000, 'x') + "\r\nshort\r\n");
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].size(), rf::SaveFileReader::kMaxLine + 1);
  EXPECT_EQ(l[1], "short");
}

TEST_F(SaveFileTest, MissingFileAndUnopenedReaderRaiseTheirErrors) {
  rf::SaveFileReader r;
  EXPECT_EQ(testsupport::error_of([&] { r.open(path("NOFILE.-B")); }), 63);
  EXPECT_EQ(testsupport::error_of([&] { r.read_line(); }), 57);
}

TEST_F(SaveFileTest, WhatIsNotARegularFileCountsAsMissing) {
  // The FIFO has a writer, so that even a reader that opened it would not wait.
  ASSERT_EQ(mkfifo(path("FIFO.-B").c_str(), 0666), 0);
  const int writer = ::open(path("FIFO.-B").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  fs::create_directory(path("DIR.-B"));
  fs::create_symlink("/dev/null", path("NULL.-B"));
  for (const char* name : {"FIFO.-B", "DIR.-B", "NULL.-B"}) {
    rf::SaveFileReader r;
    EXPECT_EQ(testsupport::error_of([&] { r.open(path(name)); }), 63) << name;
  }
  ::close(writer);
}

TEST(PrefixValue, LeadingBlanksThenDigitsOnly) {
  struct Case {
    std::string prefix;
    int32_t want;
  } cases[] = {{"240", 240}, {"0240", 240},    {"  240", 240}, {"", 0},
               {"  ", 0},    {"24 0", -1},     {"240 ", -1},   {"+240", -1},
               {"2.4", -1},  {"99999", 99999}, {"100000", -1}, {"99999999999999999999", -1}};
  for (const Case& c : cases) EXPECT_EQ(rf::prefix_value(c.prefix), c.want) << c.prefix;
}

TEST_F(SaveFileTest, WriterReplacesTheFileOnlyOnCommit) {
  write("old\r\n");
  {
    rf::SaveFileWriter w(path());
    w.write_line("3,", "abc");
    w.finish();
    EXPECT_EQ(read(), "old\r\n");  // nothing in place before the commit
  }
  EXPECT_EQ(read(), "old\r\n");  // dropped without commit: the old file stays
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 1);  // no temporary left
  {
    rf::SaveFileWriter w(path());
    w.write_line("3,", "a\nc");
    w.write_line("3,", "d,f");
    w.finish();
    w.commit();
  }
  EXPECT_EQ(read(), "3,a\nc\r\n3,d,f\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 1);
}

TEST_F(SaveFileTest, ASignalThatEndsTheProcessLeavesNoTemporaryFile) {
  // A child process writes, sees how many files the directory holds and is ended by the
  // signal; the unnamed file shows in no directory, the named one goes with the signal
  // (all but SIGKILL).
  using Temp = rf::SaveFileWriter::Temp;
  struct Case {
    Temp temp;
    int sig;
    long entries_while_open;
  } cases[] = {{Temp::kUnnamed, SIGKILL, 1},
               {Temp::kNamed, SIGTERM, 2},
               {Temp::kNamed, SIGHUP, 2},
               {Temp::kNamed, SIGINT, 2}};
  write("old\r\n");
  for (const Case& c : cases) {
    pid_t pid = fork();
    if (pid == 0) {
      try {
        rf::SaveFileWriter w(path(), c.temp);
        w.write_line("3,", "abc");
        w.finish();
        if (std::distance(fs::directory_iterator(dir_), {}) != c.entries_while_open) _exit(3);
        raise(c.sig);
      } catch (...) {
      }
      _exit(4);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << c.sig << " " << status;
    EXPECT_EQ(read(), "old\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 1) << c.sig;
  }
}

TEST_F(SaveFileTest, WriterThatCannotCreateRaises75) {
  EXPECT_EQ(
      testsupport::error_of([&] { rf::SaveFileWriter w((dir_ / "nodir" / "X.-B").string()); }), 75);
}

}  // namespace
