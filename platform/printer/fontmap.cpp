// Face name -> fontconfig family -> cairo font face, cached by name.
#include "platform/printer/fontmap.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>

#include "platform/runtime/cp932.h"

namespace prn {
namespace {

bool has(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

PrintFace load(const std::string& family) {
  PrintFace pf;
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>("IPAMincho"));
  FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcPattern* match = FcFontMatch(nullptr, pat, &res);
  FcPatternDestroy(pat);
  if (!match) return pf;
  FcChar8* file = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
    pf.file = reinterpret_cast<const char*>(file);
  pf.face = cairo_ft_font_face_create_for_pattern(match);
  FcPatternDestroy(match);

  // The cell is the font size high: the baseline sits at ascent / (ascent + descent).
  cairo_matrix_t m, ctm;
  cairo_matrix_init_scale(&m, 1000, 1000);
  cairo_matrix_init_identity(&ctm);
  cairo_font_options_t* opt = cairo_font_options_create();
  cairo_scaled_font_t* sf = cairo_scaled_font_create(pf.face, &m, &ctm, opt);
  cairo_font_extents_t ext;
  cairo_scaled_font_extents(sf, &ext);
  if (ext.ascent + ext.descent > 0) pf.ascent = ext.ascent / (ext.ascent + ext.descent);
  cairo_scaled_font_destroy(sf);
  cairo_font_options_destroy(opt);
  return pf;
}

}  // namespace

std::string family_for(std::string_view face_name) {
  std::string name = rt::utf8(face_name);
  size_t n = name.find_last_not_of(' ');
  name.resize(n == std::string::npos ? 0 : n + 1);
  bool proportional = has(name, "Ｐ") || has(name, "MS P");
  if (has(name, "ゴシック") || has(name, "Gothic"))
    return proportional ? "IPAPGothic" : "IPAGothic";
  if (has(name, "明朝") || has(name, "Mincho") || name.empty())
    return proportional ? "IPAPMincho" : "IPAMincho";
  return name;
}

const PrintFace& print_face(std::string_view face_name) {
  static std::mutex mu;
  static std::map<std::string, PrintFace, std::less<>> cache;
  std::lock_guard<std::mutex> lock(mu);
  auto it = cache.find(face_name);
  if (it != cache.end()) return it->second;
  return cache.emplace(std::string(face_name), load(family_for(face_name))).first->second;
}

}  // namespace prn
