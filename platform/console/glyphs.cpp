// FreeType rendering of console glyphs into cell-sized coverage bitmaps.
#include "platform/console/glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

#include "platform/runtime/cp932.h"
#include "platform/runtime/fonts.h"

namespace console {

struct Glyphs::Impl {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  int baseline = 0;
  ~Impl() {
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
  }
};

Glyphs::Glyphs() : impl_(std::make_unique<Impl>()) { FT_Init_FreeType(&impl_->lib); }
Glyphs::~Glyphs() = default;

bool Glyphs::load(const std::string& cp932_name, int size) {
  if (impl_->face && size == size_ && cp932_name == name_) return true;
  name_ = cp932_name;
  size_ = size;
  cache_.clear();
  if (impl_->face) {
    FT_Done_Face(impl_->face);
    impl_->face = nullptr;
  }
  rt::FontFile f = rt::font_file(cp932_name);
  if (f.path.empty() || !impl_->lib) return false;
  if (FT_New_Face(impl_->lib, f.path.c_str(), f.index, &impl_->face) != 0) {
    impl_->face = nullptr;
    return false;
  }
  FT_Set_Pixel_Sizes(impl_->face, 0, size);
  // Baseline: the font's ascent share of the em, so ascent and descent fill the cell.
  double asc = impl_->face->ascender, desc = -impl_->face->descender;
  if (asc + desc <= 0) asc = 0.88, desc = 0.12;
  impl_->baseline = static_cast<int>(std::lround(size * asc / (asc + desc)));
  return true;
}

namespace {
uint32_t first_codepoint(const std::string& u) {
  if (u.empty()) return ' ';
  const auto* p = reinterpret_cast<const uint8_t*>(u.data());
  if (p[0] < 0x80) return p[0];
  int n = p[0] >= 0xF0 ? 3 : p[0] >= 0xE0 ? 2 : 1;
  uint32_t cp = p[0] & (0x3F >> n);
  for (int i = 1; i <= n && i < static_cast<int>(u.size()); ++i) cp = (cp << 6) | (p[i] & 0x3F);
  return cp;
}
}  // namespace

const GlyphImage& Glyphs::get(uint16_t code, int cells, GlyphStyle style) {
  bool solid = style == GlyphStyle::kSolid;
  uint32_t key = (static_cast<uint32_t>(solid) << 24) | (static_cast<uint32_t>(cells) << 16) | code;
  auto it = cache_.find(key);
  if (it != cache_.end()) return it->second;
  GlyphImage& img = cache_[key];
  img.w = cell_w() * cells;
  img.h = cell_h();
  img.alpha.assign(static_cast<size_t>(img.w) * img.h, 0);
  FT_Face face = impl_->face;
  if (!face) return img;
  std::string bytes;
  if (code > 0xFF)
    bytes = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  else
    bytes = std::string(1, static_cast<char>(code));
  uint32_t cp = first_codepoint(rt::utf8(bytes));
  if (cp == ' ' || cp == 0x3000 || cp < 0x20) return img;
  FT_UInt gi = FT_Get_Char_Index(face, cp);
  FT_Int32 flags = FT_LOAD_RENDER | (solid ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
  if (gi == 0 || FT_Load_Glyph(face, gi, flags) != 0) return img;
  FT_GlyphSlot g = face->glyph;
  const FT_Bitmap& bm = g->bitmap;
  // Centre the advance inside the cells (fixed-pitch fonts fill them exactly).
  int adv = static_cast<int>(g->advance.x >> 6);
  int ox = (img.w - adv) / 2 + g->bitmap_left;
  int oy = impl_->baseline - g->bitmap_top;
  for (unsigned r = 0; r < bm.rows; ++r) {
    int y = oy + static_cast<int>(r);
    if (y < 0 || y >= img.h) continue;
    const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
    for (unsigned c = 0; c < bm.width; ++c) {
      int x = ox + static_cast<int>(c);
      if (x < 0 || x >= img.w) continue;
      uint8_t a =
          bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((src[c >> 3] >> (7 - (c & 7))) & 1) * 255 : src[c];
      img.alpha[static_cast<size_t>(y) * img.w + x] =
          std::max(img.alpha[static_cast<size_t>(y) * img.w + x], a);
    }
  }
  return img;
}

}  // namespace console
