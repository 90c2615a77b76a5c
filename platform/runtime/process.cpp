// Process services on Linux.
#include "platform/runtime/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/runtime/cp932.h"

extern char** environ;

namespace rt {
namespace {
std::string g_command_line;
}

std::string env(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v ? std::string(v) : std::string();
}

void set_command_line(int argc, char** argv) {
  g_command_line.clear();
  for (int i = 1; i < argc; ++i) {
    if (i > 1) g_command_line += ' ';
    g_command_line += argv[i];
  }
}

const std::string& command_line() { return g_command_line; }

std::tm now_local() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

std::string os_path(const std::string& cp932_path) { return utf8(cp932_path); }

bool file_exists(const std::string& cp932_path) {
  struct stat st;
  return stat(os_path(cp932_path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int open_regular(const std::string& cp932_path, bool* not_regular) {
  const std::string os = os_path(cp932_path);
  bool other = false;
  struct stat st;
  int fd = -1;
  if (stat(os.c_str(), &st) == 0) {
    other = !S_ISREG(st.st_mode);
    if (!other) fd = open(os.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }
  if (fd >= 0) {
    other = fstat(fd, &st) != 0 || !S_ISREG(st.st_mode);
    if (other || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
      const int e = other ? EINVAL : errno;
      close(fd);
      fd = -1;
      errno = e;
    }
  }
  if (other) errno = EINVAL;
  if (not_regular) *not_regular = other;
  return fd;
}

namespace {

// The file actions that give the child its directory and its three standard streams.
struct FileActions {
  posix_spawn_file_actions_t fa;
  FileActions(const ChildRun& run, int out_fd) {
    posix_spawn_file_actions_init(&fa);
    if (!run.cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, run.cwd.c_str());
    if (run.stdin_fd >= 0)
      posix_spawn_file_actions_adddup2(&fa, run.stdin_fd, 0);
    else
      posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (out_fd >= 0)
      posix_spawn_file_actions_adddup2(&fa, out_fd, 1);
    else
      open_output(1, run.stdout_file);
    open_output(2, run.stderr_file);
  }
  ~FileActions() { posix_spawn_file_actions_destroy(&fa); }
  void open_output(int fd, const std::string& file) {
    posix_spawn_file_actions_addopen(&fa, fd, file.empty() ? "/dev/null" : file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
};

}  // namespace

ChildEnd run_child(const ChildRun& run) {
  ChildEnd end;
  if (run.argv.empty()) return end;
  int pipefd[2] = {-1, -1};
  if (run.stdout_text && pipe2(pipefd, O_CLOEXEC) != 0) return end;
  std::vector<char*> argv, envp;
  for (const std::string& a : run.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  if (run.env) {
    for (const std::string& e : *run.env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  if (run.own_group) {
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
  }
  pid_t pid = -1;
  int rc;
  {
    FileActions fa(run, pipefd[1]);
    rc = posix_spawnp(&pid, argv[0], &fa.fa, &attr, argv.data(), run.env ? envp.data() : environ);
  }
  posix_spawnattr_destroy(&attr);
  if (run.stdout_text) close(pipefd[1]);
  if (rc != 0) {
    if (run.stdout_text) close(pipefd[0]);
    return end;
  }
  end.started = true;

  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(run.time_limit_ms);
  auto left_ms = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                 std::chrono::steady_clock::now())
        .count();
  };
  bool killed = false;
  // Kills the child when its time is up or ON_WAIT says so; true when it was killed.
  auto must_stop = [&] {
    if (!killed && run.on_wait && !run.on_wait()) end.stopped = true;
    if (!killed && !end.stopped && left_ms() <= 0) end.timed_out = true;
    if (!killed && (end.stopped || end.timed_out)) {
      if (run.own_group) kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      killed = true;
    }
    return killed;
  };
  if (run.stdout_text) {
    char buf[4096];
    while (!must_stop()) {
      pollfd p{pipefd[0], POLLIN, 0};
      long long wait_ms = std::clamp<long long>(left_ms(), 0, run.step_ms);
      int ready = poll(&p, 1, static_cast<int>(wait_ms));
      if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
      ssize_t n = ready > 0 ? read(pipefd[0], buf, sizeof buf) : -1;
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      run.stdout_text->append(buf, static_cast<size_t>(n));
    }
    close(pipefd[0]);
  }
  // The end of its output is not the end of the program: wait for it, within the time.
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid, &status, killed ? 0 : WNOHANG);
    if (r == pid) break;
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return end;
    if (!must_stop()) std::this_thread::sleep_for(std::chrono::milliseconds(run.step_ms));
  }
  if (WIFEXITED(status)) end.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

}  // namespace rt
