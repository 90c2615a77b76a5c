// A program that ends by exit() from its SIGTERM handler, in whatever record-manager call
// the signal finds it, for the load-mode tests: it opens the record file PATH (partner
// layout) in open mode MODE, inserts the records of codes FROM, FROM + 1, ... and, after
// its 50th insert, writes "ready" on its standard output; it goes on inserting until the
// signal comes, or ends with status 3 when a call fails.
//   recmgr_term_exit PATH MODE FROM
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/recmgr/recmgr_entry.h"

// The sanitizer runs' leak check, asked at the end of the process, would take the
// allocator's lock, which the interrupted call may hold.
extern "C" int __lsan_is_turned_off();
extern "C" int __lsan_is_turned_off() { return 1; }

namespace {

char g_block[RECMGR_POS_BLOCK_LEN];

int16_t call(int16_t op, std::string& data, std::string key, int16_t key_no = 0) {
  uint32_t len = static_cast<uint32_t>(data.size());
  return RECCALL(op, g_block, data.data(), &len, key.data(), static_cast<int16_t>(key.size()),
                 key_no);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  struct sigaction on_term {};
  on_term.sa_handler = [](int) { std::exit(0); };
  sigaction(SIGTERM, &on_term, nullptr);
  std::memset(g_block, ' ', sizeof g_block);
  std::string data(240, ' ');
  if (call(BTR_OPEN, data, std::string(argv[1]) + '\0', static_cast<int16_t>(std::atoi(argv[2]))) !=
      BST_OK) {
    return 3;
  }
  for (long code = std::atol(argv[3]), n = 0;; ++code, ++n) {
    char text[16];
    std::snprintf(text, sizeof text, "%06ld", code);
    data.assign(240, ' ');
    data.replace(0, 6, text);
    if (call(BTR_INSERT, data, std::string(6, ' ')) != BST_OK) return 3;
    if (n == 50 && write(STDOUT_FILENO, "ready\n", 6) != 6) return 3;
  }
}
