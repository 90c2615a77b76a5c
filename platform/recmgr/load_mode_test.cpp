// Tests of the load mode (RECMGR_OPEN_LOAD) with other processes on the file: a refused
// insert leaves the load's earlier inserts for everyone, a load that stops calling leaves
// the write lock, a write of another process gets through while a load runs, and a program
// that ends without closing keeps what it inserted. Also the process's life around a load
// (and, where it matters as much, around a normal-mode handle): children forked in the
// middle of a group, their own writes, an exit() from a signal handler in the middle of a
// call or a fork, a thread cancelled in the middle of a call, and a thread whose
// cancellation is asynchronous cancelled at any moment and at each instruction of a call's
// entry and return; and the count of committed inserts that the position block carries.
// What a power cut leaves of a load is tested in power_loss_test.cpp.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <signal.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/recmgr/create_spec.h"
#include "platform/recmgr/recmgr_entry.h"
#include "platform/recmgr/test_files.h"
#include "platform/runtime/test_support.h"

// The sanitizer runs' leak check at the end of a forked child: off. The child of a process
// with threads keeps the sanitizer's records of threads it does not have; the check, unable
// to stop them, does not look through their memory and reports what only it reaches.
namespace {
bool g_forked = [] {
  pthread_atfork(nullptr, nullptr, [] { g_forked = true; });
  return false;
}();
}  // namespace
extern "C" int __lsan_is_turned_off();
extern "C" int __lsan_is_turned_off() { return g_forked ? 1 : 0; }

namespace {

namespace fs = std::filesystem;
using recmgr::code_of;
using recmgr::integrity;
using recmgr::PosBlock;

std::string record(const std::string& code) {
  std::string r(240, ' ');
  r.replace(0, 6, code);
  r.replace(6, 6, "LOADED");
  return r;
}

// The peer process (recmgr_peer) run with ARGS, waiting for the file's lock no longer than
// a second; returns the status it printed.
std::string peer(const std::vector<std::string>& args) {
  std::string cmd = "RENKIT_RECMGR_BUSY_MS=1000 '" +
                    (fs::read_symlink("/proc/self/exe").parent_path() / "recmgr_peer").string() +
                    "'";
  for (const std::string& a : args) cmd += " '" + a + "'";
  std::string out = testsupport::command_output(cmd);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out.substr(out.find_last_of('\n') + 1);
}

class LoadMode : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string b = recmgr::create_buffer(recmgr::trh_spec()), key = path_;
    uint32_t len = static_cast<uint32_t>(b.size());
    char block[RECMGR_POS_BLOCK_LEN];
    std::memset(block, ' ', sizeof block);
    ASSERT_EQ(
        RECCALL(BTR_CREATE, block, b.data(), &len, key.data(), static_cast<int16_t>(key.size()), 0),
        BST_OK);
  }
  // The codes of the file's records in key order, read through a normal-mode open.
  std::vector<std::string> codes() {
    PosBlock pb;
    std::vector<std::string> out;
    if (pb.open(path_, RECMGR_OPEN_NORMAL) != BST_OK) return {"open failed"};
    std::string data(240, ' ');
    for (int16_t op = BTR_GET_FIRST; pb.call(op, data, std::string(6, ' ')) == BST_OK;
         op = BTR_GET_NEXT) {
      out.push_back(data.substr(0, 6));
    }
    pb.close();
    return out;
  }
  testsupport::TempDir tmp_{"recmgr_load."};
  const std::string path_ = tmp_.path() + "/LOAD01";
};

std::vector<std::string> range(int from, int to, char lead = 0) {
  std::vector<std::string> out;
  for (int i = from; i < to; ++i) out.push_back(code_of(i, lead));
  return out;
}

TEST_F(LoadMode, ARefusedInsertLeavesTheLoadsEarlierInsertsForEveryone) {
  PosBlock load;
  ASSERT_EQ(load.open(path_, RECMGR_OPEN_LOAD), BST_OK);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(load.insert(record(code_of(i))), BST_OK) << i;
  EXPECT_EQ(load.insert(record(code_of(100))), BST_DUPLICATE_KEY);
  // Another process sees every insert before the refused one, and can write, while the load
  // is still open.
  EXPECT_EQ(peer({path_, "read", code_of(199)}), "0");
  EXPECT_EQ(peer({path_, "insert", "P00001"}), "0");
  // The load goes on; its handle reads and updates as in normal mode.
  EXPECT_EQ(load.insert(record(code_of(200))), BST_OK);
  std::string rec;
  ASSERT_EQ(load.get(code_of(200), &rec), BST_OK);
  EXPECT_EQ(rec, record(code_of(200)));
  rec.replace(20, 3, "NEW");
  EXPECT_EQ(load.call(BTR_UPDATE, rec, std::string(6, ' ')), BST_OK);
  EXPECT_EQ(load.close(), BST_OK);
  std::vector<std::string> want = range(0, 201);
  want.push_back("P00001");
  EXPECT_EQ(codes(), want);
}

