// Module SUB003: console window set-up from the shared console variables, lines and boxes
// on cell corners, and super- and subscript characters redrawn at half size from their
// own pixels. All metric arithmetic is single precision, as the variables are.
#include "renkit/SUB003.h"

#include <cmath>
#include <vector>

#include "platform/console/console.h"
#include "platform/runtime/cp932.h"

int16_t G_CRT_COLS = 80;
int16_t G_CRT_ROWS = 25;
std::string G_CRT_FONT_NAME = "\x82\x6c\x82\x72\x20\x96\xbe\x92\xa9";  // "ＭＳ 明朝"
float G_CRT_FONT_SIZE = 16;
int16_t G_CRT_FCOLOR = 7;
int16_t G_CRT_BCOLOR = 0;
int16_t G_CRT_XCOLOR = 15;
int16_t G_CRT_ATTR = 4;
int16_t G_CRT_MSG_ATTR = 5;
float G_CRT_FONT_W = 0, G_CRT_CHR_W = 0, G_CRT_CHR_H = 0, G_CRT_WIN_W = 0, G_CRT_WIN_H = 0;
float G_CRT_SCR_W = 0, G_CRT_SCR_H = 0, G_CRT_OUT_W = 0, G_CRT_OUT_H = 0;
float G_CRT_CLI_W = 0, G_CRT_CLI_H = 0, G_CRT_NEW_W = 0, G_CRT_NEW_H = 0;

namespace {
// Whole pixels, halves away from zero.
int whole(float v) { return static_cast<int>(std::lround(v)); }
}  // namespace

void CRT_USER_SIZE() {
  G_CRT_FONT_W = G_CRT_FONT_SIZE;
  G_CRT_CHR_W = G_CRT_FONT_W / 2.0f;
  G_CRT_CHR_H = G_CRT_FONT_SIZE;
  G_CRT_WIN_W = G_CRT_CHR_W * static_cast<float>(G_CRT_COLS);
  G_CRT_WIN_H = G_CRT_CHR_H * static_cast<float>(G_CRT_ROWS);
}

void CRT_SET_FONT() {
  console::set_coord_mode(1);
  console::set_font(G_CRT_FONT_NAME, G_CRT_FONT_SIZE);
}

void CRT_SET_TEXTSIZE() {
  console::set_coord_mode(0);
  console::set_text_size(G_CRT_COLS, G_CRT_ROWS);
}

void CRT_GET_WINDOWSIZE() {
  console::set_coord_mode(1);
  console::Size scr = console::screen_size(), out = console::outer_size(),
                cli = console::client_size();
  G_CRT_SCR_W = static_cast<float>(scr.w);
  G_CRT_OUT_W = static_cast<float>(out.w);
  G_CRT_CLI_W = static_cast<float>(cli.w);
  G_CRT_SCR_H = static_cast<float>(scr.h);
  G_CRT_OUT_H = static_cast<float>(out.h);
  G_CRT_CLI_H = static_cast<float>(cli.h);
}

void CRT_SET_WINDOWSIZE() {
  console::set_coord_mode(1);
  float frame_w = G_CRT_OUT_W - G_CRT_CLI_W, frame_h = G_CRT_OUT_H - G_CRT_CLI_H;
  G_CRT_NEW_W = G_CRT_WIN_W + frame_w;
  G_CRT_NEW_H = G_CRT_WIN_H + frame_h;
  console::resize_window(whole(G_CRT_NEW_W), whole(G_CRT_NEW_H));
}

void CRT_WINDOW_SHOW(int16_t POS) {
  console::set_coord_mode(1);
  float x = 0, y = 0;
  if (POS == 1) x = G_CRT_SCR_W - G_CRT_NEW_W - 1.0f;
  if (POS == 2) x = (G_CRT_SCR_W - G_CRT_NEW_W) / 2.0f - 1.0f;
  if (POS == 2) y = (G_CRT_SCR_H - G_CRT_NEW_H) / 2.0f - 1.0f;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  console::move_window(whole(x), whole(y));
  console::hide_window();
  console::show_window();
}

void CRT_SET_COLOR() {
  console::set_coord_mode(0);
  console::color(G_CRT_FCOLOR, G_CRT_BCOLOR, G_CRT_XCOLOR, G_CRT_ATTR);
}

void CRT_HOURGLASS(bool BUSY) {
  console::set_pointer(BUSY ? console::kPointerWait : console::kPointerNormal);
}

namespace {

// A cell corner as a pixel point: X x cell - 1, never negative.
float corner(float cells, float cell_size) {
  float p = cells * cell_size - 1.0f;
  return p < 0 ? 0.0f : p;
}

}  // namespace

void CRT_LINE(float X1, float Y1, float X2, float Y2, int16_t STYLE) {
  if (STYLE < PEN_SOLID || STYLE > PEN_NULL) return;
  console::line(corner(X1, G_CRT_CHR_W), corner(Y1, G_CRT_CHR_H), corner(X2, G_CRT_CHR_W),
                corner(Y2, G_CRT_CHR_H), STYLE);
}

