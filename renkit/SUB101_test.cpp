// Tests of the print routines on the recording printer: exact twip positions from the
// cell origin rule, the job start and end, line advance, even spacing, underlines,
// numbers, magnified text, lines, boxes, arrows, super- and subscripts, unit symbols.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/printer/recording.h"
#include "platform/runtime/cp932.h"
#include "platform/runtime/test_support.h"
#include "renkit/renkit.h"
#include "renkit/renkit_test_kit.h"

namespace {

using prn::Op;
using K = Op::Kind;

using testsupport::error_of;

// The print routines take and record CP932 bytes, so expected texts are converted from this file's
// UTF-8 literals; results are turned back with rt::utf8 where they are compared as UTF-8.
std::string sj(const char* utf8) { return rt::cp932(utf8); }

// Each test gets a fresh console and a recording printer whose set-up panel answers with dialog_ok
// instead of asking the operator.
class Sub101Test : public ::testing::Test {
 protected:
  void SetUp() override {
    rktest::start();
    // The lambda captures this, so dialog_ok is read when a job starts, not here; a test can set
    // it to false before calling PRN_STT.
    log = rktest::record_prints([this](prn::JobSetup&) { return dialog_ok; });
  }
  void TearDown() override { PRN_OBJ.reset(); }

  // Starts a 10-point job and its first page, and forgets what that logged.
  void start(float size = 10) {
    // The grid widths come from G_PRN_FONT_SIZE, not from the SIZE argument, so the variable must
    // be set before PRN_STT.
    G_PRN_FONT_SIZE = size;
    int16_t paper = 9, orient = 1;
    ASSERT_EQ(PRN_STT(G_PRN_FONT_NAME, size, "DOC", paper, orient), 1);
    PRN_OBJ->start_page();
    // Clearing drops the busy and normal pointer entries and the begin-doc and begin-page entries,
    // so each test compares only the drawing it causes.
    log->ops.clear();
  }
  std::vector<Op> texts() const { return log->of(K::kText); }
  // "x,y" of every text drawn, for compact comparison.
  std::vector<std::string> text_xy() const {
    std::vector<std::string> v;
    for (const Op& op : texts())
      v.push_back(std::to_string(int(op.x1)) + "," + std::to_string(int(op.y1)));
    return v;
  }

