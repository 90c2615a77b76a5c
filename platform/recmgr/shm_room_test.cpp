// Tests of the shared memory beside a record file on a full disk: a file system of 1 KiB
// blocks (ext4's own choice below 512 MB), made and loop-mounted by the test, which a load
// fills. A call there answers 112 while there is no room, and none ends its process with a
// signal: not the load, not the children it forks (each fork closes the process's
// connections, so that the next connection builds the shared memory again), not a later
// opener. Also the reservation itself: the blocks of a mapping SQLite writes through.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/recmgr/create_spec.h"
#include "platform/recmgr/recmgr_entry.h"
#include "platform/recmgr/test_files.h"
#include "platform/runtime/test_support.h"

namespace {

namespace fs = std::filesystem;
using recmgr::code_of;
using recmgr::PosBlock;

std::string record(const std::string& code) {
  std::string r(240, ' ');
  return r.replace(0, 6, code);
}

// How a process ended: "exit N" or "signal N".
std::string ending(int wait_status) {
  return WIFSIGNALED(wait_status) ? "signal " + std::to_string(WTERMSIG(wait_status))
                                  : "exit " + std::to_string(WEXITSTATUS(wait_status));
}

// The peer process (recmgr_peer) run on the file at PATH with COMMAND and ARG: the last
// line it printed (the status of its last call) and how it ended, "STATUS exit N", or
// "signal N" (the shell's 128 + N) when a signal ended it.
std::string peer(const std::string& path, const std::string& command, const std::string& arg) {
  const std::string program =
      (fs::read_symlink("/proc/self/exe").parent_path() / "recmgr_peer").string();
  std::istringstream out(testsupport::command_output("'" + program + "' '" + path + "' " + command +
                                                     " " + arg + "; echo \"exit $?\""));
  std::string status, line;
  for (std::string next; std::getline(out, next);) status = line, line = next;
  const int code = std::atoi(line.c_str() + std::strlen("exit "));
  return code > 128 ? "signal " + std::to_string(code - 128) : status + " " + line;
}

// A record file of the partner layout on a new 12 MB ext4 of 1 KiB blocks, loop-mounted
// for the test and unmounted at its end whatever happened, its image removed with the
// test's directory. Skipped where a file system cannot be made and mounted (not root, no
// loop device, no mkfs.ext4).
class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
    if (std::system("command -v mkfs.ext4 >/dev/null") != 0) {
      GTEST_SKIP() << "no mkfs.ext4 (package e2fsprogs)";
    }
    ASSERT_EQ(mkdir(dir_.c_str(), 0700), 0);
    make_disk();
  }
  void TearDown() override { unmount(); }

  // Makes the file system afresh, mounts it and creates the record file on it.
  void make_disk() {
    unmount();
    std::remove(image_.c_str());
    ASSERT_TRUE(size_image(12 << 20));
    ASSERT_EQ(std::system(("mkfs.ext4 -q -b 1024 '" + image_ + "' >/dev/null").c_str()), 0);
    if (!mount()) GTEST_SKIP() << "cannot mount a loop device here";
    std::string b = recmgr::create_buffer(recmgr::trh_spec()), key = path_;
    uint32_t len = static_cast<uint32_t>(b.size());
    char block[RECMGR_POS_BLOCK_LEN];
    ASSERT_EQ(
        RECCALL(BTR_CREATE, block, b.data(), &len, key.data(), static_cast<int16_t>(key.size()), 0),
        BST_OK);
  }

  // Sets the size of the file system's image, made empty where there is none.
  bool size_image(off_t size) {
    const int fd = open(image_.c_str(), O_WRONLY | O_CREAT, 0600);
    const bool sized = fd >= 0 && ftruncate(fd, size) == 0;
    if (fd >= 0) close(fd);
    return sized;
  }
  bool mount() {
    const std::string cmd = "mount -o loop '" + image_ + "' '" + dir_ + "' 2>/dev/null";
    return mounted_ = std::system(cmd.c_str()) == 0;
  }
  void unmount() {
    if (!mounted_) return;
    mounted_ = false;
    if (umount2(dir_.c_str(), 0) != 0) {
      ADD_FAILURE() << "unmount: " << std::strerror(errno);
      umount2(dir_.c_str(), MNT_DETACH);
    }
  }

  // Gives the file system 12 MB more room (unmounted, checked, grown and mounted again).
  void grow() {
    unmount();
    ASSERT_TRUE(size_image(24 << 20));
    ASSERT_EQ(std::system(("e2fsck -fp '" + image_ + "' >/dev/null && resize2fs '" + image_ +
                           "' >/dev/null 2>&1")
                              .c_str()),
              0);
    ASSERT_TRUE(mount());
  }

  // Writes the file NAME on the disk until the disk is full.
  void fill(const std::string& name) {
    const int fd = open((dir_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ASSERT_GE(fd, 0);
    const std::string zeros(64 * 1024, '\0');
    for (size_t chunk = zeros.size(); chunk >= 1024; chunk /= 2) {
      while (write(fd, zeros.data(), chunk) == static_cast<ssize_t>(chunk)) {
      }
    }
    close(fd);
  }

  testsupport::TempDir tmp_{"recmgr_shm."};
  const std::string image_ = tmp_.path() + "/disk.img";
  const std::string dir_ = tmp_.path() + "/disk";
  const std::string path_ = dir_ + "/LOAD01";
  bool mounted_ = false;
};

// What a load in a process of its own gave: the status of the insert that ended it, the
// count of committed inserts after it, its close, and how each child it forked ended.
struct LoadEnd {
  int last = -1, closed = -1;
  long committed = -1;
  std::vector<std::string> children;
};

// Loads RECORDS records into the file at PATH until an insert fails, forking after every
// FORK_EVERY inserts a child that loads CHILD_RECORDS records of its own into the same
// file, then closes it and ends with the first status that was not 0; each child is waited
// for before the load goes on. The load runs in a process of its own, so that whatever
// ends it is seen; its end is in *END, its process's in the return value.
std::string run_load(const std::string& path, int records, int fork_every, int child_records,
                     LoadEnd* end) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "no pipe";
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return "no fork";
  if (pid == 0) {
    close(pipe_fds[0]);
    PosBlock load;
    int16_t s = load.open(path, RECMGR_OPEN_LOAD);
    std::string children;
    for (int n = 0; s == BST_OK && n < records; ++n) {
      s = load.insert(record(code_of(n)));
      if (s != BST_OK || n % fork_every != fork_every - 1) continue;
      const pid_t child = fork();
      if (child == 0) {
        PosBlock own;
        int16_t cs = own.open(path, RECMGR_OPEN_LOAD);
        for (int i = 0; cs == BST_OK && i < child_records; ++i) {
          cs = own.insert(record(code_of(n / fork_every * child_records + i, 'C')));
        }
        const int16_t closed = own.close();
        _exit(cs != BST_OK ? cs : closed);
      }
      int status = 0;
      if (child < 0 || waitpid(child, &status, 0) != child) _exit(3);
      children += " " + std::to_string(status);
    }
    const uint64_t committed = recmgr_committed(load.block);
    const int16_t closed = load.close();
    const std::string report = std::to_string(s) + " " + std::to_string(committed) + " " +
                               std::to_string(closed) + children;
    const bool told =
        write(pipe_fds[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
    _exit(told ? 0 : 3);
  }
  close(pipe_fds[1]);
  std::string report;
  char buf[256];
  for (ssize_t got; (got = read(pipe_fds[0], buf, sizeof buf)) > 0;) report.append(buf, got);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  std::istringstream in(report);
  in >> end->last >> end->committed >> end->closed;
  for (int child; in >> child;) end->children.push_back(ending(child));
  return ending(status);
}

TEST_F(FullDisk, AForkingLoadEndsWith112AndALaterWriterToo) {
  // The load forks a child every 7,000 records, which loads until the disk is full; the
  // load's next insert then builds the shared memory again on the full disk, unless the
  // child's close could copy the log into the file and give its room back. Run a few times,
  // each on a new disk: which of the two comes depends on the timing. (Twice under the
  // sanitizers, where each run's load and forks take many times longer.)
  constexpr int kRuns = testsupport::rounds(4, 2);
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    if (run > 0) make_disk();
    LoadEnd end;
    ASSERT_EQ(run_load(path_, 60000, 7000, 60000, &end), "exit 0");
    EXPECT_EQ(end.last, BST_IO_ERROR) << "the insert that found the disk full";
    EXPECT_TRUE(end.closed == BST_OK || end.closed == BST_IO_ERROR) << end.closed;
    ASSERT_FALSE(end.children.empty());
    for (const std::string& child : end.children) {
      EXPECT_THAT(child, testing::AnyOf("exit 0", "exit 112"));
    }

    // A later writer on the full disk: its inserts go on while the log has room (its file
    // keeps the room of earlier writes), then they are refused, or its open is (when the
    // shared memory it builds again finds no room), with no crash.
    fill("filler");
    EXPECT_THAT(peer(path_, "fill", "100000+50000"), testing::AnyOf("112 exit 0", "112 exit 1"));
    // With room again, the file is whole, writes go on, and the file holds exactly the
    // load's inserts that were counted as committed.
    grow();
    EXPECT_EQ(peer(path_, "insert", "P00001"), "0 exit 0");
    EXPECT_EQ(recmgr::integrity(path_), "ok");
    PosBlock pb;
    ASSERT_EQ(pb.open(path_), BST_OK);
    ASSERT_GT(end.committed, 0);
    EXPECT_EQ(pb.get(code_of(static_cast<int>(end.committed) - 1)), BST_OK);
    EXPECT_EQ(pb.get(code_of(static_cast<int>(end.committed))), BST_KEY_NOT_FOUND);
    EXPECT_EQ(pb.close(), BST_OK);
  }
}

TEST_F(FullDisk, SQLitesWritableMappingsTakeTheirBlocksFirst) {
  // Any open puts the reservation under the process's SQLite, which the library shares.
  PosBlock pb;
  ASSERT_EQ(pb.open(path_), BST_OK);
  ASSERT_EQ(pb.close(), BST_OK);
  sqlite3_vfs* unix_vfs = sqlite3_vfs_find("unix");
  ASSERT_NE(unix_vfs, nullptr);
  const auto map = reinterpret_cast<void* (*)(void*, size_t, int, int, int, off_t)>(
      unix_vfs->xGetSystemCall(unix_vfs, "mmap"));
  ASSERT_NE(map, nullptr);
  // Shared memory as SQLite grows it: one byte written at the end of each 4 KiB page, the
  // rest of the page a hole.
  constexpr size_t kRegion = 32 * 1024;
  const auto grown = [&](const std::string& name) {
    const int fd = open((dir_ + "/" + name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    for (size_t end = 4096; fd >= 0 && end <= kRegion; end += 4096) {
      if (pwrite(fd, "", 1, static_cast<off_t>(end - 1)) != 1) return close(fd), -1;
    }
    return fd;
  };
  const int roomy = grown("roomy-shm"), full = grown("full-shm");
  ASSERT_GE(roomy, 0);
  ASSERT_GE(full, 0);

  // With room, the whole range has its blocks before a byte is written through it.
  void* at = map(nullptr, kRegion, PROT_READ | PROT_WRITE, MAP_SHARED, roomy, 0);
  ASSERT_NE(at, MAP_FAILED) << std::strerror(errno);
  struct stat st;
  ASSERT_EQ(fstat(roomy, &st), 0);
  EXPECT_EQ(st.st_size, static_cast<off_t>(kRegion));
  EXPECT_GE(st.st_blocks * 512, static_cast<blkcnt_t>(kRegion));
  std::memset(at, 'x', kRegion);
  munmap(at, kRegion);

  // Without room there is no mapping to write through, but one to read.
  fill("filler");
  at = map(nullptr, kRegion, PROT_READ | PROT_WRITE, MAP_SHARED, full, 0);
  EXPECT_EQ(at, MAP_FAILED);
  EXPECT_EQ(errno, ENOSPC);
  if (at != MAP_FAILED) munmap(at, kRegion);
  at = map(nullptr, kRegion, PROT_READ, MAP_SHARED, full, 0);
  ASSERT_NE(at, MAP_FAILED) << std::strerror(errno);
  munmap(at, kRegion);
  close(roomy);
  close(full);
}

}  // namespace
