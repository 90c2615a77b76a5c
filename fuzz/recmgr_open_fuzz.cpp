// Fuzz target: the record manager opening a file of any bytes as a record file (a damaged
// or foreign database), then, when it opens, walking every key, reading, changing, adding
// and deleting a record and closing it; then all that again with the file read-only. No call may
// crash, hang, run out of memory or return a status outside the documented ones, and whatever
// happens every descriptor an open took is released by the time the file is closed again.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/recmgr/recmgr_entry.h"

namespace {

size_t open_descriptors() {
  size_t n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (d && readdir(d)) ++n;
  if (d) closedir(d);
  return n;
}

bool documented(int16_t s) {
  return s == BST_OK || s == BST_KEY_NOT_FOUND || s == BST_DUPLICATE_KEY || s == BST_END_OF_FILE ||
         s == BST_CONFLICT || (s >= BST_BAD_OPERATION && s <= BST_SIDE_FILE);
}

// A file in a scratch directory (in memory where the system has one), kept for the run.
const std::string& scratch_file() {
  static const std::string path = [] {
    std::string tmpl =
        access("/dev/shm", W_OK) == 0 ? "/dev/shm/recmgr_fuzz.XXXXXX" : "/tmp/recmgr_fuzz.XXXXXX";
    FUZZ_CHECK(mkdtemp(tmpl.data()) != nullptr);
    return tmpl + "/F";
  }();
  return path;
}

struct Caller {
  char block[RECMGR_POS_BLOCK_LEN];
  std::vector<char> data = std::vector<char>(65536, 0);
  char key[256] = {};
  uint32_t len = 0;
  Caller() { std::memset(block, ' ', sizeof block); }
  int16_t call(int16_t op, uint32_t data_len, int16_t key_no = 0) {
    len = data_len;
    int16_t s = RECCALL(op, block, data.data(), &len, key, sizeof key, key_no);
    FUZZ_CHECK(documented(s));
    return s;
  }
};

// Opens the file at PATH and, when it opens, uses every operation on it, then closes it.
void exercise(const std::string& path) {
  const size_t descriptors = open_descriptors();
  Caller c;
  std::strcpy(c.key, path.c_str());
  int16_t s = c.call(BTR_OPEN, 0);
  if (s != BST_OK) {
    FUZZ_CHECK(open_descriptors() == descriptors);
    return;
  }
  // Walk each key from its first record (a bounded number of steps: the walk must end or
  // fail, never return records for ever, but a file may hold many).
  uint32_t record_length = 0;
  for (int16_t k = 0; k < 120; ++k) {
    s = c.call(BTR_GET_FIRST, 65536, k);
    if (s == BST_BAD_KEY_NUMBER) break;
    for (int step = 0; s == BST_OK && step < 64; ++step) {
      FUZZ_CHECK(c.len >= 1 && c.len <= 65535);
      record_length = c.len;
      s = c.call(BTR_GET_NEXT, 65536);
    }
  }
  if (record_length > 0 && c.call(BTR_GET_FIRST, 65536, 0) == BST_OK) {
    std::vector<char> rec(c.data.begin(), c.data.begin() + record_length);
    c.call(BTR_GET_EQUAL, 65536, 0);
    c.call(BTR_GET_GREATER, 65536, 0);
    c.call(BTR_GET_LESS, 65536, 0);
    if (c.call(BTR_GET_FIRST, 65536, 0) == BST_OK) c.call(BTR_UPDATE, record_length);
    for (char& b : rec) b = static_cast<char>(b ^ 0x5A);
    std::memcpy(c.data.data(), rec.data(), record_length);
    if (c.call(BTR_INSERT, record_length, 0) == BST_OK) c.call(BTR_DELETE, record_length);
  }
  FUZZ_CHECK(c.call(BTR_CLOSE, 0) == BST_OK);
  FUZZ_CHECK(open_descriptors() == descriptors);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string& path = scratch_file();
  for (const char* side : {"", "-wal", "-shm", "-journal"}) unlink((path + side).c_str());
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(write(fd, bytes, size) == static_cast<ssize_t>(size));
  close(fd);
  exercise(path);
  // Once more as a process that may only read it (when the run is not root's, who may
  // write anything).
  FUZZ_CHECK(chmod(path.c_str(), 0400) == 0);
  exercise(path);
  return 0;
}
