// Print fonts: a face name as the programs give it (CP932, "ＭＳ 明朝", "ＭＳ ゴシック")
// resolved to an installed font through fontconfig. The Mincho and Gothic names map to
// the IPA fonts, which are fixed-pitch like the originals; any other name is looked up
// as a family, with IPA Mincho behind it. Faces are loaded once and kept for the process.
#pragma once

#include <cairo.h>

#include <string>
#include <string_view>

namespace prn {

struct PrintFace {
  cairo_font_face_t* face = nullptr;  // owned by the cache, never freed
  double ascent = 0.88;  // baseline below the cell top, as a fraction of the font size
  std::string file;      // the font file, for tests and messages
};

// The face for FACE_NAME (CP932).
const PrintFace& print_face(std::string_view face_name);

// The fontconfig family a face name stands for ("IPAMincho" for "ＭＳ 明朝").
std::string family_for(std::string_view face_name);

}  // namespace prn