TEST_F(LoadMode, ALoadThatStopsCallingLeavesTheLockWithinItsGroupTime) {
  PosBlock load;
  ASSERT_EQ(load.open(path_, RECMGR_OPEN_LOAD), BST_OK);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(load.insert(record(code_of(i))), BST_OK);
  // No call comes now: the group of inserts is committed all the same, and the lock left.
  EXPECT_EQ(peer({path_, "insert", "P00001"}), "0");
  EXPECT_EQ(peer({path_, "read", code_of(9)}), "0");
  EXPECT_EQ(load.insert(record(code_of(10))), BST_OK);
  EXPECT_EQ(load.close(), BST_OK);
  std::vector<std::string> want = range(0, 11);
  want.push_back("P00001");
  EXPECT_EQ(codes(), want);
}

TEST_F(LoadMode, AnotherProcessWritesWithinASecondWhileALoadRuns) {
  // The load, in a process of its own, inserts until the stop file appears (or it has
  // inserted 999,999 records); it says on the pipe when it is under way, and at its end how
  // many it inserted and what its close gave.
  const std::string stop = tmp_.path() + "/stop";
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  std::fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(pipe_fds[0]);
    PosBlock load;
    int16_t s = load.open(path_, RECMGR_OPEN_LOAD);
    int n = 0;
    for (; s == BST_OK && n < 999999; ++n) {
      if (n == 2000 && write(pipe_fds[1], "run\n", 4) != 4) _exit(3);
      if (n % 100 == 0 && access(stop.c_str(), F_OK) == 0) break;
      s = load.insert(record(code_of(n)));
    }
    const std::string end =
        std::to_string(n) + " " + std::to_string(s) + " " + std::to_string(load.close()) + "\n";
    _exit(write(pipe_fds[1], end.data(), end.size()) == static_cast<ssize_t>(end.size()) ? 0 : 3);
  }
  ::close(pipe_fds[1]);
  FILE* from_load = fdopen(pipe_fds[0], "r");
  ASSERT_NE(from_load, nullptr);
  char line[64] = "";
  ASSERT_NE(std::fgets(line, sizeof line, from_load), nullptr);
  ASSERT_STREQ(line, "run\n");
  // Writes of normal mode from other processes, each waiting a second at most for the lock.
  std::vector<std::string> statuses;
  for (int i = 1; i <= 5; ++i) statuses.push_back(peer({path_, "insert", code_of(i, 'P')}));
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the load ended before the other writes";
  std::fclose(fopen(stop.c_str(), "w"));
  ASSERT_NE(std::fgets(line, sizeof line, from_load), nullptr);
  std::fclose(from_load);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(statuses, std::vector<std::string>(5, "0"));
  int inserted = -1, last = -1, closed = -1;
  ASSERT_EQ(std::sscanf(line, "%d %d %d", &inserted, &last, &closed), 3) << line;
  EXPECT_EQ(last, BST_OK);
  EXPECT_EQ(closed, BST_OK);
  EXPECT_LT(inserted, 999999) << "the load ended before the other writes";
  std::vector<std::string> want = range(0, inserted), more = range(1, 6, 'P');
  want.insert(want.end(), more.begin(), more.end());
  EXPECT_EQ(codes(), want);
}

TEST_F(LoadMode, AProgramThatEndsWithoutClosingKeepsItsInserts) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    PosBlock load;
    if (load.open(path_, RECMGR_OPEN_LOAD) != BST_OK) _exit(3);
    for (int i = 0; i < 50; ++i) {
      if (load.insert(record(code_of(i))) != BST_OK) _exit(3);
    }
    std::exit(0);  // the ordinary end of a program, without the close
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(codes(), range(0, 50));
}

TEST_F(LoadMode, ThePositionBlockCountsTheCommittedInserts) {
  PosBlock load, normal;
  ASSERT_EQ(load.open(path_, RECMGR_OPEN_LOAD), BST_OK);
  ASSERT_EQ(normal.open(path_, RECMGR_OPEN_NORMAL), BST_OK);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(load.insert(record(code_of(i))), BST_OK);
  EXPECT_LT(recmgr_committed(load.block), 100u) << "the open group is counted";
  // A refused insert commits the group before it; the count then holds every insert.
  EXPECT_EQ(load.insert(record(code_of(5))), BST_DUPLICATE_KEY);
  EXPECT_EQ(recmgr_committed(load.block), 100u);
  EXPECT_EQ(normal.insert(record("P00001")), BST_OK);
  EXPECT_EQ(normal.insert(record("P00001")), BST_DUPLICATE_KEY);
  EXPECT_EQ(recmgr_committed(normal.block), 1u);
  EXPECT_EQ(load.close(), BST_OK);
  EXPECT_EQ(normal.close(), BST_OK);
}