  std::shared_ptr<prn::Recording> log;
  bool dialog_ok = true;
};

TEST_F(Sub101Test, JobStartSetsFontAndGridFromTheFontSizeVariable) {
  struct Case {
    float size, knj, w2, hh, sub;
  } cases[] = {{10, 200, 100, 200, 100}, {8.5, 170, 85, 170, 85}, {7.5, 150, 75, 150, 75}};
  for (const Case& c : cases) {
    start(c.size);
    EXPECT_FLOAT_EQ(G_PRN_KNJ_W, c.knj);
    EXPECT_FLOAT_EQ(G_PRN_W2, c.w2);
    EXPECT_FLOAT_EQ(G_PRN_HH, c.hh);
    EXPECT_FLOAT_EQ(G_PRN_SUB_OFS, c.sub);
    PRN_END();
  }
  // Another SIZE gives a font of that size on the grid of G_PRN_FONT_SIZE.
  G_PRN_FONT_SIZE = 10;
  int16_t paper = 9, orient = 2;
  ASSERT_EQ(PRN_STT(G_PRN_FONT_NAME, 12, "DOC", paper, orient), 1);
  EXPECT_FLOAT_EQ(G_PRN_W2, 100);
  EXPECT_FLOAT_EQ(PRN_OBJ->font().size, 12);
  EXPECT_EQ(PRN_OBJ->font().face, sj("ＭＳ 明朝"));
  EXPECT_EQ(PRN_OBJ->setup().orient, 2);
  // The face field is 32 bytes wide and blank-padded: "ＭＳ 明朝" is 9 bytes in CP932, and 23 blanks
  // follow it.
  EXPECT_EQ(std::string(G_PRN_FONT.face, 32), sj("ＭＳ 明朝") + std::string(23, ' '));
  // A half-size character sets the font back to G_PRN_FONT_SIZE, not to that SIZE.
  PRN_OBJ->start_page();
  PRN_SPR_CHR(0, 0, "2", 1);
  EXPECT_FLOAT_EQ(PRN_OBJ->font().size, 10);
}

TEST_F(Sub101Test, JobStartAndEndShowTheHourglassAroundTheirWork) {
  int16_t paper = 9, orient = 1;
  ASSERT_EQ(PRN_STT(G_PRN_FONT_NAME, 10, sj("取引先一覧"), paper, orient), 1);
  PRN_OBJ->start_page();
  PRN_OBJ->end_page();
  PRN_END();
  std::vector<std::string> seq;
  for (const Op& op : log->ops) seq.push_back(op.str());
  // The busy pointer surrounds begin-doc and finish only; page work runs with the normal pointer.
  EXPECT_EQ(seq, (std::vector<std::string>{"pointer busy", "begin-doc \"取引先一覧\"",
                                           "pointer normal", "begin-page", "end-page",
                                           "pointer busy", "finish", "pointer normal"}));
}

TEST_F(Sub101Test, CancelledJobStartReturns0AndResetsTheState) {
  dialog_ok = false;
  G_PRN_LINE = 5;
  PRN_ABT = 1;
  int16_t paper = 9, orient = 1;
  EXPECT_EQ(PRN_STT(G_PRN_FONT_NAME, 10, "DOC", paper, orient), 0);
  EXPECT_EQ(PRN_ABT, 0);
  EXPECT_EQ(G_PRN_LINE, 0);
  // A cancelled panel still clears PRN_ABT and G_PRN_LINE, but it draws nothing and leaves the
  // pointer alone.
  EXPECT_TRUE(log->ops.empty()) << log->dump();  // no document, no pointer change
}

TEST_F(Sub101Test, JobStartRefusesBadArguments) {
  struct Case {
    int16_t paper, orient;
    size_t doc_len;
  } cases[] = {{9, 3, 3}, {9, -1, 3}, {-1, 1, 3}, {9, 1, 32}};
  for (const Case& c : cases) {
    int16_t paper = c.paper, orient = c.orient;
    EXPECT_EQ(
        error_of([&] { PRN_STT(G_PRN_FONT_NAME, 10, std::string(c.doc_len, 'D'), paper, orient); }),
        5)
        << c.paper << " " << c.orient << " " << c.doc_len;
  }
  EXPECT_EQ(log->ops.back().str(), "pointer normal") << "no hourglass left after the error";
  PRN_OBJ.reset();
  // With no printer object, a print routine is error 91.
  EXPECT_EQ(error_of([] { PRN_LOCATE(0, 0); }), 91);
}

TEST_F(Sub101Test, LocateAndLineFeedFollowTheCellOriginRule) {
  start();
  PRN_LOCATE(0, 0);
  EXPECT_EQ(PRN_OBJ->current_x(), 0);
  EXPECT_EQ(PRN_OBJ->current_y(), 0);
  PRN_LOCATE(10, 3);
  EXPECT_EQ(PRN_OBJ->current_x(), 999);
  EXPECT_EQ(PRN_OBJ->current_y(), 599);
  G_PRN_LINE = 2;
  // 2 + 1.5 = 3.5 lines, and 3.5 × 200 − 1 = 699.
  PRN_LF(1.5);
  EXPECT_EQ(G_PRN_LINE, 3.5);
  EXPECT_EQ(PRN_OBJ->current_x(), 0);  // no minus 1 across
  EXPECT_EQ(PRN_OBJ->current_y(), 699);
  G_PRN_LINE = 2;
  ADD_G_PRN_LINE(-5);
  EXPECT_EQ(G_PRN_LINE, 0);
}

TEST_F(Sub101Test, StringPutsEveryCharacterOnTheColumnGrid) {
  start();
  G_PRN_LINE = 3;
  PRN_STR(10, 1, "ABC");
  EXPECT_EQ(text_xy(), (std::vector<std::string>{"999,599", "1099,599", "1199,599"}));
  EXPECT_EQ(G_PRN_LINE, 4);
  log->ops.clear();
  G_PRN_LINE = 3;
  PRN_STR(10, 0, sj("取A"));
  ASSERT_EQ(texts().size(), 2u);
  EXPECT_EQ(texts()[0].text, sj("取"));
  // A full-width character takes two columns, so "取" spans 999 to 1199.
  EXPECT_EQ(texts()[1].x1, 1199);  // the A two columns on
  log->ops.clear();
  PRN_STR(10, 0.5, "");
  EXPECT_TRUE(texts().empty());
  EXPECT_EQ(G_PRN_LINE, 3.5);
}

// The pieces are spread over WIDTH columns. For example, "取引先" in 10 columns gives 1000 twips;
// three 200-twip kanji use 600, which leaves two gaps of 200, so the step is 400 (999, 1399,
// 1799). A single piece is centred: "＊" in 6 columns gives (600 − 200) / 2 = 200, so x = 1000 +
// 200. "取" in 1 column gives a gap of (100 − 200) / 2 = −50. Outer blanks are dropped before
// spacing.
TEST_F(Sub101Test, EvenSpacingCases) {
  struct Case {
    const char* text;
    int16_t width;
    std::vector<std::string> xy;  // where each piece is drawn, on line 3
    std::vector<const char*> pieces;
  } cases[] = {
      {"＊", 6, {"1200,599"}, {"＊"}},  // centred, no minus 1
      {"取引先", 10, {"999,599", "1399,599", "1799,599"}, {"取", "引", "先"}},
      {"ABCDEFG", 4, {"999,599", "1099,599", "1199,599", "1299,599"}, {"A", "B", "C", "D"}},
      {"　　", 6, {}, {}},
      {"　Ａ　", 6, {"1200,599"}, {"Ａ"}},
      {"取", 1, {"950,599"}, {"取"}},  // not cut, gap -50
      {"AB", 2, {"999,599", "1099,599"}, {"A", "B"}},
      {" A B ", 5, {"999,599", "1199,599", "1399,599"}, {"A", " ", "B"}},  // inner blank kept
      // Blanks are whole characters: the 0x81 0x40 inside "メ@" is not a full-width blank.
      {"メ@", 10, {"999,599", "1899,599"}, {"メ", "@"}},
      // Cut to the width without splitting a character.
      {"取引先", 3, {"999,599"}, {"取"}},
  };
  for (const Case& c : cases) {
    start();
    G_PRN_LINE = 3;
    int16_t width = c.width;
    PRN_STR_KINTO(10, 1, sj(c.text), width);
    EXPECT_EQ(text_xy(), c.xy) << c.text << " in " << c.width << "\n" << log->dump();
    std::vector<std::string> pieces;
    for (const Op& op : texts()) pieces.push_back(rt::utf8(op.text));
    EXPECT_EQ(pieces, std::vector<std::string>(c.pieces.begin(), c.pieces.end())) << c.text;
    EXPECT_EQ(G_PRN_LINE, 4) << c.text;
  }
}

// The underline runs on the bottom of the line, (3 + 1) × 200 − 1 = 799, and spans 3 half-width
// columns, 999 to 1299. The text goes out as one piece.
TEST_F(Sub101Test, UnderlineRunsAlongTheBottomOfTheLine) {
  start();
  G_PRN_LINE = 3;
  PRN_UNDER(10, 1, "ABC");
  auto lines = log->of(K::kLine);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].str(), "line (999, 799)-(1299, 799) style 0");
  ASSERT_EQ(texts().size(), 1u);
  EXPECT_EQ(texts()[0].str(), "text (999, 599) size 10 x1 y1 \"ABC\"");
  EXPECT_EQ(G_PRN_LINE, 4);
}

