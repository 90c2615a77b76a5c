// Module SUB101: the print routines over the printer object PRN_OBJ. Positions are
// computed in single precision, as the programs' own arithmetic does, and turned into
// twips by the cell origin rule; every routine that positions or advances runs the ESC
// check, which may hold the job while the operator answers the stop question.
#include "renkit/SUB101.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/runtime/cp932.h"
#include "platform/runtime/numconv.h"
#include "platform/runtime/rt_error.h"
#include "renkit/SUB000.h"
#include "renkit/SUB004.h"

// Empty until the programs create it; every routine below reaches it through printer(), so any
// call made before then raises run-time error 91, PRN_STT included.
std::unique_ptr<prn::Printer> PRN_OBJ;
std::string G_PRN_FONT_NAME = rt::cp932("ＭＳ 明朝");
float G_PRN_FONT_SIZE = 10;
float G_PRN_KNJ_W = 0;
float G_PRN_W2 = 0;
float G_PRN_HH = 0;
float G_PRN_SUB_OFS = 0;
float G_PRN_LINE = 0;
// Set to 0 by PRN_STT; esc_check only asks the stop question while it is still 0.
int16_t PRN_ABT = 0;
// Size 10, with the flags and the 32 face bytes all zero until PRN_STT fills the face.
PRN_FONT_T G_PRN_FONT = {10, 0, 0, 0, 0, {}};

