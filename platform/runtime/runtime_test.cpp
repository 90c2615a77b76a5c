// Tests of the CP932 helpers and the integer conversions.
#include <gtest/gtest.h>

#include "platform/runtime/cp932.h"
#include "platform/runtime/number_text.h"
#include "platform/runtime/numconv.h"
#include "platform/runtime/test_support.h"

namespace {

TEST(Cp932, RoundTripKeepsWindowsExtensions) {
  // ～ － ① ㈱ exist in CP932 but not in plain Shift-JIS.
  std::string s = rt::cp932("取引先～－①㈱ABC");
  EXPECT_EQ(s.size(), 17u);  // seven double-byte characters and three ASCII
  EXPECT_EQ(rt::utf8(s), "取引先～－①㈱ABC");
}

TEST(Cp932, BadBytesBecomeReplacementCharacters) {
  EXPECT_EQ(rt::utf8(std::string("A\x81", 2)), "A\xEF\xBF\xBD");
}

TEST(Cp932, FitWidthNeverSplitsADoubleByteCharacter) {
  struct Case {
    const char* in;
    size_t width;
    const char* out;
  } cases[] = {{"取引先", 5, "取引 "},
               {"取引先", 6, "取引先"},
               {"AB", 4, "AB  "},
               {"A取", 2, "A "},
               {"", 3, "   "}};
  for (const auto& c : cases)
    EXPECT_EQ(rt::fit_width(rt::cp932(c.in), c.width), rt::cp932(c.out)) << c.in << " " << c.width;
}

TEST(NumberText, SignPlaceDigitsAndTrailingBlank) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {0, " 0 "},
      {16, " 16 "},
      {-3, "-3 "},
      {2.5, " 2.5 "},
      {-0.25, "-0.25 "},
      {123456789012, " 123456789012 "},
      // Small values keep their 15 significant digits in exponent form.
      {1.24331830600142e-11, " 1.24331830600142E-11 "},
      {-1.23456789012345e-5, "-1.23456789012345E-05 "},
      {1e-5, " 1E-05 "},
      {4.44089209850063e-16, " 4.44089209850063E-16 "},
      {1.23456789012345e-4, " 0.000123456789012345 "},  // still plain from 1E-04
      // Large values: plain below 1E+15, also when they only round up to it.
      {123456789012345, " 123456789012345 "},
      {999999999999999.9, " 1E+15 "},
      {-1.5e300, "-1.5E+300 "},
  };
  for (const Case& c : cases) EXPECT_EQ(rt::number_text(c.v), c.text) << c.v;
}

TEST(NumConv, HalvesAndOverflow) {
  EXPECT_EQ(TO_I16(2.5), 3);
  EXPECT_EQ(TO_I16(-2.5), -3);
  EXPECT_EQ(TO_I16_EVEN(2.5), 2);
  EXPECT_EQ(TO_I16(32767.4), 32767);
  for (double bad : {32767.5, -32768.5, 1e300, double(NAN), double(INFINITY)})
    EXPECT_EQ(testsupport::error_of([bad] { TO_I16(bad); }), 6) << bad;
}

}  // namespace
