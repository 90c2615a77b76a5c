// Module SUB002: the text field editors ACCEPT_ANK, ACCEPT_KNJ, ACCEPT_ANY, their argument
// checkers and IME_POSITION. An editor call works on its own copy of the field (cells 1..N
// plus a spare cell N + 1), prints only cells of the field, from the first changed one on,
// and writes the N bytes back on every ending key. Keys are CP932 bytes, lead byte first.
#include "renkit/SUB002.h"

#include <algorithm>
#include <vector>

#include "platform/console/console.h"
#include "platform/runtime/rt_error.h"
#include "renkit/SUB000.h"
#include "renkit/SUB003.h"
#include "renkit/SUB004.h"

namespace {

constexpr uint8_t BLANK = 0x20;
constexpr uint8_t WIDE_BLANK_1 = 0x81, WIDE_BLANK_2 = 0x40;  // the full-width blank

using sub000::count_chars;

// The tests every checker makes first, in their order: position on the grid, length.
bool position_and_length_ok(const std::string& text, int16_t col, int16_t row) {
  const long n = static_cast<long>(text.size());
  return col >= 0 && col <= G_CRT_COLS - 1 && row >= 0 && row <= G_CRT_ROWS - 1 && n >= 1 &&
         n <= G_CRT_COLS - 1;
}
bool fits_with_next_cell(const std::string& text, int16_t col) {
  return col + static_cast<long>(text.size()) <= G_CRT_COLS - 1;
}

// To drain: discard every pending key.
void drain() { KB_CLEAR(); }

// A key as the editors see it: a byte value 0..255 (a key outside that range, which the
// console never delivers, counts as a control code the editors ignore).
int16_t key_code(int key) { return key >= 0 && key <= 255 ? static_cast<int16_t>(key) : 0; }

// One editor call: the field's cells (index 1..N, spare N + 1), its place on the screen
// and the cursor position P (1..N + 1, screen column COL + P - 1).
class Field {
 public:
  Field(const std::string& text, int16_t col, int16_t row)
      : n_(static_cast<int>(text.size())), col_(col), row_(row), cell_(text.size() + 2, BLANK) {
    std::copy(text.begin(), text.end(), cell_.begin() + 1);
  }

  int n() const { return n_; }
  // Cell I, 1..N + 1; any other index is run-time error 9.
  uint8_t& at(int i) {
    if (i < 1 || i > n_ + 1) RT_RAISE(9);
    return cell_[i];
  }
  std::string text() const { return std::string(cell_.begin() + 1, cell_.begin() + 1 + n_); }

  // Shows the cursor at cell P, places the input method there and waits for one key.
  int16_t read_key(int p) {
    const int16_t x = static_cast<int16_t>(col_ + p - 1);
    const int16_t one = 1;
    console::locate(x, row_, true);
    IME_POSITION(x, row_, one);
    int key = console::getkey();
    while (key == console::kNoKey) key = console::getkey();
    const int16_t k = key_code(key);
    console::show_cursor(false);
    return k;
  }
  // The next key as it comes, without moving the cursor (the second byte of a character).
  static int16_t next_key() { return key_code(console::getkey()); }

  // Prints cells FROM..TO (within 1..N) at their columns, cursor hidden.
  void redraw(int from, int to) const {
    if (from > to) return;
    if (from < 1 || to > n_) RT_RAISE(9);
    put(from, std::string(cell_.begin() + from, cell_.begin() + to + 1));
  }
  // Prints BYTES from the column of cell I, cursor hidden.
  void put(int i, const std::string& bytes) const {
    console::locate(col_ + i - 1, row_, false);
    console::print(bytes);
  }

 private:
  int n_;
  int16_t col_, row_;
  std::vector<uint8_t> cell_;
};

// The bad-argument path shared by the three editors.
int16_t argument_error() {
  ARGERR();
  return -1;
}

bool is_ending_key(int16_t k, int p) {
  return k == KC_DOWN || k == KC_ENTER || k == KC_ESC || ((k == KC_UP || k == KC_HOME) && p == 1);
}

}  // namespace

int16_t ACCEPT_ANK_ARGCHK(const std::string& TEXT, int16_t COL, int16_t ROW) {
  const bool ok = position_and_length_ok(TEXT, COL, ROW) &&
                  count_chars(TEXT).singles == static_cast<int>(TEXT.size()) &&
                  fits_with_next_cell(TEXT, COL);
  KB_CLEAR();
  return ok ? 1 : 0;
}

