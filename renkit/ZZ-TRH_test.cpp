// Tests of the partner master's record module: its state after VALSET_TRH, open and close
// with their error lines, the field moves REC_/SET_/CLR_TRH, and the pass-through calls on
// a real record file.
#include "renkit/ZZ-TRH.h"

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

const std::string kFwBlank = "\x81\x40";
std::string fw(const char* utf8) { return rt::cp932(utf8); }
std::string repeat(const std::string& s, int n) {
  std::string r;
  while (n-- > 0) r += s;
  return r;
}

class TrhModule : public ::testing::Test {
 protected:
  void SetUp() override {
    rktest::start(80, 25);
    DRVDAT = dir_ + "/";
    ASSERT_EQ(RECMGR_CREATE_MASTER("ZZ-TRH"), BST_OK);
    VALSET_TRH();
  }
  void TearDown() override { CLOSE_TRH(); }
  // Fills every field variable with a recognisable value.
  void fill_fields(const std::string& code) {
    TRH_CD = code;
    TRH_KANA = rt::cp932("ｶﾌﾞｼｷｶﾞｲｼｬ");
    TRH_NAME = fw("株式会社見本商事");
    TRH_RNAME = fw("見本商事");
    TRH_ZIP = "100-0001";
    TRH_ADRCD = "13101";
    TRH_ADDR = fw("千代田１－１");
    TRH_TEL = "03-1234-5678";
    TRH_FAX = "03-1234-5679";
    TRH_KBN1.fill("0");
    TRH_KBN2.fill("1");
    TRH_KBN3.fill("0");
    TRH_KBN3[10] = "1";
  }
  testsupport::TempDir tmp_{"renkit_trh."};
  const std::string dir_ = tmp_.path();
};

TEST_F(TrhModule, ValsetSetsAClosedModule) {
  TRH_OPEN_FLAG = 1;
  TRH_POS_BLOCK = "junk";
  VALSET_TRH();
  EXPECT_EQ(TRH_FILE_NAME, dir_ + "/ZZ-TRH");
  EXPECT_EQ(TRH_DATA_LEN, 240u);
  EXPECT_EQ(TRH_OPEN_FLAG, 0);
  EXPECT_EQ(TRH_POS_BLOCK, std::string(128, ' '));
}

TEST_F(TrhModule, OpenAndCloseCallOnlyWhenNeededAndReportFailures) {
  ASSERT_EQ(OPEN_TRH(0), BST_OK);
  EXPECT_EQ(TRH_OPEN_FLAG, 1);
  // Open again: 0 without a call (a call would fail on this name).
  TRH_FILE_NAME = dir_ + "/missing";
  EXPECT_EQ(OPEN_TRH(0), BST_OK);
  CLOSE_TRH();
  EXPECT_EQ(TRH_OPEN_FLAG, 0);
  // Close again: no call, nothing printed.
  CLOSE_TRH();
  EXPECT_EQ(console::testkit::row(0), std::string(80, ' '));

  // A failed open prints its line with the status from column 40 and stays closed.
  EXPECT_EQ(OPEN_TRH(0), BST_FILE_NOT_FOUND);
  EXPECT_EQ(TRH_OPEN_FLAG, 0);
  EXPECT_EQ(text_at(0, 0, 45), "  ZZ-TRH  OPEN   ERROR  !!       STAT =  103 ");
  EXPECT_EQ(text_at(40, 0, 5), " 103 ");
  EXPECT_FALSE(console::cursor_visible());
  EXPECT_EQ(console::cursor_row(), 1);  // the line was ended
  EXPECT_EQ(console::cursor_col(), 0);
  EXPECT_EQ(console::testkit::beeps(), 0);

  // A failed close prints its line and the module stays open.
  VALSET_TRH();
  ASSERT_EQ(OPEN_TRH(0), BST_OK);
  std::string kept = TRH_POS_BLOCK;
  TRH_POS_BLOCK.assign(128, ' ');  // the manager no longer knows this block
  CLOSE_TRH();
  EXPECT_EQ(TRH_OPEN_FLAG, 1);
  EXPECT_EQ(text_at(0, 0, 45), "  ZZ-TRH  CLOSE  ERROR  !!       STAT =  101 ");
  TRH_POS_BLOCK = kept;
}

