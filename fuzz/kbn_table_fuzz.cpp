// Fuzz target: the category table's line reader on a file of any bytes. It reads lines
// until the end of the data (run-time error 54) or a line too long (15), never any other
// error, and the lines hold no CR (an LF alone is a byte of the name) or NUL byte and no
// more bytes than the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "masters/common/kbn_table.h"
#include "platform/runtime/rt_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One file in memory for the whole run, rewritten for every input.
  static const int fd = memfd_create("kbn_table_fuzz", 0);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(ftruncate(fd, 0) == 0);
  FUZZ_CHECK(pwrite(fd, data, size, 0) == static_cast<ssize_t>(size));
  const std::string path = "/proc/self/fd/" + std::to_string(fd);

  mc::KbnTableFile file;
  file.open(path);
  size_t bytes = 0, lines = 0;
  for (;;) {
    std::string line;
    try {
      line = file.read_line();
    } catch (const rt::RuntimeError& e) {
      FUZZ_CHECK(e.number() == 54 || e.number() == 15);
      break;
    }
    FUZZ_CHECK(line.find_first_of(std::string("\r\0", 2)) == std::string::npos);
    FUZZ_CHECK(line.size() <= 32767);
    bytes += line.size();
    FUZZ_CHECK(bytes <= size);
    FUZZ_CHECK(++lines <= size);
  }
  file.close();
  return 0;
}