int16_t ACCEPT_KNJ_ARGCHK(const std::string& TEXT, int16_t COL, int16_t ROW) {
  const bool ok = position_and_length_ok(TEXT, COL, ROW) && fits_with_next_cell(TEXT, COL) &&
                  TEXT.size() % 2 == 0 &&
                  count_chars(TEXT).doubles == static_cast<int>(TEXT.size() / 2);
  KB_CLEAR();
  return ok ? 1 : 0;
}

int16_t ACCEPT_ANY_ARGCHK(const std::string& TEXT, int16_t COL, int16_t ROW) {
  const bool ok = position_and_length_ok(TEXT, COL, ROW) && fits_with_next_cell(TEXT, COL);
  KB_CLEAR();
  return ok ? 1 : 0;
}

namespace {

// The overtype loop of ACCEPT_ANK and ACCEPT_KNJ, whose cursor moves in steps of WIDTH
// cells (1: single-byte characters, 2: double-byte characters) and whose deletes and
// inserts shift whole steps, filling with the blank of that width. A typed character of
// the other width is not stored: ACCEPT_ANK drops a lead byte with the key after it;
// ACCEPT_KNJ ignores a single-byte key, and drops a lead byte that is not followed by a
// trail byte, taking the key after it as itself.
int16_t overtype_edit(std::string& TEXT, int16_t COL, int16_t ROW, int width) {
  drain();
  Field f(TEXT, COL, ROW);
  const int n = f.n();
  // Cells I..I + WIDTH - 1 become one blank of the step's width.
  auto blank = [&](int i) {
    if (width == 1) {
      f.at(i) = BLANK;
    } else {
      f.at(i) = WIDE_BLANK_1;
      f.at(i + 1) = WIDE_BLANK_2;
    }
  };
  // Cells I + WIDTH..N move one step left; the last step becomes a blank.
  auto pull = [&](int i) {
    for (int j = i; j <= n - width; ++j) f.at(j) = f.at(j + width);
    blank(n - width + 1);
  };
  int p = 1;
  int16_t k = 0;
  bool carried = false;  // k already holds a key to act on
  for (;;) {
    if (!carried) k = f.read_key(p);
    carried = false;
    if (is_ending_key(k, p)) break;
    if ((k == KC_BS || k == KC_LEFT) && p == 1) {
      drain();
    } else if ((k == KC_DEL || k == KC_INS || k == KC_RIGHT) && p == n + 1) {
      drain();
    } else if (k == KC_UP) {
      drain();
      p = 1;
    } else if (k == KC_DEL) {
      drain();
      pull(p);
      f.redraw(p, n);
    } else if (k == KC_BS) {
      drain();
      p -= width;
      pull(p);
      f.redraw(p, n);
    } else if (k == KC_INS) {
      drain();
      for (int i = n; i >= p + width; --i) f.at(i) = f.at(i - width);
      blank(p);
      f.redraw(p, n);
    } else if (k == KC_LEFT) {
      drain();
      p -= width;
    } else if (k == KC_RIGHT) {
      drain();
      p += width;
    } else if (IS_CTL(k)) {
      drain();
    } else if (p == n + 1) {
      // no room: the byte is ignored, and a trail byte after it in its turn
    } else if (!IS_KANJI1(k)) {
      if (width == 1) {
        f.at(p) = static_cast<uint8_t>(k);
        f.redraw(p, p);
        ++p;
      }  // else a single-byte key: ignored, pending keys stay
    } else if (width == 1) {
      Field::next_key();  // the trail byte goes with its lead byte
    } else {
      const int16_t t = Field::next_key();
      if (!IS_KANJI2(t)) {
        k = t;  // not a trail byte: the lead byte is dropped and this key taken as itself
        carried = true;
        continue;
      }
      f.put(p, "  ");
      f.at(p) = static_cast<uint8_t>(k);
      f.at(p + 1) = static_cast<uint8_t>(t);
      f.redraw(p, p + 1);
      p += 2;
    }
  }
  drain();
  TEXT = f.text();
  return k;
}

}  // namespace

int16_t ACCEPT_ANK(std::string& TEXT, int16_t COL, int16_t ROW) {
  if (ACCEPT_ANK_ARGCHK(TEXT, COL, ROW) != 1) return argument_error();
  return overtype_edit(TEXT, COL, ROW, 1);
}

int16_t ACCEPT_KNJ(std::string& TEXT, int16_t COL, int16_t ROW) {
  if (ACCEPT_KNJ_ARGCHK(TEXT, COL, ROW) != 1) return argument_error();
  return overtype_edit(TEXT, COL, ROW, 2);
}

