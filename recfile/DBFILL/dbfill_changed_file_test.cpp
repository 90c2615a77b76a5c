// DBFILL when its save file changes after the validation pass: replaced or removed while
// the start confirmation waits, or cut, appended to or rewritten while the load runs
// (the load is held at its third insert by the stand-in record manager). A load ends as a
// success only when it inserted exactly the lines it validated; a file found changed
// before the load gets nothing inserted.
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

std::vector<std::string> join(const std::vector<std::vector<std::string>>& parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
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
      {"removed", kLines, kAtConfirmation, [&] { fs::remove(path(save_)); }, kChanged, {}},
      {"rewritten in place with other records of the same size",
       kLines,
       kAtConfirmation,
       [&] { overwrite(0, save_lines(recs(0, 3, '#'))); },
       kChanged,
       {}},
      {"cut at a line end during the load", kLines, kDuringLoad, [&] { cut_to(1200 * kLineLen); },
       kChanged, recs(0, 1200)},
      {"cut in a line during the load", kLines, kDuringLoad, [&] { cut_to(1200 * kLineLen + 40); },
       kChanged, recs(0, 1200)},
      {"appended to during the load", kLines, kDuringLoad,
       [&] { append(save_lines(recs(kLines, 5))); }, kChanged, recs(0, kLines)},
      // Lines not yet read are rewritten alike: they are loaded as they now stand, and
      // the load then finds that it did not read the lines validated.
      {"rewritten in place during the load", kLines, kDuringLoad,
       [&] { overwrite(1500, save_lines(recs(1500, 3, '#'))); }, kChanged,
       join({recs(0, 1500), recs(1500, 3, '#'), recs(1503, kLines - 1503)})},
      // Every line already taken in by the reader when the file is cut: all of them are
      // loaded, but the file is no longer the one they were read from.
      {"cut during the load of a small file", 10, kDuringLoad, [&] { cut_to(5 * kLineLen); },
       kChanged, recs(0, 10)},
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

}  // namespace
}  // namespace recfile_test
