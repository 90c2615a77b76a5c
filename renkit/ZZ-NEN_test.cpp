// Tests of the era name master's record module: the derived variables of REC_NEN and
// CLR_NEN, what CLR_NEN keeps, SET_NEN's filler and stored dates, and the calls on a real
// file.
#include "renkit/ZZ-NEN.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console/testkit.h"
#include "platform/runtime/cp932.h"
#include "platform/runtime/test_support.h"
#include "renkit/RECMGR.h"
#include "renkit/renkit_test_kit.h"

namespace {

using console::testkit::text_at;

class NenModule : public ::testing::Test {
 protected:
  void SetUp() override {
    rktest::start(80, 25);
    DRVDAT = dir_ + "/";
    VALSET_NEN();
  }
  void TearDown() override { CLOSE_NEN(); }
  testsupport::TempDir tmp_{"renkit_nen."};
  const std::string dir_ = tmp_.path();
};

const std::string kShowa = "04S " + rt::cp932("昭和") + "640107" + "011231" + "1926" + "1989";

TEST_F(NenModule, RecClrSet) {
  NEN_REC = kShowa + std::string(57, 'F');
  REC_NEN();
  EXPECT_EQ(NEN_CD, "04");
  EXPECT_EQ(NEN_ALPHA, "S ");
  EXPECT_EQ(NEN_KANJI, rt::cp932("昭和"));
  EXPECT_EQ(NEN_FROM, "640107");
  EXPECT_EQ(NEN_TO, "011231");
  EXPECT_EQ(NEN_FROM_Y, "1926");
  EXPECT_EQ(NEN_TO_Y, "1989");
  EXPECT_EQ(NEN_FROM_YY + NEN_FROM_MM + NEN_FROM_DD, "640107");
  EXPECT_EQ(NEN_FROM_YY, "64");
  EXPECT_EQ(NEN_TO_MM, "12");
  EXPECT_EQ(NEN_TO_DD, "31");
  EXPECT_EQ(NEN_CD_FROM, "04640107");
  EXPECT_EQ(NEN_CD_TO, "04011231");
  // Written back unchanged: the same bytes but for the filler, which is blanks.
  SET_NEN();
  EXPECT_EQ(NEN_REC, kShowa + std::string(57, ' '));
  // SET_NEN stores NEN_FROM as it stands: parts changed without a rebuild are not written.
  NEN_FROM_YY = "01";
  SET_NEN();
  EXPECT_EQ(NEN_REC.substr(8, 6), "640107");
  // Clear: every variable but the code.
  CLR_NEN();
  EXPECT_EQ(NEN_CD, "04");
  EXPECT_EQ(NEN_ALPHA, "  ");
  EXPECT_EQ(NEN_KANJI, "\x81\x40\x81\x40");
  EXPECT_EQ(NEN_FROM + NEN_TO + NEN_FROM_Y + NEN_TO_Y, std::string(20, '0'));
  for (const std::string* part :
       {&NEN_FROM_YY, &NEN_FROM_MM, &NEN_FROM_DD, &NEN_TO_YY, &NEN_TO_MM, &NEN_TO_DD})
    EXPECT_EQ(*part, "00");
  EXPECT_EQ(NEN_CD_FROM, "00000000");
  EXPECT_EQ(NEN_CD_TO, "00000000");
}

TEST_F(NenModule, OpenCloseAndCalls) {
  EXPECT_EQ(OPEN_NEN(0), BST_FILE_NOT_FOUND);  // not created yet
  EXPECT_EQ(text_at(0, 0, 45), "  ZZ-NEN  OPEN   ERROR  !!       STAT =  103 ");
  EXPECT_EQ(NEN_OPEN_FLAG, 0);
  ASSERT_EQ(RECMGR_CREATE_MASTER("ZZ-NEN"), BST_OK);
  ASSERT_EQ(OPEN_NEN(0), BST_OK);
  EXPECT_EQ(OPEN_NEN(0), BST_OK);  // already open: no call
  NEN_REC = kShowa;
  REC_NEN();
  SET_NEN();
  ASSERT_EQ(ADD_NEN("  ", BTR_INSERT, NEN_KEY0), BST_OK);
  EXPECT_EQ(ADD_NEN("  ", BTR_INSERT, NEN_KEY0), BST_DUPLICATE_KEY);  // one record a code
  CLR_NEN();
  std::string key = "04";
  ASSERT_EQ(GET_NEN(key, BTR_GET_EQUAL, NEN_KEY0), BST_OK);
  REC_NEN();
  EXPECT_EQ(NEN_CD_TO, "04011231");
  NEN_TO_Y = "1990";
  SET_NEN();
  ASSERT_EQ(UPD_NEN(key, BTR_UPDATE, NEN_KEY0), BST_OK);
  ASSERT_EQ(GET_NEN("04", BTR_GET_EQUAL, NEN_KEY0), BST_OK);
  EXPECT_EQ(NEN_REC.substr(24, 4), "1990");
  ASSERT_EQ(DEL_NEN(key, BTR_DELETE, NEN_KEY0), BST_OK);
  EXPECT_EQ(GET_NEN(key, BTR_GET_EQUAL, NEN_KEY0), BST_KEY_NOT_FOUND);
  EXPECT_EQ(key, "04");
  CLOSE_NEN();
  EXPECT_EQ(NEN_OPEN_FLAG, 0);
}

}  // namespace