TEST_F(LoadMode, ChildrenForkedInTheMiddleOfAGroupLeaveTheFileWhole) {
  // Children forked while the load's group is open end at once with exit(), while the load
  // goes on. Run a few times: the damage of a child that touched what it inherited came
  // only with some timings. (Once under the sanitizers, where its 80 forks and ends cost as
  // much as the normal build's four runs.)
  constexpr int kRecords = 40000, kForkEvery = 500;
  constexpr int kRuns = testsupport::rounds(4, 1);
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    if (run > 0) {
      for (const char* side : {"", "-wal", "-shm"}) std::remove((path_ + side).c_str());
      SetUp();
    }
    PosBlock load;
    ASSERT_EQ(load.open(path_, RECMGR_OPEN_LOAD), BST_OK);
    std::vector<pid_t> children;
    for (int i = 0; i < kRecords; ++i) {
      ASSERT_EQ(load.insert(record(code_of(i))), BST_OK) << i;
      if (i % kForkEvery != kForkEvery / 2) continue;
      std::fflush(nullptr);
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) std::exit(0);
      children.push_back(pid);
    }
    for (pid_t pid : children) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(load.close(), BST_OK);
    EXPECT_EQ(integrity(path_), "ok");
    EXPECT_EQ(codes(), range(0, kRecords));
  }
}

TEST_F(LoadMode, AChildWritesTheFileWhileItsParentsGroupIsOpen) {
  PosBlock load;
  ASSERT_EQ(load.open(path_, RECMGR_OPEN_LOAD), BST_OK);
  int next = 0;
  for (int16_t mode : {RECMGR_OPEN_NORMAL, RECMGR_OPEN_LOAD}) {
    SCOPED_TRACE(mode);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(load.insert(record(code_of(next++))), BST_OK);
    // The child's insert, waiting a second at most for the lock; it ends with 0 when the
    // insert and its close gave 0 within the second, else with the status that failed.
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setenv("RENKIT_RECMGR_BUSY_MS", "1000", 1);
      const auto start = std::chrono::steady_clock::now();
      PosBlock own;
      int16_t s = own.open(path_, mode);
      if (s == BST_OK) s = own.insert(record(code_of(mode, 'P')));
      const int16_t closed = own.close();
      if (s == BST_OK) s = closed;
      const bool quick = std::chrono::steady_clock::now() - start < std::chrono::seconds(1);
      std::exit(s != BST_OK ? s : quick ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: slower than a second; else the status";
  }
  for (int i = 0; i < 20; ++i) ASSERT_EQ(load.insert(record(code_of(next++))), BST_OK);
  EXPECT_EQ(load.close(), BST_OK);
  std::vector<std::string> want = range(0, next), more = range(0, 2, 'P');
  want.insert(want.end(), more.begin(), more.end());
  EXPECT_EQ(codes(), want);
}

TEST_F(LoadMode, AChildsOwnWritesOutliveItsParentsClose) {
  // The child opens the file itself while the parent still has it open, then writes after
  // the parent has closed it: the parent's close must not copy and remove the log that the
  // child's connection still writes to, whatever the mode of either.
  for (int16_t mode : {RECMGR_OPEN_NORMAL, RECMGR_OPEN_LOAD}) {
    SCOPED_TRACE(mode);
    PosBlock parent;
    ASSERT_EQ(parent.open(path_, mode), BST_OK);
    ASSERT_EQ(parent.insert(record(code_of(mode))), BST_OK);
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      PosBlock own;
      int16_t s = own.open(path_, RECMGR_OPEN_NORMAL);
      char c = 0;
      if (write(ready[1], "r", 1) != 1 || read(go[0], &c, 1) != 1) std::_Exit(99);
      if (s == BST_OK) s = own.insert(record(code_of(mode, 'P')));
      const int16_t closed = own.close();
      std::exit(s != BST_OK ? s : closed);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(parent.close(), BST_OK);
    ASSERT_EQ(write(go[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's insert or close";
  }
  EXPECT_EQ(integrity(path_), "ok");
  EXPECT_EQ(codes(), (std::vector<std::string>{"000000", "000001", "P00000", "P00001"}));
}

TEST_F(LoadMode, AnExitFromASignalHandlerDuringInsertsEndsTheProcess) {
  const std::string program =
      (fs::read_symlink("/proc/self/exe").parent_path() / "recmgr_peer").string();
  // In each mode, and with a fork after every insert, whose handlers hold the calls' lock
  // while they close the process's connections; a fresh file each. The forks run in normal
  // mode, where the process has one thread: a load's process has the manager's thread too,
  // and then the C library holds a lock of its own across the fork's system call, which an
  // exit() from a handler there waits for forever, with or without the manager. (The runs
  // that fork make 50 forks each before the signal: fewer of them under the sanitizers.)
  struct Case {
    int16_t mode;
    int fork_every;
    int runs;
  } cases[] = {{RECMGR_OPEN_NORMAL, 0, 3},
               {RECMGR_OPEN_LOAD, 0, 3},
               {RECMGR_OPEN_NORMAL, 1, testsupport::rounds(25, 4)}};
  for (const Case& c : cases) {
    for (const char* side : {"", "-wal", "-shm"}) std::remove((path_ + side).c_str());
    SetUp();
    for (int run = 0; run < c.runs; ++run) {
      SCOPED_TRACE(testing::Message()
                   << "mode " << c.mode << " fork every " << c.fork_every << " run " << run);
      int pipe_fds[2];
      ASSERT_EQ(pipe(pipe_fds), 0);
      std::fflush(nullptr);
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        dup2(pipe_fds[1], STDOUT_FILENO);
        // Each run's codes in a range of its own.
        const std::string arg = std::to_string(c.mode) + "/" +
                                std::to_string(run * (1000000 / c.runs)) + "/" +
                                std::to_string(c.fork_every);
        execl(program.c_str(), program.c_str(), path_.c_str(), "term-exit", arg.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
      }
      ::close(pipe_fds[1]);
      char ready[6] = {};
      EXPECT_EQ(read(pipe_fds[0], ready, sizeof ready), 6);
      ::close(pipe_fds[0]);
      usleep(20000);
      kill(pid, SIGTERM);
      int status = 0;
      pid_t ended = 0;
      for (int waited = 0; ended == 0 && waited < 10000; waited += 10) {
        ended = waitpid(pid, &status, WNOHANG);
        if (ended == 0) usleep(10000);
      }
      if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
      }
      ASSERT_EQ(ended, pid) << "the process did not end within 10 s of its exit()";
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      // Its lock went with it: another process writes at once.
      EXPECT_EQ(peer({path_, "insert", code_of(run, 'P')}), "0");
    }
    EXPECT_EQ(integrity(path_), "ok");
  }
}

// True once READY gives true, polled for 30 s at most.
template <typename Ready>
bool eventually(Ready ready) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > end) return false;
    usleep(1000);
  }
  return true;
}

