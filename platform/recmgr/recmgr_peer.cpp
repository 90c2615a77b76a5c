// A second process for the record manager's tests: it works on a record file of the
// partner layout (240 bytes, key 0 = bytes 1-6) through its own position block.
//   recmgr_peer PATH insert CODE   insert a record with CODE; prints the status
//   recmgr_peer PATH update CODE   get equal CODE, change byte 7 on, update; prints the status
//   recmgr_peer PATH delete CODE   get equal CODE, delete; prints the status
//   recmgr_peer PATH fill N        insert codes 000000.. up to N-1; after each status 0 it
//                                  writes "CODE\n" to stdout at once (the test kills it);
//                                  "fill F+N" inserts codes F.. up to F+N-1
//   recmgr_peer PATH mix N/P       N mixed writes as worker P (0-9): mostly read-add-update
//                                  of the counters C00000..C00009 (bytes 7-16, decimal),
//                                  again after 80 or 111; some inserts of its own records
//                                  P<P><4 digits> (at most 500 at a time), some deletes of
//                                  them, oldest first; prints
//                                  "INCREMENTS INSERTS DELETES", or "fail STATUS"
//   recmgr_peer PATH churn S/P     the writes of "mix" as worker P (0-99; its records
//                                  W<P 2 digits><3 digits>) for S seconds, again after 80
//                                  but never after 111; prints
//                                  "WRITES BUSY SLOWEST_MS", or "fail STATUS"
//   recmgr_peer PATH read CODE     get equal CODE; prints the status
//   recmgr_peer PATH walk S        for S seconds: opens the file, walks key 0 by get greater
//                                  from the lowest key to status 9, closes; prints
//                                  "WALKS RECORDS", or "fail OP STATUS" at the first open
//                                  or get that gives anything but 0 or 9, or "fail order"
//                                  when a walk goes backwards
//   recmgr_peer PATH serve -       prints the open's status, then runs one command a line
//                                  from stdin ("insert CODE", "update CODE", "read CODE":
//                                  get equal), printing each status, until end of input
//   recmgr_peer PATH term-exit M/F opens the file in open mode M and inserts codes F, F+1,
//                                  ... until SIGTERM, whose handler calls exit(), wherever
//                                  in a call it comes; writes "ready\n" after the 50th
//                                  insert; ends with 3 when a call fails. "term-exit
//                                  M/F/K" also forks after every Kth insert, a child that
//                                  ends at once, so that SIGTERM comes during forks too
//   recmgr_peer PATH open-paused - opens the file with SQLite's first open of its log held
//                                  up, under the manager's look at it: "log" before that
//                                  open, "opened" after it, each followed by a wait for a
//                                  line on stdin; then prints the open's status
#include <limits.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/recmgr/recmgr_entry.h"

// The sanitizer runs' leak check at the end of "term-exit", asked from the signal handler,
// would take the allocator's lock, which the interrupted call may hold: off there.
namespace {
bool g_no_leak_check = false;
}  // namespace
extern "C" int __lsan_is_turned_off();
extern "C" int __lsan_is_turned_off() { return g_no_leak_check ? 1 : 0; }

namespace {

char g_block[RECMGR_POS_BLOCK_LEN];

int16_t call(int16_t op, std::string& data, std::string key, int16_t key_no = 0) {
  uint32_t len = static_cast<uint32_t>(data.size());
  return RECCALL(op, g_block, data.data(), &len, key.data(), static_cast<int16_t>(key.size()),
                 key_no);
}

std::string record(const std::string& code, char fill) {
  std::string r(240, ' ');
  r.replace(0, 6, code);
  std::memset(&r[6], fill, 20);
  return r;
}

using Clock = std::chrono::steady_clock;

// The writes of "mix" and "churn": N writes, or as many as SECONDS allow when N is 0.
// A conflict (80) leaves nothing written and is tried again, as is busy (111) when
// RETRY_BUSY; a busy that is not tried again is counted.
struct Writes {
  int n = 0;
  int seconds = 0;
  int worker = 0;
  bool retry_busy = true;
  long increments = 0, inserts = 0, deletes = 0, busy = 0;
  double slowest_ms = 0;

  // Repeats OP while it gives a status to try again after.
  template <typename Op>
  int16_t until_done(Op op) {
    int16_t s;
    do {
      const auto t0 = Clock::now();
      s = op();
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      if (ms > slowest_ms) slowest_ms = ms;
    } while (s == BST_CONFLICT || (s == BST_BUSY && retry_busy));
    if (s == BST_BUSY) ++busy;
    return s;
  }

