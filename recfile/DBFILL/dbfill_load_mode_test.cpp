// DBFILL loads through the record manager's load mode: it opens the record file in that
// mode, another program writes the file while the load stands still in the middle (held
// at an insert by the stand-in record manager) and sees what it has loaded so far, and the
// end message follows the close. A load on a disk that fails (full, or a sync that fails)
// ends with status 112, its written counter no higher than the records the file holds.
#include <stdlib.h>
#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/runtime/test_support.h"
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

// A load of kFaultLines records (unless told) on a disk that fails. What the run left: the
// status and call site of its error message, its written counter, and the records of the
// file.
constexpr int kFaultLines = 40000;

struct FaultedLoad {
  int exit_status = -1;
  int status = -1, site = -1;
  long written = -1;
  std::vector<std::string> save, in_file;
};

class DbfillFailingDiskTest : public DbfillLoadModeTest {
 protected:
  // Makes the save file and the empty record file FAULTS, then loads it with EXTRA set;
  // AT_ERROR runs while the error message stands.
  FaultedLoad load(std::vector<std::pair<std::string, std::string>> extra,
                   const std::function<void()>& at_error = nullptr, int lines = kFaultLines) {
    FaultedLoad out;
    for (int i = 0; i < lines; ++i) out.save.push_back(rec(i));
    write_file("FAULTS.-B", save_lines(out.save));
    make_file("FAULTS", {240, 512, 0, {recmgr::KeySpec{false, false, {{1, 6}}}}});
    for (auto& e : extra) {
      if (e.second == "FILE") e.second = path("FAULTS");
    }
    RunResult r = run("FAULTS{Enter}240{Enter}6{Enter}{Enter}{Sync:error}{Dump:end.txt}{Enter}" +
                          std::string(kEnd),
                      extra, [&](const std::string&) {
                        if (at_error) at_error();
                      });
    out.exit_status = r.exit_status;
    const auto end = dump_rows("end.txt");
    std::smatch m;
    const std::string msg = cells(end, 0, 0, 80);
    if (std::regex_search(msg, m, std::regex("STAT = *([0-9]+) +RECM = *([0-9]+)"))) {
      out.status = std::stoi(m[1]);
      out.site = std::stoi(m[2]);
    }
    out.written = std::atol(cells(end, 25, 16, 8).c_str());
    out.in_file = records("FAULTS");
    return out;
  }
};

// The file holds the save file's first lines, as many as the counter shows (EXACT), or at
// least as many.
void expect_counted_prefix(const FaultedLoad& f, bool exact) {
  EXPECT_EQ(f.exit_status, 1);
  EXPECT_EQ(f.status, BST_IO_ERROR);
  EXPECT_TRUE(f.site == 2 || f.site == 11) << f.site;
  ASSERT_LE(f.in_file.size(), f.save.size());
  EXPECT_TRUE(std::equal(f.in_file.begin(), f.in_file.end(), f.save.begin()))
      << "not the save file's first lines";
  if (exact) {
    EXPECT_EQ(f.written, static_cast<long>(f.in_file.size()));
  } else {
    EXPECT_LE(f.written, static_cast<long>(f.in_file.size()));
  }
}

// Room for a part of the load beside the save file (a group of inserts may take a few
// megabytes of log): the load stops in the middle, when a group's log finds none left.
constexpr long kRoom = 10 << 20;

TEST_F(DbfillFailingDiskTest, AFullDiskStopsTheLoadCountingOnlyTheRecordsInTheFile) {
  FaultedLoad f = load({{"LD_PRELOAD", DISK_FAULTS},
                        {"DISK_FAULTS_FILE", "FILE"},
                        {"DISK_FAULTS_ROOM", std::to_string(kRoom)}});
  expect_counted_prefix(f, true);
  EXPECT_GT(f.written, 0);
  EXPECT_LT(f.in_file.size(), f.save.size());
}

// The same on a file system that is full: a small one of its own over the data directory,
// where the test may mount one.
TEST_F(DbfillFailingDiskTest, AFullFileSystemStopsTheLoadCountingOnlyTheRecordsInTheFile) {
  const std::string dir = path("");
  constexpr long kBallast = 1 << 20;  // removed at the error, to make room for its dump
  const size_t save_bytes = save_lines({rec(0)}).size() * kFaultLines;
  const std::string size = "size=" + std::to_string(save_bytes + kRoom + kBallast);
  if (mount("recfile_test", dir.c_str(), "tmpfs", 0, size.c_str()) != 0) {
    GTEST_SKIP() << "no file system of its own can be mounted here: " << std::strerror(errno);
  }
  struct Unmount {
    std::string dir;
    ~Unmount() { umount2(dir.c_str(), MNT_DETACH); }
  } unmount{dir};
  write_file("ballast", std::string(kBallast, 'b'));
  FaultedLoad f = load({}, [&] { std::remove(path("ballast").c_str()); });
  expect_counted_prefix(f, true);
  EXPECT_GT(f.written, 0);
  EXPECT_LT(f.in_file.size(), f.save.size());
}

TEST_F(DbfillFailingDiskTest, ASyncThatFailsDuringTheLoadFailsIt) {
  // The syncs of the record file and its log before the close's: those of the copies of
  // the log into the file, and at the log's start the sync of its header.
  // A load too short for a copy before its close syncs the log's header (1), then at the
  // close the log (2), and copies it into the file (3 and 4), syncing the log and the file.
  // A long one copies the log (2 and 3) once it has grown to 1000 pages (4 MB), which half
  // of kFaultLines records pass too, well before their close: the long loads are that long
  // under the sanitizers, where every insert takes several times longer.
  constexpr int kLong = testsupport::rounds(kFaultLines, kFaultLines / 2);
  struct Case {
    const char* nth;
    int lines;
  };
  for (const Case& c : {Case{"1", kLong}, Case{"2", kLong}, Case{"3", kLong}, Case{"2", 10},
                        Case{"3", 10}, Case{"4", 10}}) {
    SCOPED_TRACE(testing::Message() << "sync " << c.nth << " of a load of " << c.lines);
    FaultedLoad f = load(
        {{"LD_PRELOAD", DISK_FAULTS}, {"DISK_FAULTS_FILE", "FILE"}, {"DISK_FAULTS_SYNC", c.nth}},
        nullptr, c.lines);
    expect_counted_prefix(f, false);
    for (const char* name : {"FAULTS", "FAULTS-wal", "FAULTS-shm", "FAULTS.-B"})
      std::remove(path(name).c_str());
  }
}

}  // namespace
}  // namespace recfile_test