// True iff thread TID of this process is in a sleep's system call at the moment.
bool asleep(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long call = -1;
  return in >> call && (call == SYS_nanosleep || call == SYS_clock_nanosleep);
}

// Inserts through one handle on a thread of its own, codes NEXT, NEXT+1, ..., until the
// thread is cancelled, an insert fails or the test stops it, with a cancellation point of the
// thread's own after each insert when OWN_POINTS, else none but the calls themselves.
struct Inserter {
  PosBlock* pb;
  std::atomic<int> next;  // the code of its next insert; every earlier one gave 0
  bool own_points = true;
  std::atomic<bool> pause{false};       // the test is about to take the file's write lock
  std::atomic<bool> paused{false};      // the thread waits meanwhile, between two inserts
  std::atomic<bool> lock_held{false};   // the test holds the file's write lock
  std::atomic<bool> waiting{false};     // an insert begun since then is under way
  std::atomic<int16_t> failed{BST_OK};  // the status of the insert that failed
  std::atomic<bool> stop{false};        // the test gave up waiting for the cancel to act
  std::atomic<pid_t> tid{0};            // the thread's id

  static void* run(void* self) {
    Inserter& in = *static_cast<Inserter*>(self);
    in.tid = gettid();
    while (!in.stop) {
      if (in.pause) {
        in.paused = true;
        sched_yield();
        continue;
      }
      const bool waits = in.lock_held;
      if (waits) in.waiting = true;
      const int16_t s = in.pb->insert(record(code_of(in.next)));
      // (An insert begun before the test held the lock may have waited for it too.)
      if (s == BST_BUSY && !waits) continue;
      if (s != BST_OK) {
        in.failed = s;
        if (in.own_points) pthread_testcancel();
        return nullptr;
      }
      ++in.next;
      if (in.own_points) pthread_testcancel();
    }
    return nullptr;
  }
};

