// The selection criteria on the headless console: where each key of the entry leads (the
// field the cursor waits in next), the silent final check and where it resumes, the
// single-byte from fields of the list form, the screen's cells and lines, and the record
// filter over a table of partners.
#include "masters/common/criteria.h"

#include <gtest/gtest.h>

#include "masters/common/frame.h"
#include "masters/common/kbn_table.h"
#include "platform/console/testkit.h"
#include "platform/runtime/cp932.h"
#include "renkit/renkit.h"
#include "renkit/renkit_test_kit.h"

namespace {

namespace tk = console::testkit;

struct Cell {
  int col, row;
  bool operator==(const Cell&) const = default;
};

class CriteriaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rktest::start(80, 32);
    CRT_USER_SIZE();  // the cell metrics the lines are drawn in
    mc::criteria_form_set({});
    RANGE_INIT();
    RANGE_ITEM = 1;
  }
  void TearDown() override { mc::criteria_form_set({}); }

  struct Outcome {
    bool returned = false;  // the entry returned (else the script ran out in it)
    mc::CriteriaEnd end{};
    Cell waiting{-1, -1};  // where the cursor stood at {Sync:at}
    int beeps = 0;
    std::string row0;  // the message line at the end
  };

  // Runs the entry from START with KEYS; {Sync:at} notes the cursor's cell.
  Outcome enter(const std::string& keys, mc::CriteriaStart start = mc::CriteriaStart::kRangeItem) {
    Outcome o;
    console::set_key_script(keys);
    console::set_sync_handler([&](const std::string&) {
      o.waiting = {console::cursor_col(), console::cursor_row()};
    });
    try {
      o.end = mc::RANGE_ENTRY(start);
      o.returned = true;
    } catch (const console::ScriptEnded&) {
    }
    console::set_sync_handler(nullptr);
    o.beeps = tk::beeps();
    o.row0 = tk::row_utf8(0);
    return o;
  }
};

std::string times(const std::string& key, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += key;
  return s;
}

TEST_F(CriteriaTest, EachKeyLeadsToItsField) {
  const std::string items6 = times("{Enter}", 12);  // through the six ranges
  struct Case {
    const char* name;
    std::string keys;
    mc::CriteriaStart start;
    Cell waiting;
  } cases[] = {
      {"enter moves from to to", "{Enter}", mc::CriteriaStart::kRangeItem, {45, 6}},
      {"down moves like enter", "{Down}{Down}", mc::CriteriaStart::kRangeItem, {19, 8}},
      {"up in a to field goes to its from field",
       "{Enter}{Up}",
       mc::CriteriaStart::kRangeItem,
       {19, 6}},
      {"up in a from field goes to the item above",
       "{Enter}{Enter}{Up}",
       mc::CriteriaStart::kRangeItem,
       {19, 6}},
      {"home in a from field stays", "{Home}", mc::CriteriaStart::kRangeItem, {19, 6}},
      {"home in a to field stays", "{Enter}{Home}", mc::CriteriaStart::kRangeItem, {45, 6}},
      {"bad range goes back to its from field",
       "{Enter}{Enter}{Enter}{Enter}50000{Enter}10000{Enter}",
       mc::CriteriaStart::kRangeItem,
       {19, 10}},
      {"equal bounds are a good range",
       "{Enter}{Enter}{Enter}{Enter}50000{Enter}50000{Enter}",
       mc::CriteriaStart::kRangeItem,
       {19, 12}},
      {"after item 6 comes group 1 slot 1", items6, mc::CriteriaStart::kRangeItem, {19, 18}},
      {"up on group 1 slot 1 goes to item 6's from field",
       items6 + "{Up}",
       mc::CriteriaStart::kRangeItem,
       {19, 16}},
      {"slot to field, then the next slot",
       items6 + "{Enter}{Enter}",
       mc::CriteriaStart::kRangeItem,
       {19, 19}},
      {"up in a slot's to field goes to its from field",
       items6 + "{Enter}{Enter}{Enter}{Up}",
       mc::CriteriaStart::kRangeItem,
       {19, 19}},
      {"home in a slot's to field goes to its from field",
       items6 + "{Enter}{Home}",
       mc::CriteriaStart::kRangeItem,
       {19, 18}},
      {"up on slot 2 goes to slot 1",
       items6 + "{Enter}{Enter}{Up}",
       mc::CriteriaStart::kRangeItem,
       {19, 18}},
      {"slot to below from goes back to the slot's from",
       items6 + "1{Enter}0{Enter}",
       mc::CriteriaStart::kRangeItem,
       {19, 18}},
      {"after slot 10 comes the next group",
       items6 + times("{Enter}", 20),
       mc::CriteriaStart::kRangeItem,
       {45, 18}},
      {"up on group 2 slot 1 goes to group 1 slot 1",
       items6 + times("{Enter}", 20) + "{Up}",
       mc::CriteriaStart::kRangeItem,
       {19, 18}},
      {"the start question's way back is group 3 slot 1", "", mc::CriteriaStart::kGroup3, {71, 18}},
      {"up on group 3 slot 1 goes to group 2 slot 1", "{Up}", mc::CriteriaStart::kGroup3, {45, 18}},
      {"group 3 slot 10's to field", times("{Enter}", 19), mc::CriteriaStart::kGroup3, {76, 27}},
  };
  for (const Case& c : cases) {
    SetUp();
    Outcome o = enter(c.keys + "{Sync:at}", c.start);
    EXPECT_FALSE(o.returned) << c.name;
    EXPECT_EQ(o.waiting, c.waiting)
        << c.name << ": at (" << o.waiting.col << "," << o.waiting.row << ")";
  }
}

