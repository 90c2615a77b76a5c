// A second process for the record manager's tests: it works on a record file of the
// partner layout (240 bytes, key 0 = bytes 1-6) through its own position block.
//   recmgr_peer PATH insert CODE   insert a record with CODE; prints the status
//   recmgr_peer PATH update CODE   get equal CODE, change byte 7 on, update; prints the status
//   recmgr_peer PATH delete CODE   get equal CODE, delete; prints the status
//   recmgr_peer PATH fill N        insert codes 000000.. up to N-1; after each status 0 it
//                                  writes "CODE\n" to stdout at once (the test kills it)
//   recmgr_peer PATH serve -       prints the open's status, then runs one command a line
//                                  from stdin ("insert CODE", "update CODE", "read CODE":
//                                  get equal), printing each status, until end of input
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/recmgr/recmgr_entry.h"

namespace {

char g_block[RECMGR_POS_BLOCK_LEN];

int16_t call(int16_t op, std::string& data, std::string key, int16_t key_no = 0) {
  uint32_t len = static_cast<uint32_t>(data.size());
  return RECCALL(op, g_block, data.data(), &len, key.data(), static_cast<int16_t>(key.size()), key_no);
}

std::string record(const std::string& code, char fill) {
  std::string r(240, ' ');
  r.replace(0, 6, code);
  std::memset(&r[6], fill, 20);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  std::memset(g_block, ' ', sizeof g_block);
  std::string path = argv[1], cmd = argv[2], arg = argv[3];
  std::string data(240, ' ');
  int16_t s = call(BTR_OPEN, data, path + '\0');
  if (s != 0) {
    std::printf("%d\n", s);
    return 1;
  }
  if (cmd == "serve") {
    std::printf("0\n");
    std::fflush(stdout);
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
      char what[32], code[32];
      if (std::sscanf(line, "%31s %31s", what, code) != 2) break;
      const std::string op = what;
      if (op == "insert") {
        data = record(code, 'S');
        s = call(BTR_INSERT, data, std::string(6, ' '));
      } else {
        s = call(BTR_GET_EQUAL, data, code);
        if (s == 0 && op == "update") {
          data.replace(6, 20, std::string(20, 'V'));
          s = call(BTR_UPDATE, data, code);
        }
      }
      std::printf("%d\n", s);
      std::fflush(stdout);
    }
  } else if (cmd == "insert") {
    data = record(arg, 'P');
    s = call(BTR_INSERT, data, std::string(6, ' '));
  } else if (cmd == "update" || cmd == "delete") {
    s = call(BTR_GET_EQUAL, data, arg);
    if (s == 0 && cmd == "update") {
      data.replace(6, 20, std::string(20, 'U'));
      s = call(BTR_UPDATE, data, arg);
    } else if (s == 0) {
      s = call(BTR_DELETE, data, arg);
    }
  } else if (cmd == "fill") {
    int n = std::atoi(arg.c_str());
    for (int i = 0; i < n; ++i) {
      char code[16];
      std::snprintf(code, sizeof code, "%06d", i);
      data = record(code, 'F');
      s = call(BTR_INSERT, data, std::string(6, ' '));
      if (s != 0) break;
      std::string line = std::string(code) + "\n";
      if (write(1, line.data(), line.size()) < 0) return 1;
    }
  }
  std::printf("%d\n", s);
  call(BTR_CLOSE, data, "");
  return 0;
}