TEST_F(Sub101Test, NumberIsFormattedThroughThePicture) {
  start();
  PRN_NUM(5, 1, "####.##", -12.5);
  std::string s;
  // The pieces are joined, so the comparison holds however PRN_NUM splits its drawing.
  for (const Op& op : texts()) s += op.text;
  EXPECT_EQ(s, NUM_PIC("####.##", -12.5));
  EXPECT_EQ(texts()[0].x1, 499);
  EXPECT_EQ(G_PRN_LINE, 1);
}

TEST_F(Sub101Test, MagnificationRoundsHalvesAwayFromZero) {
  start();
  G_PRN_LINE = 1;
  // 2.5 rounds to 3 and 1.4 to 1; the line then moves by 2, to 3.
  PRN_EXPAND(2, 2, "A", 2.5, 1.4);
  ASSERT_EQ(texts().size(), 1u);
  EXPECT_EQ(texts()[0].str(), "text (199, 199) size 10 x3 y1 \"A\"");
  EXPECT_EQ(G_PRN_LINE, 3);
  // A magnification of 40000 is run-time error 6.
  EXPECT_EQ(error_of([] { PRN_EXPAND(0, 0, "A", 40000, 1); }), 6);
}

TEST_F(Sub101Test, LinesAndBoxes) {
  start();
  PRN_LINE(0, 0, 10, 0, 0);
  PRN_LINE(10, 3, 20, 3, 1);
  // Styles outside 0..5 draw nothing at all, and the box spans 80 columns by 40 lines, to (7999,
  // 7999).
  PRN_LINE(10, 3, 20, 3, 6);   // nothing
  PRN_LINE(10, 3, 20, 3, -1);  // nothing
  PRN_LINE(1, 1, 2, 2, 5);     // the invisible pen is still a line on the printer
  PRN_LINE_BOX(0, 0, 80, 40, 0);
  std::vector<std::string> seq;
  for (const Op& op : log->ops) seq.push_back(op.str());
  EXPECT_EQ(seq, (std::vector<std::string>{
                     "line (0, 0)-(999, 0) style 0", "line (999, 599)-(1999, 599) style 1",
                     "line (99, 199)-(199, 399) style 5", "box (0, 0)-(7999, 7999) style 0"}));
}

