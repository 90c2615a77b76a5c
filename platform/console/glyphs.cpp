// FreeType rendering of console glyphs into cell-sized coverage bitmaps, and the ruled lines
// drawn to the cell's edges.
#include "platform/console/glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

#include "platform/runtime/cp932.h"
#include "platform/runtime/fonts.h"

namespace console {

namespace {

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

// The ruled lines made of light and heavy strokes (U+2500..U+254B, then the half lines
// U+2574..U+257F): the weight of the arm towards the left, up, right and down, 0 none,
// 1 light, 2 heavy; "" for the dashed lines, which the font draws.
constexpr const char* kArms[] = {
    "1010", "2020", "0101", "0202", "",     "",     "",     "",     "",     "",     "",
    "",     "0011", "0021", "0012", "0022", "1001", "2001", "1002", "2002", "0110", "0120",
    "0210", "0220", "1100", "2100", "1200", "2200", "0111", "0121", "0211", "0112", "0212",
    "0221", "0122", "0222", "1101", "2101", "1201", "1102", "1202", "2201", "2102", "2202",
    "1011", "2011", "1021", "2021", "1012", "2012", "1022", "2022", "1110", "2110", "1120",
    "2120", "1210", "2210", "1220", "2220", "1111", "2111", "1121", "2121", "1211", "1112",
    "1212", "2211", "1221", "2112", "1122", "2221", "2122", "2212", "1222", "2222"};
constexpr const char* kHalfArms[] = {"1000", "0100", "0010", "0001", "2000", "0200",
                                     "0020", "0002", "1020", "0102", "2010", "0201"};

// The arms of ruled line CP ("LURD"), or nullptr when CP is none drawn by strokes.
const char* arms_of(uint32_t cp) {
  if (cp >= 0x2500 && cp < 0x2500 + std::size(kArms) && kArms[cp - 0x2500][0] != '\0')
    return kArms[cp - 0x2500];
  if (cp >= 0x2574 && cp <= 0x257F) return kHalfArms[cp - 0x2574];
  return nullptr;
}

// Box drawing (U+2500..U+257F) and block elements (U+2580..U+259F): characters that join
// their neighbours, so drawn up to the cell's edges.
bool joins_neighbours(uint32_t cp) { return cp >= 0x2500 && cp <= 0x259F; }

// Fills the rectangle [X0, X1) x [Y0, Y1) of IMG.
void fill(GlyphImage* img, int x0, int y0, int x1, int y1) {
  for (int y = std::max(y0, 0); y < std::min(y1, img->h); ++y)
    std::fill(img->alpha.begin() + static_cast<ptrdiff_t>(y) * img->w + std::max(x0, 0),
              img->alpha.begin() + static_cast<ptrdiff_t>(y) * img->w + std::min(x1, img->w), 255);
}

// Draws the ruled line ARMS into IMG: each arm a stroke from the image's edge to its centre,
// LIGHT or HEAVY pixels thick; the arms across run on to the far side of the strokes down
// (and the other way round), so that corners and crossings close.
void draw_ruled(const char* arms, int light, int heavy, GlyphImage* img) {
  auto thick = [&](char weight) { return weight == '2' ? heavy : weight == '1' ? light : 0; };
  auto at = [](int length, int t) { return length / 2 - t / 2; };  // a stroke's first pixel
  int left = thick(arms[0]), up = thick(arms[1]), right = thick(arms[2]), down = thick(arms[3]);
  int across = std::max(left, right), upright = std::max(up, down);
  auto span_x = [&](int t) { return upright ? upright : t; };
  auto span_y = [&](int t) { return across ? across : t; };
  if (left)
    fill(img, 0, at(img->h, left), at(img->w, span_x(left)) + span_x(left),
         at(img->h, left) + left);
  if (right)
    fill(img, at(img->w, span_x(right)), at(img->h, right), img->w, at(img->h, right) + right);
  if (up) fill(img, at(img->w, up), 0, at(img->w, up) + up, at(img->h, span_y(up)) + span_y(up));
  if (down) fill(img, at(img->w, down), at(img->h, span_y(down)), at(img->w, down) + down, img->h);
}

}  // namespace

struct Glyphs::Impl {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  int baseline = 0;          // rows from the cell's top to the baseline
  int light = 1, heavy = 2;  // the ruled lines' strokes, in pixels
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
  FT_Face face = impl_->face;
  FT_Set_Pixel_Sizes(face, 0, size);
  // The baseline at the font's ascent share of the em.
  double asc = face->ascender, desc = -face->descender;
  if (asc + desc <= 0) asc = 0.88, desc = 0.12;
  impl_->baseline = static_cast<int>(std::lround(size * asc / (asc + desc)));
  // The ruled lines' strokes as thick as the font's own (its one-bit horizontal lines); a
  // heavy stroke at least a pixel thicker than a light one.
  auto stroke = [&](uint32_t cp, int fallback) {
    Bitmap bm;
    FT_UInt gi = FT_Get_Char_Index(face, cp);
    return gi != 0 && render(face, gi, true, &bm) && bm.inked() ? bm.h : fallback;
  };
  impl_->light = std::max(1, stroke(0x2500, size / 16));
  impl_->heavy = std::max(impl_->light + 1, stroke(0x2501, 0));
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
  if (const char* arms = arms_of(cp)) {
    draw_ruled(arms, impl_->light, impl_->heavy, &img);
    return img;
  }
  FT_UInt gi = FT_Get_Char_Index(face, cp);
  if (gi == 0) return img;
  // The smooth image at the font size, or the solid one where hinting left the smooth one
  // without ink; a glyph taller than the rows it may ink again one pixel smaller down
  // until it fits.
  int rows = joins_neighbours(cp) ? cell_h() : text_rows(), v = size_;
  Bitmap bm;
  bool ok = false;
  for (; v >= 1; --v) {
    if (v != size_ && FT_Set_Pixel_Sizes(face, size_, v) != 0) continue;
    ok = render(face, gi, solid, &bm);
    if (ok && !solid && !bm.inked()) ok = render(face, gi, true, &bm);
    if (!ok || bm.h <= rows) break;
  }
  if (v != size_) FT_Set_Pixel_Sizes(face, 0, size_);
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
