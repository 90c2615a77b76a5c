// KITEST05, the equation and super/subscript screen: the cubic equation screen (four
// coefficients, the three roots with the polynomial's value at each, and samples of the
// console's super- and subscripts) and the linear equation screen (a 5 x 6 grid solved for
// x1..x5 and the determinant).
#include <string>

#include "devaids/KITEST/kitest.h"
#include "masters/common/screen.h"
#include "platform/runtime/cp932.h"
#include "renkit/renkit.h"

namespace {

using mc::screen_put;
using mc::screen_put_u8;
using rt::cp932;

// Cells cleared for each result before a solve; a root never reaches the "+" or "i" after
// it, while the plain numbers (residual, x1..x5, D) have nothing to their right.
constexpr int kRootWidth = 16;
constexpr int kResidualWidth = 22;
constexpr int kLinearWidth = 20;
const char* const kRootPic = "#####.##########";

// The values of one visit.
struct Visit {
  double a = 0, b = 0, c = 0, d = 0;  // CUBIC_A .. CUBIC_D
  DblArray xr{3}, xi{3}, eps{3};
  int16_t n = 5, m = 6;  // LIN_N, LIN_M
  DblMatrix lin_a{5, 6}, lin_b{5, 6};
  double det = 0;
};

void blank_rows() {
  for (int row = 5; row <= 22; ++row) screen_put(0, row, std::string(79, ' '));
}

// The super- and subscript samples: for each, its subscript form on row 21 and its
// superscript form on row 23.
void SAMPLES_DRAW() {
  struct Sample {
    float col;
    const char* text;
    int16_t type;
  };
  static const Sample kSamples[] = {
      {15, "A", 1},      {20, "A", 2},      {25, "Ｂ", 1},    {30, "Ｂ", 2},
      {40, "-1＋Ｐ", 1}, {50, "-1＋Ｐ", 2}, {60, "θ２+6", 1}, {70, "θ２+6", 2},
  };
  for (const Sample& s : kSamples) {
    const std::string t = cp932(s.text);
    if (t.size() <= 2) {  // one character
      CRT_SUB_CHR(s.col, 21, t, s.type);
      CRT_SPR_CHR(s.col, 23, t, s.type);
    } else {
      CRT_SUB_STR(s.col, 21, t, s.type);
      CRT_SPR_STR(s.col, 23, t, s.type);
    }
  }
}

void CUBIC_DRAW(Visit& v) {
  blank_rows();
  CRT_SPR_3(34, 6);
  CRT_SPR_2(41, 6);
  SAMPLES_DRAW();
  screen_put_u8(10, 6, "  ３次方程式の解     a･x  + b･x  + c･x + d = 0  ");
  screen_put_u8(12, 8, "ａ =");
  screen_put_u8(12, 9, "ｂ =");
  screen_put_u8(12, 10, "ｃ =");
  screen_put_u8(12, 11, "ｄ =");
  screen_put_u8(12, 13, "     ＜  実 数 部  ＞   ＜   虚 数 部   ＞   ＜ 根 の  代 入 値 ＞");
  screen_put_u8(12, 14, "X1 =                  +                  i                        ");
  screen_put_u8(12, 15, "X2 =                  +                  i                        ");
  screen_put_u8(12, 16, "X3 =                  +                  i                        ");
  screen_put_u8(10, 18, "※※　上付文字、下付文字の表示  ※※");
  for (int col : {15, 20}) {
    screen_put_u8(col, 20, "A ");
    screen_put_u8(col, 22, "A");
  }
  for (int row : {20, 22}) {
    for (int col : {25, 30}) screen_put_u8(col, row, "Ｂ");
    for (int col : {40, 50}) screen_put_u8(col, row, "-1＋Ｐ");
    for (int col : {60, 70}) screen_put_u8(col, row, "θ２+6");
  }
  v.a = v.b = v.c = v.d = 0;
  for (int i = 1; i <= 3; ++i) v.xr(i) = v.xi(i) = 0;
  for (int row = 8; row <= 11; ++row) screen_put(19, row, NUM_PIC("#######.######", 0));
}

void CUBIC_SOLVE(Visit& v) {
  for (int i = 1; i <= 3; ++i) {
    v.xr(i) = v.xi(i) = v.eps(i) = 0;
    screen_put(17, 13 + i, std::string(kRootWidth, ' '));
    screen_put(36, 13 + i, std::string(kRootWidth, ' '));
    screen_put(56, 13 + i, std::string(kResidualWidth, ' '));
  }
  PLEQ3(v.a, v.b, v.c, v.d, v.xr, v.xi);
  for (int i = 1; i <= 3; ++i) v.eps(i) = PLEQ3_EPS(v.a, v.b, v.c, v.d, v.xr(i), v.xi(i));
  for (int i = 1; i <= 3; ++i) {
    // A root too wide for the picture is cut at the cells cleared for it.
    screen_put(17, 13 + i, NUM_PIC(kRootPic, v.xr(i)).substr(0, kRootWidth));
    screen_put(36, 13 + i, NUM_PIC(kRootPic, v.xi(i)).substr(0, kRootWidth));
    screen_put(56, 13 + i, kitest::console_number(v.eps(i)));
  }
}

void LINEAR_DRAW(Visit& v) {
  mc::screen_clear_graphics();
  CRT_LINE_BOX(0, 0, G_CRT_COLS, G_CRT_ROWS, PEN_SOLID);
  blank_rows();
  screen_put_u8(10, 6, "  連立１次方程式の解  （ ５行 , ６列 ）            ");
  for (int row = 8; row <= 12; ++row)
    screen_put_u8(11, row, "[         ][         ][         ][         ][         ][         ]");
  for (int i = 1; i <= 5; ++i) screen_put(12, 13 + i, "x" + std::to_string(i) + " =");
  screen_put_u8(12, 20, "Ｄ =");
  for (int i = 1; i <= v.n; ++i)
    for (int j = 1; j <= v.m; ++j) v.lin_a(i, j) = v.lin_b(i, j) = 0;
}

void LINEAR_SOLVE(Visit& v) {
  for (int row : {14, 15, 16, 17, 18, 20}) screen_put(17, row, std::string(kLinearWidth, ' '));
  v.det = SIMEQ1(v.n, v.m, v.lin_a, v.lin_b);
  for (int i = 1; i <= 5; ++i) screen_put(17, 13 + i, kitest::console_number(v.lin_b(i, 6)));
  screen_put(17, 20, kitest::console_number(v.det));
}

enum class Screen { kCubic, kLinear, kLeave };

// The cubic equation screen from field a; returns where the visit goes next.
Screen cubic(Visit& v) {
  CUBIC_DRAW(v);
  double* coef[] = {&v.a, &v.b, &v.c, &v.d};
  int f = 0;  // field a..d
  for (;;) {
    RET_KEY =
        NUME_DBL(*coef[f], 19, static_cast<int16_t>(8 + f), 6, 6, 1, -999999.999999, 999999.999999);
    MSGCLS();
    if (RET_KEY == KC_UP) {
      if (f == 0) return Screen::kLeave;
      --f;
      continue;
    }
    if (RET_KEY != KC_ENTER && RET_KEY != KC_DOWN) continue;
    if (f == 0 && v.a == 0) continue;  // no cubic without a: asked again, silently
    if (f < 3) {
      ++f;
      continue;
    }
    CUBIC_SOLVE(v);
    for (;;) {
      RET_KEY = SURE_MOV_NXT();
      MSGCLS();
      if (RET_KEY == KC_ENTER) return Screen::kLinear;
      if (RET_KEY == KC_UP) break;  // back to field d, the roots still shown
    }
  }
}

// The linear equation screen from cell (1,1); returns where the visit goes next.
Screen linear(Visit& v) {
  LINEAR_DRAW(v);
  int i = 1, j = 1;
  for (;;) {
    double cell = v.lin_a(i, j);
    RET_KEY = NUME_DBL(cell, static_cast<int16_t>(12 + 11 * (j - 1)), static_cast<int16_t>(7 + i),
                       3, 4, 1, -999.9999, 999.9999);
    v.lin_a(i, j) = cell;
    if (RET_KEY == KC_UP) {
      if (j > 1) {
        --j;
      } else if (i > 1) {
        --i;
      } else {
        return Screen::kCubic;
      }
      continue;
    }
    if (RET_KEY != KC_ENTER && RET_KEY != KC_DOWN) continue;
    if (j < 6) {
      ++j;
      continue;
    }
    if (i < 5) {
      ++i;
      j = 1;
      continue;
    }
    LINEAR_SOLVE(v);
    for (;;) {
      RET_KEY = SURE_MOV_RET();
      MSGCLS();
      if (RET_KEY == KC_ENTER) return Screen::kLeave;
      if (RET_KEY == KC_UP) break;
    }
    i = j = 1;
  }
}

}  // namespace

void KITEST05() {
  mc::run_module("KITEST05", [] {
    Visit v;
    kitest::frame_draw("<CRT-05>");
    screen_put_u8(10, 4, "※※　数値計算ルーチンサブモジュールのテスト  ※※");
    Screen at = Screen::kCubic;
    while (at != Screen::kLeave) at = at == Screen::kCubic ? cubic(v) : linear(v);
    PROC_NO = 0;
  });
}