TEST_F(Sub101Test, ArrowHeads) {
  struct Case {
    float x1, y1, x2, y2, len;
    // The barbs start at (X1, Y1). For a shaft along an axis, each barb goes 40 twips back along
    // the shaft and 20 twips across it: 0.2 line = 40 twips, 0.2 column = 20 twips.
    std::vector<std::array<float, 2>> barb_ends;  // in columns and lines
  } cases[] = {
      {10, 5, 10, 10, 1, {{9.8f, 5.2f}, {10.2f, 5.2f}}},
      {10, 5, 10, 10, 7, {{9.8f, 5.2f}, {10.2f, 5.2f}}},  // LEN has no effect
      {10, 5, 10, 0, 1, {{9.8f, 4.8f}, {10.2f, 4.8f}}},
      {10, 5, 4, 5, 1, {{9.6f, 4.9f}, {9.6f, 5.1f}}},
      {0, 0, 4, 2, 1, {{0.894427f, 0.894427f}, {1.788854f, 0.447214f}}},
      {0, 0, 4, 2, 2, {{1.788854f, 1.788854f}, {3.577709f, 0.894427f}}},  // LEN scales the barbs
      {4, 2, 0, 0, 1, {{3.105573f, 1.105573f}, {2.211146f, 1.552786f}}},  // head at the far end
  };
  for (const Case& c : cases) {
    start();
    PRN_ARROW(c.x1, c.y1, c.x2, c.y2, c.len);
    auto lines = log->of(K::kLine);
    ASSERT_EQ(lines.size(), 3u) << log->dump();
    // The shaft end follows the cell origin rule, including the clamp at 0; the barb ends get no
    // clamp here.
    EXPECT_NEAR(lines[0].x2, std::max(0.0f, c.x2 * 100 - 1), 0.01);
    EXPECT_NEAR(lines[0].y2, std::max(0.0f, c.y2 * 200 - 1), 0.01);
    for (int i = 0; i < 2; ++i) {
      const Op& b = lines[i + 1];
      EXPECT_NEAR(b.x1, std::max(0.0f, c.x1 * 100 - 1), 0.01);
      EXPECT_NEAR(b.y1, std::max(0.0f, c.y1 * 200 - 1), 0.01);
      EXPECT_NEAR(b.x2, c.barb_ends[i][0] * 100 - 1, 0.1) << b.str();
      EXPECT_NEAR(b.y2, c.barb_ends[i][1] * 200 - 1, 0.1) << b.str();
      EXPECT_EQ(b.pen.style, 0);
    }
  }
  start();
  // A shaft of 0.5 twip in each direction produces no shaft and no barbs.
  PRN_ARROW(3, 3, 3.005f, 3.005f, 1);
  EXPECT_TRUE(log->ops.empty());
}

TEST_F(Sub101Test, UnitSymbolsPutAHalfSizeDigitAfterTheBase) {
  start();
  G_PRN_LINE = 3;
  // Each base letter takes a column of its own, and the digit is a full-width character at half
  // the point size, placed in the next column.
  PRN_U_MM2(10, 1);
  EXPECT_EQ(log->dump(),
            "text (999, 599) size 10 x1 y1 \"m\"\n"
            "text (1099, 599) size 10 x1 y1 \"m\"\n"
            "text (1199, 599) size 5 x1 y1 \"２\"\n");
  EXPECT_EQ(G_PRN_LINE, 4);
  EXPECT_FLOAT_EQ(PRN_OBJ->font().size, 10);  // the size is back for the next text
  log->ops.clear();
  PRN_U_KGFPM3(10, 0);
  ASSERT_EQ(texts().size(), 6u);
  // "kgf/m" has 5 letters, so the "３" lands at 999 + 5 × 100 = 1499.
  EXPECT_EQ(texts()[5].x1, 1499);
  EXPECT_EQ(texts()[5].text, sj("３"));
}

