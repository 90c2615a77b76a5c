// Module SUB001: the numeric, code and decimal-text field editors. They share one frame:
// check the arguments, then typing passes (each starting at the first cell) until an
// ending key leaves; Enter converts what lies left of the cursor, Enter and cursor down
// redraw the field and start a new pass while the value lies outside MIN..MAX. Every key
// costs work in proportion to the field, never the screen.
#include "renkit/SUB001.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>

#include "platform/console/console.h"
#include "renkit/SUB000.h"
#include "renkit/SUB003.h"
#include "renkit/SUB004.h"

namespace {

bool is_digit(int k) { return k >= '0' && k <= '9'; }

bool on_grid(int col, int row) {
  return col >= 0 && col <= G_CRT_COLS - 1 && row >= 0 && row <= G_CRT_ROWS - 1;
}

// Reads one key for the field at (COL, ROW) with the cursor on cell P: drops every key
// typed ahead, shows the cursor, waits, hides it. Keys ACCEPT refuses are dropped and the
// read starts again. A full field whose last cell is the row's last column keeps the
// cursor on that cell.
int field_key(int col, int row, int p, const std::function<bool(int)>& accept) {
  for (;;) {
    KB_CLEAR();
    console::locate(std::min(col + p, G_CRT_COLS - 1), row, true);
    int k = console::getkey();
    console::show_cursor(false);
    if (accept(k)) return k;
  }
}

// Prints TEXT from (COL, ROW) with the cursor hidden.
void put(int col, int row, const std::string& text) {
  console::locate(col, row, false);
  console::print(text);
}

// Echoes key K into the next cell of a pass: printed at the cursor's cell, appended to
// the typed text (the cells left of the cursor).
void echo(int col, int row, std::string& typed, int k) {
  put(col + static_cast<int>(typed.size()), row, std::string(1, static_cast<char>(k)));
  typed += static_cast<char>(k);
}

bool ends_any_cell(int k) { return k == KC_DOWN || k == KC_ENTER || k == KC_ESC; }

// ---------------------------------------------------------------- integer editors

// The value of a typed integer text ("-" and digits; "" and "-" read 0).
int64_t typed_integer(const std::string& typed) {
  int64_t v = 0;
  for (char c : typed)
    if (is_digit(c)) v = v * 10 + (c - '0');
  return (!typed.empty() && typed[0] == '-') ? -v : v;
}

template <typename Int>
int16_t edit_integer(Int& VAR, int16_t COL, int16_t ROW, int16_t DIG, int16_t SGN, Int MIN, Int MAX,
                     bool args_ok) {
  if (!args_ok) {
    ARGERR();
    return -1;
  }
  const std::string pic(DIG + SGN, '#');
  const auto accept = [](int k) {
    return is_digit(k) || k == '-' || k == KC_LEFT || k == KC_ENTER || k == KC_ESC || k == KC_UP ||
           k == KC_DOWN;
  };
  Int v = VAR;
  int k;
  for (;;) {
    std::string typed;  // the cells left of the cursor in this pass
    for (;;) {
      k = field_key(COL, ROW, static_cast<int>(typed.size()), accept);
      if (ends_any_cell(k) || (k == KC_UP && typed.empty())) break;
      if (k == KC_UP) {
        typed.clear();
        KB_CLEAR();
      } else if (k == KC_LEFT) {
        if (!typed.empty()) typed.pop_back();  // back onto cell 0 takes a "-" back too
        KB_CLEAR();
      } else if (k == '-') {
        if (typed.empty() && SGN == 1) {
          echo(COL, ROW, typed, k);
          KB_CLEAR();
        }
      } else {
        const bool minus = !typed.empty() && typed[0] == '-';
        const int64_t next = typed_integer(typed + static_cast<char>(k));
        // A digit that would take the text outside the variable's type is refused.
        if (static_cast<int>(typed.size()) < DIG + (minus ? 1 : 0) &&
            next >= std::numeric_limits<Int>::min() && next <= std::numeric_limits<Int>::max())
          echo(COL, ROW, typed, k);
      }
    }
    KB_CLEAR();
    if (k == KC_ESC || k == KC_UP) break;
    if (k == KC_ENTER) v = static_cast<Int>(typed_integer(typed));
    put(COL, ROW, NUM_PIC(pic, static_cast<double>(v)));
    if (v >= MIN && v <= MAX) break;
  }
  VAR = v;
  return static_cast<int16_t>(k);
}

int16_t integer_layout_ok(int16_t COL, int16_t ROW, int16_t DIG, int16_t SGN, int max_dig) {
  const int w = DIG + SGN;
  return (COL + w - 1 <= G_CRT_COLS - 1 && on_grid(COL, ROW) && DIG >= 1 && DIG <= max_dig &&
          (SGN == 0 || SGN == 1))
             ? 1
             : 0;
}

// ---------------------------------------------------------------- real-number frame

// The layout of a real-number field: an optional sign cell, INT integer digits and, when
// DEC > 0, a "." and DEC decimals.
struct RealField {
  int16_t col, row, int_digits, decimals, sgn;
  int width() const { return sgn + int_digits + (decimals > 0 ? decimals + 1 : 0); }
  std::string picture() const {
    std::string p(sgn + int_digits, '#');
    if (decimals > 0) p += "." + std::string(decimals, '#');
    return p;
  }
};

bool real_counts_ok(int16_t INT, int16_t DEC) {
  return INT >= 1 && INT <= 15 && DEC >= 0 && DEC <= 15 && INT + DEC <= 15;
}

// The value of a typed real text: optional "-", integer digits, optional "." and
// decimals; missing parts count as 0. Never negative zero.
double typed_real(const std::string& typed) {
  std::string ip, fp;
  bool neg = false, after_point = false;
  for (char c : typed) {
    if (c == '-')
      neg = true;
    else if (c == '.')
      after_point = true;
    else
      (after_point ? fp : ip) += c;
  }
  std::string text = (ip.empty() ? "0" : ip) + "." + (fp.empty() ? "0" : fp);
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return (neg ? -v : v) + 0.0;
}

// Reads a decimal number the way a text field holds it: blanks skipped at the start, an
// optional "+" or "-", digits with at most one "."; reading stops at anything else.
double text_value(const std::string& text) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return 0;
  std::string t;
  if (text[i] == '-')
    t = "-", ++i;
  else if (text[i] == '+')
    ++i;
  for (bool point = false; i < text.size(); ++i) {
    if (is_digit(static_cast<unsigned char>(text[i])))
      t += text[i];
    else if (text[i] == '.' && !point)
      t += '.', point = true;
    else
      break;
  }
  return typed_real(t);
}

