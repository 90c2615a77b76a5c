// Glyph images of the console font: each CP932 character rendered once by FreeType into a
// coverage bitmap exactly the size of its cells (1 or 2 cells wide, one cell high), with the
// baseline placed so that ascent and descent fit the cell; later requests come from a cache.
// Text cells use smooth (anti-aliased) images; characters drawn as pixels use solid ones,
// rendered by the font's own one-bit rasteriser so that a stroke thinner than a pixel still
// keeps a pixel.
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
