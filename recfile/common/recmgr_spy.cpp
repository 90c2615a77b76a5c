// A stand-in record manager for tests. Each call is appended to the file named by
// RECMGR_SPY_LOG as a text line "op=N keyno=N datalen=N keylen=N data=HEX key=HEX" (the
// buffers as handed in), then passed to the real record manager, RECMGR_SPY_REAL (a path).
// RECMGR_SPY_AT = "OP/N/sync:NAME" or "OP/N/signal:SIG" stops the program before the Nth
// call of operation OP: the first answers the key script's sync handshake (NAME.ready in
// RENKIT_SYNC_DIR, then wait for NAME.go), the second raises signal SIG in the program.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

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

void log_call(int16_t op, const char* data_buf, const uint32_t* data_len, const char* key_buf,
              int16_t key_len, int16_t key_no) {
  const char* log = std::getenv("RECMGR_SPY_LOG");
  if (!log) return;
  if (std::FILE* f = std::fopen(log, "ab")) {
    std::string line = "op=" + std::to_string(op) + " keyno=" + std::to_string(key_no) +
                       " datalen=" + std::to_string(*data_len) +
                       " keylen=" + std::to_string(key_len) + " data=" + hex(data_buf, *data_len) +
                       " key=" + hex(key_buf, key_len > 0 ? key_len : 0) + "\n";
    std::fputs(line.c_str(), f);
    std::fclose(f);
  }
}

// The sync handshake of the key script, from inside a call.
void sync_with_test(const std::string& name) {
  namespace fs = std::filesystem;
  const char* env = std::getenv("RENKIT_SYNC_DIR");
  const fs::path dir = env && *env ? env : ".";
  std::ofstream(dir / (name + ".ready")) << "ready\n";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::error_code ec;
  while (!fs::exists(dir / (name + ".go"), ec) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  fs::remove(dir / (name + ".go"), ec);
}

// RECMGR_SPY_AT's action when this is the call it names.
void act_at(int16_t op) {
  static const std::string at = std::getenv("RECMGR_SPY_AT") ? std::getenv("RECMGR_SPY_AT") : "";
  static long seen = 0;
  int want_op = 0;
  long want_n = 0;
  char action[200] = {};
  if (at.empty() || std::sscanf(at.c_str(), "%d/%ld/%199s", &want_op, &want_n, action) != 3) return;
  if (op != want_op || ++seen != want_n) return;
  const std::string a = action;
  if (a.rfind("sync:", 0) == 0) sync_with_test(a.substr(5));
  if (a.rfind("signal:", 0) == 0) raise(std::atoi(a.c_str() + 7));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int16_t RECCALL(int16_t op, char* pos_block,
                                                                  char* data_buf,
                                                                  uint32_t* data_len, char* key_buf,
                                                                  int16_t key_len, int16_t key_no) {
  log_call(op, data_buf, data_len, key_buf, key_len, key_no);
  act_at(op);
  static void* real = dlopen(std::getenv("RECMGR_SPY_REAL"), RTLD_NOW | RTLD_LOCAL);
  if (!real) return BST_BAD_OPERATION;
  auto entry = reinterpret_cast<RECCALL_FN>(dlsym(real, "RECCALL"));
  return entry(op, pos_block, data_buf, data_len, key_buf, key_len, key_no);
}
