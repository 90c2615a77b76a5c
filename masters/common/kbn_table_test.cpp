// The category table's line rules, read through KbnTableFile: line ends, the end-of-data
// mark, NUL bytes, the errors of a short, missing, over-long or unreadable table.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "masters/common/kbn_table.h"
#include "platform/runtime/test_support.h"

namespace {

namespace fs = std::filesystem;

class KbnTableFileTest : public ::testing::Test {
 protected:
  std::string write(const std::string& bytes) {
    std::string path = (dir_ / "TRHKBN.TBL").string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Reads N lines; returns them, or stops at the first error, whose number goes to *err.
  std::vector<std::string> read(const std::string& path, int n, int* err) {
    std::vector<std::string> lines;
    mc::KbnTableFile f;
    *err = testsupport::error_of([&] {
      f.open(path);
      for (int i = 0; i < n; ++i) lines.push_back(f.read_line());
    });
    return lines;
  }

  testsupport::TempDir tmp_{"kbn_table_test_"};
  fs::path dir_ = tmp_.path();
};

TEST_F(KbnTableFileTest, LineRules) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;  // the lines read before the error, if any
    int err;                         // error of the next read (0: all lines read)
  } cases[] = {
      {"a\r\nb\r\nc", {"a", "b", "c"}, 0},        // last line without a line end
      {"a\rb\rc\r", {"a", "b", "c"}, 0},          // CR alone
      {"a\nb\nc\n", {"a\nb\nc\n"}, 54},           // LF alone is a byte of the name ...
      {"a\r\nb\nc\r\nd", {"a", "b\nc", "d"}, 0},  // ... and moves no name to another slot
      {"a\r\n\r\nc\r\n", {"a", "", "c"}, 0},      // an empty line is an empty name
      {std::string("a\0b\r\nc\r\nd\x1A", 10), {"ab", "c", "d"}, 0},  // NUL dropped, final 0x1A
      {"a\x1A"
       "b\r\nc\r\nd\r\n",
       {"a\x1A"
        "b",
        "c", "d"},
       0},                                                    // 0x1A inside is a byte
      {" x, \"y\" \r\nb\r\nc", {" x, \"y\" ", "b", "c"}, 0},  // blanks, comma, quotes kept
      {"a\r\nb\r\n\x1A", {"a", "b"}, 54},                     // the mark is never read as a line
      {"a\r\nb\r\n", {"a", "b"}, 54},                         // short table
      {"", {}, 54},                                           // empty table
  };
  for (const auto& c : cases) {
    int err = 0;
    auto got = read(write(c.bytes), 3, &err);
    EXPECT_EQ(got, c.lines) << c.bytes;
    EXPECT_EQ(err, c.err) << c.bytes;
  }
}

TEST_F(KbnTableFileTest, LineOfMoreThan32767BytesIsError15) {
  int err = 0;
  read(write(std::string(32767, 'x') + "\r\n"), 1, &err);
  EXPECT_EQ(err, 0);
  read(write(std::string(32768, 'x') + "\r\n"), 1, &err);
  EXPECT_EQ(err, 15);
}

TEST_F(KbnTableFileTest, OpenErrors) {
  int err = 0;
  read((dir_ / "missing").string(), 1, &err);
  EXPECT_EQ(err, 63);
  read((dir_ / "no-dir" / "TRHKBN.TBL").string(), 1, &err);
  EXPECT_EQ(err, 63);
  fs::create_directories(dir_ / "adir");
  read((dir_ / "adir").string(), 1, &err);
  EXPECT_EQ(err, 75);

  // Anything but a regular file is refused at the open, before a read could wait on it:
  // a FIFO that holds a whole table, a device that never ends a line, one that is empty.
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);  // a writer, so no open waits
  ASSERT_GE(writer, 0);
  const std::string table = "a\r\nb\r\nc\r\n";
  ASSERT_EQ(::write(writer, table.data(), table.size()), ssize_t(table.size()));
  for (const char* path : {fifo.c_str(), "/dev/zero", "/dev/null"}) {
    read(path, 3, &err);
    EXPECT_EQ(err, 75) << path;
  }
  ::close(writer);

  mc::KbnTableFile unopened;
  EXPECT_EQ(testsupport::error_of([&] { unopened.read_line(); }), 57);
}

}  // namespace