  static constexpr size_t kMostOwn = 500;

  // Returns the first status other than 0 (and than 111, when busy is counted).
  int16_t run() {
    unsigned seed = 12345u + static_cast<unsigned>(worker);
    std::deque<std::string> mine;
    std::string data(240, ' ');
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    for (int i = 0; n > 0 ? i < n : Clock::now() < end; ++i) {
      const int what = static_cast<int>(rand_r(&seed) % 10);
      int16_t s = BST_OK;
      if (what < 7) {
        const std::string code = "C0000" + std::to_string(rand_r(&seed) % 10);
        s = until_done([&] {
          int16_t g = call(BTR_GET_EQUAL, data, code);
          if (g != BST_OK) return g;
          char count[32];
          std::snprintf(count, sizeof count, "%010ld", std::atol(data.substr(6, 10).c_str()) + 1);
          data.replace(6, 10, count);
          return call(BTR_UPDATE, data, code);
        });
        if (s == BST_OK) ++increments;
      } else if (what < 9 && mine.size() < kMostOwn) {
        // Codes of its own, used again in turn; the oldest go first, so a code is gone
        // before it comes round again.
        char code[32];
        if (n > 0) {
          std::snprintf(code, sizeof code, "P%d%04ld", worker % 10, inserts % 10000);
        } else {
          std::snprintf(code, sizeof code, "W%02d%03ld", worker % 100, inserts % 1000);
        }
        std::string rec = record(code, 'M');
        s = until_done([&] {
          std::string d = rec;
          return call(BTR_INSERT, d, std::string(6, ' '));
        });
        if (s == BST_OK) ++inserts, mine.push_back(code);
      } else if (!mine.empty()) {
        const std::string code = mine.front();
        s = until_done([&] {
          int16_t g = call(BTR_GET_EQUAL, data, code);
          return g == BST_OK ? call(BTR_DELETE, data, code) : g;
        });
        if (s == BST_OK) ++deletes, mine.pop_front();
      }
      if (s != BST_OK && s != BST_BUSY) return s;
    }
    return BST_OK;
  }
};

// Walks key 0 again and again for SECONDS, each walk on an open of its own.
int walk(const std::string& path, int seconds) {
  long walks = 0, records = 0;
  std::string data(240, ' ');
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    int16_t s = call(BTR_OPEN, data, path + '\0');
    if (s != BST_OK) {
      std::printf("fail open %d\n", s);
      return 1;
    }
    std::string key(6, '\0');
    while ((s = call(BTR_GET_GREATER, data, key)) == BST_OK) {
      if (data.compare(0, 6, key) <= 0) {
        std::printf("fail order\n");
        return 1;
      }
      key = data.substr(0, 6);
      ++records;
    }
    if (s != BST_END_OF_FILE) {
      std::printf("fail get %d\n", s);
      return 1;
    }
    call(BTR_CLOSE, data, "");
    ++walks;
  }
  std::printf("%ld %ld\n", walks, records);
  return 0;
}

int term_exit(const std::string& path, const std::string& arg) {
  int mode = 0, fork_every = 0;
  long code = 0;
  if (std::sscanf(arg.c_str(), "%d/%ld/%d", &mode, &code, &fork_every) < 2) return 2;
  g_no_leak_check = true;
  struct sigaction on_term {};
  on_term.sa_handler = [](int) { std::exit(0); };
  sigaction(SIGTERM, &on_term, nullptr);
  std::string data(240, ' ');
  if (call(BTR_OPEN, data, path + '\0', static_cast<int16_t>(mode)) != BST_OK) return 3;
  // Between its calls the loop allocates nothing, so that the handler's exit() meets no lock
  // of the allocator's that the interrupted code holds, only what the manager holds.
  data = record("000000", 'T');
  for (long n = 0;; ++code, ++n) {
    char text[16];
    std::snprintf(text, sizeof text, "%06ld", code);
    std::memcpy(data.data(), text, 6);
    if (call(BTR_INSERT, data, std::string(6, ' ')) != BST_OK) return 3;
    if (n == 50 && write(STDOUT_FILENO, "ready\n", 6) != 6) return 3;
    if (fork_every > 0 && n % fork_every == 0) {
      const pid_t child = fork();
      if (child < 0) return 3;
      if (child == 0) _exit(0);
      while (waitpid(-1, nullptr, WNOHANG) > 0) {
      }
    }
  }
}

// "open-paused": the open() under the manager's guard (put there before the first call,
// the guard keeps it as the one it calls), and the log whose first open it holds up.
using OpenCall = int (*)(const char*, int, int);
OpenCall g_real_open = nullptr;
std::string g_paused_log;

