// Tests of module SUB000: character classes, number text and the fixed texts.
#include <cmath>

#include "platform/runtime/rt_error.h"
#include "renkit/editor_test_kit.h"

namespace {

TEST(CharClass, BoundariesAndOverlaps) {
  struct Case {
    int16_t c;
    int16_t ctl, ank, k1, k2;
  } cases[] = {{-1, 0, 0, 0, 0},    {0, -1, 0, 0, 0},    {31, -1, 0, 0, 0},   {32, 0, -1, 0, 0},
               {63, 0, -1, 0, 0},   {64, 0, -1, 0, -1},  {126, 0, -1, 0, -1}, {127, 0, 0, 0, 0},
               {128, 0, 0, 0, -1},  {129, 0, 0, -1, -1}, {159, 0, 0, -1, -1}, {160, 0, 0, 0, -1},
               {161, 0, -1, 0, -1}, {223, 0, -1, 0, -1}, {224, 0, 0, -1, -1}, {252, 0, 0, -1, -1},
               {253, 0, 0, 0, 0},   {255, 0, 0, 0, 0},   {256, 0, 0, 0, 0},   {-32768, 0, 0, 0, 0}};
  for (const auto& k : cases) {
    EXPECT_EQ(IS_CTL(k.c), k.ctl) << k.c;
    EXPECT_EQ(IS_ANK(k.c), k.ank) << k.c;
    EXPECT_EQ(IS_KANJI1(k.c), k.k1) << k.c;
    EXPECT_EQ(IS_KANJI2(k.c), k.k2) << k.c;
  }
}

TEST(NumPic, RightAlignsRoundsAndOverflows) {
  struct Case {
    const char* pic;
    double v;
    const char* out;
  } cases[] = {
      {"#####", 5, "    5"},
      {"#####", -5, "   -5"},
      {"###", 0, "  0"},
      {"######.##", 12.5, "    12.50"},
      {"##.##", -0.5, "-0.50"},
      {"###", 1234, "% 1234"},
      {"####.##", 0.5, "   0.50"},
      {"##", 9.5, "10"},        // half up carries into a new integer digit
      {"##", 99.5, "% 99.5"},   // ... which may no longer fit
      {"#.##", 2.675, "2.68"},  // rounds on the decimal digits, not the binary value
      {"#.##", 1.005, "1.01"},
      {"##", -12, "%-12"},  // the "-" needs a place of its own
      {"#.#", 0.04, "0.0"},
      {"###.##", 999.996, "% 999.996"},
      {"#", 0.25, "0"},
      {"##", -0.0, " 0"},        // negative zero prints as zero
      {"#.##", -0.001, "0.00"},  // a negative value that rounds to zero too
      {".##", 0.5, ".50"},
      {"###", 0.5, "  1"},
      {"#", 1e20, "% 100000000000000000000"},
      {"#", 0.5e-3 + 1234.5, "% 1234.5005"},
      {"##########.#####", 123456789.12345, " 123456789.12345"},
      {"###", -1234.5, "%-1234.5"},
      {"#####    ", 1234.56, " 1235    "},  // trailing blanks follow the number
      {"###   ", 92, " 92   "},
      {"###.##", 17.67f, " 17.67"},
  };
  for (const auto& c : cases) EXPECT_EQ(NUM_PIC(c.pic, c.v), c.out) << c.pic << " " << c.v;
}

TEST(NumPic, OverflowFormHasNoZeroBeforeThePoint) {
  EXPECT_EQ(NUM_PIC("#", -0.5), "%-.5");
  EXPECT_EQ(NUM_PIC(".#", -0.05), "%-.05");
}

TEST(NumFmt, SignedZeroFilledTextOrAsterisks) {
  struct Case {
    double v;
    int16_t i, d;
    const char* out;
  } cases[] = {
      {12.5, 6, 2, "+000012.50"},
      {-3.14159, 2, 3, "-03.142"},
      {0, 1, 0, "+0"},
      {-0.0, 1, 0, "+0"},
      {123456, 3, 0, "****"},
      {-0.001, 2, 2, "-00.00"},  // the sign comes from the value before rounding
      {999.996, 3, 2, "*******"},
      {1000, 3, 2, "*******"},  // fits the width of the overflow form, still too wide
      {999, 3, 0, "+999"},
      {-999.4, 3, 0, "-999"},
      {-999.5, 3, 0, "****"},
      {0.5, 1, 0, "+1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NUM_FMT(c.v, c.i, c.d), c.out) << c.v << " " << c.i << " " << c.d;
}

TEST(FixedTexts, ByteLengths) {
  using namespace sub000;
  for (const std::string* t :
       {&text_error(), &text_printing(), &text_endmsg(), &text_end_prg(), &text_abt_prg(),
        &text_mov_nxt(), &text_mov_ret(), &text_stt_prn(), &text_end_prn(), &text_stt_prc()})
    EXPECT_EQ(t->size(), 40u) << rt::utf8(*t);
  EXPECT_EQ(text_arg_error().size(), 18u);
  // The blank pair after "！！" in the printing text is a single-byte then a full-width blank.
  EXPECT_EQ(text_printing().substr(14, 3), std::string(" \x81\x40"));
}

TEST(JobLine, ColumnFromGridWidth) {
  EXPECT_EQ(sub000::job_col(80), 10);
  EXPECT_EQ(sub000::job_col(81), 11);  // 10.5 rounds away from zero
  EXPECT_EQ(sub000::job_col(100), 20);
}

// ---- The message and job lines on the headless console (80 x 25: job line on row 23).

using edtest::ConsoleTest;
constexpr int kJobRow = 23;

class Lines : public ConsoleTest {};

TEST_F(Lines, MessageWaitEndsOnAKeyTypedAhead) {
  keys("{!x}");  // pending before the wait starts; no further key in the script
  MSGWAIT(rt::cp932("  確認  "));
  EXPECT_EQ(screen(0, 0, 8), "  確認  ");
  EXPECT_EQ(console::inkey(), console::kNoKey);  // the key was consumed
}

TEST_F(Lines, MessageClearBlanksOnlyTheFirstFortyColumns) {
  console::locate(0, 0);
  console::print(std::string(50, 'X'));
  MSGCLS();
  EXPECT_EQ(screen(0, 0, 50), std::string(40, ' ') + std::string(10, 'X'));
  EXPECT_FALSE(console::cursor_visible());
}

TEST_F(Lines, ErrorLinesRunOnPastTheMessageLine) {
  keys("xy");
  MSGERR("PTEDIT", rt::RuntimeError(6, 123));
  std::string want = sub000::text_error() + " ERR = 6   ERL = 123   PTEDIT";
  EXPECT_EQ(console::row_bytes(0).substr(0, want.size()), want);
  EXPECT_EQ(console::cursor_row(), 1);  // the line was ended
  MSGRECM("PTVIEW", -4, 11);
  want = sub000::text_error() + " STAT =-4   RECM = 11   PTVIEW";
  EXPECT_EQ(console::row_bytes(0).substr(0, want.size()), want);
}

TEST_F(Lines, JobLineInReverseThenBackToNormal) {
  JOBMSG(sub000::text_stt_prc());
  EXPECT_EQ(console::row_bytes(kJobRow).substr(10, 40), sub000::text_stt_prc());
  EXPECT_EQ(console::cell(10, kJobRow).mode, 5);
  EXPECT_EQ(console::cell(49, kJobRow).mode, 5);
  EXPECT_EQ(console::cell(50, kJobRow).mode, 4);
  EXPECT_EQ(console::display_mode(), 4);
  console::locate(70, kJobRow);
  console::print("99");
  JOBCLS();
  EXPECT_EQ(screen(0, kJobRow, 80), std::string(80, ' '));
  EXPECT_EQ(console::cell(10, kJobRow).mode, 4);
}

TEST_F(Lines, JobLineFollowsTheGridSize) {
  G_CRT_ROWS = 20;
  JOBPRINTING();
  EXPECT_EQ(console::row_bytes(18).substr(10, 40), sub000::text_printing());
}

TEST_F(Lines, YesQuestions) {
  struct Case {
    const char* keys;
    int16_t key;
  } cases[] = {
      {"{Enter}", 13},       {"0{Enter}", 13},      {"{Esc}", 27},
      {"{Up}", 30},          {"{Down}{Enter}", 13},  // cursor down asks again
      {"5{Enter}{Esc}", 27},                         // 5 is refused; the question reads on
      {"{!9}{Enter}", 13},                           // a key typed ahead is not an answer
  };
  struct Routine {
    int16_t (*ask)();
    const std::string& text;
  } routines[] = {
      {SURE_END_PRG, sub000::text_end_prg()}, {SURE_MOV_NXT, sub000::text_mov_nxt()},
      {SURE_MOV_RET, sub000::text_mov_ret()}, {SURE_STT_PRN, sub000::text_stt_prn()},
      {SURE_STT_PRC, sub000::text_stt_prc()},
  };
  for (const auto& r : routines) {
    for (const auto& c : cases) {
      SetUp();
      watch_row(kJobRow);
      keys(c.keys);
      EXPECT_EQ(r.ask(), c.key) << c.keys;
      ASSERT_FALSE(seen_.empty());
      EXPECT_EQ(seen_[0].substr(10, 40), r.text);                     // asked with its text
      EXPECT_EQ(cursors_[0], (Cursor{70, kJobRow, true})) << c.keys;  // at the answer cell
      EXPECT_EQ(screen(0, kJobRow, 80), std::string(80, ' ')) << c.keys;
    }
  }
}

TEST_F(Lines, YesQuestionShowsTheRefusedDigitAtTheAnswerCell) {
  watch_row(kJobRow);
  keys("5{Enter}{Esc}");
  SURE_END_PRG();
  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_EQ(seen_[2].substr(70, 1), "5");
}

TEST_F(Lines, AbnormalEndWaitsForEnterOnly) {
  watch_row(kJobRow);
  keys("{!a}{!b}x{Esc}{Enter}");
  SURE_ABT_PRG();
  ASSERT_EQ(seen_.size(), 3u);  // x, ESC and Enter were read; the keys typed ahead were not
  EXPECT_EQ(seen_[0].substr(10, 40), sub000::text_abt_prg());
  for (const auto& at : cursors_) EXPECT_EQ(at, (Cursor{70, kJobRow, false}));
  EXPECT_EQ(seen_[2].substr(70, 2), "  ");  // the answer cell is never written
  EXPECT_EQ(screen(10, kJobRow, 40), std::string(40, ' '));
  EXPECT_EQ(console::display_mode(), 4);
}

TEST_F(Lines, StopPrintingQuestion) {
  struct Case {
    const char* keys;
    int16_t answer;
  } cases[] = {
      {"1{Enter}", 1},
      {"{Enter}", 0},
      {"{Esc}{Up}{Down}1{Enter}", 1},  // ESC and the cursor keys ask again
      {"5{Enter}{Esc}0{Enter}", 0},    // 5 is refused
  };
  for (const auto& c : cases) {
    SetUp();
    watch_row(0);
    keys(c.keys);
    SURE_END_PRN();
    EXPECT_EQ(PRN_ABT, c.answer) << c.keys;
    EXPECT_EQ(console::beep_count(), 1) << c.keys;
    ASSERT_FALSE(seen_.empty());
    EXPECT_EQ(seen_[0].substr(0, 40), sub000::text_end_prn());
    EXPECT_EQ(cursors_[0], (Cursor{39, 0, true})) << c.keys;  // the answer in the last column
    EXPECT_EQ(screen(0, 0, 40), std::string(40, ' ')) << c.keys;
  }
}

TEST_F(Lines, EndQuestion) {
  struct Case {
    const char* keys;
    int16_t result;
  } cases[] = {{"{Enter}", 1}, {"{Up}", 0}, {"{Esc}{Enter}", 1}, {"{Down}{Esc}{Up}", 0}};
  for (const auto& c : cases) {
    SetUp();
    MSGMSG("OLD MESSAGE");
    keys(c.keys);
    EXPECT_EQ(END_SURE(), c.result) << c.keys;
    EXPECT_EQ(screen(0, 0, 40), std::string(40, ' '));
  }
}

TEST_F(Lines, ArgumentErrorBeepsShowsWaitsAndClears) {
  watch_row(0);
  keys("x");
  ARGERR();
  EXPECT_EQ(console::beep_count(), 1);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].substr(0, 18), sub000::text_arg_error());
  EXPECT_EQ(screen(0, 0, 40), std::string(40, ' '));
}

}  // namespace
