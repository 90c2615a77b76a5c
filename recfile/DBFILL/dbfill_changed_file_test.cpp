// DBFILL when its save file changes after the validation pass: replaced (by another file,
// a FIFO, a device, a directory) or removed while the start confirmation waits, or cut,
// appended to or rewritten while the load runs (the load is held at an insert by the
// stand-in record manager). A load ends as a success only when it inserted exactly the
// lines it validated; a file found changed before the load gets nothing inserted, and a
// line found changed during the load is not inserted.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "recfile/common/recfile_test_kit.h"

namespace recfile_test {
namespace {

const char* const kDone = "  正常終了しました　！！                ";
const char* const kChanged = "  保存ファイルが途中で変わりました！！  ";

// Record I of 85 bytes: a six-digit key, then filler of MARK.
std::string rec85(int i, char mark = '.') {
  std::string r = std::to_string(1000000 + i).substr(1) + rt::cp932("住所ﾃｽﾄ") + std::to_string(i);
  r.resize(85, mark);
  return r;
}
std::vector<std::string> recs(int from, int n, char mark = '.') {
  std::vector<std::string> out;
  for (int i = from; i < from + n; ++i) out.push_back(rec85(i, mark));
  return out;
}

constexpr int kLines = 2000;     // 180,000 bytes: more than the reader takes in at once
constexpr size_t kLineLen = 90;  // "85," + 85 bytes + CR LF

class DbfillChangedFileTest : public RecfileTest {
 protected:
  DbfillChangedFileTest() : RecfileTest(DBFILL_EXE) {}

  std::string save_ = "CHANGE.-B";  // the save file of the run at hand

