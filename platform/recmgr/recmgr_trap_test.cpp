// RECCALL's last trap: a failure nothing beneath it foresaw comes back as status 112, the
// manager stays usable, and the cause is left on standard error. The program stands in
// for SQLite's open (the library binds it from here), throwing when a case tells it to.
#include <dlfcn.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/recmgr/create_spec.h"
#include "platform/recmgr/recmgr_entry.h"
#include "platform/recmgr/test_files.h"
#include "platform/runtime/test_support.h"

namespace {

// What the next open throws through, once; empty: it opens.
std::function<void()> g_fault;

}  // namespace

extern "C" int sqlite3_open_v2(const char* name, sqlite3** db, int flags, const char* vfs) {
  if (g_fault) {
    const std::function<void()> fault = std::move(g_fault);
    g_fault = nullptr;
    fault();
  }
  using Open = int (*)(const char*, sqlite3**, int, const char*);
  static const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "sqlite3_open_v2"));
  return real(name, db, flags, vfs);
}

namespace {

int16_t call(int16_t op, char* block, std::string data, std::string key) {
  uint32_t len = static_cast<uint32_t>(data.size());
  return RECCALL(op, block, data.data(), &len, key.data(), static_cast<int16_t>(key.size()), 0);
}

TEST(Trap, AnUnforeseenFailureIs112WithItsCauseOnStandardError) {
  testsupport::TempDir tmp("recmgr_trap.");
  const std::string path = tmp.path() + "/ZZ-TRH";
  char block[RECMGR_POS_BLOCK_LEN];
  std::memset(block, ' ', sizeof block);
  ASSERT_EQ(call(BTR_CREATE, block, recmgr::create_buffer(recmgr::trh_spec()), path), BST_OK);
  struct Case {
    const char* name;
    std::function<void()> fault;
    const char* said;
  } cases[] = {
      {"a standard exception", [] { throw std::runtime_error("disk on fire"); },
       "RECCALL operation 0: unexpected failure: disk on fire\n"},
      {"anything else", [] { throw 7; },
       "RECCALL operation 0: unexpected failure (not a std::exception)\n"},
  };
  for (const Case& c : cases) {
    g_fault = c.fault;
    testing::internal::CaptureStderr();
    EXPECT_EQ(call(BTR_OPEN, block, std::string(240, ' '), path + '\0'), BST_IO_ERROR) << c.name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said) << c.name;
    EXPECT_EQ(std::string(block, sizeof block), std::string(sizeof block, ' ')) << c.name;
  }
  // Nothing was left held: the file opens and closes.
  EXPECT_EQ(call(BTR_OPEN, block, std::string(240, ' '), path + '\0'), BST_OK);
  EXPECT_EQ(call(BTR_CLOSE, block, "", ""), BST_OK);
}

}  // namespace