// Typing passes of the real-number key table. ENTER receives the value of each Enter's
// typed text; after Enter and cursor down SHOW redraws the field and IN_RANGE decides
// whether the editor may leave. Returns the ending key.
int16_t edit_real(const RealField& f, bool minus_key, const std::function<void(double)>& enter,
                  const std::function<void()>& show, const std::function<bool()>& in_range) {
  const auto accept = [minus_key](int k) {
    return is_digit(k) || (k == '-' && minus_key) || k == '.' || k == KC_LEFT || k == KC_ENTER ||
           k == KC_ESC || k == KC_UP || k == KC_DOWN;
  };
  int k;
  for (;;) {
    std::string typed;  // the cells left of the cursor in this pass
    for (;;) {
      k = field_key(f.col, f.row, static_cast<int>(typed.size()), accept);
      if (ends_any_cell(k) || (k == KC_UP && typed.empty())) break;
      const size_t point = typed.find('.');
      if (k == KC_UP) {
        typed.clear();
        KB_CLEAR();
      } else if (k == KC_LEFT) {
        if (!typed.empty()) typed.pop_back();  // takes back a "-" or "." left of the cursor
        KB_CLEAR();
      } else if (k == '-') {
        if (typed.empty() && f.sgn == 1) {
          echo(f.col, f.row, typed, k);
          KB_CLEAR();
        }
      } else if (k == '.') {
        if (f.decimals > 0 && point == std::string::npos) {
          echo(f.col, f.row, typed, k);
          KB_CLEAR();
        }
      } else {
        const int p = static_cast<int>(typed.size());
        const bool minus = !typed.empty() && typed[0] == '-';
        const bool room = point == std::string::npos ? p < f.int_digits + (minus ? 1 : 0)
                                                     : p <= static_cast<int>(point) + f.decimals;
        if (room) echo(f.col, f.row, typed, k);
      }
    }
    KB_CLEAR();
    if (k == KC_ESC || k == KC_UP) break;
    if (k == KC_ENTER) enter(typed_real(typed));
    show();
    if (in_range()) break;
  }
  return static_cast<int16_t>(k);
}

}  // namespace

