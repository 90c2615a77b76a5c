// Writing and reading save files.
#include "recfile/common/save_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <random>
#include <string_view>

#include "platform/runtime/process.h"
#include "platform/runtime/rt_error.h"

namespace rf {

std::string save_name(const std::string& base) { return base + ".-B"; }

// ---- Writer

namespace {

// The temporary name that the ending signals remove while it is set, with the handlers
// they had before; the handler removes the name, puts the earlier handler back and
// raises the signal again.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
constexpr size_t kSignals = std::size(kEndingSignals);
char g_doomed[4096];
volatile sig_atomic_t g_doomed_set = 0;
struct sigaction g_earlier[kSignals];
bool g_caught[kSignals];

void on_ending_signal(int sig) {
  if (g_doomed_set) ::unlink(g_doomed);
  for (size_t i = 0; i < kSignals; ++i)
    if (kEndingSignals[i] == sig) sigaction(sig, &g_earlier[i], nullptr);
  raise(sig);
}

// Holds the ending signals back while a name is made or dropped together with its guard.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kEndingSignals) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &before_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

 private:
  sigset_t before_;
};

// From now on the ending signals remove NAME (signals that are ignored stay ignored).
void guard_name(const std::string& name) {
  const size_t n = std::min(name.size(), sizeof g_doomed - 1);
  std::memcpy(g_doomed, name.data(), n);
  g_doomed[n] = '\0';
  g_doomed_set = 1;
  struct sigaction act {};
  act.sa_handler = on_ending_signal;
  sigemptyset(&act.sa_mask);
  for (size_t i = 0; i < kSignals; ++i) {
    sigaction(kEndingSignals[i], nullptr, &g_earlier[i]);
    g_caught[i] = g_earlier[i].sa_handler != SIG_IGN;
    if (g_caught[i]) sigaction(kEndingSignals[i], &act, nullptr);
  }
}

void unguard_name() {
  g_doomed_set = 0;
  for (size_t i = 0; i < kSignals; ++i)
    if (g_caught[i]) sigaction(kEndingSignals[i], &g_earlier[i], nullptr);
}

std::string dir_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

mode_t umask_now() {
  mode_t m = umask(0);
  umask(m);
  return m;
}

}  // namespace

SaveFileWriter::SaveFileWriter(const std::string& path, Temp temp) : path_(rt::os_path(path)) {
  if (temp == Temp::kNamed || !open_unnamed()) open_named();
  std::setvbuf(f_, nullptr, _IOFBF, 1 << 16);
}

