// Print output: unnamed job files, their publishing, and the print queue.
#include "platform/printer/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform/runtime/cp932.h"
#include "platform/runtime/process.h"
#include "platform/runtime/rt_error.h"

namespace prn {
namespace {

// The mode of a finished document before the umask: readable by all.
constexpr mode_t kFileMode = 0644;

std::string with_slash(std::string dir) {
  if (dir.empty()) dir.push_back('.');
  if (dir.back() != '/') dir += '/';
  return dir;
}

// Runs ARGV (no shell) with stdin from IN_FD (or /dev/null), stdout into *OUT when OUT is
// given, stderr to /dev/null; kills it once TIMEOUT_MS have passed. Returns its exit
// status, -1 when it could not run, -2 when it was killed for taking too long.
int run(const std::vector<std::string>& argv, int in_fd, std::string* out, int timeout_ms) {
  rt::ChildRun child;
  child.argv = argv;
  child.stdin_fd = in_fd;
  child.stdout_text = out;
  child.time_limit_ms = timeout_ms;
  rt::ChildEnd end = rt::run_child(child);
  if (!end.started) return -1;
  if (end.timed_out) return -2;
  return end.exit_status;
}

std::string time_stamp() {
  std::tm t = rt::now_local();
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &t);
  return buf;
}

}  // namespace

std::string print_dir() {
  std::string d = rt::env("RENKIT_PRINT_DIR");
  return with_slash(d.empty() ? "./print/" : d);
}

std::string safe_file_name(std::string_view doc) {
  std::string name = rt::utf8(doc);
  std::string out;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F || std::strchr("/\\:*?\"<>|'`$&;!", c))
      out += '_';
    else
      out += static_cast<char>(c);
  }
  size_t b = out.find_first_not_of(" .-");
  size_t e = out.find_last_not_of(' ');
  out = b == std::string::npos ? std::string() : out.substr(b, e - b + 1);
  return out.empty() ? "print" : out;
}

OutputFile::OutputFile(const std::string& dir, bool unnamed) : dir_(with_slash(dir)) {
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  if (!std::filesystem::is_directory(dir_, ec)) RT_RAISE(76);
  if (unnamed) fd_ = open(dir_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kFileMode);
  if (fd_ < 0) {  // a file system without unnamed files: a hidden name, removed on discard
    std::string templ = dir_ + ".printjob-XXXXXX.part";
    fd_ = mkstemps(templ.data(), 5);
    if (fd_ < 0) RT_RAISE(75);
    temp_path_ = templ;
    // mkstemps makes the file 0600 whatever the umask: give it the mode open() gives.
    // Reading the umask sets it for a moment; the programs run one thread.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, kFileMode & ~mask);
  }
}

OutputFile::~OutputFile() {
  if (!published_) discard();
}

bool OutputFile::write_all(const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd_, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

std::string OutputFile::publish(std::string_view doc) {
  if (fd_ < 0) RT_RAISE(75);
  fsync(fd_);
  std::string base = dir_ + safe_file_name(doc) + "_" + time_stamp();
  std::string proc = "/proc/self/fd/" + std::to_string(fd_);
  for (int k = 1; k < 1000; ++k) {
    std::string path = base;
    if (k > 1) path += '-' + std::to_string(k);
    path += ".pdf";
    int rc = temp_path_.empty()
                 ? linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW)
                 : link(temp_path_.c_str(), path.c_str());
    if (rc != 0 && errno != EEXIST && copy_to(path)) rc = 0;  // no link possible: a copy
    if (rc == 0) {
      published_ = true;
      discard();
      return path;
    }
    if (errno != EEXIST) break;
  }
  RT_RAISE(75);
}

bool OutputFile::copy_to(const std::string& path) {
  int out = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, kFileMode);
  if (out < 0) return false;
  char buf[1 << 16];
  off_t pos = 0;
  bool ok = true;
  for (;;) {
    ssize_t n = pread(fd_, buf, sizeof buf, pos);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
    pos += n;
  }
  if (close(out) != 0) ok = false;
  if (!ok) {
    unlink(path.c_str());
    errno = EIO;
  }
  return ok;
}

void OutputFile::discard() {
  if (!temp_path_.empty()) unlink(temp_path_.c_str());
  temp_path_.clear();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool send_to_queue(const std::string& queue, const std::string& title, const std::string& media,
                   int fd, std::string* error, int timeout_ms) {
  if (lseek(fd, 0, SEEK_SET) != 0) {
    *error = "the print file cannot be read back";
    return false;
  }
  int rc = run({"lp", "-d", queue, "-t", title, "-o", "media=" + media}, fd, nullptr, timeout_ms);
  if (rc == 0) return true;
  *error = rc == -2 ? "lp did not finish in time"
           : rc < 0 ? "lp could not be run"
                    : "lp refused the job (exit " + std::to_string(rc) + ")";
  return false;
}

std::vector<std::string> list_queues() {
  std::string out;
  std::vector<std::string> queues;
  if (run({"lpstat", "-e"}, -1, &out, 3000) != 0) return queues;
  size_t pos = 0;
  while (pos < out.size()) {
    size_t nl = out.find('\n', pos);
    if (nl == std::string::npos) nl = out.size();
    std::string q = out.substr(pos, nl - pos);
    if (!q.empty()) queues.push_back(q);
    pos = nl + 1;
  }
  return queues;
}

}  // namespace prn
