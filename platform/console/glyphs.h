// Glyph images of the console font: each CP932 character rendered once by FreeType into a
// coverage bitmap exactly the size of its cells (1 or 2 cells wide, one cell high); later
// requests come from a cache. A cell's last pixel row is the underline row, where the
// programs' field underlines run, so glyphs are drawn in the rows above it: the font is
// rendered at its own size on a baseline at its ascent share of the cell; a glyph that
// reaches out of its cells or into the underline row is moved inside, and one taller than
// the rows above the underline row is rendered that much smaller down (its width kept).
// Ruled lines (box drawing) join their neighbours as in any terminal: they are drawn as
// strokes from the cell's edges to its centre, the font's thickness, an upright one through
// every pixel row and one across through every pixel column.
// Text cells use smooth (anti-aliased) images; characters drawn as pixels use solid ones,
// rendered by the font's own one-bit rasteriser so that a stroke thinner than a pixel still
// keeps a pixel. A smooth image that hinting left without ink (the thin bar of "_" at some
// sizes) is the solid one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace console {

// Smooth: coverage 0..255; solid: every pixel 0 or 255.
enum class GlyphStyle : uint8_t { kSmooth, kSolid };

struct GlyphImage {
  int w = 0, h = 0;
  std::vector<uint8_t> alpha;  // w x h coverage 0..255, row by row
};

class Glyphs {
 public:
  Glyphs();
  ~Glyphs();
  // Loads the font named NAME (CP932) at SIZE pixels; cells are SIZE/2 x SIZE. Returns
  // false (and keeps drawing blanks) when no font file is found.
  bool load(const std::string& cp932_name, int size);
  int cell_w() const { return size_ / 2; }
  int cell_h() const { return size_; }
  // The rows a glyph may ink: all but the cell's last (the underline row), which only
  // ruled lines reach.
  int text_rows() const { return size_ > 1 ? size_ - 1 : 1; }
  // The image of the character with CP932 code CODE (one byte, or lead << 8 | trail),
  // CELLS (1 or 2) wide.
  const GlyphImage& get(uint16_t code, int cells, GlyphStyle style = GlyphStyle::kSmooth);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int size_ = 16;
  std::string name_;
  std::unordered_map<uint32_t, GlyphImage> cache_;
};

}  // namespace console
