// A stand-in record manager for tests. Each call is appended to the file named by
// RECMGR_SPY_LOG as a text line "op=N keyno=N datalen=N keylen=N data=HEX key=HEX" (the
// buffers as handed in), then passed to the real record manager, RECMGR_SPY_REAL (a path).
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/recmgr/recmgr.h"

namespace {

std::string hex(const char* p, long n) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (long i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int16_t RECCALL(int16_t op, char* pos_block,
                                                                  char* data_buf,
                                                                  uint32_t* data_len, char* key_buf,
                                                                  int16_t key_len, int16_t key_no) {
  if (const char* log = std::getenv("RECMGR_SPY_LOG")) {
    if (std::FILE* f = std::fopen(log, "ab")) {
      std::string line = "op=" + std::to_string(op) + " keyno=" + std::to_string(key_no) +
                         " datalen=" + std::to_string(*data_len) +
                         " keylen=" + std::to_string(key_len) +
                         " data=" + hex(data_buf, *data_len) +
                         " key=" + hex(key_buf, key_len > 0 ? key_len : 0) + "\n";
      std::fputs(line.c_str(), f);
      std::fclose(f);
    }
  }
  static void* real = dlopen(std::getenv("RECMGR_SPY_REAL"), RTLD_NOW | RTLD_LOCAL);
  if (!real) return BST_BAD_OPERATION;
  auto entry = reinterpret_cast<RECCALL_FN>(dlsym(real, "RECCALL"));
  return entry(op, pos_block, data_buf, data_len, key_buf, key_len, key_no);
}