TEST_F(CriteriaTest, WaysOutOfTheEntry) {
  // Cursor-up on the first field goes back to the kind prompt.
  Outcome o = enter("{Up}");
  ASSERT_TRUE(o.returned);
  EXPECT_EQ(o.end, mc::CriteriaEnd::kBack);
  EXPECT_EQ(BACK_FLAG, 1);

  // ESC in the first field passes the check with the defaults.
  SetUp();
  o = enter("{Esc}");
  ASSERT_TRUE(o.returned);
  EXPECT_EQ(o.end, mc::CriteriaEnd::kChecked);
  EXPECT_EQ(ESC_FLAG, 1);

  // Walking every field with Enter completes group 3 and passes the check.
  SetUp();
  o = enter(times("{Enter}", 12 + 60));
  ASSERT_TRUE(o.returned);
  EXPECT_EQ(o.end, mc::CriteriaEnd::kChecked);
  EXPECT_EQ(ESC_FLAG, 0);

  // From the start question's way back, ESC at once.
  SetUp();
  o = enter("{Esc}", mc::CriteriaStart::kGroup3);
  ASSERT_TRUE(o.returned);
  EXPECT_EQ(o.end, mc::CriteriaEnd::kChecked);
}

TEST_F(CriteriaTest, FinalCheckResumesSilentlyAtTheFirstBadPlace) {
  struct Case {
    const char* name;
    void (*prepare)();  // a bad range set before the entry, as kept from an earlier one
    std::string keys;   // ESC at the end reaches the check
    mc::CriteriaStart start;
    Cell resumes;
    int16_t range_item;
  } cases[] = {
      {"bad telephone range left by ESC",
       [] {},
       times("{Enter}", 8) + "9{Enter}1{Esc}",
       mc::CriteriaStart::kRangeItem,
       {19, 14},
       5},
      {"the first bad item wins",
       [] {
         RANGE_FROM[4] = std::string(8, '1');  // above its blank to-values
         RANGE_TO[4] = std::string(8, ' ');
         RANGE_FROM[5] = std::string(20, '1');
         RANGE_TO[5] = std::string(20, ' ');
       },
       "{Esc}",
       mc::CriteriaStart::kRangeItem,
       {19, 12},
       4},
      {"a bad item is found from group 3",
       [] {
         RANGE_TO[6] = std::string(20, ' ');
         RANGE_FROM[6] = "1" + std::string(19, ' ');
       },
       "{Esc}",
       mc::CriteriaStart::kGroup3,
       {19, 16},
       6},
      {"a bad slot resumes at slot 1 of its group",
       [] {},
       "{Up}" + times("{Enter}", 6) + "1{Enter}0{Enter}{Esc}",
       mc::CriteriaStart::kGroup3,
       {45, 18},
       1},
      {"the first bad group wins",
       [] {
         KBN_FROM1[7] = "1";
         KBN_TO1[7] = "0";
       },
       "1{Enter}0{Enter}{Esc}",
       mc::CriteriaStart::kGroup3,
       {19, 18},
       1},
  };
  for (const Case& c : cases) {
    SetUp();
    c.prepare();
    Outcome o = enter(c.keys + "{Sync:at}", c.start);
    EXPECT_FALSE(o.returned) << c.name;
    EXPECT_EQ(o.waiting, c.resumes)
        << c.name << ": at (" << o.waiting.col << "," << o.waiting.row << ")";
    EXPECT_EQ(RANGE_ITEM, c.range_item) << c.name;
    EXPECT_EQ(o.beeps, 0) << c.name;
    EXPECT_EQ(o.row0, std::string(80, ' ')) << c.name;
  }
}

