// Tests of the address name master's record module: what CLR_ADR keeps, REC_ADR's filler
// and derived codes, SET_ADR's fitting, and open, close and the calls on a real file.
#include "renkit/ZZ-ADR.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/console/testkit.h"
#include "platform/runtime/cp932.h"
#include "platform/runtime/test_support.h"
#include "renkit/RECMGR.h"
#include "renkit/renkit_test_kit.h"

namespace {

namespace fs = std::filesystem;
using console::testkit::text_at;

class AdrModule : public ::testing::Test {
 protected:
  void SetUp() override {
    rktest::start(80, 25);
    DRVDAT = dir_ + "/";
    VALSET_ADR();
  }
  void TearDown() override { CLOSE_ADR(); }
  testsupport::TempDir tmp_{"renkit_adr."};
  const std::string dir_ = tmp_.path();
};

TEST_F(AdrModule, RecClrSet) {
  const std::string pref = rt::fit_width(rt::cp932("東京都"), 8);
  const std::string city = rt::fit_width(rt::cp932("千代田区"), 20);
  ADR_REC = "13101" + pref + city + std::string(52, 'F');
  REC_ADR();
  EXPECT_EQ(ADR_CD, "13101");
  EXPECT_EQ(ADR_PREF, pref);
  EXPECT_EQ(ADR_CITY, city);
  EXPECT_EQ(ADR_FILLER, std::string(52, 'F'));
  EXPECT_EQ(ADR_PREFCD, "13");
  EXPECT_EQ(ADR_CITYCD, "101");
  // Clear: names to full-width blanks; code, derived codes and filler variable stay.
  CLR_ADR();
  EXPECT_EQ(ADR_PREF, std::string("\x81\x40\x81\x40\x81\x40\x81\x40"));
  EXPECT_EQ(ADR_CITY.size(), 20u);
  EXPECT_EQ(ADR_CITY.substr(18), "\x81\x40");
  EXPECT_EQ(ADR_CD, "13101");
  EXPECT_EQ(ADR_PREFCD, "13");
  EXPECT_EQ(ADR_CITYCD, "101");
  EXPECT_EQ(ADR_FILLER, std::string(52, 'F'));
  // Set: filler written as blanks whatever the variable holds; a name that would split
  // its last character ends in a blank instead.
  ADR_CD = "13102";
  ADR_PREF = "X" + rt::cp932("東京都府");  // 9 bytes into 8
  ADR_CITY = "";
  SET_ADR();
  EXPECT_EQ(ADR_REC,
            "13102X" + rt::cp932("東京都") + " " + std::string(20, ' ') + std::string(52, ' '));
}

TEST_F(AdrModule, OpenCloseAndCalls) {
  EXPECT_EQ(OPEN_ADR(0), BST_FILE_NOT_FOUND);  // not created yet
  EXPECT_EQ(text_at(0, 0, 45), "  ZZ-ADR  OPEN   ERROR  !!       STAT =  103 ");
  EXPECT_EQ(ADR_OPEN_FLAG, 0);
  ASSERT_EQ(RECMGR_CREATE_MASTER("ZZ-ADR"), BST_OK);
  ASSERT_EQ(OPEN_ADR(0), BST_OK);
  ADR_CD = "13000";
  ADR_PREF = rt::cp932("東京都");
  ADR_CITY = "";
  SET_ADR();
  ASSERT_EQ(ADD_ADR("     ", BTR_INSERT, 0), BST_OK);
  ADR_CD = "13101";
  ADR_CITY = rt::cp932("千代田区");
  SET_ADR();
  ASSERT_EQ(ADD_ADR("     ", BTR_INSERT, 0), BST_OK);
  const std::string key = "13100";
  EXPECT_EQ(GET_ADR(key, BTR_GET_GREATER, 0), BST_OK);
  EXPECT_EQ(key, "13100");
  REC_ADR();
  EXPECT_EQ(ADR_CITYCD, "101");
  EXPECT_EQ(GET_ADR("13101", BTR_GET_LESS, 0), BST_OK);
  REC_ADR();
  EXPECT_EQ(ADR_CD, "13000");
  ADR_PREF = rt::cp932("東京");
  SET_ADR();
  EXPECT_EQ(UPD_ADR("13000", BTR_UPDATE, 0), BST_OK);
  EXPECT_EQ(DEL_ADR("13000", BTR_DELETE, 0), BST_OK);
  EXPECT_EQ(GET_ADR("13000", BTR_GET_EQUAL, 0), BST_KEY_NOT_FOUND);
  // A failed close leaves it open and says so.
  std::string kept = ADR_POS_BLOCK;
  ADR_POS_BLOCK.assign(128, ' ');
  CLOSE_ADR();
  EXPECT_EQ(ADR_OPEN_FLAG, 1);
  EXPECT_EQ(text_at(0, 0, 45), "  ZZ-ADR  CLOSE  ERROR  !!       STAT =  101 ");
  ADR_POS_BLOCK = kept;
  CLOSE_ADR();
  EXPECT_EQ(ADR_OPEN_FLAG, 0);
}

}  // namespace