TEST_F(LoadMode, AThreadCancelledInACallLeavesTheHandleAndTheFileWhole) {
  // A thread of the process is cancelled in the middle of its inserts: the call under way
  // ends whole first, the thread ends at its next cancellation point after it, and the same
  // handle goes on. The cancel comes while the thread inserts freely (in normal mode nearly
  // always during a commit's sync) and while its insert waits for the write lock the test
  // holds (during the busy wait's pauses); a load's inserts sync nothing, so only a wait is
  // sure to meet one there. A thread that has no cancellation point but its calls (a loader
  // whose loop only inserts) ends at the entry of its next call, in either mode.
  struct Case {
    int16_t mode;
    bool hold_lock;
    bool own_points;
  } cases[] = {{RECMGR_OPEN_NORMAL, false, true},
               {RECMGR_OPEN_NORMAL, true, true},
               {RECMGR_OPEN_LOAD, true, true},
               {RECMGR_OPEN_NORMAL, false, false},
               {RECMGR_OPEN_LOAD, false, false}};
  const recmgr::BusyWait wait(1000);
  int next = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.hold_lock ? " waiting" : "")
                                    << (c.own_points ? "" : " calls only"));
    PosBlock pb;
    ASSERT_EQ(pb.open(path_, c.mode), BST_OK);
    Inserter in{&pb, next, c.own_points};
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, nullptr, Inserter::run, &in), 0);
    EXPECT_TRUE(eventually([&] { return in.next >= next + 20 || in.failed != BST_OK; }));
    sqlite3* holder = nullptr;
    if (c.hold_lock) {
      // (Between two inserts of the thread: a writer that commits over and over could keep
      // the lock from the test's own wait for it.)
      in.pause = true;
      EXPECT_TRUE(eventually([&] { return in.paused.load(); }));
      EXPECT_EQ(sqlite3_open(path_.c_str(), &holder), SQLITE_OK);
      sqlite3_busy_timeout(holder, 30000);
      in.lock_held =
          sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
      EXPECT_TRUE(in.lock_held);
      in.pause = false;
      // The cancel comes while that insert sleeps in the busy wait's pauses, not before it.
      EXPECT_TRUE(eventually([&] { return in.waiting && asleep(in.tid); }));
    }
    pthread_cancel(thread);
    // A cancel that never acts leaves the thread inserting: the test stops it.
    const int cancelled = in.next;
    void* result = nullptr;
    if (!eventually([&] { return pthread_tryjoin_np(thread, &result) == 0; })) {
      in.stop = true;
      ADD_FAILURE() << "the cancel never acted: " << in.next - cancelled << " inserts after it";
      ASSERT_EQ(pthread_join(thread, &result), 0);
    }
    EXPECT_EQ(result, PTHREAD_CANCELED);
    // The insert that waited gave up at the end of the busy wait.
    EXPECT_EQ(in.failed, c.hold_lock ? BST_BUSY : BST_OK);
    if (holder) sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    next = in.next;
    EXPECT_EQ(pb.insert(record(code_of(next++))), BST_OK);
    EXPECT_EQ(pb.close(), BST_OK);
  }
  EXPECT_EQ(integrity(path_), "ok");
  EXPECT_EQ(codes(), range(0, next));
}

// A thread whose cancellation is asynchronous, calling OP through one handle over and over
// until it is cancelled: inserts of codes FIRST, FIRST+1, ..., or gets of 000000, each after
// a spin of LEAD steps, kMostCalls at most (it then waits for the cancel). Between its calls
// it does nothing that a cancel could cut: it allocates nothing, takes no lock, and keeps
// nothing that an unwind would have to destroy (an unwind from a place that is not a call
// through a function that has such things ends the process). It notes whether each call
// left its cancellation asynchronous.
struct AsyncCaller {
  static constexpr int kMostCalls = 100;
  PosBlock* pb;
  int16_t op;
  int first;
  int lead;
  char data[240] = {};
  std::atomic<int> done{0};             // its calls that gave 0
  std::atomic<int16_t> failed{BST_OK};  // the status of the one that did not
  std::atomic<bool> left_deferred{false};

  static void* run(void* self) {
    AsyncCaller& c = *static_cast<AsyncCaller*>(self);
    char key[6] = {'0', '0', '0', '0', '0', '0'};
    int type = 0;
    pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, &type);
    while (c.failed == BST_OK && c.done < kMostCalls) {
      if (c.op == BTR_INSERT) {
        for (int v = c.first + c.done, i = 5; i >= 0; --i, v /= 10) c.data[i] = '0' + v % 10;
      }
      for (std::atomic<int> spin{0}; spin.fetch_add(1, std::memory_order_relaxed) < c.lead;) {
      }
      uint32_t len = sizeof c.data;
      const int16_t s = RECCALL(c.op, c.pb->block, c.data, &len, key, 6, 0);
      pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, &type);
      if (type != PTHREAD_CANCEL_ASYNCHRONOUS) c.left_deferred = true;
      if (s == BST_OK) {
        ++c.done;
      } else {
        c.failed = s;
      }
    }
    for (;;) sched_yield();
  }
};