TEST_F(CriteriaTest, CorrectedRangePassesTheNextCheck) {
  // Item 3 from 20000 to 13000, refused, and ESC: the check resumes at item 3's from
  // field; a good to-value and ESC end the entry with the typed values kept.
  Outcome o =
      enter(times("{Enter}", 4) + "20000{Enter}13000{Enter}{Esc}{Sync:at}{Down}29999{Enter}{Esc}");
  ASSERT_TRUE(o.returned);
  EXPECT_EQ(o.waiting, (Cell{19, 10}));
  EXPECT_EQ(o.end, mc::CriteriaEnd::kChecked);
  EXPECT_EQ(RANGE_FROM[3], "20000");
  EXPECT_EQ(RANGE_TO[3], "29999");
}

TEST_F(CriteriaTest, ListFormTakesSingleByteTextInTextFromFieldsOnly) {
  const std::string keys = "{Enter}{Enter}アｱ{Enter}ｲア{Esc}";  // kana from, kana to, ESC
  // The inquiry form: the full-width character goes into the from field.
  Outcome o = enter(keys);
  ASSERT_TRUE(o.returned);
  EXPECT_EQ(rt::utf8(RANGE_FROM[2]), "アｱ" + std::string(17, ' '));
  // The list form: the from field refuses it, the to field takes it.
  SetUp();
  mc::criteria_form_set({5, true});
  o = enter(keys);
  ASSERT_TRUE(o.returned);
  EXPECT_EQ(rt::utf8(RANGE_FROM[2]), "ｱ" + std::string(19, ' '));
  EXPECT_EQ(rt::utf8(RANGE_TO[2]), "ｲア" + times("ﾟ", 17));
}

TEST_F(CriteriaTest, ScreenShowsLabelsNamesValuesAndUnderlines) {
  KBN_NAME1[1] = rt::cp932("得意先");
  KBN_NAME2[10] = rt::cp932("とても長い区分の名称です");
  KBN_NAME3[5] = rt::cp932("年賀状送付");
  mc::criteria_draw(true);
  RANGE_SHOW();
  struct Expect {
    int col, row;
    const char* text;
  } cells[] = {
      {2, 6, "取引先名ＣＤ  :  000000                ～  999999"},
      {2, 8, "＜カナ索引＞  :                        ～  ﾟﾟﾟﾟﾟﾟﾟﾟﾟﾟﾟﾟﾟﾟﾟﾟﾟﾟﾟﾟ"},
      {2, 10, "住所名称ＣＤ  :  00000                 ～  99999"},
      {2, 12, "郵便番号<〒>  :                        ～  ﾟﾟﾟﾟﾟﾟﾟﾟ"},
      {2, 14, "電話番号<℡>  :"},
      {2, 16, "ＦＡＸ番号・  :"},
      {2, 18, "得意先        :  0 ～ 1"},
      {28, 27, "とても長い区分:"},  // the rest of the name lies under the values
      {45, 27, "0"},
      {47, 27, "～"},
      {50, 27, "1"},
      {54, 22, "年賀状送付    :  0 ～ 1"},
  };
  for (const Expect& e : cells) {
    std::string want = rt::cp932(e.text);
    EXPECT_EQ(rt::utf8(tk::text_at(e.col, e.row, static_cast<int>(want.size()))), e.text);
  }
  // A solid underline under item 2's from field, none under the label.
  int cw = console::cell_width(), ch = console::cell_height();
  EXPECT_NE(tk::pixel(19 * cw + 3, 9 * ch - 1), tk::pixel(5 * cw, 9 * ch - 1));
  EXPECT_NE(tk::pixel(76 * cw + 3, 28 * ch - 1), 0u);  // slot 10, group 3 to field
}

// A partner's fields as REC_TRH leaves them, default criteria unless a case changes them.
struct Partner {
  std::string cd = "000100", kana = std::string(20, ' '), adrcd = "13101", zip = "100-0001",
              tel = "03-0000-0000", fax = "03-0000-0001";
  std::string kbn1 = "00000000000", kbn2 = "00000000000", kbn3 = "00000000000";
};

std::string field(const std::string& bytes, size_t width) { return rt::fit_width(bytes, width); }