  // Replaces the save file by a new file of BYTES under its name (a new inode).
  void swap_in(const std::string& bytes) {
    write_file("SWAP.tmp", bytes);
    fs::rename(path("SWAP.tmp"), path(save_));
  }
  void cut_to(size_t size) { ASSERT_EQ(::truncate(path(save_).c_str(), size), 0); }
  void append(const std::string& bytes) {
    std::ofstream(path(save_), std::ios::binary | std::ios::app) << bytes;
  }
  // Writes BYTES over the save file's bytes from line LINE (counted from 0), in place.
  void overwrite(int line, const std::string& bytes) {
    std::fstream f(path(save_), std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(line * kLineLen));
    f << bytes;
  }
  // Changes one byte of line LINE (counted from 0) in place, then sets the file's times
  // back to what they were, as `touch -d` can: size and modification time stay.
  void alter_keeping_times(int line) {
    struct stat was;
    ASSERT_EQ(::stat(path(save_).c_str(), &was), 0);
    std::string bytes = save_lines({rec85(line)});
    bytes[40] ^= 1;
    overwrite(line, bytes);
    const timespec times[2] = {was.st_atim, was.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path(save_).c_str(), times, 0), 0);
  }
};

TEST_F(DbfillChangedFileTest, OnlyALoadOfExactlyTheValidatedLinesSucceeds) {
  std::vector<std::string> bad6 = recs(0, 10);
  bad6[5].pop_back();  // line 6 one byte short
  enum When { kNever, kAtConfirmation, kDuringLoad };
  struct Case {
    const char* name;
    int lines;  // of the save file validated
    When when;
    std::function<void()> change;
    const char* msg;
    std::vector<std::string> in;  // the record file's records after the run
  } cases[] = {
      {"unchanged", kLines, kNever, [] {}, kDone, recs(0, kLines)},
      {"swapped for its own first 5 lines",
       kLines,
       kAtConfirmation,
       [&] { swap_in(save_lines(recs(0, 5))); },
       kChanged,
       {}},
      {"swapped for a file with a bad line 6",
       kLines,
       kAtConfirmation,
       [&] { swap_in(save_lines(bad6)); },
       kChanged,
       {}},
      {"swapped for a longer file",
       kLines,
       kAtConfirmation,
       [&] { swap_in(save_lines(recs(0, kLines + 5))); },
       kChanged,
       {}},
      {"rewritten in place with other records of the same size",
       kLines,
       kAtConfirmation,
       [&] { overwrite(0, save_lines(recs(0, 3, '#'))); },
       kChanged,
       {}},
      // Line 2,000 of 3,000 rewritten in place and the modification time set back to what
      // it was (as `touch -d` can): only the change time tells.
      {"rewritten in place at line 2,000, its modification time set back",
       3000,
       kAtConfirmation,
       [&] { alter_keeping_times(1999); },
       kChanged,
       {}},
      {"cut at a line end during the load", kLines, kDuringLoad, [&] { cut_to(1200 * kLineLen); },
       kChanged, recs(0, 1200)},
      {"cut in a line during the load", kLines, kDuringLoad, [&] { cut_to(1200 * kLineLen + 40); },
       kChanged, recs(0, 1200)},
      {"appended to during the load", kLines, kDuringLoad,
       [&] { append(save_lines(recs(kLines, 5))); }, kChanged, recs(0, kLines)},
      // Lines not yet read, rewritten alike: the load stops at the first of them.
      {"rewritten in place during the load", kLines, kDuringLoad,
       [&] { overwrite(1500, save_lines(recs(1500, 3, '#'))); }, kChanged, recs(0, 1500)},
      // Every line already taken in by the reader when the file is cut: all of them are
      // loaded, but the file is no longer the one they were read from.
      {"cut during the load of a small file", 10, kDuringLoad, [&] { cut_to(5 * kLineLen); },
       kChanged, recs(0, 10)},
      // Moved and linked back: the change time moves on, but the file holds the same lines.
      {"moved during the load, a link left at its name", kLines, kDuringLoad,
       [&] {
         fs::rename(path(save_), path(save_ + ".moved"));
         fs::create_symlink(path(save_ + ".moved"), path(save_));
       },
       kDone, recs(0, kLines)},
      {"rewritten in place during the load of a small file, its modification time set back", 10,
       kDuringLoad, [&] { alter_keeping_times(7); }, kChanged, recs(0, 10)},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "CHG" + std::to_string(100 + n++);
    save_ = name + ".-B";
    make_file(name, {85, 512, 0, {recmgr::KeySpec{false, false, {{1, 6}}}}});
    write_file(save_, save_lines(recs(0, c.lines)));
    const std::string confirm = c.when == kAtConfirmation ? "{Sync:change}{Enter}" : "{Enter}";
    RunResult r = run(name + "{Enter}85{Enter}6{Enter}" + confirm + "{Dump:end.txt}{Enter}" + kEnd,
                      {{"RENKIT_RECMGR_LIB", RECMGR_SPY},
                       {"RECMGR_SPY_REAL", RECMGR_REAL},
                       {"RECMGR_SPY_AT", c.when == kDuringLoad ? "2/3/sync:change" : ""}},
                      [&](const std::string&) { c.change(); });
    EXPECT_EQ(r.exit_status, 0) << r.screen;
    EXPECT_EQ(msg_line("end.txt"), c.msg);
    EXPECT_EQ(records(name), c.in);
  }
}

// Whatever the save file's name comes to name while the start confirmation waits, the load
// reads only the very regular file validated: nothing else is opened or read (a FIFO would
// hold the load up, a device feed it for ever), and every such change gets the message of
// a changed file, with nothing inserted. A link to the file validated is that file.
TEST_F(DbfillChangedFileTest, TheLoadReadsOnlyTheRegularFileValidated) {
  const auto replace_by = [&](const std::function<void(const fs::path&)>& make) {
    fs::remove(path(save_));
    make(path(save_));
  };
  struct Case {
    const char* name;
    std::function<void()> change;
    const char* msg;
    bool loaded;
  } cases[] = {
      {"a FIFO",
       [&] { replace_by([](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); }); },
       kChanged, false},
      {"a link to /dev/zero",
       [&] { replace_by([](const fs::path& p) { fs::create_symlink("/dev/zero", p); }); }, kChanged,
       false},
      {"a link to /dev/urandom",
       [&] { replace_by([](const fs::path& p) { fs::create_symlink("/dev/urandom", p); }); },
       kChanged, false},
      {"a directory", [&] { replace_by([](const fs::path& p) { fs::create_directory(p); }); },
       kChanged, false},
      {"removed", [&] { fs::remove(path(save_)); }, kChanged, false},
      {"a link to the file validated, moved",
       [&] {
         fs::rename(path(save_), path(save_ + ".moved"));
         fs::create_symlink(path(save_ + ".moved"), path(save_));
       },
       kDone, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "SWP" + std::to_string(100 + n++);
    save_ = name + ".-B";
    make_file(name, {85, 512, 0, {recmgr::KeySpec{false, false, {{1, 6}}}}});
    write_file(save_, save_lines(recs(0, 10)));
    RunResult r =
        run(name + "{Enter}85{Enter}6{Enter}{Sync:change}{Enter}{Dump:end.txt}{Enter}" + kEnd, {},
            [&](const std::string&) { c.change(); });
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0) << r.screen;
    EXPECT_EQ(msg_line("end.txt"), c.msg);
    EXPECT_EQ(records(name), c.loaded ? recs(0, 10) : std::vector<std::string>{});
  }
}

// One byte of a line not yet read rewritten in place during the load (same length and
// prefix): the load stops at that line before its insert, keeping the records before it
// and loading none after it; the read counter takes the line in, the write counter not.
TEST_F(DbfillChangedFileTest, ALineChangedInPlaceDuringTheLoadStopsItBeforeItsInsert) {
  const std::string name = "CHGONE";
  save_ = name + ".-B";
  make_file(name, {85, 512, 0, {recmgr::KeySpec{false, false, {{1, 6}}}}});
  write_file(save_, save_lines(recs(0, 3000)));
  std::string line2000 = save_lines({rec85(1999)});
  line2000[40] ^= 1;
  RunResult r = run(name + "{Enter}85{Enter}6{Enter}{Enter}{Dump:end.txt}{Enter}" + kEnd,
                    {{"RENKIT_RECMGR_LIB", RECMGR_SPY},
                     {"RECMGR_SPY_REAL", RECMGR_REAL},
                     {"RECMGR_SPY_AT", "2/1000/sync:change"}},
                    [&](const std::string&) { overwrite(1999, line2000); });
  EXPECT_EQ(r.exit_status, 0) << r.screen;
  const auto end = dump_rows("end.txt");
  EXPECT_EQ(cells(end, 0, 0, 40), kChanged);
  EXPECT_EQ(cells(end, 25, 14, 8), "    2000");
  EXPECT_EQ(cells(end, 25, 16, 8), "    1999");
  EXPECT_EQ(records(name), recs(0, 1999));
}

}  // namespace
}  // namespace recfile_test
