// Tests of the key buffer drain, the ESC scan and the input method switch on the headless
// console, including keys typed ahead and the composition font's face name.
#include "renkit/SUB004.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/console/testkit.h"
#include "platform/runtime/cp932.h"
#include "renkit/SUB003.h"
#include "renkit/renkit_test_kit.h"

namespace tk = console::testkit;

namespace {

TEST(KbClear, DropsEveryWaitingKeyButNoScriptedOne) {
  rktest::start(80, 25, "z");
  KB_CLEAR();  // nothing waits: returns at once
  for (int k : {int{'a'}, int{'b'}, 27, 13}) console::push_key(k);
  KB_CLEAR();
  EXPECT_EQ(console::inkey(), console::kNoKey);
  EXPECT_EQ(console::getkey(), 'z');  // the script's key is still there for the next wait
}

TEST(ScanEsc, FindsAnEscAmongAllWaitingKeysAndEmptiesTheBuffer) {
  struct Case {
    std::vector<int> keys;
    int16_t result;
  } cases[] = {
      {{}, 0},
      {{27}, 1},
      {{'a'}, 0},
      {{'a', 27}, 1},  // an ESC typed after another key stops printing too
      {{'a', 'b', 'c', 27}, 1},
      {{27, 'a', 'b'}, 1},
      {{13, 30, 31}, 0},
  };
  for (const Case& c : cases) {
    rktest::start(80, 25);
    for (int k : c.keys) console::push_key(k);
    EXPECT_EQ(SCAN_ESC(), c.result) << c.keys.size();
    EXPECT_EQ(console::inkey(), console::kNoKey);
  }
}

TEST(ScanEsc, SeesAnEscTypedAheadInTheScript) {
  rktest::start(80, 25, "{Enter}{!Esc}");
  EXPECT_EQ(console::getkey(), KC_ENTER);
  EXPECT_EQ(SCAN_ESC(), 1);
  EXPECT_EQ(SCAN_ESC(), 0);
}

TEST(FepOn, GivesTheConsoleFontToTheInputMethod) {
  rktest::start(80, 25);
  G_CRT_FONT_NAME = rt::cp932("ＭＳ ゴシック");
  G_CRT_FONT_SIZE = 20;
  FEP_ON();
  EXPECT_TRUE(console::ime_open());
  EXPECT_EQ(IME_FONT.lfHeight, 20);
  EXPECT_EQ(IME_FONT.lfWidth, 0);
  ASSERT_EQ(G_CRT_FONT_NAME.size(), 13u);
  EXPECT_EQ(std::memcmp(IME_FONT.lfFaceName, G_CRT_FONT_NAME.data(), 13), 0);
  for (int i = 13; i < 32; ++i) EXPECT_EQ(IME_FONT.lfFaceName[i], 0) << i;
  EXPECT_EQ(console::ime_font().height, 20);
  EXPECT_EQ(console::ime_font().face, G_CRT_FONT_NAME);
  FEP_ON();
  EXPECT_TRUE(console::ime_open());
  FEP_OFF();
  EXPECT_FALSE(console::ime_open());
  FEP_OFF();
  EXPECT_FALSE(console::ime_open());
}

TEST(FepOn, LongFontNameIsCutSoTheFaceEndsInANul) {
  struct Case {
    std::string name;
    size_t kept;
  } cases[] = {
      {std::string(40, 'A'), 31},
      {std::string(32, 'B'), 31},
      {std::string(31, 'C'), 31},
      {std::string(30, 'D') + rt::cp932("漢"), 30},  // the cut never splits a character
  };
  for (const Case& c : cases) {
    rktest::start(80, 25);
    G_CRT_FONT_NAME = c.name;
    FEP_ON();
    EXPECT_EQ(std::strlen(IME_FONT.lfFaceName), c.kept) << c.name;
    EXPECT_EQ(std::string(IME_FONT.lfFaceName), c.name.substr(0, c.kept));
  }
}

}  // namespace