// False when the file system makes no unnamed files.
bool SaveFileWriter::open_unnamed() {
  int fd = ::open(dir_of(path_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return false;
    fail(errno);
  }
  f_ = fdopen(fd, "wb");
  if (!f_) {
    int e = errno;
    ::close(fd);
    fail(e);
  }
  return true;
}

void SaveFileWriter::open_named() {
  std::string name = path_ + ".XXXXXX";
  int fd;
  {
    SignalsHeld held;
    fd = mkstemp(name.data());
    if (fd < 0) fail(errno);
    temp_ = name;
    guard_name(temp_);
  }
  fchmod(fd, 0666 & ~umask_now());
  f_ = fdopen(fd, "wb");
  if (!f_) {
    int e = errno;
    ::close(fd);
    fail(e);
  }
}

SaveFileWriter::~SaveFileWriter() { discard(); }

void SaveFileWriter::discard() {
  if (f_) std::fclose(f_);
  f_ = nullptr;
  if (temp_.empty()) return;
  SignalsHeld held;
  ::unlink(temp_.c_str());
  unguard_name();
  temp_.clear();
}

void SaveFileWriter::fail(int err) { RT_RAISE(err == ENOSPC ? 61 : 75); }

void SaveFileWriter::write_line(const std::string& prefix, const std::string& record) {
  std::string line;
  line.reserve(prefix.size() + record.size() + 2);
  line += prefix;
  line += record;
  line += "\r\n";
  if (std::fwrite(line.data(), 1, line.size(), f_) != line.size()) fail(errno);
}

void SaveFileWriter::finish() {
  if (std::fflush(f_) != 0) fail(errno);
  if (::fsync(fileno(f_)) != 0) fail(errno);
}

void SaveFileWriter::commit() {
  {
    SignalsHeld held;
    if (temp_.empty()) {  // an unnamed file: a temporary name first, to be renamed
      const std::string fd_path = "/proc/self/fd/" + std::to_string(fileno(f_));
      std::mt19937 pick(std::random_device{}());
      for (int tries = 0; temp_.empty(); ++tries) {
        std::string name = path_ + "." + std::to_string(100000 + pick() % 900000);
        if (::linkat(AT_FDCWD, fd_path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
          temp_ = name;
          guard_name(temp_);
        } else if (errno != EEXIST || tries == 100) {
          fail(errno);
        }
      }
    }
    if (::rename(temp_.c_str(), path_.c_str()) != 0) fail(errno);
    unguard_name();
    temp_.clear();
  }
  std::fclose(f_);  // written and synced by finish()
  f_ = nullptr;
  // The new name reaches the disk with the directory.
  int fd = ::open(dir_of(path_).c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// ---- Reader

void SaveFileReader::open(const std::string& path) {
  close();
  // What is not a regular file counts as missing, as in the name check.
  bool other = false;
  const int fd = rt::open_regular(path, &other);
  if (fd < 0) RT_RAISE(other || errno == ENOENT || errno == ENOTDIR ? 63 : 75);
  opened(fd);
}

bool SaveFileReader::open_unchanged(const std::string& path, const FileStamp& was,
                                    const LineDigests& lines) {
  close();
  const int fd = rt::open_regular(path);
  if (fd < 0) {
    if (errno == EMFILE || errno == ENFILE || errno == ENOMEM) RT_RAISE(75);
    return false;
  }
  opened(fd);
  lines_ = &lines;
  if (opened_ == was || holds_lines(was, opened_)) return true;
  close();
  return false;
}

// True when the file opened, whose stamp is NOW, differs from WAS in its change time alone
// and still holds exactly the lines given to open_unchanged(), its stamp staying NOW while
// they are read again; NOW is then the stamp the file is held to. The file is read from its
// start, and the reading goes on afterwards where it was.
bool SaveFileReader::holds_lines(const FileStamp& was, const FileStamp& now) {
  FileStamp ctime_apart = now;
  ctime_apart.ctime_ns = was.ctime_ns;
  if (!lines_ || ctime_apart != was) return false;
  const long long resume = offset();
  seek(0);
  size_t i = 0;
  bool same = true;
  for (; same && !at_end(); ++i) same = lines_->same(i, read_line());
  same = same && i == lines_->size() && stamp() == now;
  seek(resume);
  if (same) opened_ = now;
  return same;
}

void SaveFileReader::opened(int fd) {
  f_ = fdopen(fd, "rb");
  if (!f_) {
    ::close(fd);
    RT_RAISE(75);
  }
  at_ = end_ = 0;
  lines_ = nullptr;
  opened_ = stamp();
}

FileStamp SaveFileReader::stamp() {
  struct stat st;
  if (::fstat(fileno(f_), &st) != 0) RT_RAISE(75);
  return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
          static_cast<long long>(st.st_size), st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
          st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec};
}

// Where the next line starts, counted from the file's start.
long long SaveFileReader::offset() const {
  return static_cast<long long>(std::ftell(f_)) - static_cast<long long>(end_ - at_);
}

void SaveFileReader::seek(long long offset) {
  if (std::fseek(f_, static_cast<long>(offset), SEEK_SET) != 0) RT_RAISE(75);
  at_ = end_ = 0;
}

bool SaveFileReader::changed_since_open() {
  if (!f_) RT_RAISE(57);
  const FileStamp now = stamp();
  return now != opened_ && !holds_lines(opened_, now);
}

void SaveFileReader::close() {
  if (f_) std::fclose(f_);
  f_ = nullptr;
  at_ = end_ = 0;
}

bool SaveFileReader::fill() {
  if (at_ < end_) return true;
  end_ = std::fread(buf_, 1, sizeof buf_, f_);
  at_ = 0;
  if (end_ == 0 && std::ferror(f_)) RT_RAISE(75);
  return end_ > 0;
}

int SaveFileReader::peek() { return fill() ? buf_[at_] : -1; }

int SaveFileReader::get() { return fill() ? buf_[at_++] : -1; }

bool SaveFileReader::at_end() {
  if (!f_) RT_RAISE(57);
  int c = peek();
  if (c < 0) return true;
  if (c != 0x1A) return false;
  // A 0x1A ends the file only as its very last byte: look one byte further, keeping the
  // 0x1A in the buffer.
  if (at_ + 1 < end_) return false;
  buf_[0] = 0x1A;
  at_ = 0;
  end_ = 1 + std::fread(buf_ + 1, 1, sizeof buf_ - 1, f_);
  if (std::ferror(f_)) RT_RAISE(75);
  return end_ == 1;
}

std::string SaveFileReader::read_line() {
  if (!f_) RT_RAISE(57);
  std::string line;
  auto keep = [&](const unsigned char* from, const unsigned char* to) {
    size_t room = kMaxLine + 1 - std::min(line.size(), kMaxLine + 1);
    line.append(reinterpret_cast<const char*>(from), std::min<size_t>(to - from, room));
  };
  while (fill()) {
    // The run of ordinary bytes up to the next CR, NUL or 0x1A, taken at once.
    const unsigned char* from = buf_ + at_;
    const unsigned char* end = buf_ + end_;
    const unsigned char* to = from;
    while (to < end && *to != '\r' && *to != 0 && *to != 0x1A) ++to;
    keep(from, to);
    at_ = static_cast<size_t>(to - buf_);
    if (to == end) continue;
    const int c = buf_[at_++];
    if (c == '\r') {
      if (peek() == '\n') get();
      break;
    }
    if (c == 0) continue;
    if (peek() < 0) break;  // a 0x1A that is the file's last byte
    static const unsigned char kEof = 0x1A;
    keep(&kEof, &kEof + 1);
  }
  return line;
}

void LineDigests::add(const std::string& line) {
  digests_.push_back(std::hash<std::string_view>{}(line));
}

bool LineDigests::same(size_t i, const std::string& line) const {
  return i < digests_.size() && digests_[i] == std::hash<std::string_view>{}(line);
}

int32_t prefix_value(const std::string& prefix) {
  size_t i = 0;
  while (i < prefix.size() && prefix[i] == ' ') ++i;
  int32_t v = 0;
  for (; i < prefix.size(); ++i) {
    char c = prefix[i];
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
    if (v > 99999) return -1;
  }
  return v;
}

}  // namespace rf
