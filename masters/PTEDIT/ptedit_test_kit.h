// End-to-end test kit of PTEDIT: the programs' kit (masters/common/program_test_kit.h)
// on PTEDIT, with partner records read and changed as another process would.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "masters/common/program_test_kit.h"

namespace ptedit_test {

using namespace program_test;

class PteditTest : public program_test::ProgramTest {
 protected:
  PteditTest() : ProgramTest(PTEDIT_EXE) {}

  // The raw 240-byte record of partner CODE, or "" when it is not in ZZ-TRH.
  std::string partner(const std::string& code, int16_t keyno = 0, std::string key = "") {
    VALSET_TRH();
    EXPECT_EQ(OPEN_TRH(0), 0);
    int16_t s = GET_TRH(key.empty() ? code : key, 5, keyno);
    std::string rec = s == 0 ? TRH_REC : "";
    CLOSE_TRH();
    return rec;
  }

  // Changes partner CODE in the file as another process would: TEL gets NEW_TEL.
  void change_partner(const std::string& code, const std::string& new_tel) {
    VALSET_TRH();
    ASSERT_EQ(OPEN_TRH(0), 0);
    ASSERT_EQ(GET_TRH(code, 5, 0), 0);
    REC_TRH();
    TRH_TEL = new_tel;
    SET_TRH();
    EXPECT_EQ(UPD_TRH(code, 3, 0), 0);
    CLOSE_TRH();
  }
  void delete_partner(const std::string& code) {
    VALSET_TRH();
    ASSERT_EQ(OPEN_TRH(0), 0);
    ASSERT_EQ(GET_TRH(code, 5, 0), 0);
    EXPECT_EQ(DEL_TRH(code, 4, 0), 0);
    CLOSE_TRH();
  }
  void add_partner(const std::string& code) {
    VALSET_TRH();
    ASSERT_EQ(OPEN_TRH(0), 0);
    TRH_CD = code;
    CLR_TRH();
    TRH_ADRCD = "00000";
    SET_TRH();
    EXPECT_EQ(ADD_TRH(std::string(6, ' '), 2, 0), 0);
    CLOSE_TRH();
  }

  // Writes the category table with BYTES (or removes it with remove_table()).
  void write_table(const std::string& bytes) {
    std::ofstream(dir_ / "TRHKBN.TBL", std::ios::binary | std::ios::trunc) << bytes;
  }
  void remove_table() { fs::remove(dir_ / "TRHKBN.TBL"); }

};

// The key script that ends PTEDIT from its kind prompt: kind 9, Enter at the question.
inline const char* kEnd = "9{Enter}{Enter}";

}  // namespace ptedit_test