namespace {

prn::Printer& printer() {
  if (!PRN_OBJ) RT_RAISE(91);
  return *PRN_OBJ;
}

// The hourglass pointer while it lives; the normal one again also when an error leaves,
// so the error trap's message is not shown under an hourglass.
struct Hourglass {
  // The destructor also runs when a raised error unwinds the scope, so the pointer is reset on
  // both the normal and the error exit.
  explicit Hourglass(prn::Printer& p) : p_(p) { p_.set_pointer(true); }
  ~Hourglass() { p_.set_pointer(false); }
  prn::Printer& p_;
};

// The cell origin rule for one coordinate: V - 1 twips, 0 when negative.
float origin(float v) {
  // Example: column 3 with G_PRN_W2 = 100 gives 299 twips, while column 0 gives -1 and is clamped
  // to 0.
  float t = v - 1.0f;
  return t < 0 ? 0.0f : t;
}
float col_x(float col) { return origin(col * G_PRN_W2); }
float line_y(float line) { return origin(line * G_PRN_HH); }
float at_least_0(float v) { return v < 0 ? 0.0f : v; }

// The characters of TEXT: a lead byte and the byte after it make one character.
std::vector<std::string_view> chars_of(std::string_view text) {
  std::vector<std::string_view> out;
  for (size_t i = 0; i < text.size();) {
    // A lead byte that is the last byte of TEXT is taken alone, so the pair is never read past the
    // end.
    size_t n = rt::is_lead_byte(static_cast<uint8_t>(text[i])) && i + 1 < text.size() ? 2 : 1;
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

// Either the one-byte space or the two-byte blank written here; callers compare only whole
// characters, never bytes.
bool is_blank(std::string_view ch) { return ch == " " || ch == "\x81\x40"; }

// Hands G_PRN_FONT to the printer.
void select_font() {
  prn::Font f;
  f.size = G_PRN_FONT.size;
  f.bold = G_PRN_FONT.bold;
  f.italic = G_PRN_FONT.italic;
  f.underline = G_PRN_FONT.underline;
  f.strikeout = G_PRN_FONT.strikeout;
  // All 32 bytes are copied, padding included, and not only the name up to its first blank.
  f.face.assign(G_PRN_FONT.face, sizeof G_PRN_FONT.face);
  printer().set_font(f);
}

// The ESC check: empties the key buffer every time; the first ESC of a job asks
// whether to stop and leaves the answer in PRN_ABT.
void esc_check() {
  // SCAN_ESC runs on every call, even after an answer, so keys typed during the job never pile up
  // in the buffer.
  int16_t esc = SCAN_ESC();
  // Once PRN_ABT is nonzero, later ESCs are dropped without asking again until the next PRN_STT
  // resets it.
  if (PRN_ABT == 0 && esc == 1) SURE_END_PRN();
}

// One half-size character of CHR at COL: DROP twips below the line's top.
void small_chr(float col, float lf, const std::string& chr, int16_t type, float drop) {
  std::vector<std::string_view> cs = chars_of(chr);
  // Only the first character is printed; an empty CHR prints an empty string.
  std::string c(cs.empty() ? std::string_view() : cs[0]);
  int m = type == 2 ? 2 : 1;
  // The font is halved only for this one call and is then set back to G_PRN_FONT_SIZE, not to the
  // size it had before.
  G_PRN_FONT.size = G_PRN_FONT_SIZE / 2;
  select_font();
  float y = G_PRN_LINE * G_PRN_HH - 1.0f + drop;
  printer().magnified_text(col_x(col), at_least_0(y), c, m, 1);
  G_PRN_FONT.size = G_PRN_FONT_SIZE;
  select_font();
  ADD_G_PRN_LINE(lf);
}

// Every character of TEXT as a half-size character from COL on.
void small_str(float col, float lf, const std::string& text, int16_t type, bool sub) {
  int16_t m = type == 2 ? 2 : 1;
  float x = col;
  for (std::string_view ch : chars_of(text)) {
    // LF 0 is passed, so each character still runs ADD_G_PRN_LINE(0) and with it the ESC check.
    if (sub)
      PRN_SUB_CHR(x, 0, std::string(ch), m);
    else
      PRN_SPR_CHR(x, 0, std::string(ch), m);
    // Half a column per byte, times M. Example: a two-byte character at M 1 moves 1 column, and a
    // one-byte character at M 2 also moves 1.
    x = x + 0.5f * static_cast<float>(ch.size()) * m;
  }
  ADD_G_PRN_LINE(lf);
}

// BASE, the small text MID and TAIL in a row.
void base_small_tail(float col, float lf, const std::string& base, const std::string& mid,
                     const std::string& tail, int16_t type, bool sub) {
  // PRN_STR gives each byte one column, so BASE ends LB columns to the right.
  float lb = static_cast<float>(base.size());
  int16_t m = type == 2 ? 2 : 1;
  float s = 0;
  // The same advance that small_str uses, so TAIL starts exactly where MID ends.
  for (std::string_view ch : chars_of(mid)) s = s + 0.5f * static_cast<float>(ch.size()) * m;
  PRN_STR(col, 0, base);
  // M is passed as TYPE; small_str maps 2 to 2 and anything else to 1, so the value comes back
  // unchanged.
  small_str(col + lb, 0, mid, m, sub);
  PRN_STR(col + lb + s, 0, tail);
  ADD_G_PRN_LINE(lf);
}

// A unit symbol: BASE with the full-width superscript digit SUP.
void unit(float col, float lf, const char* base, const char* sup) {
  static const std::string digits[] = {rt::cp932("２"), rt::cp932("３"), rt::cp932("４")};
  int16_t type = 1;
  // SUP is one of "2", "3" or "4", indexing 0, 1 or 2; the local TYPE exists because PRN_M_SPR
  // takes it by reference.
  PRN_M_SPR(col, 0, base, digits[sup[0] - '2'], "", type);
  ADD_G_PRN_LINE(lf);
}

}  // namespace

int16_t PRN_STT(const std::string& FONT, float SIZE, const std::string& DOC, int16_t& PAPER,
                int16_t& ORIENT) {
  PRN_ABT = 0;
  G_PRN_LINE = 0;
  prn::Printer& p = printer();
  p.set_paper_orient(PAPER, ORIENT);
  // Returns before any device is opened, so PRN_END must not follow a 0.
  if (!p.setup_dialog()) return 0;
  {
    Hourglass busy(p);
    p.open_device("SETUPPRINTER:");
    p.start_doc(DOC);
    p.set_scale_mode(prn::kScaleTwips);
    // FONT is fitted to the 32-byte face field before it is copied in.
    std::string face = rt::fit_width(FONT, sizeof G_PRN_FONT.face);
    std::memcpy(G_PRN_FONT.face, face.data(), sizeof G_PRN_FONT.face);
    G_PRN_FONT.size = SIZE;
    select_font();
  }
  // The grid follows G_PRN_FONT_SIZE, not SIZE. Example: 10 points gives a full width of 200
  // twips, columns of 100, lines of 200 and a subscript drop of 100.
  G_PRN_KNJ_W = 1440.0f * G_PRN_FONT_SIZE / 72.0f;
  G_PRN_W2 = G_PRN_KNJ_W / 2.0f;
  G_PRN_HH = 1440.0f * G_PRN_FONT_SIZE / 72.0f;
  G_PRN_SUB_OFS = G_PRN_HH / 2.0f;
  return 1;
}

void PRN_END() {
  prn::Printer& p = printer();
  // No ESC check here, so ending the job never asks the stop question.
  Hourglass busy(p);
  p.end_doc();
  p.release();
}

void ADD_G_PRN_LINE(float LF) {
  G_PRN_LINE = G_PRN_LINE + LF;
  if (G_PRN_LINE < 0) G_PRN_LINE = 0;
  esc_check();
}

void PRN_LF(float LF) {
  ADD_G_PRN_LINE(LF);
  // X is set to 0 directly rather than through the origin rule.
  printer().set_current_pos(0, line_y(G_PRN_LINE));
}

void PRN_LOCATE(float COL, float LINE) {
  printer().set_current_pos(col_x(COL), line_y(LINE));
  esc_check();
}

void PRN_STR(float COL, float LF, const std::string& TEXT) {
  float x = COL;
  for (std::string_view ch : chars_of(TEXT)) {
    // Each character is placed on its own and goes through PRN_LOCATE, so the ESC check runs once
    // per character.
    PRN_LOCATE(x, G_PRN_LINE);
    printer().print_text(ch);
    // Advancing by byte count puts a two-byte character across two columns.
    x = x + static_cast<float>(ch.size());
  }
  ADD_G_PRN_LINE(LF);
}

void PRN_STR_KINTO(float COL, float LF, const std::string& TEXT, int16_t& WIDTH) {
  // Trim blanks by whole characters, so the tail of a character is never taken for one.
  std::vector<std::string_view> cs = chars_of(TEXT);
  size_t b = 0, e = cs.size();
  while (b < e && is_blank(cs[b])) ++b;
  while (e > b && is_blank(cs[e - 1])) --e;
  std::string t;
  int nd = 0, ns = 0;
  for (size_t i = b; i < e; ++i) {
    t += cs[i];
    (cs[i].size() == 2 ? nd : ns)++;
  }
  // L counts bytes and is compared with WIDTH in columns; N counts characters.
  const int l = static_cast<int>(t.size());
  const int n = nd + ns;
  prn::Printer& p = printer();
  float y = line_y(G_PRN_LINE);
  // Branches in order: fits exactly, one character, shorter than WIDTH, longer than WIDTH.
  if (l == 0) {
    // nothing to print
  } else if (l == WIDTH) {
    PRN_STR(COL, 0, t);
  } else if (n == 1) {
    float f = WIDTH * G_PRN_W2;
    float w = nd * G_PRN_KNJ_W + ns * G_PRN_W2;
    // Example: WIDTH 6, G_PRN_W2 100 and one two-byte character give f 600 and w 200, so the
    // character starts 200 twips in; this path skips the -1 of the origin rule.
    float g = (f - w) / 2.0f;
    p.magnified_text(at_least_0(COL * G_PRN_W2 + g), y, t, 1, 1);
  } else if (l < WIDTH) {
    float f = WIDTH * G_PRN_W2;
    float w = nd * G_PRN_KNJ_W + ns * G_PRN_W2;
    // N is at least 2 here. Example: two two-byte characters, WIDTH 8, widths 100 and 200, give g
    // = (800 - 400) / 1 = 400, so the second starts 600 twips after the first and the pair fills
    // all 800.
    float g = (f - w) / static_cast<float>(n - 1);
    float x = COL * G_PRN_W2 - 1.0f;
    for (size_t i = b; i < e; ++i) {
      p.magnified_text(at_least_0(x), y, cs[i], 1, 1);
      x = x + (cs[i].size() == 2 ? G_PRN_KNJ_W : G_PRN_W2) + g;
    }
  } else {
    // A negative WIDTH raises error 5 before it is cast to size_t.
    if (WIDTH < 0) RT_RAISE(5);
    PRN_STR(COL, 0, t.substr(0, rt::whole_chars_prefix(t, static_cast<size_t>(WIDTH))));
  }
  ADD_G_PRN_LINE(LF);
}

void PRN_UNDER(float COL, float LF, const std::string& TEXT) {
  float l = static_cast<float>(TEXT.size());
  // The rule runs along the top of the next line, that is, the bottom of this one, and is as long
  // in columns as TEXT has bytes.
  float y = line_y(G_PRN_LINE + 1.0f);
  printer().line(col_x(COL), y, col_x(COL + l), y, false, prn::kCurrentPen);
  PRN_LOCATE(COL, G_PRN_LINE);
  // Unlike PRN_STR, TEXT goes out in one call from the located position.
  printer().print_text(TEXT);
  ADD_G_PRN_LINE(LF);
}

void PRN_NUM(float COL, float LF, const std::string& FMT, double VALUE) {
  // PRN_STR advances by 0 and the line below by LF, so the ESC check runs twice more after the
  // per-character ones.
  PRN_STR(COL, 0, NUM_PIC(FMT, VALUE));
  ADD_G_PRN_LINE(LF);
}

void PRN_EXPAND(float COL, float LF, const std::string& TEXT, float XMAG, float YMAG) {
  float x = col_x(COL);
  float y = line_y(G_PRN_LINE);
  int16_t mx = TO_I16(XMAG);
  int16_t my = TO_I16(YMAG);
  printer().magnified_text(x, y, TEXT, mx, my);
  ADD_G_PRN_LINE(LF);
}

void PRN_LINE(float X1, float Y1, float X2, float Y2, int16_t STYLE) {
  if (STYLE >= 0 && STYLE <= 5)
    printer().line(col_x(X1), line_y(Y1), col_x(X2), line_y(Y2), false, STYLE);
  // The ESC check runs even when STYLE is out of range and nothing is drawn.
  esc_check();
}

void PRN_LINE_BOX(float X1, float Y1, float X2, float Y2, int16_t STYLE) {
  if (STYLE >= 0 && STYLE <= 5)
    printer().line(col_x(X1), line_y(Y1), col_x(X2), line_y(Y2), true, STYLE);
  esc_check();
}

void PRN_ARROW(float X1, float Y1, float X2, float Y2, float LEN) {
  float dx = X2 - X1;
  float dy = Y2 - Y1;
  if (std::fabs(dx) < 0.01f && std::fabs(dy) < 0.01f) return;
  PRN_LINE(X1, Y1, X2, Y2, 0);
  // S and T point from the head at (X1, Y1) toward the tail, so the barbs open that way.
  float s = dy < 0 ? -1.0f : 1.0f;
  float t = dx < 0 ? -1.0f : 1.0f;
  if (std::fabs(dx) < 0.01f) {
    // Vertical shaft: two barbs 0.2 columns to each side, 0.2 lines along the shaft.
    PRN_LINE(X1, Y1, X1 - 0.2f, Y1 + 0.2f * s, 0);
    PRN_LINE(X1, Y1, X1 + 0.2f, Y1 + 0.2f * s, 0);
    return;
  }
  if (std::fabs(dy) < 0.01f) {
    // Horizontal shaft: two barbs 0.4 columns along the shaft, 0.1 lines above and below.
    PRN_LINE(X1, Y1, X1 + 0.4f * t, Y1 - 0.1f, 0);
    PRN_LINE(X1, Y1, X1 + 0.4f * t, Y1 + 0.1f, 0);
    return;
  }
  // Degrees per radian.
  const double kDeg = 57.29577951308232;
  // The shaft angle from the vertical, in line units: a column is half a line's height (G_PRN_W2 =
  // G_PRN_HH / 2), hence dx/2. Example: dx 4, dy 2 gives atan(1), which is 45 degrees.
  double theta = std::atan(std::fabs((dx / 2.0f) / dy)) * kDeg;
  // The half-spread of the barbs, about 18.4 degrees on each side of the shaft.
  double phi = std::atan(static_cast<double>(0.3333333f)) * kDeg;
  float angles[2] = {static_cast<float>(theta - phi), static_cast<float>(theta + phi)};
  for (float a : angles) {
    double r = a * 0.017453292519943295;
    // The factor 2 turns the line-unit sine back into columns.
    float bx = static_cast<float>(X1 + t * LEN * std::sin(r) * 2);
    float by = static_cast<float>(Y1 + s * LEN * std::cos(r));
    PRN_LINE(X1, Y1, bx, by, 0);
  }
  esc_check();
}

void PRN_SPR_CHR(float COL, float LF, const std::string& CHR, int16_t TYPE) {
  small_chr(COL, LF, CHR, TYPE, 0);
}

void PRN_SUB_CHR(float COL, float LF, const std::string& CHR, int16_t TYPE) {
  // The subscript sits half a line lower than the superscript.
  small_chr(COL, LF, CHR, TYPE, G_PRN_SUB_OFS);
}

void PRN_SPR_STR(float COL, float LF, const std::string& TEXT, int16_t TYPE) {
  small_str(COL, LF, TEXT, TYPE, false);
}

void PRN_SUB_STR(float COL, float LF, const std::string& TEXT, int16_t TYPE) {
  small_str(COL, LF, TEXT, TYPE, true);
}

void PRN_M_SPR(float COL, float LF, const std::string& BASE, const std::string& SUP,
               const std::string& TAIL, int16_t& TYPE) {
  base_small_tail(COL, LF, BASE, SUP, TAIL, TYPE, false);
}

void PRN_M_SUB(float COL, float LF, const std::string& BASE, const std::string& SUB,
               const std::string& TAIL, int16_t& TYPE) {
  base_small_tail(COL, LF, BASE, SUB, TAIL, TYPE, true);
}

// Each unit symbol is its base letters followed by a full-width superscript digit; LF applies once
// the whole symbol is printed.
void PRN_U_MM2(float COL, float LF) { unit(COL, LF, "mm", "2"); }
void PRN_U_CM2(float COL, float LF) { unit(COL, LF, "cm", "2"); }
void PRN_U_M2(float COL, float LF) { unit(COL, LF, "m", "2"); }
void PRN_U_MM3(float COL, float LF) { unit(COL, LF, "mm", "3"); }
void PRN_U_CM3(float COL, float LF) { unit(COL, LF, "cm", "3"); }
void PRN_U_M3(float COL, float LF) { unit(COL, LF, "m", "3"); }
void PRN_U_MM4(float COL, float LF) { unit(COL, LF, "mm", "4"); }
void PRN_U_CM4(float COL, float LF) { unit(COL, LF, "cm", "4"); }
void PRN_U_M4(float COL, float LF) { unit(COL, LF, "m", "4"); }
void PRN_U_KGPCM2(float COL, float LF) { unit(COL, LF, "kg/cm", "2"); }
void PRN_U_TPCM2(float COL, float LF) { unit(COL, LF, "t/cm", "2"); }
void PRN_U_KGPM2(float COL, float LF) { unit(COL, LF, "kg/m", "2"); }
void PRN_U_TPM2(float COL, float LF) { unit(COL, LF, "t/m", "2"); }
void PRN_U_KGPCM3(float COL, float LF) { unit(COL, LF, "kg/cm", "3"); }
void PRN_U_TPCM3(float COL, float LF) { unit(COL, LF, "t/cm", "3"); }
void PRN_U_KGPM3(float COL, float LF) { unit(COL, LF, "kg/m", "3"); }
void PRN_U_TPM3(float COL, float LF) { unit(COL, LF, "t/m", "3"); }
void PRN_U_KGFPCM2(float COL, float LF) { unit(COL, LF, "kgf/cm", "2"); }
void PRN_U_TFPCM2(float COL, float LF) { unit(COL, LF, "tf/cm", "2"); }
void PRN_U_KGFPM2(float COL, float LF) { unit(COL, LF, "kgf/m", "2"); }
void PRN_U_TFPM2(float COL, float LF) { unit(COL, LF, "tf/m", "2"); }
void PRN_U_KGFPCM3(float COL, float LF) { unit(COL, LF, "kgf/cm", "3"); }
void PRN_U_TFPCM3(float COL, float LF) { unit(COL, LF, "tf/cm", "3"); }
void PRN_U_KGFPM3(float COL, float LF) { unit(COL, LF, "kgf/m", "3"); }
void PRN_U_TFPM3(float COL, float LF) { unit(COL, LF, "tf/m", "3"); }
void PRN_U_NPMM2(float COL, float LF) { unit(COL, LF, "N/mm", "2"); }
void PRN_U_KNPMM2(float COL, float LF) { unit(COL, LF, "kN/mm", "2"); }
void PRN_U_NPM2(float COL, float LF) { unit(COL, LF, "N/m", "2"); }
void PRN_U_KNPM2(float COL, float LF) { unit(COL, LF, "kN/m", "2"); }
void PRN_U_KNPM3(float COL, float LF) { unit(COL, LF, "kN/m", "3"); }
