// Font lookup through fontconfig, with the system's font-name aliases loaded in memory.
#include "platform/runtime/fonts.h"

#include <fontconfig/fontconfig.h>

#include <mutex>

#include "platform/runtime/cp932.h"

namespace rt {
namespace {

// Each pair links the UTF-8 form of a system font name to an installed family; font_alias()
// compares names against it, and load_font_aliases() writes one fontconfig alias rule per pair.
struct Alias {
  const char* name;    // UTF-8 form of the system's font name
  const char* family;  // the installed family it maps to
};
const Alias kAliases[] = {
    {"ＭＳ ゴシック", "IPAGothic"},
    {"ＭＳ 明朝", "IPAMincho"},
    {"ＭＳ Ｐゴシック", "IPAPGothic"},
    {"ＭＳ Ｐ明朝", "IPAPMincho"},
};

}  // namespace

void load_font_aliases() {
  static std::once_flag once;
  // call_once makes sure the rules are parsed into the current configuration only once per
  // process, even when several threads call this.
  std::call_once(once, [] {
    FcInit();
    FcConfig* cfg = FcConfigGetCurrent();
    std::string xml =
        "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig>";
    for (const Alias& a : kAliases)
      xml += std::string("<alias binding=\"same\"><family>") + a.name +
             "</family><prefer><family>" + a.family + "</family></prefer></alias>";
    xml += "</fontconfig>";
    FcConfigParseAndLoadFromMemory(cfg, reinterpret_cast<const FcChar8*>(xml.c_str()), FcFalse);
  });
}

std::string font_alias(const std::string& cp932_name) {
  // kAliases holds UTF-8, so the CP932 bytes are converted first; a bad byte becomes U+FFFD and
  // then matches no entry, giving "".
  std::string name = utf8(cp932_name);
  for (const Alias& a : kAliases)
    if (name == a.name) return a.family;
  return "";
}

FontFile font_file(const std::string& cp932_name) {
  static std::mutex mu;
  std::lock_guard<std::mutex> lock(mu);
  load_font_aliases();
  FcConfig* cfg = FcConfigGetCurrent();
  std::string name = utf8(cp932_name);
  std::string alias = font_alias(cp932_name);
  FcPattern* pat = FcPatternCreate();
  // An alias asks for its installed family directly; any other name goes to fontconfig as it is.
  FcPatternAddString(pat, FC_FAMILY,
                     reinterpret_cast<const FcChar8*>((alias.empty() ? name : alias).c_str()));
  FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  // Both substitutions must run before FcFontMatch, so that the alias rules and defaults apply.
  FcConfigSubstitute(cfg, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcPattern* match = FcFontMatch(cfg, pat, &res);
  FontFile out;
  // With no match, out keeps an empty path and family and index 0.
  if (match) {
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
      out.path = reinterpret_cast<const char*>(file);
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
      out.family = reinterpret_cast<const char*>(family);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out.index = index;
    // The strings fetched from match point into it, so they are copied into out before match is
    // destroyed.
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  return out;
}

}  // namespace rt