TEST_F(TrhModule, ClearKeepsTheCodeAndSetsTheEmptyValues) {
  TRH_CD = "123456";
  TRH_PREFCD = "13";
  TRH_CITYCD = "101";
  CLR_TRH();
  EXPECT_EQ(TRH_CD, "123456");
  EXPECT_EQ(TRH_PREFCD, "00");
  EXPECT_EQ(TRH_CITYCD, "000");
  EXPECT_EQ(TRH_KANA, std::string(20, ' '));
  EXPECT_EQ(TRH_NAME, repeat(kFwBlank, 20));
  EXPECT_EQ(TRH_RNAME, repeat(kFwBlank, 10));
  EXPECT_EQ(TRH_ZIP, std::string(8, ' '));
  EXPECT_EQ(TRH_ADRCD, "00000");
  EXPECT_EQ(TRH_ADDR, repeat(kFwBlank, 20));
  EXPECT_EQ(TRH_TEL, std::string(20, ' '));
  EXPECT_EQ(TRH_FAX, std::string(20, ' '));
  for (int i = 0; i <= 10; ++i) {
    EXPECT_EQ(TRH_KBN1[i] + TRH_KBN2[i] + TRH_KBN3[i], "000") << i;
  }
  // A cleared record stored: exactly the cleared layout.
  SET_TRH();
  EXPECT_EQ(TRH_REC, "123456" + std::string(20, ' ') + repeat(kFwBlank, 30) + std::string(8, ' ') +
                         "00000" + repeat(kFwBlank, 20) + std::string(40, ' ') +
                         std::string(33, '0') + std::string(28, ' '));
}

TEST_F(TrhModule, SetFitsEveryFieldToItsWidth) {
  fill_fields("000001");
  TRH_KANA = "AB";                        // short: padded
  TRH_TEL = std::string(25, '9');         // long: cut
  TRH_NAME = "A" + repeat(fw("亜"), 20);  // 41 bytes: would split a character
  TRH_RNAME = repeat(fw("亜"), 9) + "X";  // 19 bytes
  TRH_ADDR = "";                          // empty: blanks
  TRH_KBN1[0] = "";                       // empty slot: one blank
  TRH_KBN1[1] = "10";                     // long slot: first byte
  TRH_KBN1[2] = fw("亜");                 // a double-byte slot: a blank
  SET_TRH();
  ASSERT_EQ(TRH_REC.size(), 240u);
  EXPECT_EQ(TRH_REC.substr(6, 20), "AB" + std::string(18, ' '));
  EXPECT_EQ(TRH_REC.substr(139, 20), std::string(20, '9'));
  EXPECT_EQ(TRH_REC.substr(26, 40), "A" + repeat(fw("亜"), 19) + " ");
  EXPECT_EQ(TRH_REC.substr(66, 20), repeat(fw("亜"), 9) + "X ");
  EXPECT_EQ(TRH_REC.substr(99, 40), std::string(40, ' '));
  EXPECT_EQ(TRH_REC.substr(179, 3), " 1 ");
  EXPECT_EQ(TRH_REC.substr(212), std::string(28, ' '));
}

TEST_F(TrhModule, RecordReadAndWrittenBackIsTheSameButForTheFiller) {
  std::string rec = "000042" + rt::fit_width(rt::cp932("ﾐﾎﾝ"), 20) +
                    rt::fit_width(fw("見本株式会社"), 40) + rt::fit_width(fw("見本"), 20) +
                    "100-0001" + "27100" + rt::fit_width(fw("北区１－２－３"), 40) +
                    rt::fit_width("06-1111-2222", 20) + rt::fit_width("06-1111-3333", 20) +
                    "01010101010" + "00000000001" + "11111111111";
  TRH_REC = rec + std::string(28, 'F');  // a filler that is not blank
  REC_TRH();
  EXPECT_EQ(TRH_CD, "000042");
  EXPECT_EQ(TRH_NAME.size(), 40u);
  EXPECT_EQ(TRH_ADRCD, "27100");
  EXPECT_EQ(TRH_PREFCD, "27");
  EXPECT_EQ(TRH_CITYCD, "100");
  EXPECT_EQ(TRH_KBN1[1], "1");
  EXPECT_EQ(TRH_KBN2[10], "1");
  EXPECT_EQ(TRH_KBN3[0], "1");
  TRH_PREFCD = "99";  // derived variables are not stored
  SET_TRH();
  EXPECT_EQ(TRH_REC, rec + std::string(28, ' '));
}

