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
#include <cstring>
#include <random>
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
  unsigned found = 0;
  const int fd = open_regular_file(os_path(cp932_path), false, &found);
  if (not_regular) *not_regular = found != 0;
  return fd;
}

namespace {
// The refusal of what is not a regular file, of mode MODE.
int not_regular(mode_t mode, unsigned* found) {
  if (found) *found = mode & S_IFMT;
  errno = EINVAL;
  return -1;
}
}  // namespace

int open_regular_file(const std::string& os_path, bool write, unsigned* found) {
  if (found) *found = 0;
  struct stat st;
  // The name looked at first: nothing but a regular file (or, to write, nothing) is opened.
  // To write, a symbolic link there is refused too, never followed.
  if ((write ? lstat(os_path.c_str(), &st) : stat(os_path.c_str(), &st)) == 0) {
    if (!S_ISREG(st.st_mode)) return not_regular(st.st_mode, found);
  } else if (!write || errno != ENOENT) {
    return -1;
  }
  const int flags =
      O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (write ? O_WRONLY | O_CREAT | O_NOFOLLOW : O_RDONLY);
  const int fd = open(os_path.c_str(), flags, 0666);
  if (fd < 0) return -1;
  // What was opened looked at again, as the name may have changed in between; only then is
  // it emptied, and its reads and writes made to wait again.
  int err = 0;
  if (fstat(fd, &st) != 0) {
    err = errno;
  } else if (!S_ISREG(st.st_mode)) {
    close(fd);
    return not_regular(st.st_mode, found);
  } else if ((write && ftruncate(fd, 0) != 0) ||
             fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    err = errno;
  }
  if (err == 0) return fd;
  close(fd);
  errno = err;
  return -1;
}

namespace {
// The stream ("wb") of descriptor FD, or nullptr with *WHY set (FD closed) when there is
// none: FOUND and errno as open_regular_file() leaves them.
std::FILE* write_stream(int fd, unsigned found, std::string* why) {
  std::FILE* f = fd < 0 ? nullptr : fdopen(fd, "wb");
  if (!f) {
    *why = open_failure_text(errno, found);
    if (fd >= 0) close(fd);
  }
  return f;
}
}  // namespace

std::FILE* write_regular_file(const std::string& os_path, std::string* why) {
  unsigned found = 0;
  const int fd = open_regular_file(os_path, true, &found);
  return write_stream(fd, found, why);
}

std::FILE* write_new_file_beside(const std::string& os_path, std::string* tmp, std::string* why) {
  const size_t slash = os_path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : os_path.substr(0, slash + 1);
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  int fd = -1;
  // Made only where nothing is (a link there is not followed either), under a name drawn
  // again while one is taken.
  for (int tries = 0; fd < 0 && tries < 100; ++tries) {
    *tmp = dir + ".tmp-";
    for (int i = 0; i < 8; ++i) *tmp += kChars[random() % (sizeof kChars - 1)];
    fd = open(tmp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  return write_stream(fd, 0, why);
}

unsigned other_file_type(const std::string& os_path) {
  struct stat st;
  return lstat(os_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) ? st.st_mode & S_IFMT : 0;
}

std::string open_failure_text(int err, unsigned found) {
  if (found == S_IFDIR) return std::strerror(EISDIR);
  if (found == 0) return std::strerror(err);
  const char* what = found == S_IFIFO    ? " (a FIFO)"
                     : found == S_IFCHR  ? " (a character device)"
                     : found == S_IFBLK  ? " (a block device)"
                     : found == S_IFSOCK ? " (a socket)"
                     : found == S_IFLNK  ? " (a symbolic link)"
                                         : "";
  return std::string("not a regular file") + what;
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