void move_in(const Partner& p) {
  TRH_CD = p.cd;
  TRH_KANA = field(p.kana, 20);
  TRH_ADRCD = p.adrcd;
  TRH_ZIP = field(p.zip, 8);
  TRH_TEL = field(p.tel, 20);
  TRH_FAX = field(p.fax, 20);
  for (int s = 0; s <= 10; ++s) {
    TRH_KBN1[s] = p.kbn1.substr(s, 1);
    TRH_KBN2[s] = p.kbn2.substr(s, 1);
    TRH_KBN3[s] = p.kbn3.substr(s, 1);
  }
}

TEST_F(CriteriaTest, SelectChkComparesUnsignedBytesWithBothBoundsIncluded) {
  struct Case {
    const char* name;
    void (*criteria)();
    Partner partner;
    int16_t selected;
  } cases[] = {
      {"half-width kana, defaults", [] {}, {.kana = rt::cp932("ｶﾜｾﾐ")}, 1},
      {"lead byte 0x83 lies inside the default range", [] {}, {.kana = rt::cp932("アオバ")}, 1},
      {"lead byte 0x9F lies inside", [] {}, {.kana = "\x9F\x40"}, 1},
      {"lead byte 0xE0 lies above", [] {}, {.kana = "\xE0\x40"}, 0},
      {"lead byte 0xEA lies above", [] {}, {.kana = "\xEA\x40"}, 0},
      {"a control byte lies below", [] {}, {.kana = "\x1F"}, 0},
      {"20 bytes 0xDF equal the default top", [] {}, {.kana = std::string(20, '\xDF')}, 1},
      {"blank telephone equals the default bottom", [] {}, {.tel = ""}, 1},
      {"telephone starting with 0xE0 lies above", [] {}, {.tel = "\xE0\x40"}, 0},
      {"code at the range's bottom",
       [] {
         RANGE_FROM[1] = "000100";
         RANGE_TO[1] = "000200";
       },
       {.cd = "000100"},
       1},
      {"code at the range's top",
       [] {
         RANGE_FROM[1] = "000100";
         RANGE_TO[1] = "000200";
       },
       {.cd = "000200"},
       1},
      {"code below the range",
       [] {
         RANGE_FROM[1] = "000100";
         RANGE_TO[1] = "000200";
       },
       {.cd = "000099"},
       0},
      {"code above the range",
       [] {
         RANGE_FROM[1] = "000100";
         RANGE_TO[1] = "000200";
       },
       {.cd = "000201"},
       0},
      {"kana equal to a one-text range",
       [] { RANGE_FROM[2] = RANGE_TO[2] = field(rt::cp932("ｱｲｳ"), 20); },
       {.kana = rt::cp932("ｱｲｳ")},
       1},
      {"kana going on where the range has blanks",
       [] { RANGE_FROM[2] = RANGE_TO[2] = field(rt::cp932("ｱｲｳ"), 20); },
       {.kana = rt::cp932("ｱｲｳｴ")},
       0},
      {"address at the top", [] { RANGE_TO[3] = "13101"; }, {.adrcd = "13101"}, 1},
      {"address above the top", [] { RANGE_TO[3] = "13101"; }, {.adrcd = "13102"}, 0},
      {"postal code below the bottom", [] { RANGE_FROM[4] = "200-0000"; }, {.zip = "100-0001"}, 0},
      {"fax outside its range", [] { RANGE_TO[6] = field("03-0000-0000", 20); }, {}, 0},
      {"flag set, range 1 to 1", [] { KBN_FROM2[3].assign(1, '1'); }, {.kbn2 = "00010000000"}, 1},
      {"flag clear, range 1 to 1", [] { KBN_FROM2[3].assign(1, '1'); }, {}, 0},
      {"flag set, range 0 to 0", [] { KBN_TO3[10].assign(1, '0'); }, {.kbn3 = "00000000001"}, 0},
      {"flag clear, range 0 to 0", [] { KBN_TO3[10].assign(1, '0'); }, {}, 1},
      {"slot 0 is never tested", [] { KBN_FROM1[1].assign(1, '0'); }, {.kbn1 = "90000000000"}, 1},
  };
  for (const Case& c : cases) {
    SetUp();
    c.criteria();
    move_in(c.partner);
    SELECT_CHK();
    EXPECT_EQ(SELECT_OK, c.selected) << c.name;
  }
  // The list form leaves the fax range out.
  SetUp();
  mc::criteria_form_set({5, false});
  RANGE_TO[6] = field("03-0000-0000", 20);
  move_in({});
  SELECT_CHK();
  EXPECT_EQ(SELECT_OK, 1);
}

}  // namespace
