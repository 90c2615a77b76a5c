// Face name -> font file (rt::font_file) -> Cairo font face, cached by name.
#include "platform/printer/fontmap.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>

#include "platform/runtime/fonts.h"

namespace prn {
namespace {

// Resolves NAME through rt::font_file and falls back to the "IPAMincho" file when no path comes
// back. The face is made from a fontconfig pattern that holds the file and the face index within
// it.
PrintFace load(const std::string& name) {
  PrintFace pf;
  rt::FontFile ff = rt::font_file(name);
  if (ff.path.empty()) ff = rt::font_file("IPAMincho");
  pf.file = ff.path;
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FILE, reinterpret_cast<const FcChar8*>(ff.path.c_str()));
  FcPatternAddInteger(pat, FC_INDEX, ff.index);
  pf.face = cairo_ft_font_face_create_for_pattern(pat);
  FcPatternDestroy(pat);

  // The cell is the font size high: the baseline sits at ascent / (ascent + descent).
  cairo_matrix_t m, ctm;
  // Extents are measured at size 1000, but only the ratio is kept, so it holds at any size. For
  // example, ascent 880 and descent 120 give 0.88. When both are zero, the default 0.88 stays.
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

// Each name is loaded once, under the mutex, and kept for good. A name that fell back is cached
// with the fallback face. std::less<> lets a string_view be looked up without building a string.
// Map nodes never move, so the returned reference stays valid.
const PrintFace& print_face(std::string_view face_name) {
  static std::mutex mu;
  static std::map<std::string, PrintFace, std::less<>> cache;
  std::lock_guard<std::mutex> lock(mu);
  auto it = cache.find(face_name);
  if (it != cache.end()) return it->second;
  return cache.emplace(std::string(face_name), load(std::string(face_name))).first->second;
}

}  // namespace prn
