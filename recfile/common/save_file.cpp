// Writing and reading save files.
#include "recfile/common/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/runtime/process.h"
#include "platform/runtime/rt_error.h"

namespace rf {

std::string save_name(const std::string& base) { return base + ".-B"; }

// ---- Writer

SaveFileWriter::SaveFileWriter(const std::string& path) : path_(rt::os_path(path)) {
  std::string tmpl = path_ + ".XXXXXX";
  int fd = mkstemp(tmpl.data());
  if (fd < 0) fail(errno);
  temp_ = tmpl;
  fchmod(
      fd, 0666 & ~[] {
        mode_t m = umask(0);
        umask(m);
        return m;
      }());
  f_ = fdopen(fd, "wb");
  if (!f_) {
    int e = errno;
    ::close(fd);
    fail(e);
  }
  std::setvbuf(f_, nullptr, _IOFBF, 1 << 16);
}

SaveFileWriter::~SaveFileWriter() { discard(); }

void SaveFileWriter::discard() {
  if (f_) std::fclose(f_);
  f_ = nullptr;
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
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
  std::FILE* f = f_;
  f_ = nullptr;
  if (std::fclose(f) != 0) fail(errno);
}

void SaveFileWriter::commit() {
  if (::rename(temp_.c_str(), path_.c_str()) != 0) fail(errno);
  committed_ = true;
  // The new name reaches the disk with the directory.
  std::string dir = path_.substr(0, path_.find_last_of('/') + 1);
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// ---- Reader

void SaveFileReader::open(const std::string& path) {
  close();
  std::string os = rt::os_path(path);
  struct stat st;
  if (::stat(os.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) RT_RAISE(63);
    RT_RAISE(75);
  }
  if (S_ISDIR(st.st_mode)) RT_RAISE(75);
  f_ = std::fopen(os.c_str(), "rb");
  if (!f_) RT_RAISE(errno == ENOENT ? 63 : 75);
  at_ = end_ = 0;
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
