// The utilities together on real files: DBMAKE creates the era and partner masters
// through its screens, DBFILL loads save files of Japanese text with commas and an LF
// inside a record, DBDUMP writes save files byte-identical to those loaded, and the
// partner maintenance program then works on the partner master DBMAKE made.
#include "recfile/common/recfile_test_kit.h"

namespace recfile_test {
namespace {

using mctest::ank;
using mctest::knj;

// A partner record of 240 bytes; TAIL goes into the reserve at its end, which no program
// edits.
std::string partner_record(const std::string& code, const std::string& kana,
                           const std::string& name, const std::string& street,
                           const std::string& adrcd, const std::string& tel,
                           const std::string& tail) {
  std::string r = code + ank(kana, 20) + knj(name, 40) + knj(name.substr(0, 6), 20) + "100-0005" +
                  adrcd + knj(street, 40) + ank(tel, 20) + ank("03-1234-5679", 20) +
                  std::string(33, '0') + ank(tail, 28);
  EXPECT_EQ(r.size(), 240u);
  return r;
}

// An era record of 85 bytes.
std::string era(const std::string& code, const std::string& name) {
  std::string r = code + knj(name, 4) + "18680908,ﾒｲｼﾞ";
  r.resize(85, ' ');
  return r;
}

class RoundTripTest : public RecfileTest {
 protected:
  RoundTripTest() : RecfileTest(DBMAKE_EXE) {}
  // The record found by get equal on key KEYNO with KEY, or "".
  std::string get_equal(const std::string& name, int16_t keyno, std::string key) {
    return get_record(name, BTR_GET_EQUAL, std::move(key), keyno);
  }
};

TEST_F(RoundTripTest, CreateLoadSaveAndMaintain) {
  // The address master and category table of the demo data, for PTEDIT.
  for (const char* name : {"ZZ-ADR", "TRHKBN.TBL"})
    fs::copy_file(fs::path(DEMO_DATA_DIR) / name, dir_ / name);

  auto seg = [](const std::string& pos, const std::string& len, const std::string& mod,
                const std::string& sg) {
    return pos + "{Enter}" + len + "{Enter}{Enter}" + mod + "{Enter}" + sg + "{Enter}{Enter}";
  };
  RunResult made =
      run_exe(DBMAKE_EXE,
              "ZZ-NEN{Enter}85{Enter}512{Enter}1{Enter}{Enter}1{Enter}" + seg("1", "2", "", "") +
                  "{Enter}{Enter}"
                  "ZZ-TRH{Enter}240{Enter}{Down}3{Enter}{Enter}1{Enter}2{Enter}2{Enter}" +
                  seg("1", "6", "", "") + seg("7", "20", "2", "16") + seg("1", "6", "2", "") +
                  seg("95", "5", "2", "16") + seg("1", "6", "2", "") + "{Enter}{Enter}" + kEnd);
  ASSERT_EQ(made.exit_status, 0) << made.screen;

  const std::vector<std::string> partners = {
      partner_record("000101", "ｱｵﾊﾞｼｮｳｼﾞ", "青葉商事株式会社", "丸の内１－２", "13101",
                     "03,1234,5678", ""),
      partner_record("000102", "ｻｸﾗﾃﾞﾝｷ", "桜電機工業株式会社", "梅田１－１", "27100",
                     "06-1111-2222",
                     "A,B\nC"),  // an LF inside the record
      partner_record("000205", "ﾐﾄﾞﾘｳﾝﾕ", "緑運輸有限会社", "錦３", "13104", "052-111-2222", ",,"),
  };
  const std::vector<std::string> eras = {era("01", "明治"), era("02", "大正"), era("03", "昭和")};
  const std::string trh_save = save_lines(partners), nen_save = save_lines(eras);
  write_file("ZZ-TRH.-B", trh_save);
  write_file("ZZ-NEN.-B", nen_save);

  RunResult filled = run_exe(DBFILL_EXE,
                             "ZZ-TRH{Enter}240{Enter}6{Enter}{Enter}{Dump:trh.txt}{Enter}"
                             "ZZ-NEN{Enter}85{Enter}2{Enter}{Enter}{Enter}" +
                                 std::string(kEnd));
  ASSERT_EQ(filled.exit_status, 0) << filled.screen;
  EXPECT_EQ(msg_line("trh.txt"), "  正常終了しました　！！                ");
  EXPECT_EQ(records("ZZ-TRH"), partners);
  EXPECT_EQ(records("ZZ-NEN"), eras);

  fs::remove(path("ZZ-TRH.-B"));
  fs::remove(path("ZZ-NEN.-B"));
  RunResult saved = run_exe(DBDUMP_EXE,
                            "ZZ-TRH{Enter}240{Enter}6{Enter}{Enter}{Enter}"
                            "ZZ-NEN{Enter}85{Enter}2{Enter}{Enter}{Enter}" +
                                std::string(kEnd));
  ASSERT_EQ(saved.exit_status, 0) << saved.screen;
  EXPECT_EQ(read_file("ZZ-TRH.-B"), trh_save);
  EXPECT_EQ(read_file("ZZ-NEN.-B"), nen_save);

  // PTEDIT on the file DBMAKE made: an insert, a registered code refused, a change of
  // kana and address code.
  RunResult edited =
      run_exe(PTEDIT_EXE,
              "1{Enter}000777{Enter}ﾃｽﾄｼｮｳｶｲ{Enter}試験商会{Enter}試験{Enter}150-0001{Enter}"
              "13{Enter}103{Enter}芝公園{Enter}{Enter}{Enter}{Enter}" +
                  times("{Enter}", 30) +
                  "{Enter}"
                  "000101{Enter}{Dump:dup.txt}{Up}"
                  "2{Enter}000205{Enter}ｱｱｱ{Enter}{Enter}{Enter}{Enter}27{Enter}100{Enter}"
                  "{Enter}{Enter}{Enter}{Enter}" +
                  times("{Down}", 30) +
                  "{Enter}{Up}"
                  "9{Enter}{Enter}");
  ASSERT_EQ(edited.exit_status, 0) << edited.screen;
  EXPECT_EQ(msg_line("dup.txt"), "  取引先ＣＤ  登録済  ！！              ");
  std::string added = get_equal("ZZ-TRH", 0, "000777");
  ASSERT_EQ(added.size(), 240u);
  EXPECT_EQ(added.substr(6, 20), ank("ﾃｽﾄｼｮｳｶｲ", 20));
  std::string kana = ank("ｱｱｱﾘｳﾝﾕ", 20);
  std::string changed = get_equal("ZZ-TRH", 1, kana + "000205");
  ASSERT_EQ(changed.size(), 240u);
  EXPECT_EQ(changed.substr(94, 5), "27100");
  EXPECT_EQ(changed.substr(26, 68), partners[2].substr(26, 68));
  EXPECT_EQ(get_equal("ZZ-TRH", 2, "27100000205"), changed);
  EXPECT_EQ(get_equal("ZZ-TRH", 2, "13104000205"), "");
  EXPECT_EQ(records("ZZ-TRH").size(), 4u);
}

}  // namespace
}  // namespace recfile_test