namespace {

// The mixed editor's field: the cells with a kind for each, kept in step with them.
//   0  a single-byte character (also a byte of no class: 127, 128, 160, 253-255)
//   1  the lead byte of a double-byte character
//   2  its trail byte
//  -1  a control code, or a byte after a lead byte that is no trail byte
// On well-formed text (every 1 followed by a 2, every 2 after a 1, no -1) every edit keeps
// it well formed and leaves the cursor on the first byte of a character or after the field.
// On other text the edits stay inside cells 1..N, print every cell they change, and never
// leave a lone lead byte in the last cell.
class MixedField {
 public:
  MixedField(const std::string& text, int16_t col, int16_t row)
      : f_(text, col, row), n_(f_.n()), kind_(n_ + 2, 0) {
    bool lead_pending = false;
    for (int i = 1; i <= n_; ++i) {
      const int16_t b = f_.at(i);
      if (!lead_pending && IS_KANJI1(b)) {
        kind(i) = 1;
        lead_pending = true;
      } else if (lead_pending) {
        kind(i) = IS_KANJI2(b) ? 2 : -1;
        lead_pending = false;
      } else if (IS_CTL(b)) {
        kind(i) = -1;
      } else {
        kind(i) = 0;
      }
    }
  }

  int n() const { return n_; }
  int16_t read_key() { return f_.read_key(p_); }
  int p() const { return p_; }
  void home() { p_ = 1; }

  void move_left() {
    if (p_ == 1) return;
    if (p_ == 2 || kind(p_ - 1) == 0) {
      p_ -= 1;
    } else if (kind(p_ - 1) == 2) {
      p_ -= 2;
    }
  }
  void move_right() {
    if (p_ == n_ + 1) return;
    if (p_ == n_ || kind(p_) == 0) {
      p_ += 1;
    } else if (kind(p_) == 1) {
      p_ += 2;
    }
  }

  // Delete: the character at P (one cell for kind 0, else two, never past cell N).
  void delete_at() {
    int w = kind(p_) == 0 ? 1 : 2;
    if (p_ + w - 1 > n_) w = 1;
    pull(p_, w);
    f_.redraw(p_, n_);
  }
  // Backspace: the character before P (one cell for kind 0, else two, never before cell 1).
  void delete_before() {
    int w = kind(p_ - 1) == 0 ? 1 : 2;
    if (p_ - w < 1) w = 1;
    p_ -= w;
    pull(p_, w);
    f_.redraw(p_, n_);
  }
  // Insert: a single-byte blank on a single-byte character, else a full-width blank. A
  // double-byte character that the shift would cut at the field's end is blanked first.
  void insert() {
    if (kind(p_) == 0) {
      if (kind(n_) == 2) {
        set(n_, BLANK, 0);
        if (n_ - 1 >= p_ && kind(n_ - 1) == 1) set(n_ - 1, BLANK, 0);
      }
      push(p_, 1);
      set(p_, BLANK, 0);
    } else {
      if (p_ == n_) return;  // a full-width blank has no room in the last cell
      if (kind(n_ - 1) == 2) {
        set(n_ - 1, BLANK, 0);
        if (n_ - 2 >= p_ && kind(n_ - 2) == 1) set(n_ - 2, BLANK, 0);
      }
      push(p_, 2);
      set(p_, WIDE_BLANK_1, 1);
      set(p_ + 1, WIDE_BLANK_2, 2);
    }
    seal_end();
    f_.redraw(p_, n_);
  }
  // Types the double-byte character LEAD, TRAIL at P (P <= N); it does not fit in cell N.
  void type_double(uint8_t lead, uint8_t trail) {
    if (p_ == n_) return;
    const bool cuts_next = kind(p_ + 1) == 1;
    f_.put(p_, "  ");
    set(p_, lead, 1);
    set(p_ + 1, trail, 2);
    f_.redraw(p_, p_ + 1);
    if (cuts_next && p_ + 2 <= n_) {  // the cut character's trail byte
      set(p_ + 2, BLANK, 0);
      f_.redraw(p_ + 2, p_ + 2);
    }
    p_ += 2;
  }
  // Types the single-byte character B at P (P <= N); the other half of a double-byte
  // character it lands on becomes a blank.
  void type_single(uint8_t b) {
    const int16_t was = kind(p_);
    set(p_, b, 0);
    f_.redraw(p_, p_);
    if (was == 1 && p_ + 1 <= n_) {
      set(p_ + 1, BLANK, 0);
      f_.redraw(p_ + 1, p_ + 1);
    } else if (was == 2 && p_ > 1) {
      set(p_ - 1, BLANK, 0);
      f_.redraw(p_ - 1, p_ - 1);
    }
    p_ += 1;
  }

