// Tests of module SUB000: character classes, number text and the fixed texts.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/runtime/cp932.h"
#include "renkit/renkit.h"

namespace {

TEST(CharClass, BoundariesAndOverlaps) {
  struct Case { int16_t c; int16_t ctl, ank, k1, k2; } cases[] = {
      {-1, 0, 0, 0, 0},   {0, -1, 0, 0, 0},    {31, -1, 0, 0, 0},   {32, 0, -1, 0, 0},
      {63, 0, -1, 0, 0},  {64, 0, -1, 0, -1},  {126, 0, -1, 0, -1}, {127, 0, 0, 0, 0},
      {128, 0, 0, 0, -1}, {129, 0, 0, -1, -1}, {159, 0, 0, -1, -1}, {160, 0, 0, 0, -1},
      {161, 0, -1, 0, -1}, {223, 0, -1, 0, -1}, {224, 0, 0, -1, -1}, {252, 0, 0, -1, -1},
      {253, 0, 0, 0, 0},  {255, 0, 0, 0, 0},   {256, 0, 0, 0, 0},   {-32768, 0, 0, 0, 0}};
  for (const auto& k : cases) {
    EXPECT_EQ(IS_CTL(k.c), k.ctl) << k.c;
    EXPECT_EQ(IS_ANK(k.c), k.ank) << k.c;
    EXPECT_EQ(IS_KANJI1(k.c), k.k1) << k.c;
    EXPECT_EQ(IS_KANJI2(k.c), k.k2) << k.c;
  }
}

TEST(NumPic, RightAlignsRoundsAndOverflows) {
  struct Case { const char* pic; double v; const char* out; } cases[] = {
      {"#####", 5, "    5"},
      {"#####", -5, "   -5"},
      {"###", 0, "  0"},
      {"######.##", 12.5, "    12.50"},
      {"##.##", -0.5, "-0.50"},
      {"###", 1234, "% 1234"},
      {"####.##", 0.5, "   0.50"},
      {"##", 9.5, "10"},              // half up carries into a new integer digit
      {"##", 99.5, "% 99.5"},         // ... which may no longer fit
      {"#.##", 2.675, "2.68"},        // rounds on the decimal digits, not the binary value
      {"#.##", 1.005, "1.01"},
      {"##", -12, "%-12"},            // the "-" needs a place of its own
      {"#.#", 0.04, "0.0"},
      {"###.##", 999.996, "% 999.996"},
      {"#", 0.25, "0"},
      {"##", -0.0, " 0"},             // negative zero prints as zero
      {"#.##", -0.001, "0.00"},       // a negative value that rounds to zero too
      {".##", 0.5, ".50"},
      {"###", 0.5, "  1"},
      {"#", 1e20, "% 100000000000000000000"},
      {"#", 0.5e-3 + 1234.5, "% 1234.5005"},
      {"##########.#####", 123456789.12345, " 123456789.12345"},
      {"###", -1234.5, "%-1234.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(NUM_PIC(c.pic, c.v), c.out) << c.pic << " " << c.v;
}

TEST(NumPic, OverflowFormHasNoZeroBeforeThePoint) {
  EXPECT_EQ(NUM_PIC("#", -0.5), "%-.5");
  EXPECT_EQ(NUM_PIC(".#", -0.05), "%-.05");
}

TEST(NumFmt, SignedZeroFilledTextOrAsterisks) {
  struct Case { double v; int16_t i, d; const char* out; } cases[] = {
      {12.5, 6, 2, "+000012.50"},
      {-3.14159, 2, 3, "-03.142"},
      {0, 1, 0, "+0"},
      {-0.0, 1, 0, "+0"},
      {123456, 3, 0, "****"},
      {-0.001, 2, 2, "-00.00"},      // the sign comes from the value before rounding
      {999.996, 3, 2, "*******"},
      {1000, 3, 2, "*******"},       // fits the width of the overflow form, still too wide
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
  for (const std::string* t : {&text_error(), &text_printing(), &text_endmsg(), &text_end_prg(),
                               &text_abt_prg(), &text_mov_nxt(), &text_mov_ret(), &text_stt_prn(),
                               &text_end_prn(), &text_stt_prc()})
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

}  // namespace
