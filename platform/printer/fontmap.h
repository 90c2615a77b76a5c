// Print fonts: a face name as the programs give it (CP932, "ＭＳ 明朝", "ＭＳ ゴシック")
// resolved to a font file by the system's font lookup (the IPA fonts for those names:
// fixed-pitch, a double-byte character twice as wide as a single-byte one, so printed
// text keeps its columns) and loaded as a Cairo face once for the process.
#pragma once

#include <cairo.h>

#include <string>
#include <string_view>

namespace prn {

struct PrintFace {
  cairo_font_face_t* face = nullptr;  // owned by the cache, never freed
  double ascent = 0.88;               // baseline below the cell top, as a fraction of the font size
  std::string file;                   // the font file, for tests and messages
};

// The face for FACE_NAME (CP932).
const PrintFace& print_face(std::string_view face_name);

}  // namespace prn