// ---------------------------------------------------------------- checkers

int16_t NUME_INT_CHK(int16_t COL, int16_t ROW, int16_t DIG, int16_t SGN) {
  return integer_layout_ok(COL, ROW, DIG, SGN, 5);
}

int16_t NUME_LNG_CHK(int16_t COL, int16_t ROW, int16_t DIG, int16_t SGN) {
  return integer_layout_ok(COL, ROW, DIG, SGN, 10);
}

int16_t NUME_DBL_CHK(int16_t COL, int16_t ROW, int16_t INT, int16_t DEC, int16_t SGN) {
  const RealField f{COL, ROW, INT, DEC, SGN};
  return (COL + f.width() - 1 <= G_CRT_COLS - 1 && on_grid(COL, ROW) && real_counts_ok(INT, DEC) &&
          (SGN == 0 || SGN == 1))
             ? 1
             : 0;
}

int16_t CODE_CHK(std::string& TEXT, int16_t COL, int16_t ROW) {
  const int n = static_cast<int>(TEXT.size());
  if (!on_grid(COL, ROW) || n < 1 || n > 15 || sub000::count_chars(TEXT).singles != n ||
      COL + n > G_CRT_COLS - 1)
    return 0;
  for (char& c : TEXT)
    if (!is_digit(static_cast<unsigned char>(c))) c = '0';
  return 1;
}

int16_t NUDE_CHK(std::string& TEXT, int16_t COL, int16_t ROW, int16_t INT, int16_t DEC,
                 int16_t MODE) {
  if (!on_grid(COL, ROW) || !real_counts_ok(INT, DEC) || (MODE != 0 && MODE != 1)) return 0;
  const int len = INT + (DEC > 0 ? DEC + 1 : 0);
  if (COL + len - 1 > G_CRT_COLS - 1) return 0;
  if (static_cast<int>(TEXT.size()) != len || sub000::count_chars(TEXT).singles != len) return 0;
  const size_t point = TEXT.find('.');
  if (DEC == 0
          ? point != std::string::npos
          : (point != static_cast<size_t>(INT) || TEXT.find('.', point + 1) != std::string::npos))
    return 0;
  for (char& c : TEXT)
    if (c != '.' && !is_digit(static_cast<unsigned char>(c))) c = '0';
  return 1;
}

int16_t NUDE_SGN_CHK(int16_t COL, int16_t ROW, int16_t INT, int16_t DEC, int16_t MODE) {
  const int len = INT + (DEC > 0 ? DEC + 1 : 0);
  return (on_grid(COL, ROW) && real_counts_ok(INT, DEC) && (MODE == 0 || MODE == 1) &&
          COL + len <= G_CRT_COLS - 1)
             ? 1
             : 0;
}

// ---------------------------------------------------------------- editors

int16_t NUME_INT(int16_t& VAR, int16_t COL, int16_t ROW, int16_t DIG, int16_t SGN, int16_t MIN,
                 int16_t MAX) {
  return edit_integer<int16_t>(VAR, COL, ROW, DIG, SGN, MIN, MAX,
                               NUME_INT_CHK(COL, ROW, DIG, SGN) == 1);
}

int16_t NUME_LNG(int32_t& VAR, int16_t COL, int16_t ROW, int16_t DIG, int16_t SGN, int32_t MIN,
                 int32_t MAX) {
  return edit_integer<int32_t>(VAR, COL, ROW, DIG, SGN, MIN, MAX,
                               NUME_LNG_CHK(COL, ROW, DIG, SGN) == 1);
}

