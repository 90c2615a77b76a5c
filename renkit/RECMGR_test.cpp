// Tests of the record manager binding: strings in and out of RECCALL, the library that
// cannot be found (run-time error 5), the creation of the suite's master files, and the
// record length that a record module keeps.
#include "renkit/RECMGR.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/console/testkit.h"
#include "platform/recmgr/create_spec.h"
#include "platform/runtime/rt_error.h"
#include "platform/runtime/test_support.h"
#include "renkit/ZZ-ADR.h"
#include "renkit/renkit_test_kit.h"

namespace {

namespace fs = std::filesystem;

class Binding : public ::testing::Test {
 protected:
  void SetUp() override { DRVDAT = dir_ + "/"; }
  testsupport::TempDir tmp_{"renkit_recmgr."};
  const std::string dir_ = tmp_.path();
};

TEST_F(Binding, StringsKeepTheirLengthsAndGetWhatTheManagerWrote) {
  ASSERT_EQ(RECMGR_CREATE_MASTER("ZZ-ADR"), BST_OK);
  std::string pos = "";  // too short: made 128 bytes
  std::string data(85, ' ');
  uint32_t len = 85;
  std::string key = DRVDAT + "ZZ-ADR" + '\0';
  ASSERT_EQ(RECCALL(BTR_OPEN, pos, data, len, key, int16_t(key.size()), 0), BST_OK);
  EXPECT_EQ(pos.size(), 128u);
  EXPECT_NE(pos, std::string(128, ' '));

  data = "13101" + std::string(80, 'x');
  key = "     ";
  ASSERT_EQ(RECCALL(BTR_INSERT, pos, data, len, key, 5, 0), BST_OK);
  // A longer data buffer: the record in front, the rest kept, DATA_LEN = record length.
  std::string big(100, '#');
  len = 100;
  key = "13100";
  ASSERT_EQ(RECCALL(BTR_GET_GREATER, pos, big, len, key, 5, 0), BST_OK);
  EXPECT_EQ(big, "13101" + std::string(80, 'x') + std::string(15, '#'));
  EXPECT_EQ(len, 85u);
  EXPECT_EQ(key, "13101");  // the found record's key came back
  // A string shorter than the data length passed: no overrun, its own bytes filled.
  std::string small(10, '#');
  len = 85;
  key = "13101";
  ASSERT_EQ(RECCALL(BTR_GET_EQUAL, pos, small, len, key, 5, 0), BST_OK);
  EXPECT_EQ(small, "13101xxxxx");
  std::string none;
  ASSERT_EQ(RECCALL(BTR_CLOSE, pos, data, len, none, 0, 0), BST_OK);
  EXPECT_EQ(pos, std::string(128, ' '));
}

TEST_F(Binding, TheThreeMastersAreCreatedOnceWithTheirRecordLengths) {
  for (const char* word : {"ZZ-TRH", "ZZ-ADR", "ZZ-NEN"}) {
    EXPECT_EQ(RECMGR_CREATE_MASTER(word), BST_OK) << word;
    EXPECT_EQ(RECMGR_CREATE_MASTER(word), BST_FILE_EXISTS) << word;
  }
  EXPECT_EQ(RECMGR_CREATE_MASTER("ZZ-XYZ"), BST_BAD_CREATE_BUFFER);
  EXPECT_FALSE(fs::exists(dir_ + "/ZZ-XYZ"));
  EXPECT_EQ(RECMGR_MASTER_SPEC("ZZ-XYZ"), "");

  struct Case {
    const char* word;
    uint32_t reclen;
  } cases[] = {{"ZZ-TRH", 240}, {"ZZ-ADR", 85}, {"ZZ-NEN", 85}};
  for (const Case& c : cases) {
    std::string pos(128, ' '), data(c.reclen, '0'), key = DRVDAT + c.word + '\0', blank(6, ' ');
    uint32_t len = c.reclen;
    ASSERT_EQ(RECCALL(BTR_OPEN, pos, data, len, key, int16_t(key.size()), 0), BST_OK) << c.word;
    len = c.reclen - 1;
    EXPECT_EQ(RECCALL(BTR_INSERT, pos, data, len, blank, 6, 0), BST_BAD_RECORD_LENGTH) << c.word;
    len = c.reclen;
    EXPECT_EQ(RECCALL(BTR_INSERT, pos, data, len, blank, 6, 0), BST_OK) << c.word;
    EXPECT_EQ(RECCALL(BTR_INSERT, pos, data, len, blank, 6, 0), BST_DUPLICATE_KEY) << c.word;
    std::string none;
    EXPECT_EQ(RECCALL(BTR_CLOSE, pos, data, len, none, 0, 0), BST_OK);
  }
}

// The master files' create buffers byte for byte, as the layouts' keys give them: a header
// of 16-bit words (record length, page size 512, key count, file flags 0), then one slot
// per segment (position from 1, length, key flags: 0x02 may change, 0x10 another segment
// of the key follows).
TEST(MasterSpec, CreateBuffersAreTheMastersLayoutsAndKeys) {
  auto words = [](std::initializer_list<uint16_t> ws) {
    std::string s;
    for (uint16_t w : ws) s += {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)};
    return s;
  };
  auto head = [&](uint16_t reclen, uint16_t keys) {
    return words({reclen, 512, keys, 0, 0, 0, 0, 0});
  };
  auto slot = [&](uint16_t pos, uint16_t len, uint16_t flags) {
    return words({pos, len, flags, 0, 0, 0, 0, 0});
  };
  struct Case {
    const char* word;
    std::string bytes;
  } cases[] = {
      {"ZZ-TRH", head(240, 3) + slot(1, 6, 0) +              // key 0: code
                     slot(7, 20, 0x12) + slot(1, 6, 0x02) +  // key 1: kana index + code
                     slot(95, 5, 0x12) + slot(1, 6, 0x02)},  // key 2: address code + code
      {"ZZ-ADR", head(85, 1) + slot(1, 5, 0)},               // code
      {"ZZ-NEN", head(85, 1) + slot(1, 2, 0)},               // era code
  };
  for (const Case& c : cases) EXPECT_EQ(RECMGR_MASTER_SPEC(c.word), c.bytes) << c.word;
}

