// PTEDIT end to end: adding, changing and deleting partners key by key, the look-up
// messages, the address look-ups, cursor-up across the two pages, the keys moved by a
// change, and the writes refused because another process got there first.
#include "masters/PTEDIT/ptedit_test_kit.h"

namespace ptedit_test {
namespace {

TEST_F(PteditTest, AddingAPartnerWritesTheExactRecord) {
  std::string keys =
      "1{Enter}"                           // kind: add
      "000777{Enter}"                      // partner code: not registered, so on
      "ﾃｽﾄｼｮｳｶｲ{Enter}"                    // kana index
      "試験商会{Enter}"                    // name
      "試験{Enter}"                        // short name
      "150-0001{Enter}"                    // postal code
      "13{Enter}"                          // prefecture: 東京都
      "103{Enter}"                         // municipality: 港区
      "芝公園４－２－８{Enter}"            // street
      "03-5555-0777{Enter}"                // telephone
      "03-5555-0778{Dump:fax.txt}{Enter}"  // fax
      "{Dump:next.txt}{Enter}"             // next screen
      "1{Enter}" +
      times("{Enter}", 9) +               // group 1: slot 1 yes
      times("{Enter}", 10) +              // group 2: all no
      times("{Enter}", 9) + "1{Enter}" +  // group 3: slot 10 yes
      "{Dump:confirm.txt}{Enter}"         // Yes : Enter
      "{Dump:after.txt}{Up}" +
      kEnd;
  RunResult r = run(keys);
  ASSERT_EQ(r.exit_status, 0) << r.screen;

  auto fax = dump_rows("fax.txt");
  EXPECT_EQ(cells(fax, 27, 16, 44),
            "13 - 103" + std::string(8, ' ') + "東京都　" + rt::utf8(knj("港区", 20)));
  auto confirm = dump_rows("confirm.txt");
  EXPECT_EQ(cells(confirm, 10, 26, 40), "  取 引 先 デ ー タ を  追 加 し ま す  ");
  EXPECT_EQ(cells(dump_rows("next.txt"), 10, 26, 40), "  次 の 画 面 に  移 動 し ま す  ！！  ");

  std::string expected = "000777" + ank("ﾃｽﾄｼｮｳｶｲ", 20) + knj("試験商会", 40) + knj("試験", 20) +
                         "150-0001" + "13103" + knj("芝公園４－２－８", 40) +
                         ank("03-5555-0777", 20) + ank("03-5555-0778", 20) + "01000000000" +
                         "00000000000" + "00000000001" + std::string(28, ' ');
  ASSERT_EQ(expected.size(), 240u);
  EXPECT_EQ(partner("000777"), expected);

  // After the write: the same kind, the code kept, every value blanked, page 2 gone.
  auto after = dump_rows("after.txt");
  EXPECT_EQ(cells(after, 27, 6, 6), "000777");
  EXPECT_EQ(cells(after, 27, 8, 40), std::string(40, ' '));
  EXPECT_EQ(cells(after, 10, 14, 15), "郵便番号<〒>  :");
  EXPECT_EQ(cells(after, 27, 16, 44), "   -" + std::string(40, ' '));  // the label's "-" only
  EXPECT_EQ(r.beeps, 0);
}

TEST_F(PteditTest, AddingWithEnterOnEveryFieldStoresNoAddress) {
  RunResult r = run("1{Enter}000800{Enter}" + times("{Enter}", 5) +  // kana .. prefecture 00
                    "{Dump:tel.txt}" + times("{Enter}", 3) +         // telephone, fax, question
                    times("{Enter}", 30) + "{Enter}{Up}" + kEnd);
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  auto tel = dump_rows("tel.txt");
  EXPECT_EQ(cells(tel, 27, 16, 8), "00 - 000");  // municipality shown as 000
  std::string expected = "000800" + std::string(20, ' ') + knj("", 40) + knj("", 20) +
                         std::string(8, ' ') + "00000" + knj("", 40) + std::string(40, ' ') +
                         std::string(33, '0') + std::string(28, ' ');
  EXPECT_EQ(partner("000800"), expected);
}

// A key script saved as CP932 types its names as they stand, character by character: ボ
// (0x83 0x7B) and ＋ (0x81 0x7B) end in the byte of "{", マ (0x83 0x7D) in that of "}".
TEST_F(PteditTest, KeyScriptInCp932TypesCharactersWhoseSecondByteIsABrace) {
  RunResult r = run(rt::cp932("1{Enter}000801{Enter}{Enter}ボタン＋マル商会{Enter}{Dump:name.txt}" +
                              times("{Enter}", 37) + "{Up}" + kEnd));
  ASSERT_EQ(r.exit_status, 0) << r.err << r.screen;
  EXPECT_EQ(cells(dump_rows("name.txt"), 27, 10, 17), "ボタン＋マル商会 ");
  EXPECT_EQ(partner("000801"), "000801" + std::string(20, ' ') + knj("ボタン＋マル商会", 40) +
                                   knj("", 20) + std::string(8, ' ') + "00000" + knj("", 40) +
                                   std::string(40, ' ') + std::string(33, '0') +
                                   std::string(28, ' '));
}

TEST_F(PteditTest, RegisteredAndUnregisteredCodesAreRefusedWithABeep) {
  // Partner 000205's address code 23100 is no longer in ZZ-ADR.
  VALSET_ADR();
  ASSERT_EQ(OPEN_ADR(0), 0);
  ASSERT_EQ(GET_ADR("23100", 5, 0), 0);
  ASSERT_EQ(DEL_ADR("23100", 4, 0), 0);
  CLOSE_ADR();
  RunResult r =
      run("1{Enter}000101{Enter}{Dump:add.txt}"  // add of a registered code
          "000205{Enter}{Dump:noaddr.txt}{Up}"
          "2{Enter}000999{Enter}{Dump:chg.txt}{Up}"  // change of an unknown one
          "3{Enter}000999{Enter}{Dump:del.txt}{Esc}{Dump:gone.txt}{Up}" +
          std::string(kEnd));
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  auto add = dump_rows("add.txt");
  EXPECT_EQ(cells(add, 0, 0, 40), "  取引先ＣＤ  登録済  ！！              ");
  EXPECT_EQ(cells(add, 27, 10, 16), "青葉商事株式会社");  // the registered partner shown
  EXPECT_EQ(cells(add, 43, 16, 6), "東京都");
  // A registered partner whose address code is gone shows empty name boxes, not the
  // names of the partner shown before.
  auto noaddr = dump_rows("noaddr.txt");
  EXPECT_EQ(cells(noaddr, 27, 10, 14), "緑運輸有限会社");
  EXPECT_EQ(cells(noaddr, 27, 16, 44),
            "23 - 100" + std::string(8, ' ') + rt::utf8(knj("", 8) + knj("", 20)));
  for (const char* f : {"chg.txt", "del.txt"}) {
    auto s = dump_rows(f);
    EXPECT_EQ(cells(s, 0, 0, 40), "  取引先ＣＤ  未登録  ！！              ") << f;
    EXPECT_EQ(cells(s, 27, 10, 40), std::string(40, ' ')) << f;
  }
  // The message goes as soon as the key editor returns, whatever key ended it.
  EXPECT_EQ(cells(dump_rows("gone.txt"), 0, 0, 40), std::string(40, ' '));
  EXPECT_EQ(r.beeps, 4);
}

TEST_F(PteditTest, ChangeMovesThePartnerInKanaAndAddressKeys) {
  std::string old_rec = partner("000102");
  RunResult r =
      run("2{Enter}000102{Enter}"
          "ｱｱｱ{Enter}{Enter}{Enter}{Enter}"  // kana overtyped; name .. postal code kept
          "13{Enter}104{Enter}"              // 東京都 新宿区
          "{Enter}{Enter}{Enter}"            // street, telephone, fax
          "{Enter}" +
          times("{Down}", 30) +  // the flags kept
          "{Enter}{Up}" + kEnd);
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  std::string rec = partner("000102");
  std::string kana = rt::cp932("ｱｱｱﾃﾞﾝｷｺｳｷﾞｮｳ");
  kana.resize(20, ' ');
  EXPECT_EQ(rec.substr(6, 20), kana);
  EXPECT_EQ(rec.substr(94, 5), "13104");
  EXPECT_EQ(rec.substr(179, 33), old_rec.substr(179, 33));
  EXPECT_EQ(rec.substr(26, 68), old_rec.substr(26, 68));  // names and postal code
  // Key 1 (kana + code) and key 2 (address code + code) find it under the new values only.
  EXPECT_NE(partner("", 1, kana + "000102"), "");
  EXPECT_EQ(partner("", 1, old_rec.substr(6, 20) + "000102"), "");
  EXPECT_NE(partner("", 2, "13104000102"), "");
  EXPECT_EQ(partner("", 2, "27100000102"), "");
}

TEST_F(PteditTest, DeleteRemovesThePartnerOnlyOnEnterWithNothingTyped) {
  // At the confirmation cursor-down and ESC ask again and a typed 1 is refused.
  RunResult r = run("3{Enter}000205{Enter}{Enter}{Down}{Esc}1{Enter}{Dump:confirm.txt}{Enter}{Up}" +
                    std::string(kEnd));
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  EXPECT_EQ(cells(dump_rows("confirm.txt"), 10, 26, 40),
            "  取 引 先 デ ー タ を  削 除 し ま す  ");
  EXPECT_EQ(partner("000205"), "");
  EXPECT_NE(partner("000101"), "");
}

TEST_F(PteditTest, AddressLookUpsRefuseUnknownCodesAndSkipTheStreet) {
  RunResult r =
      run("1{Enter}000801{Enter}" + times("{Enter}", 4) +
          "48{Enter}{Dump:pref.txt}x"            // no prefecture 48
          "13{Enter}999{Enter}{Dump:city.txt}x"  // 東京都 has no 999
          "{Down}{Dump:again.txt}000{Enter}"     // prefecture again; 000: the prefecture alone
          "{Dump:tel.txt}{Enter}{Enter}{Enter}" +
          times("{Enter}", 30) + "{Enter}{Up}" + kEnd);
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  EXPECT_EQ(cells(dump_rows("pref.txt"), 0, 0, 40), "  都道府県ＣＤ  未登録　！！            ");
  auto city = dump_rows("city.txt");
  EXPECT_EQ(cells(city, 0, 0, 40), "  市区町村番号  未登録　！！            ");
  EXPECT_EQ(cells(city, 43, 16, 6), "東京都");
  // Back in the prefecture code: the message is gone and the name is looked up again.
  auto again = dump_rows("again.txt");
  EXPECT_EQ(cells(again, 0, 0, 40), std::string(40, ' '));
  EXPECT_EQ(cells(again, 43, 16, 8), "東京都　");
  auto tel = dump_rows("tel.txt");
  EXPECT_EQ(cells(tel, 51, 16, 20), std::string(20, ' '));   // municipality box empty
  EXPECT_EQ(cells(tel, 27, 18, 40), rt::utf8(knj("", 40)));  // street blanked and skipped
  EXPECT_EQ(r.beeps, 4);                                     // two for each refused look-up
  std::string rec = partner("000801");
  EXPECT_EQ(rec.substr(94, 5), "13000");
  EXPECT_EQ(rec.substr(99, 40), knj("", 40));
}

TEST_F(PteditTest, CursorUpAcrossTheTwoPages) {
  std::string keys =
      "2{Enter}000101{Enter}" + times("{Enter}", 4) +  // kana .. postal code
      "{Down}{Down}"                                   // prefecture 13 and municipality 101 kept
      "{Up}"                 // street: back to the prefecture code, not the municipality
      "27{Enter}100{Enter}"  // 大阪府 大阪市
      "{Enter}{Up}"          // street, then telephone: back to the prefecture code
      "{Down}{Down}{Enter}{Enter}{Enter}"  // prefecture, municipality, street, telephone, fax
      "{Enter}"                            // next screen
      "0{Enter}{Up}{Up}"  // group 1 row 1 set to 0, row 2, back to row 1, back to page 1
      "{Dump:page1.txt}{Enter}{Dump:page2.txt}" +
      times("{Down}", 20) +  // columns 1 and 2 kept
      "{Up}"                 // column 3 row 1: back to column 2 row 1
      "1{Enter}" +
      times("{Down}", 9) + times("{Down}", 10) + "{Enter}{Up}" + kEnd;
  RunResult r = run(keys);
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  auto page1 = dump_rows("page1.txt");
  EXPECT_EQ(cells(page1, 27, 16, 44),
            "27 - 100" + std::string(8, ' ') + "大阪府　" + rt::utf8(knj("大阪市", 20)));
  EXPECT_EQ(cells(page1, 10, 26, 40), "  次 の 画 面 に  移 動 し ま す  ！！  ");
  EXPECT_EQ(cells(dump_rows("page2.txt"), 10, 14, 18), "得意先        :  0");  // as edited
  std::string rec = partner("000101");
  EXPECT_EQ(rec.substr(94, 5), "27100");
  EXPECT_EQ(rec.substr(179, 11), "00000001000");  // slot 1 cleared
  EXPECT_EQ(rec.substr(190, 11), "01100000000");  // slot 1 of group 2 set, not slot 10
  EXPECT_EQ(rec.substr(201, 11), "01000101000");
}

// A record written elsewhere with single-byte text in the double-byte name: the name
// editor refuses it with its message, and the cursor goes back to the kana index instead
// of holding the operator in the name field for good; nothing is written.
TEST_F(PteditTest, FieldItsEditorCannotTakeIsLeftBackwards) {
  VALSET_TRH();
  ASSERT_EQ(OPEN_TRH(0), 0);
  ASSERT_EQ(GET_TRH("000101", 5, 0), 0);
  REC_TRH();
  TRH_NAME = ank("AOBA SHOJI", 40);
  SET_TRH();
  ASSERT_EQ(UPD_TRH("000101", 3, 0), 0);
  CLOSE_TRH();
  std::string before = partner("000101");
  RunResult r = run("2{Enter}000101{Enter}{Enter}{Dump:refused.txt}x{Dump:back.txt}{Up}{Up}" +
                    std::string(kEnd));
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  EXPECT_EQ(cells(dump_rows("refused.txt"), 0, 0, 18), "  引数エラー！！  ");
  auto back = dump_rows("back.txt");
  EXPECT_EQ(cells(back, 0, 0, 40), std::string(40, ' '));
  EXPECT_EQ(cells(back, 27, 10, 10), "AOBA SHOJI");  // still shown
  EXPECT_EQ(r.beeps, 1);
  EXPECT_EQ(partner("000101"), before);
}

// The three writes refused because another process changed the file while the
// confirmation waited: the message (and hint), any key, the input dropped.
TEST_F(PteditTest, ConflictsWithAnotherProcessDropTheInput) {
  const std::string to_confirm_change =
      times("{Enter}", 4) + "{Down}{Down}" + times("{Enter}", 3) + "{Enter}" + times("{Down}", 30);
  struct Case {
    const char* what;
    std::string keys;
    std::function<void()> other;
    const char* message;
    const char* hint;
    const char* code;
  } cases[] = {
      {"insert", "1{Enter}000778{Enter}" + times("{Enter}", 8) + times("{Enter}", 30),
       [this] { add_partner("000778"); }, "  他プロセスで、追加されています  ！！  ",
       "有効とするためには、変更して下さい", "000778"},
      {"update", "2{Enter}000101{Enter}" + to_confirm_change,
       [this] { change_partner("000101", "01-0000-0000"); },
       "  他プロセスで、変更されています  ！！  ", "変更するためには、再入力して下さい", "000101"},
      {"delete", "3{Enter}000101{Enter}{Enter}",
       [this] { change_partner("000101", "02-0000-0000"); },
       "  他プロセスで、削除されています  ！！  ", "", "000101"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string other_rec;
    auto after = expect_conflict(
        c.keys,
        [&] {
          c.other();
          other_rec = partner(c.code);
        },
        c.message, c.hint, "{Up}" + std::string(kEnd));
    EXPECT_EQ(cells(after, 27, 6, 6), c.code);
    EXPECT_EQ(cells(after, 27, 10, 40), std::string(40, ' '));
    EXPECT_EQ(partner(c.code), other_rec);  // as the other process left it
  }
}

}  // namespace
}  // namespace ptedit_test
