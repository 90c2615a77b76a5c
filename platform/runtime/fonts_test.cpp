// Tests of the font-name lookup: the system's screen and print font names reach the IPA
// fonts through the aliases loaded in process, also for other fontconfig users.
#include "platform/runtime/fonts.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include "platform/runtime/cp932.h"

namespace {

TEST(FontFile, SystemFontNamesResolveToTheIpaFonts) {
  struct Case {
    const char* name;
    const char* family;
  } cases[] = {{"ＭＳ ゴシック", "IPAGothic"},
               {"ＭＳ 明朝", "IPAMincho"},
               {"ＭＳ Ｐゴシック", "IPAPGothic"},
               {"ＭＳ Ｐ明朝", "IPAPMincho"}};
  for (const Case& c : cases) {
    rt::FontFile f = rt::font_file(rt::cp932(c.name));
    EXPECT_EQ(f.family, c.family) << c.name;
    EXPECT_FALSE(f.path.empty()) << c.name;
    EXPECT_EQ(rt::font_alias(rt::cp932(c.name)), c.family);
  }
  EXPECT_EQ(rt::font_alias("IPAGothic"), "");
}

TEST(FontFile, AliasesServeOtherFontconfigUsers) {
  rt::load_font_aliases();
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("ＭＳ 明朝"));
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcPattern* match = FcFontMatch(nullptr, pat, &res);
  ASSERT_NE(match, nullptr);
  FcChar8* family = nullptr;
  FcPatternGetString(match, FC_FAMILY, 0, &family);
  EXPECT_STREQ(reinterpret_cast<const char*>(family), "IPAMincho");
  FcPatternDestroy(match);
  FcPatternDestroy(pat);
}

}  // namespace