// The end of a cancelled round, once the cancelled thread has ended: the handle's next call
// (an insert of N<ROUND>) and its close, which must both give 0; "" when they did, else what
// they gave.
std::string next_and_close(PosBlock& pb, int round) {
  const int16_t next = pb.insert(record(code_of(round, 'N')));
  const int16_t closed = pb.close();
  if (next == BST_OK && closed == BST_OK) return "";
  return ", then insert " + std::to_string(next) + " close " + std::to_string(closed);
}

// ROUNDS rounds on the record file at PATH, in a process of the test's own, each a line on
// FD: an open, an AsyncCaller of OP cancelled after its first few calls, the handle's next
// call from this thread (an insert of N<round>) and its close. The line is the caller's
// calls that gave 0, followed by what went wrong (", ...").
[[noreturn]] void cancelled_rounds(const std::string& path, int16_t op, int rounds, int fd) {
  for (int round = 0; round < rounds; ++round) {
    PosBlock pb;
    std::string line;
    if (const int16_t s = pb.open(path); s != BST_OK) {
      line = "open " + std::to_string(s);
    } else {
      // Each round's thread starts its calls a little later than the last one's, so that
      // the cancels fall all around a call's entry.
      AsyncCaller caller{&pb, op, AsyncCaller::kMostCalls * (round + 1), round * 7 % 64 * 4};
      const std::string rec = record(code_of(0));
      std::memcpy(caller.data, rec.data(), sizeof caller.data);
      pthread_t thread;
      if (pthread_create(&thread, nullptr, AsyncCaller::run, &caller) != 0) _exit(3);
      while (caller.done < 1 + round % 4 && caller.failed == BST_OK) {
      }
      pthread_cancel(thread);
      pthread_join(thread, nullptr);
      line = std::to_string(caller.done);
      if (caller.failed != BST_OK) line += ", a call gave " + std::to_string(caller.failed);
      if (caller.left_deferred) line += ", a call left it deferred";
      line += next_and_close(pb, round);
    }
    line += "\n";
    if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(3);
  }
  _exit(0);
}

// The next line from FD, without its newline: "(no answer)" when none comes within LIMIT,
// "(ended)" when FD ends first. PENDING keeps what was read past it.
std::string line_within(int fd, std::string& pending, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  size_t nl;
  while ((nl = pending.find('\n')) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    struct pollfd pfd {
      fd, POLLIN, 0
    };
    if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) <= 0) {
      return "(no answer)";
    }
    char buf[256];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return "(ended)";
    pending.append(buf, static_cast<size_t>(n));
  }
  std::string line = pending.substr(0, nl);
  pending.erase(0, nl + 1);
  return line;
}

// Watches process PID, which runs rounds and writes a line for each on FD (see
// cancelled_rounds), MOST of them at most: ON_LINE takes each one's number and line. Fails
// the test where a round hangs, or where the process ends before exit(0); returns whether
// it ended so.
bool watch_rounds(pid_t pid, int fd, int most,
                  const std::function<void(int, const std::string&)>& on_line) {
  std::string pending;
  int round = 0;
  bool hung = false;
  for (; round < most; ++round) {
    // (A round takes milliseconds: 20 seconds without its line is a call that hangs.)
    const std::string line = line_within(fd, pending, std::chrono::seconds(20));
    hung = line == "(no answer)";
    if (hung || line == "(ended)") break;
    on_line(round, line);
  }
  ::close(fd);
  if (hung) {
    kill(pid, SIGKILL);
    ADD_FAILURE() << "round " << round << " hung: the thread's end, the next call or the close";
  }
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  if (hung) return false;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "the process ended in round " << round
                  << (WIFSIGNALED(status) ? " by signal " : " with ")
                  << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
    return false;
  }
  return true;
}

// Runs ROUNDS (a function of a path and a descriptor that never returns) in a process of its
// own on the record file at PATH, watched by watch_rounds(); returns what that returned.
bool rounds_in_a_process(const std::string& path, int most,
                         const std::function<void(const std::string&, int)>& rounds,
                         const std::function<void(int, const std::string&)>& on_line) {
  int lines[2];
  if (pipe(lines) != 0) {
    ADD_FAILURE() << "pipe";
    return false;
  }
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork";
    return false;
  }
  if (pid == 0) {
    ::close(lines[0]);
    rounds(path, lines[1]);
    _exit(3);
  }
  ::close(lines[1]);
  return watch_rounds(pid, lines[0], most, on_line);
}