  // The field's bytes, never ending in a lead byte without its trail byte: such a byte in
  // the last cell is blanked, on the screen too.
  std::string finish() {
    bool lead_pending = false;
    for (int i = 1; i < n_; ++i) lead_pending = !lead_pending && IS_KANJI1(f_.at(i));
    if (!lead_pending && IS_KANJI1(f_.at(n_))) {
      set(n_, BLANK, 0);
      f_.redraw(n_, n_);
    }
    return f_.text();
  }

 private:
  // The kind of cell I, 1..N + 1; any other index is run-time error 9.
  int16_t& kind(int i) {
    if (i < 1 || i > n_ + 1) RT_RAISE(9);
    return kind_[i];
  }
  void set(int i, uint8_t b, int16_t k) {
    f_.at(i) = b;
    kind(i) = k;
  }
  // Cells I+W..N move W places left; the last W cells become blanks.
  void pull(int i, int w) {
    for (int j = i; j + w <= n_; ++j) set(j, f_.at(j + w), kind(j + w));
    for (int j = n_ - w + 1; j <= n_; ++j) set(j, BLANK, 0);
    seal_end();
  }
  // Cells I..N-W move W places right; the bytes of the last W cells drop out.
  void push(int i, int w) {
    for (int j = n_; j >= i + w; --j) set(j, f_.at(j - w), kind(j - w));
  }
  // A lead byte left in the last cell has lost its trail byte: it becomes a blank. Every
  // caller redraws up to cell N.
  void seal_end() {
    if (kind(n_) == 1) set(n_, BLANK, 0);
  }

  Field f_;
  int n_;
  std::vector<int16_t> kind_;
  int p_ = 1;
};

}  // namespace

int16_t ACCEPT_ANY(std::string& TEXT, int16_t COL, int16_t ROW) {
  if (ACCEPT_ANY_ARGCHK(TEXT, COL, ROW) != 1) return argument_error();
  drain();
  MixedField f(TEXT, COL, ROW);
  const int n = f.n();
  int16_t k = 0;
  bool carried = false;  // k already holds a key to act on
  for (;;) {
    if (!carried) k = f.read_key();
    carried = false;
    const int p = f.p();
    if (is_ending_key(k, p)) break;
    if (k == KC_BS && p == 1) {
      drain();
    } else if ((k == KC_DEL || k == KC_INS) && p == n + 1) {
      drain();
    } else if (k == KC_UP) {
      drain();
      f.home();
    } else if (k == KC_DEL) {
      drain();
      f.delete_at();
    } else if (k == KC_BS) {
      drain();
      f.delete_before();
    } else if (k == KC_INS) {
      drain();
      f.insert();
    } else if (k == KC_LEFT) {
      f.move_left();
    } else if (k == KC_RIGHT) {
      f.move_right();
    } else if (IS_CTL(k)) {
      drain();
    } else if (p == n + 1) {
      // no room: the byte is ignored, and a trail byte after it in its turn
    } else if (IS_KANJI1(k)) {
      const int16_t t = Field::next_key();
      if (!IS_KANJI2(t)) {
        k = t;  // not a trail byte: the lead byte is dropped and this key taken as itself
        carried = true;
        continue;
      }
      f.type_double(static_cast<uint8_t>(k), static_cast<uint8_t>(t));
    } else {
      f.type_single(static_cast<uint8_t>(k));
    }
  }
  drain();
  TEXT = f.finish();
  return k;
}

IME_FORM_T IME_FORM;
IME_POINT_T IME_POINT;

void IME_POSITION(const int16_t& COL, const int16_t& ROW, const int16_t& /* never read */) {
  IME_FORM = IME_FORM_T{};
  IME_POINT = IME_POINT_T{};
  IME_FORM.dwStyle = CFS_POINT;
  // The console shows its cursor as the window's caret at the top-left pixel of the cursor
  // cell; the composition window goes to that pixel.
  console::locate(COL, ROW);
  IME_POINT.x = console::caret_x();
  IME_POINT.y = console::caret_y();
  IME_FORM.ptCurrentPos = IME_POINT;
  console::set_ime_position(IME_FORM.ptCurrentPos.x, IME_FORM.ptCurrentPos.y);
}
