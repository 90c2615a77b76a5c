// FreeType rendering of console glyphs into cell-sized coverage bitmaps.
#include "platform/console/glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "platform/runtime/cp932.h"
#include "platform/runtime/fonts.h"

namespace console {

namespace {

// A 26.6 fixed-point length in whole pixels, rounded up.
int ceil_px(FT_Pos v) { return static_cast<int>((v + 63) >> 6); }

// A glyph as FreeType rendered it: coverage 0..255 (a one-bit image as 0 and 255), its
// offset from the pen position (TOP rows above the baseline) and its advance in pixels.
struct Bitmap {
  int w = 0, h = 0, left = 0, top = 0, advance = 0;
  std::vector<uint8_t> alpha;
  bool inked() const {
    return std::any_of(alpha.begin(), alpha.end(), [](uint8_t a) { return a != 0; });
  }
};

// Renders glyph GI of FACE at the face's current size, hinted; false when FreeType cannot.
bool render(FT_Face face, FT_UInt gi, bool solid, Bitmap* out) {
  if (FT_Load_Glyph(face, gi, solid ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL) != 0)
    return false;
  FT_GlyphSlot g = face->glyph;
  if (FT_Render_Glyph(g, solid ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& bm = g->bitmap;
  out->w = static_cast<int>(bm.width);
  out->h = static_cast<int>(bm.rows);
  out->left = g->bitmap_left;
  out->top = g->bitmap_top;
  out->advance = static_cast<int>(g->advance.x >> 6);
  out->alpha.assign(static_cast<size_t>(out->w) * out->h, 0);
  for (int r = 0; r < out->h; ++r) {
    const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
    for (int c = 0; c < out->w; ++c)
      out->alpha[static_cast<size_t>(r) * out->w + c] =
          bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((src[c >> 3] >> (7 - (c & 7))) & 1) * 255 : src[c];
  }
  return true;
}

}  // namespace

struct Glyphs::Impl {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  int px_h = 0;      // the pixel size down that glyphs are rendered at
  int baseline = 0;  // rows from the cell's top to the baseline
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
  // Across, the font size; down, the largest size whose ascender and descender, as the
  // hinted glyphs use them (whole pixels), fit the text rows.
  int rows = text_rows();
  impl_->px_h = 0;
  for (int v = size; v >= 1 && impl_->px_h == 0; --v) {
    if (FT_Set_Pixel_Sizes(impl_->face, size, v) != 0) continue;
    const FT_Size_Metrics& m = impl_->face->size->metrics;
    int asc = ceil_px(m.ascender), desc = ceil_px(-m.descender);
    if (asc + desc <= rows) {
      impl_->px_h = v;
      impl_->baseline = std::max(asc, 0);
    }
  }
  if (impl_->px_h == 0) {  // no size of the font fits: its size as asked, glyphs moved in
    FT_Set_Pixel_Sizes(impl_->face, size, size);
    impl_->px_h = size;
    impl_->baseline = rows - rows / 8;
  }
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
  if (gi == 0) return img;
  // The smooth image, or the solid one where hinting left the smooth one without ink; a
  // glyph taller than the text rows again one pixel size smaller until it fits.
  int rows = text_rows(), v = impl_->px_h;
  Bitmap bm;
  bool ok = false;
  for (; v >= 1; --v) {
    if (v != impl_->px_h && FT_Set_Pixel_Sizes(face, size_, v) != 0) continue;
    ok = render(face, gi, solid, &bm);
    if (ok && !solid && !bm.inked()) ok = render(face, gi, true, &bm);
    if (!ok || bm.h <= rows) break;
  }
  if (v != impl_->px_h) FT_Set_Pixel_Sizes(face, size_, impl_->px_h);
  if (!ok) return img;
  // The advance centred in the cells (fixed-pitch fonts fill them exactly), on the
  // baseline; a glyph that would reach out of the cells or into the underline row is
  // moved inside.
  int ox = std::clamp((img.w - bm.advance) / 2 + bm.left, 0, std::max(0, img.w - bm.w));
  int oy = std::clamp(impl_->baseline - bm.top, 0, std::max(0, rows - bm.h));
  for (int r = 0; r < bm.h && oy + r < rows; ++r)
    for (int c = 0; c < bm.w && ox + c < img.w; ++c)
      img.alpha[static_cast<size_t>(oy + r) * img.w + ox + c] =
          bm.alpha[static_cast<size_t>(r) * bm.w + c];
  return img;
}

}  // namespace console
