// What tests and the test kit share: the run-time error number a call raises, the output
// of a shell command, a fresh temporary directory that is removed with its contents when it
// goes out of scope, and whether this is a sanitizer build (the rounds a test runs there).
// Header only, without the test framework, so that the console's test kit can use it too; a
// failure to create the directory throws, which the test framework reports as a failed test.
#pragma once

#include <stdlib.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/runtime/rt_error.h"

namespace testsupport {

// True in a build under AddressSanitizer (scripts/sanitize.sh, with UndefinedBehaviorSanitizer),
// which checks every access: a program runs several times slower there, and a fork, a
// child's end, a program's start and a new thread cost many times more. gcc says so with
// __SANITIZE_ADDRESS__, clang with __has_feature(address_sanitizer).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizers = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitizers = true;
#else
inline constexpr bool kSanitizers = false;
#endif
#else
inline constexpr bool kSanitizers = false;
#endif

// How many rounds of the same checks a test runs (runs, cuts, forks, records of a load):
// FULL in a normal build, SANITIZED under the sanitizers, where the full count would keep a
// test for minutes on a busy machine. The normal build runs every round; the sanitizer build
// runs the same checks, each as strict, fewer times.
constexpr int rounds(int full, int sanitized) { return kSanitizers ? sanitized : full; }

// Runs F; returns the number of the run-time error it raised, 0 when it raised none.
template <typename F>
int error_of(F&& f) {
  try {
    f();
  } catch (const rt::RuntimeError& e) {
    return e.number();
  }
  return 0;
}

// Runs the shell command CMD (the tests' own, never outside input) and returns what it
// wrote to its standard output ("" when it could not be started).
inline std::string command_output(const std::string& cmd) {
  std::string out;
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  pclose(f);
  return out;
}

// Where tests keep their files: the memory file system when it has room, /tmp otherwise.
// The record manager syncs every write to disk, which on a disk would make the tests that
// write many records slow; what a sync keeps is tested against a model of the disk
// (platform/recmgr/power_loss_test.cpp), not by the disk under the tests.
inline std::string temp_root() {
  struct statvfs fs;
  constexpr unsigned long long kRoom = 1ULL << 30;
  if (statvfs("/dev/shm", &fs) == 0 &&
      static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize >= kRoom &&
      access("/dev/shm", W_OK | X_OK) == 0) {
    return "/dev/shm/";
  }
  return "/tmp/";
}

// Creates a new directory PREFIX + six random characters under ROOT (ending in '/') and
// returns its path; throws std::runtime_error when the system refuses.
inline std::string make_temp_dir(std::string_view prefix, const std::string& root = temp_root()) {
  std::string tmpl = root + std::string(prefix) + "XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr)
    throw std::runtime_error("cannot create a temporary directory " + tmpl + ": " +
                             std::strerror(errno));
  return tmpl;
}

// A temporary directory owned by one test (or one run): created at construction as
// make_temp_dir does, removed with everything in it at destruction.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix, const std::string& root = temp_root())
      : path_(make_temp_dir(prefix, root)) {}
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace testsupport