TEST_F(TrhModule, CallsPassThroughAndLeaveTheKeyAlone) {
  ASSERT_EQ(OPEN_TRH(0), BST_OK);
  const std::string code = "000001";
  CLR_TRH();
  TRH_CD = code;
  EXPECT_EQ(GET_TRH(code, BTR_GET_EQUAL, 0), BST_KEY_NOT_FOUND);
  fill_fields(code);
  SET_TRH();
  std::string blank_key(6, ' ');
  EXPECT_EQ(ADD_TRH(blank_key, BTR_INSERT, 0), BST_OK);
  EXPECT_EQ(blank_key, std::string(6, ' '));  // the manager's key write-back is dropped
  EXPECT_EQ(ADD_TRH(blank_key, BTR_INSERT, 0), BST_DUPLICATE_KEY);

  // Key 1 walk with a 26-byte key; KEY stays as given.
  std::string kana_key(26, ' ');
  CLR_TRH();
  EXPECT_EQ(GET_TRH(kana_key, BTR_GET_GREATER, 1), BST_OK);
  EXPECT_EQ(kana_key, std::string(26, ' '));
  REC_TRH();
  EXPECT_EQ(TRH_NAME, fw("株式会社見本商事") + std::string(24, ' '));
  EXPECT_EQ(TRH_KBN3[10], "1");

  // Update after a get equal on key 0: changes the kana (key 1) and address (key 2).
  ASSERT_EQ(GET_TRH(code, BTR_GET_EQUAL, 0), BST_OK);
  REC_TRH();
  TRH_KANA = "ZZZ";
  TRH_ADRCD = "01101";
  SET_TRH();
  EXPECT_EQ(UPD_TRH(code, BTR_UPDATE, 0), BST_OK);
  EXPECT_EQ(GET_TRH("01101" + code, BTR_GET_EQUAL, 2), BST_OK);

  // Another position block changes it meanwhile: 80, as the maintenance program expects.
  ASSERT_EQ(GET_TRH(code, BTR_GET_EQUAL, 0), BST_OK);
  {
    std::string pos(128, ' '), data(240, ' '), key = TRH_FILE_NAME + '\0';
    uint32_t len = 240;
    ASSERT_EQ(RECCALL(BTR_OPEN, pos, data, len, key, int16_t(key.size()), 0), BST_OK);
    key = code;
    ASSERT_EQ(RECCALL(BTR_GET_EQUAL, pos, data, len, key, 6, 0), BST_OK);
    data[10] = 'Q';
    ASSERT_EQ(RECCALL(BTR_UPDATE, pos, data, len, key, 6, 0), BST_OK);
    std::string none;
    RECCALL(BTR_CLOSE, pos, data, len, none, 0, 0);
  }
  EXPECT_EQ(UPD_TRH(code, BTR_UPDATE, 0), BST_CONFLICT);
  EXPECT_EQ(DEL_TRH(code, BTR_DELETE, 0), BST_CONFLICT);
  ASSERT_EQ(GET_TRH(code, BTR_GET_EQUAL, 0), BST_OK);
  EXPECT_EQ(DEL_TRH(code, BTR_DELETE, 0), BST_OK);
  EXPECT_EQ(GET_TRH(code, BTR_GET_EQUAL, 0), BST_KEY_NOT_FOUND);
  EXPECT_EQ(GET_TRH(std::string(6, ' '), BTR_GET_GREATER, 0), BST_END_OF_FILE);
}

}  // namespace