TEST_F(Sub101Test, EveryUnitSymbolPrintsItsBaseThenAHalfSizeDigit) {
  struct Case {
    void (*print)(float, float);
    const char* base;
    const char* sup;
  } cases[] = {
      {PRN_U_MM2, "mm", "２"},       {PRN_U_CM2, "cm", "２"},
      {PRN_U_M2, "m", "２"},         {PRN_U_MM3, "mm", "３"},
      {PRN_U_CM3, "cm", "３"},       {PRN_U_M3, "m", "３"},
      {PRN_U_MM4, "mm", "４"},       {PRN_U_CM4, "cm", "４"},
      {PRN_U_M4, "m", "４"},         {PRN_U_KGPCM2, "kg/cm", "２"},
      {PRN_U_TPCM2, "t/cm", "２"},   {PRN_U_KGPM2, "kg/m", "２"},
      {PRN_U_TPM2, "t/m", "２"},     {PRN_U_KGPCM3, "kg/cm", "３"},
      {PRN_U_TPCM3, "t/cm", "３"},   {PRN_U_KGPM3, "kg/m", "３"},
      {PRN_U_TPM3, "t/m", "３"},     {PRN_U_KGFPCM2, "kgf/cm", "２"},
      {PRN_U_TFPCM2, "tf/cm", "２"}, {PRN_U_KGFPM2, "kgf/m", "２"},
      {PRN_U_TFPM2, "tf/m", "２"},   {PRN_U_KGFPCM3, "kgf/cm", "３"},
      {PRN_U_TFPCM3, "tf/cm", "３"}, {PRN_U_KGFPM3, "kgf/m", "３"},
      {PRN_U_TFPM3, "tf/m", "３"},   {PRN_U_NPMM2, "N/mm", "２"},
      {PRN_U_KNPMM2, "kN/mm", "２"}, {PRN_U_NPM2, "N/m", "２"},
      {PRN_U_KNPM2, "kN/m", "２"},   {PRN_U_KNPM3, "kN/m", "３"},
  };
  for (const Case& c : cases) {
    start();
    G_PRN_LINE = 3;
    c.print(10, 1);
    std::string want;
    std::string base = c.base;
    // i runs one past the base, and that last pass builds the half-size digit entry.
    for (size_t i = 0; i <= base.size(); ++i) {
      bool sup = i == base.size();
      want += "text (" + std::to_string(999 + 100 * i) + ", 599) size " + (sup ? "5" : "10") +
              " x1 y1 \"" + (sup ? std::string(c.sup) : base.substr(i, 1)) + "\"\n";
    }
    EXPECT_EQ(log->dump(), want) << c.base << c.sup;
    EXPECT_EQ(G_PRN_LINE, 4) << c.base << c.sup;
  }
}

TEST_F(Sub101Test, SuperAndSubscriptPositions) {
  start();
  G_PRN_LINE = 3;
  // A subscript drops by G_PRN_SUB_OFS, 100 twips, to 699. The superscript type 2 draws only the
  // first character, "A", at double width.
  PRN_SUB_CHR(10, 0, sj("２"), 1);
  PRN_SPR_CHR(10, 0, "ABC", 2);
  EXPECT_EQ(log->dump(),
            "text (999, 699) size 5 x1 y1 \"２\"\n"
            "text (999, 599) size 5 x2 y1 \"A\"\n");
  log->ops.clear();
  PRN_SPR_STR(10, 0, "12", 1);
  PRN_SUB_STR(10, 0, "12", 2);
  // Half-size half-width characters step 50 twips (999, 1049), and type 2 doubles that step to 100
  // on the subscript line.
  EXPECT_EQ(text_xy(), (std::vector<std::string>{"999,599", "1049,599", "999,699", "1099,699"}));
  log->ops.clear();
  int16_t type = 2;
  PRN_M_SPR(0, 1, "X", sj("２"), "Y", type);
  // The full-width "２" at half size is 100 twips, doubled to 200 by type 2, so "Y" starts at 99 +
  // 200 = 299.
  EXPECT_EQ(text_xy(), (std::vector<std::string>{"0,599", "99,599", "299,599"}));
  EXPECT_EQ(texts()[1].mx, 2);
  log->ops.clear();
  type = 1;
  PRN_M_SUB(0, 0, "H", "2", "O", type);
  // M_SPR advanced the line to 4 (799). The subscript sits 100 lower, at 899, and "O" follows the
  // 50-twip half-size "2" at 149.
  EXPECT_EQ(text_xy(), (std::vector<std::string>{"0,799", "99,899", "149,799"}));
  // The size drops to 5 for the mixed script, and then goes back to 10 for the next text.
  EXPECT_FLOAT_EQ(PRN_OBJ->font().size, 10);
}

}  // namespace