// Says WHAT and waits for a line on stdin.
void pause_at(const char* what) {
  std::printf("%s\n", what);
  std::fflush(stdout);
  char line[16];
  if (!std::fgets(line, sizeof line, stdin)) _exit(3);
}

int paused_open(const char* path, int flags, int mode) {
  if (g_paused_log.empty() || g_paused_log != path) return g_real_open(path, flags, mode);
  g_paused_log.clear();
  pause_at("log");
  const int fd = g_real_open(path, flags, mode);
  const int e = errno;
  pause_at("opened");
  errno = e;
  return fd;
}

int open_paused(const std::string& path) {
  sqlite3_vfs* unix_vfs = sqlite3_vfs_find("unix");
  char real[PATH_MAX];
  if (!unix_vfs || !realpath(path.c_str(), real)) return 3;
  g_paused_log = std::string(real) + "-wal";
  g_real_open = reinterpret_cast<OpenCall>(unix_vfs->xGetSystemCall(unix_vfs, "open"));
  unix_vfs->xSetSystemCall(unix_vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(paused_open));
  std::string data(240, ' ');
  std::printf("%d\n", call(BTR_OPEN, data, path + '\0'));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  std::memset(g_block, ' ', sizeof g_block);
  std::string path = argv[1], cmd = argv[2], arg = argv[3];
  std::string data(240, ' ');
  if (cmd == "walk") return walk(path, std::atoi(arg.c_str()));
  if (cmd == "term-exit") return term_exit(path, arg);
  if (cmd == "open-paused") return open_paused(path);
  int16_t s = call(BTR_OPEN, data, path + '\0');
  if (s != 0) {
    std::printf("%d\n", s);
    return 1;
  }
  if (cmd == "serve") {
    std::printf("0\n");
    std::fflush(stdout);
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
      char what[32], code[32];
      if (std::sscanf(line, "%31s %31s", what, code) != 2) break;
      const std::string op = what;
      if (op == "insert") {
        data = record(code, 'S');
        s = call(BTR_INSERT, data, std::string(6, ' '));
      } else {
        s = call(BTR_GET_EQUAL, data, code);
        if (s == 0 && op == "update") {
          data.replace(6, 20, std::string(20, 'V'));
          s = call(BTR_UPDATE, data, code);
        }
      }
      std::printf("%d\n", s);
      std::fflush(stdout);
    }
  } else if (cmd == "insert") {
    data = record(arg, 'P');
    s = call(BTR_INSERT, data, std::string(6, ' '));
  } else if (cmd == "update" || cmd == "delete") {
    s = call(BTR_GET_EQUAL, data, arg);
    if (s == 0 && cmd == "update") {
      data.replace(6, 20, std::string(20, 'U'));
      s = call(BTR_UPDATE, data, arg);
    } else if (s == 0) {
      s = call(BTR_DELETE, data, arg);
    }
  } else if (cmd == "read") {
    s = call(BTR_GET_EQUAL, data, arg);
  } else if (cmd == "mix" || cmd == "churn") {
    Writes w;
    const int amount = cmd == "mix" ? std::sscanf(arg.c_str(), "%d/%d", &w.n, &w.worker)
                                    : std::sscanf(arg.c_str(), "%d/%d", &w.seconds, &w.worker);
    if (amount != 2) return 2;
    w.retry_busy = cmd == "mix";
    s = w.run();
    call(BTR_CLOSE, data, "");
    if (s != BST_OK) {
      std::printf("fail %d\n", s);
      return 1;
    }
    if (cmd == "mix") {
      std::printf("%ld %ld %ld\n", w.increments, w.inserts, w.deletes);
    } else {
      std::printf("%ld %ld %.0f\n", w.increments + w.inserts + w.deletes, w.busy, w.slowest_ms);
    }
    return 0;
  } else if (cmd == "fill") {
    int first = 0, n = 0;
    if (std::sscanf(arg.c_str(), "%d+%d", &first, &n) != 2) first = 0, n = std::atoi(arg.c_str());
    for (int i = first; i < first + n; ++i) {
      char code[16];
      std::snprintf(code, sizeof code, "%06d", i);
      data = record(code, 'F');
      s = call(BTR_INSERT, data, std::string(6, ' '));
      if (s != 0) break;
      std::string line = std::string(code) + "\n";
      if (write(1, line.data(), line.size()) < 0) return 1;
    }
  }
  std::printf("%d\n", s);
  call(BTR_CLOSE, data, "");
  return 0;
}