void CRT_LINE_BOX(float X1, float Y1, float X2, float Y2, int16_t STYLE) {
  if (STYLE < PEN_SOLID || STYLE > PEN_NULL) return;
  console::box(corner(X1, G_CRT_CHR_W), corner(Y1, G_CRT_CHR_H), corner(X2, G_CRT_CHR_W),
               corner(Y2, G_CRT_CHR_H), STYLE);
}

namespace {

// The first character of TEXT (both bytes of a double-byte one).
std::string first_char(const std::string& text) {
  if (text.empty()) return text;
  bool dbl = rt::is_lead_byte(static_cast<uint8_t>(text[0])) && text.size() > 1;
  return text.substr(0, dbl ? 2 : 1);
}

// Draws C at its drawn size, reads its area back as a grid P (-1 drawn, 0 background),
// erases it in the background colour and sets it again on a half-pixel scale, DROP units
// lower (0 superscript, G_CRT_CHR_H subscript).
void half_size_char(float X, float Y, const std::string& CHR, int16_t TYPE, float drop) {
  std::string c = first_char(CHR);
  if (c.empty()) return;
  int nb = c.size() == 2 ? 2 : 1;
  int m = TYPE == 2 ? 2 : 1;
  int w = whole(static_cast<float>(nb * m) * G_CRT_CHR_W);
  int h = whole(G_CRT_CHR_H);
  float x0 = X * G_CRT_CHR_W - 1.0f, y0 = Y * G_CRT_CHR_H - 1.0f;
  console::draw_char(x0, y0, c, m, 1);
  std::vector<int16_t> p(static_cast<size_t>(w) * h);
  for (int i = 0; i < w; ++i)
    for (int j = 0; j < h; ++j)
      p[static_cast<size_t>(j) * w + i] = static_cast<int16_t>(console::point(x0 + i, y0 + j));
  for (int i = 0; i < w; ++i)
    for (int j = 0; j < h; ++j)
      if (p[static_cast<size_t>(j) * w + i] == -1) console::pset(x0 + i, y0 + j, G_CRT_BCOLOR);
  console::set_scale(2.0f * G_CRT_WIN_W, 2.0f * G_CRT_WIN_H);
  float ux = 2.0f * X * G_CRT_CHR_W, uy = 2.0f * Y * G_CRT_CHR_H + drop;
  for (int i = 0; i < w; ++i)
    for (int j = 0; j < h; ++j)
      if (p[static_cast<size_t>(j) * w + i] == -1)
        console::pset(ux + static_cast<float>(i) - 1.0f, uy + static_cast<float>(j) - 1.0f);
  console::reset_scale();
}

// Calls CHAR_ROUTINE for each character of TEXT from column X; TYPE 2 advances double.
void each_char(float X, float Y, const std::string& TEXT, int16_t TYPE,
               void (*char_routine)(float, float, const std::string&, int16_t)) {
  float xx = X;
  size_t i = 0;
  while (i < TEXT.size()) {
    bool dbl = rt::is_lead_byte(static_cast<uint8_t>(TEXT[i])) && i + 1 < TEXT.size();
    std::string c = TEXT.substr(i, dbl ? 2 : 1);
    char_routine(xx, Y, c, TYPE);
    float adv = dbl ? 1.0f : 0.5f;
    xx += TYPE == 2 ? 2.0f * adv : adv;
    i += c.size();
  }
}

}  // namespace

void CRT_SPR_CHR(float X, float Y, const std::string& CHR, int16_t TYPE) {
  half_size_char(X, Y, CHR, TYPE, 0.0f);
}
void CRT_SUB_CHR(float X, float Y, const std::string& CHR, int16_t TYPE) {
  half_size_char(X, Y, CHR, TYPE, G_CRT_CHR_H);
}
void CRT_SPR_STR(float X, float Y, const std::string& TEXT, int16_t TYPE) {
  each_char(X, Y, TEXT, TYPE, CRT_SPR_CHR);
}
void CRT_SUB_STR(float X, float Y, const std::string& TEXT, int16_t TYPE) {
  each_char(X, Y, TEXT, TYPE, CRT_SUB_CHR);
}
void CRT_SPR_2(float X, float Y) { CRT_SPR_CHR(X, Y, "2", 2); }
void CRT_SPR_3(float X, float Y) { CRT_SPR_CHR(X, Y, "3", 2); }
void CRT_SPR_4(float X, float Y) { CRT_SPR_CHR(X, Y, "4", 2); }
void CRT_SPR_5(float X, float Y) { CRT_SPR_CHR(X, Y, "5", 2); }
void CRT_SUB_2(float X, float Y) { CRT_SUB_CHR(X, Y, "2", 2); }
void CRT_SUB_3(float X, float Y) { CRT_SUB_CHR(X, Y, "3", 2); }
void CRT_SUB_4(float X, float Y) { CRT_SUB_CHR(X, Y, "4", 2); }
void CRT_SUB_5(float X, float Y) { CRT_SUB_CHR(X, Y, "5", 2); }