// A record module keeps its record length. A master file whose records are shorter or
// longer is refused at the open; one that was empty then and got shorter records later
// answers a read with BST_BAD_RECORD_LENGTH, and the module's writes are never cut.
TEST_F(Binding, AModuleRefusesRecordsOfAnotherLength) {
  rktest::start(80, 25);
  const std::string file = DRVDAT + "ZZ-ADR";
  auto create = [&](uint16_t reclen) {
    fs::remove(dir_ + "/ZZ-ADR");
    recmgr::FileSpec spec{reclen, 512, 0, {recmgr::KeySpec{false, false, {{1, 5}}}}};
    ASSERT_EQ(RECMGR_CREATE(file, recmgr::create_buffer(spec)), BST_OK);
  };
  // Inserts a record of RECLEN bytes through a block of its own, as another program would.
  auto insert = [&](uint32_t reclen) {
    std::string pos(128, ' '), data = "13000" + std::string(reclen - 5, 'n'), key = file + '\0';
    std::string none;
    uint32_t len = reclen;
    ASSERT_EQ(RECCALL(BTR_OPEN, pos, data, len, key, int16_t(key.size()), 0), BST_OK);
    EXPECT_EQ(RECCALL(BTR_INSERT, pos, data, len, none, 0, 0), BST_OK);
    EXPECT_EQ(RECCALL(BTR_CLOSE, pos, data, len, none, 0, 0), BST_OK);
  };
  for (uint16_t reclen : {29, 90}) {
    create(reclen);
    insert(reclen);
    VALSET_ADR();
    EXPECT_EQ(OPEN_ADR(0), BST_BAD_RECORD_LENGTH) << reclen;
    EXPECT_EQ(ADR_OPEN_FLAG, 0);
    EXPECT_EQ(console::testkit::text_at(0, 0, 45), "  ZZ-ADR  OPEN   ERROR  !!       STAT =  108 ");
  }

  create(29);
  VALSET_ADR();
  ASSERT_EQ(OPEN_ADR(0), BST_OK);
  insert(29);
  ADR_REC.assign(85, '#');
  EXPECT_EQ(GET_ADR("13000", BTR_GET_EQUAL, 0), BST_BAD_RECORD_LENGTH);
  EXPECT_EQ(ADR_DATA_LEN, 85u);
  ADR_CD = "13101";
  SET_ADR();
  EXPECT_EQ(ADD_ADR("     ", BTR_INSERT, 0), BST_BAD_RECORD_LENGTH);  // refused whole
  EXPECT_EQ(GET_ADR("13101", BTR_GET_EQUAL, 0), BST_KEY_NOT_FOUND);
  CLOSE_ADR();
  EXPECT_EQ(ADR_OPEN_FLAG, 0);
}

// Runs one call in a child process with RENKIT_RECMGR_LIB = LIB; its exit code is the
// run-time error number raised (0 when none), and the loader's reason for it is on stderr.
void call_with_library(const char* lib) {
  setenv("RENKIT_RECMGR_LIB", lib, 1);
  std::string pos(128, ' '), data(85, ' '), key = "/nonexistent/ZZ-ADR";
  key += '\0';
  uint32_t len = 85;
  try {
    RECCALL(BTR_OPEN, pos, data, len, key, int16_t(key.size()), 0);
  } catch (const rt::RuntimeError& e) {
    std::exit(e.number());
  }
  std::exit(0);
}

TEST(BindingErrors, MissingLibraryOrEntryRaisesError5) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(call_with_library("librecmgr-none.so"), ::testing::ExitedWithCode(5),
              "RECCALL: .*librecmgr-none\\.so: cannot open shared object file");
  EXPECT_EXIT(call_with_library("/nonexistent/dir/librecmgr.so"), ::testing::ExitedWithCode(5),
              "RECCALL: .*/nonexistent/dir/librecmgr\\.so: cannot open shared object file");
  EXPECT_EXIT(call_with_library("libm.so.6"), ::testing::ExitedWithCode(5),
              "RECCALL: .*undefined symbol: RECCALL");  // no entry
  testsupport::TempDir tmp("renkit_recmgr.");
  const std::string broken = tmp.path() + "/librecmgr.so";
  std::ofstream(broken) << std::string(256, 'x');
  EXPECT_EXIT(call_with_library(broken.c_str()), ::testing::ExitedWithCode(5),
              "RECCALL: .*/librecmgr\\.so: invalid ELF header");
  // Unset: the library beside the test executable answers (the open fails, no error).
  EXPECT_EXIT(call_with_library(""), ::testing::ExitedWithCode(0), "");
}

// Loads the library with the setting unset, then tries a call with a missing one.
void load_then_call_with_missing_library() {
  unsetenv("RENKIT_RECMGR_LIB");
  std::string pos(128, ' '), data(85, ' '), key = "x";
  uint32_t len = 85;
  RECCALL(BTR_CLOSE, pos, data, len, key, 1, 0);  // loads it
  call_with_library("librecmgr-none.so");         // not looked for again
}

TEST(BindingErrors, TheLibraryIsKeptOnceLoaded) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(load_then_call_with_missing_library(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