// The call an asynchronous thread's cancelled rounds make: each kind is a test of its own.
struct CancelledCall {
  const char* name;
  int16_t op;
};
class LoadModeCancel : public LoadMode, public ::testing::WithParamInterface<CancelledCall> {};

TEST_P(LoadModeCancel,
       AnAsynchronousThreadCancelledAtAnyMomentLeavesTheProcessTheHandleAndTheFile) {
  // A thread whose cancellation is asynchronous loops on the calls of a normal-mode handle
  // and is cancelled after a few of them, round after round: the cancel may come at any
  // instruction, and acts only at a call's entry or once the call has returned, never inside
  // SQLite. The rounds run in a process of their own, watched from here: it never aborts,
  // each call left the thread asynchronous, and the handle's next call, from the process's
  // main thread, returns 0 (one cut inside SQLite leaves its locks held, and the call waits
  // for ever); every insert that returned 0 is in the file, which is whole. The few
  // instructions around a call's entry are seldom met: hundreds of rounds (a fifth of them
  // under the sanitizers, where a round's new thread costs many times more).
  constexpr int kRounds = testsupport::rounds(2000, 400);
  const CancelledCall& c = GetParam();
  PosBlock seed;
  ASSERT_EQ(seed.open(path_), BST_OK);
  ASSERT_EQ(seed.insert(record(code_of(0))), BST_OK);
  ASSERT_EQ(seed.close(), BST_OK);
  std::vector<std::string> want{code_of(0)};
  const bool ended = rounds_in_a_process(
      path_, kRounds,
      [&](const std::string& path, int fd) { cancelled_rounds(path, c.op, kRounds, fd); },
      [&](int round, const std::string& line) {
        const int done = std::atoi(line.c_str());
        if (c.op == BTR_INSERT) {
          for (int i = 0; i < done; ++i) {
            want.push_back(code_of(AsyncCaller::kMostCalls * (round + 1) + i));
          }
        }
        if (line == std::to_string(done)) {
          want.push_back(code_of(round, 'N'));
        } else {
          ADD_FAILURE() << "round " << round << ": " << line;
        }
      });
  if (!ended) return;
  EXPECT_EQ(integrity(path_), "ok");
  // (A round's thread may have inserted one record more than it saw return.)
  std::vector<std::string> got = codes();
  std::sort(want.begin(), want.end());
  EXPECT_TRUE(std::includes(got.begin(), got.end(), want.begin(), want.end()))
      << "an insert that returned 0 is not in the file";
  EXPECT_LE(got.size(), want.size() + kRounds);
}

INSTANTIATE_TEST_SUITE_P(EachCall, LoadModeCancel,
                         ::testing::Values(CancelledCall{"inserts", BTR_INSERT},
                                           CancelledCall{"gets", BTR_GET_EQUAL}),
                         [](const auto& info) { return std::string(info.param.name); });

#if defined(__x86_64__)
// A thread stepped one instruction at a time by the processor's trap flag (set by
// SteppedCall::run): each step traps to on_step(), which counts the steps at which the
// thread's cancellation is enabled and asynchronous, those at which a cancel signal would
// act at once, and at the one numbered g_cancel_at cancels the thread from there, so that
// the cancel acts at that very instruction as such a signal arriving then would. Once the
// thread is no longer T_STEPPED, the next trap clears the flag.
extern "C" __attribute__((weak)) void __asan_handle_no_return();
std::atomic<int> g_async_steps{0};
std::atomic<int> g_cancel_at{0};
thread_local bool t_stepped = false;
constexpr greg_t kTrapFlag = 0x100;

void on_step(int, siginfo_t*, void* context) {
  if (!t_stepped) {
    static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_EFL] &= ~kTrapFlag;
    return;
  }
  int type = 0, state = 0;
  pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &type);
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &state);
  if (type == PTHREAD_CANCEL_ASYNCHRONOUS && state == PTHREAD_CANCEL_ENABLE &&
      g_async_steps.fetch_add(1) + 1 == g_cancel_at) {
    // (The address sanitizer is told that the frames above go without their ends, which
    // would have cleared its marks around their variables.)
    if (__asan_handle_no_return) __asan_handle_no_return();
    pthread_cancel(pthread_self());
  }
  pthread_setcancelstate(state, nullptr);
  pthread_setcanceltype(type, nullptr);  // the cancel just made acts here
}

// A thread whose cancellation is asynchronous, stepped through one call through a handle: one
// that the manager refuses under its lock without going further (an unknown operation), so
// that its every instruction can be stepped each round; its entry and return are every
// call's. Like AsyncCaller, it keeps nothing that an unwind would have to destroy.
struct SteppedCall {
  static constexpr int16_t kOp = 7;  // no operation
  PosBlock* pb;
  char data[240] = {};
  std::atomic<int> status{-1};  // the call's, once it returned