int16_t NUME_DBL(double& VAR, int16_t COL, int16_t ROW, int16_t INT, int16_t DEC, int16_t SGN,
                 double MIN, double MAX) {
  if (NUME_DBL_CHK(COL, ROW, INT, DEC, SGN) != 1) {
    ARGERR();
    return -1;
  }
  const RealField f{COL, ROW, INT, DEC, SGN};
  const std::string pic = f.picture();
  double v = VAR;
  const int16_t k = edit_real(
      f, true, [&](double typed) { v = typed; }, [&] { put(COL, ROW, NUM_PIC(pic, v)); },
      [&] { return v >= MIN && v <= MAX; });
  VAR = v;
  return k;
}

int16_t CODE(std::string& TEXT, int16_t COL, int16_t ROW, double MIN, double MAX) {
  if (CODE_CHK(TEXT, COL, ROW) != 1) {
    ARGERR();
    return -1;
  }
  const int n = static_cast<int>(TEXT.size());
  std::string c = TEXT;      // the current text
  std::string cells = TEXT;  // the work cells, loaded once
  const auto accept = [](int k) {
    return is_digit(k) || k == KC_HOME || k == KC_LEFT || k == KC_RIGHT || k == KC_ENTER ||
           k == KC_ESC || k == KC_UP || k == KC_DOWN;
  };
  int k;
  for (;;) {
    int p = 0;
    for (;;) {
      k = field_key(COL, ROW, p, accept);
      if (ends_any_cell(k) || ((k == KC_UP || k == KC_HOME) && p == 0)) break;
      if (k == KC_HOME) continue;  // Home inside the field does nothing
      if (k == KC_UP) {
        p = 0;
      } else if (k == KC_LEFT) {
        if (p > 0) --p;
      } else if (k == KC_RIGHT) {
        if (p < n) ++p;
      } else if (p < n) {
        KB_CLEAR();
        put(COL + p, ROW, std::string(1, static_cast<char>(k)));
        cells[p++] = static_cast<char>(k);
        continue;
      } else {
        continue;
      }
      KB_CLEAR();
    }
    KB_CLEAR();
    if (k == KC_ESC || k == KC_UP || k == KC_HOME) break;
    c = k == KC_ENTER ? std::string(n - p, '0') + cells.substr(0, p) : cells;
    put(COL, ROW, c);
    const double value = text_value(c);
    if (value >= MIN && value <= MAX) break;
  }
  TEXT = c;
  return static_cast<int16_t>(k);
}

namespace {

// The decimal-text editors: the real-number frame over a text. SIGNED selects the signed
// layout (a sign cell first); MODE 1 redraws the value through the picture, 0 the text.
int16_t edit_decimal_text(std::string& TEXT, int16_t COL, int16_t ROW, int16_t INT, int16_t DEC,
                          double MIN, double MAX, int16_t MODE, bool signed_text) {
  const RealField f{COL, ROW, INT, DEC, static_cast<int16_t>(signed_text ? 1 : 0)};
  const std::string pic = f.picture();
  std::string c = TEXT;
  double v = text_value(TEXT);
  const auto rebuild = [&] {
    std::string r = NUM_PIC(pic, std::fabs(v));
    if (signed_text) r[0] = v < 0 ? '-' : '+';
    std::replace(r.begin(), r.end(), ' ', '0');
    return r;
  };
  const int16_t k = edit_real(
      f, signed_text,
      [&](double typed) {
        v = typed;
        c = rebuild();
      },
      [&] { put(COL, ROW, MODE == 1 ? NUM_PIC(pic, v) : c); },
      [&] { return v >= MIN && v <= MAX; });
  TEXT = c;
  return k;
}

}  // namespace

int16_t NUDE(std::string& TEXT, int16_t COL, int16_t ROW, int16_t INT, int16_t DEC, double MIN,
             double MAX, int16_t MODE) {
  if (NUDE_CHK(TEXT, COL, ROW, INT, DEC, MODE) != 1) {
    ARGERR();
    return -1;
  }
  return edit_decimal_text(TEXT, COL, ROW, INT, DEC, MIN, MAX, MODE, false);
}

int16_t NUDE_SGN(std::string& TEXT, int16_t COL, int16_t ROW, int16_t INT, int16_t DEC, double MIN,
                 double MAX, int16_t MODE) {
  if (NUDE_SGN_CHK(COL, ROW, INT, DEC, MODE) != 1) {
    ARGERR();
    return -1;
  }
  return edit_decimal_text(TEXT, COL, ROW, INT, DEC, MIN, MAX, MODE, true);
}
