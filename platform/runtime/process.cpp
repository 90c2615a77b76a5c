// Process services on Linux.
#include "platform/runtime/process.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/runtime/cp932.h"

namespace rt {
namespace {
std::string g_command_line;
}

std::string env(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v ? std::string(v) : std::string();
}

void set_command_line(int argc, char** argv) {
  g_command_line.clear();
  for (int i = 1; i < argc; ++i) {
    if (i > 1) g_command_line += ' ';
    g_command_line += argv[i];
  }
}

const std::string& command_line() { return g_command_line; }

std::tm now_local() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

std::string os_path(const std::string& cp932_path) { return utf8(cp932_path); }

bool file_exists(const std::string& cp932_path) {
  struct stat st;
  return stat(os_path(cp932_path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool dir_exists(const std::string& cp932_path) {
  struct stat st;
  return stat(os_path(cp932_path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace rt
