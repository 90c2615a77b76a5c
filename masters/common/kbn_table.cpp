// Reading the category name table, with the resumes of the error trap for a missing file.
#include "masters/common/kbn_table.h"

#include <unistd.h>

#include <cerrno>

#include "masters/common/frame.h"
#include "masters/common/screen.h"
#include "platform/runtime/process.h"
#include "platform/runtime/rt_error.h"
#include "renkit/renkit.h"

std::array<std::string, 11> KBN_NAME1, KBN_NAME2, KBN_NAME3;

namespace mc {

void KbnTableFile::open(const std::string& path) {
  close();
  // Opened without waiting, so that a FIFO or a device never holds up the start-up; only a
  // regular file is read.
  bool other = false;
  const int fd = rt::open_regular(path, &other);
  if (fd < 0) RT_RAISE(!other && (errno == ENOENT || errno == ENOTDIR) ? 63 : 75);
  f_ = fdopen(fd, "rb");
  if (!f_) {
    ::close(fd);
    RT_RAISE(75);
  }
}

std::string KbnTableFile::read_line() {
  if (!f_) RT_RAISE(57);
  int c = std::getc(f_);
  if (c == EOF || (c == 0x1A && at_end())) RT_RAISE(54);
  std::string line;
  for (; c != EOF; c = std::getc(f_)) {
    if (c == '\r') {
      int n = std::getc(f_);
      if (n != '\n' && n != EOF) std::ungetc(n, f_);
      break;
    }
    if (c == 0x1A && at_end()) break;
    if (c == 0) continue;
    if (line.size() == 32767) RT_RAISE(15);
    line.push_back(static_cast<char>(c));
  }
  return line;
}

bool KbnTableFile::at_end() {
  int n = std::getc(f_);
  if (n == EOF) return true;
  std::ungetc(n, f_);
  return false;
}

void KbnTableFile::close() {
  if (f_) std::fclose(f_);
  f_ = nullptr;
}

}  // namespace mc

void KBN_TBL_READ() {
  JOBMSG(JOB_TABLE[9]);
  mc::KbnTableFile file;
  // Each statement that can raise 63 or 57 hands them to the error trap, which resumes
  // them (the table may be missing) or ends the program, as its form decides.
  mc::resumable([&] { file.open(DRVDAT + "TRHKBN.TBL"); });
  for (auto* names : {&KBN_NAME1, &KBN_NAME2, &KBN_NAME3})
    for (auto& name : *names) mc::resumable([&] { name = file.read_line(); });
  file.close();
  JOBCLS();
}

void KBN_NAMES_SHOW(const std::array<int, 3>& cols) {
  const std::array<std::string, 11>* names[3] = {&KBN_NAME1, &KBN_NAME2, &KBN_NAME3};
  for (int s = 1; s <= 10; ++s) {
    for (int g = 0; g < 3; ++g) mc::screen_put_name(cols[g], 17 + s, (*names[g])[s]);
    for (int g = 0; g < 3; ++g) mc::screen_put_u8(cols[g] + 14, 17 + s, ":");
  }
}