  static void* run(void* self) {
    SteppedCall& c = *static_cast<SteppedCall*>(self);
    char key[6] = {'0', '0', '0', '0', '0', '0'};
    uint32_t len = sizeof c.data;
    int type = 0;
    pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, &type);
    t_stepped = true;
    // The flag is set through the stack, below the part under the stack pointer that the
    // compiler may use; the first step ends after the instruction that follows.
    asm volatile("sub $128, %%rsp\n\tpushfq\n\torq %0, (%%rsp)\n\tpopfq\n\tadd $128, %%rsp"
                 :
                 : "i"(kTrapFlag)
                 : "memory", "cc");
    const int16_t s = RECCALL(kOp, c.pb->block, c.data, &len, key, 6, 0);
    t_stepped = false;
    c.status = s;
    return nullptr;
  }
};

void* pausing(void*) {
  for (;;) pause();
}

// Rounds on the record file at PATH, in a process of the test's own, each a line on FD: an
// open, a SteppedCall cancelled at its asynchronous step numbered ROUND+1, the handle's next
// call from this thread (an insert of N<round>) and its close; the last round is the first
// whose call meets fewer such steps, and returns. The line is 1 when the thread saw the call
// return, 0 when it did not, followed by what went wrong (", ...").
[[noreturn]] void stepped_rounds(const std::string& path, int fd) {
  // The C library makes ready for cancels at a process's first (the cancel signal's handler,
  // the unwinder it loads): here, rather than in a trap.
  pthread_t first;
  if (pthread_create(&first, nullptr, pausing, nullptr) != 0) _exit(3);
  pthread_cancel(first);
  pthread_join(first, nullptr);
  struct sigaction sa {};
  sa.sa_sigaction = on_step;
  sa.sa_flags = SA_SIGINFO;
  if (sigaction(SIGTRAP, &sa, nullptr) != 0) _exit(3);
  for (int round = 0;; ++round) {
    PosBlock pb;
    std::string line;
    bool last = false;
    if (const int16_t s = pb.open(path); s != BST_OK) {
      line = "open " + std::to_string(s);
    } else {
      SteppedCall caller{&pb};
      g_async_steps = 0;
      g_cancel_at = round + 1;
      pthread_t thread;
      void* result = nullptr;
      if (pthread_create(&thread, nullptr, SteppedCall::run, &caller) != 0) _exit(3);
      pthread_join(thread, &result);
      last = g_async_steps < g_cancel_at;
      line = caller.status >= 0 ? "1" : "0";
      if (caller.status >= 0 && caller.status != BST_BAD_OPERATION) {
        line += ", the call gave " + std::to_string(caller.status);
      }
      if (last == (result == PTHREAD_CANCELED)) {
        line += last ? ", the thread ended uncancelled" : ", the cancel did not end the thread";
      }
      line += next_and_close(pb, round);
    }
    line += "\n";
    if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(3);
    if (last) _exit(0);
  }
}
#endif

TEST_F(LoadMode, AnAsynchronousCancelAtEachInstructionOfACallsEntryAndReturnEndsOnlyTheThread) {
  // A thread whose cancellation is asynchronous is stepped through a call, one instruction
  // at a time, and cancelled at each instruction where its cancellation would act, round
  // after round, one later each round: those of its own and of RECCALL's entry until the
  // cancellation is held back, and those from where RECCALL lets it go again to the thread's
  // own code after the call. At each, the thread ends there and the process goes on; the
  // handle's next call, from the process's main thread, and its close return 0; the file is
  // whole. The rounds run in a process of their own, watched from here.
#if !defined(__x86_64__)
  GTEST_SKIP() << "steps by the x86-64 trap flag";
#else
  PosBlock seed;
  ASSERT_EQ(seed.open(path_), BST_OK);
  ASSERT_EQ(seed.insert(record(code_of(0))), BST_OK);
  ASSERT_EQ(seed.close(), BST_OK);
  std::vector<std::string> want{code_of(0)};
  int rounds = 0;
  const bool ended = rounds_in_a_process(path_, std::numeric_limits<int>::max(), stepped_rounds,
                                         [&](int round, const std::string& line) {
                                           rounds = round + 1;
                                           if (line == "0" || line == "1") {
                                             want.push_back(code_of(round, 'N'));
                                           } else {
                                             ADD_FAILURE() << "round " << round << ": " << line;
                                           }
                                         });
  if (!ended) return;
  // The entry's instructions alone are more than this: fewer steps is stepping that failed.
  EXPECT_GT(rounds, 20);
  EXPECT_EQ(integrity(path_), "ok");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(codes(), want);
#endif
}

}  // namespace
