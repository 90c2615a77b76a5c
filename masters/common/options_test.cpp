// Command-line switches and directory prefixes: what each command line chooses.
#include <gtest/gtest.h>

#include "masters/common/options.h"
#include "platform/runtime/cp932.h"

namespace {

TEST(OptionSet, CommandLinesChooseFontSizeAndColours) {
  const std::string mincho = rt::cp932("ＭＳ 明朝"), gothic = rt::cp932("ＭＳ ゴシック");
  struct Case {
    std::string cl;
    float size;
    const std::string& font;
    int fcolor, bcolor, xcolor;
  } cases[] = {
      {"", 16, mincho, 7, 0, 15},
      {"/FS:20 /FS:14", 20, mincho, 7, 0, 15},  // the largest wins, not the last
      {"/FS:14 /FS:20", 20, mincho, 7, 0, 15},
      {"/FS:120", 12, mincho, 7, 0, 15},             // holds "/FS:12"
      {"/FS:16", 16, mincho, 7, 0, 15},              // no such switch
      {"/FN:1/CC:1", 16, gothic, 0, 15, 0},          // written together, both count
      {"/fn:1 /fs:24 /cc:1", 16, mincho, 7, 0, 15},  // lower case is not a switch
      {"x/FS:24y", 24, mincho, 7, 0, 15},            // found anywhere
      {"/FS:22 /FS:12 /FS:18", 22, mincho, 7, 0, 15},
  };
  for (const auto& c : cases) {
    mc::ConsoleOptions o = mc::parse_options(c.cl);
    EXPECT_EQ(o.font_size, c.size) << c.cl;
    EXPECT_EQ(o.font_name, c.font) << c.cl;
    EXPECT_EQ(o.fcolor, c.fcolor) << c.cl;
    EXPECT_EQ(o.bcolor, c.bcolor) << c.cl;
    EXPECT_EQ(o.xcolor, c.xcolor) << c.cl;
  }
}

TEST(OptionSet, NeverMatchesFromATrailByte) {
  // A double-byte character is stepped over whole; a lead byte without a trail byte
  // after it is a single byte, so the "/" right after it still starts a switch.
  std::string cl = rt::cp932("ソ/FS:18");
  EXPECT_EQ(mc::parse_options(cl).font_size, 18);
  std::string lead_then_switch = std::string("\x83") + "/FS:18";
  EXPECT_EQ(mc::parse_options(lead_then_switch).font_size, 18);
}

TEST(DrvSet, EmptyGivesCurrentDirectoryAndValuesStayUnchanged) {
  EXPECT_EQ(mc::drive_prefix(""), "./");
  EXPECT_EQ(mc::drive_prefix(" "), " ");          // one blank is not empty
  EXPECT_EQ(mc::drive_prefix("/data"), "/data");  // no separator added
  EXPECT_EQ(mc::drive_prefix("/data/"), "/data/");
}

}  // namespace
