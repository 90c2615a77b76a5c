// Tests of module SUB001: the numeric, code and decimal-text editors driven by key scripts
// on the headless console. Each case gives the starting value, the keys, and what the
// editor returns, stores and shows.
#include "renkit/editor_test_kit.h"

#include <cmath>
#include <functional>

namespace {

using edtest::ConsoleTest;

// The field sits at column 10 of row 5, well inside the 80 by 25 headless grid, so every layout
// check passes unless a case moves the field.
constexpr int16_t kCol = 10, kRow = 5;

class NumericEditors : public ConsoleTest {};

// Each digit is checked against DIG, the sign cell and the variable's type. With five digits,
// typing 99999 refuses the last 9 because 99999 exceeds 32767, leaving 9999. "-32769" stops at
// -3276 and shows in the six-cell picture as " -3276". With MIN 9 above MAX 1 no value is ever in
// range, so only Up at the first cell ends, and VAR still takes the last refused value, 5.
TEST_F(NumericEditors, IntegerKeysRangeAndSign) {
  struct Case {
    const char* name;
    int16_t var, dig, sgn, min, max;
    const char* keys;
    int16_t key, result;
    const char* shown;
  } cases[] = {
      {"enter with nothing typed reads 0, refused", 7, 1, 0, 1, 9, "{Enter}{Esc}", 27, 0, "0"},
      {"answer cell: nothing typed", 3, 1, 0, 0, 0, "{Enter}", 13, 0, "0"},
      {"answer cell: 0 typed", 3, 1, 0, 0, 0, "0{Enter}", 13, 0, "0"},
      {"answer cell: 5 refused and shown", 0, 1, 0, 0, 0, "5{Enter}{Esc}", 27, 5, "5"},
      {"down keeps the value, drops typing", 42, 3, 0, 0, 999, "12{Down}", 31, 42, " 42"},
      {"down cannot leave an out-of-range value", 42, 3, 0, 50, 60, "{Down}{Up}", 30, 42, " 42"},
      {"min above max: only esc or up leave", 0, 2, 0, 9, 1, "{Enter}{Down}5{Enter}{Up}", 30, 5,
       " 5"},
      {"only cells left of the cursor count", 0, 3, 0, 0, 999, "123{Left}{Enter}", 13, 12, " 12"},
      {"up inside the field starts over", 0, 3, 0, 0, 999, "12{Up}{Enter}", 13, 0, "  0"},
      {"up then new digits", 0, 3, 0, 0, 999, "12{Up}7{Enter}", 13, 7, "  7"},
      {"sign typed", 0, 2, 1, -99, 99, "-12{Enter}", 13, -12, "-12"},
      {"no sign typed", 0, 2, 1, -99, 99, "12{Enter}", 13, 12, " 12"},
      {"third digit ignored", 0, 2, 1, -99, 99, "123{Enter}", 13, 12, " 12"},
      {"third digit after sign ignored", 0, 2, 1, -99, 99, "-123{Enter}", 13, -12, "-12"},
      {"sign after a digit ignored", 0, 2, 1, -99, 99, "1-2{Enter}", 13, 12, " 12"},
      {"left takes the sign back", 0, 2, 1, -99, 99, "-{Left}5{Enter}", 13, 5, "  5"},
      {"lone sign reads 0", 4, 2, 1, -99, 99, "-{Enter}", 13, 0, "  0"},
      {"no sign cell: sign ignored", 0, 2, 0, -99, 99, "-5{Enter}", 13, 5, " 5"},
      {"other keys ignored", 0, 3, 0, 0, 999, "1{BS}{Del}{Home}{Right}a.2{Enter}", 13, 12, " 12"},
      {"double-byte key ignored", 0, 3, 0, 0, 999, "1あ2{Enter}", 13, 12, " 12"},
      {"esc returns the value unchanged", 9, 1, 0, 0, 9, "5{Esc}", 27, 9, "5"},
      {"digit beyond 16 bits refused", 0, 5, 0, 0, 32767, "99999{Enter}", 13, 9999, " 9999"},
      {"largest 16-bit value", 0, 5, 0, 0, 32767, "32767{Enter}", 13, 32767, "32767"},
      {"32768 stops at 3276", 0, 5, 0, 0, 32767, "32768{Enter}", 13, 3276, " 3276"},
      {"smallest 16-bit value", 0, 5, 1, -32768, 0, "-32768{Enter}", 13, -32768, "-32768"},
      {"below 16 bits refused", 0, 5, 1, -32768, 0, "-32769{Enter}", 13, -3276, " -3276"},
      {"typed-ahead key dropped", 7, 1, 0, 0, 9, "{!5}{Enter}", 13, 0, "0"},
      {"key typed while echoing dropped", 0, 2, 0, 0, 99, "1{!2}{Enter}", 13, 1, " 1"},
  };
  // Each case calls SetUp before queueing its keys, the same preparation the fixture gives a whole
  // test.
  for (const auto& c : cases) {
    SetUp();
    keys(c.keys);
    int16_t var = c.var;
    EXPECT_EQ(NUME_INT(var, kCol, kRow, c.dig, c.sgn, c.min, c.max), c.key) << c.name;
    EXPECT_EQ(var, c.result) << c.name;
    // Only as many cells as the expected text are compared. The editor draws nothing at entry, so
    // cells it never wrote are not part of the check.
    EXPECT_EQ(screen(kCol, kRow, std::string(c.shown).size()), c.shown) << c.name;
    // The cursor is hidden after every key read, so whichever key ended the editor, it must be
    // hidden on return.
    EXPECT_FALSE(console::cursor_visible()) << c.name;
  }
}

// The 64-bit accumulator in the digit check lets the ten-digit field reach exactly INT32_MAX and
// INT32_MIN. "2147483648" has its last 8 refused and keeps 214748364.
TEST_F(NumericEditors, LongEditorKeepsTo32Bits) {
  struct Case {
    int16_t dig, sgn;
    const char* keys;
    int32_t result;
  } cases[] = {
      {10, 0, "2147483647{Enter}", 2147483647}, {10, 0, "2147483648{Enter}", 214748364},
      {10, 0, "9999999999{Enter}", 999999999},  {10, 1, "-2147483648{Enter}", INT32_MIN},
      {9, 1, "-123456789{Enter}", -123456789},
  };
  for (const auto& c : cases) {
    SetUp();
    keys(c.keys);
    int32_t var = 1;
    EXPECT_EQ(NUME_LNG(var, kCol, kRow, c.dig, c.sgn, INT32_MIN, INT32_MAX), 13) << c.keys;
    EXPECT_EQ(var, c.result) << c.keys;
  }
}

// Room for a digit depends on the point. Before it, INT digits plus a typed sign fit; after it, at
// most DEC digits, so "1.234" keeps 1.23. With DEC 0 the point is refused and "1.5" reads 15.
TEST_F(NumericEditors, RealKeysPointAndSign) {
  struct Case {
    int16_t int_digits, dec, sgn;
    const char* keys;
    double result;
    const char* shown;
  } cases[] = {
      {3, 2, 1, ".5{Enter}", 0.5, "   0.50"},
      {3, 2, 1, "-.5{Enter}", -0.5, "  -0.50"},
      {3, 2, 1, "1.234{Enter}", 1.23, "   1.23"},  // third decimal ignored
      {3, 2, 1, "1..5{Enter}", 1.5, "   1.50"},    // second point ignored
      {3, 2, 1, "1234{Enter}", 123, " 123.00"},    // fourth integer digit ignored
      {3, 2, 1, "-123.45{Enter}", -123.45, "-123.45"},
      {3, 2, 1, "-{Enter}", 0, "   0.00"},  // never negative zero
      {3, 2, 1, "-.{Enter}", 0, "   0.00"},
      {3, 2, 1, ".{Enter}", 0, "   0.00"},
      {3, 2, 1, "12.{Left}{Left}5{Enter}", 15, "  15.00"},  // left takes the point back
      {3, 2, 1, "-.{Left}{Left}3{Enter}", 3, "   3.00"},    // ... and the sign
      {3, 2, 0, "-5{Enter}", 5, "  5.00"},
      {3, 0, 1, "1.5{Enter}", 15, "  15"},  // no decimals: "." ignored
      {2, 2, 0, "12.{Up}.25{Enter}", 0.25, " 0.25"},
      {15, 0, 0, "999999999999999{Enter}", 999999999999999.0, "999999999999999"},
  };
  for (const auto& c : cases) {
    SetUp();
    keys(c.keys);
    double var = 9;
    EXPECT_EQ(NUME_DBL(var, kCol, kRow, c.int_digits, c.dec, c.sgn, -1e15, 1e15), 13) << c.keys;
    EXPECT_EQ(var, c.result) << c.keys;
    // A lone "-" or "-." reads -0, which the reader turns into +0 by adding 0.0. signbit catches a
    // negative zero that a comparison with 0 would miss.
    if (c.result == 0) {
      EXPECT_FALSE(std::signbit(var)) << c.keys;  // never negative zero
    }
    EXPECT_EQ(screen(kCol, kRow, std::string(c.shown).size()), c.shown) << c.keys;
  }
}

// The range is 0 to 5. Enter on 5.5 is refused and redrawn as " 5.5" in the "##.#" picture, and
// Esc then leaves with that value still in VAR.
TEST_F(NumericEditors, RealRangeRefusalKeepsTheRefusedValue) {
  keys("5.5{Enter}{Esc}");
  double var = 1;
  EXPECT_EQ(NUME_DBL(var, kCol, kRow, 2, 1, 0, 0, 5), 27);
  EXPECT_EQ(var, 5.5);
  EXPECT_EQ(screen(kCol, kRow, 4), " 5.5");
}

// The cursor column is min(COL + typed length, last column). In the five-cell real field at 75,
// the six waits for "-1.50" and Enter run 75 to 79, and the wait after the fifth cell stays on 79
// rather than 80.
TEST_F(NumericEditors, FullFieldAtTheRowsEndKeepsTheCursorOnItsLastCell) {
  int16_t i = 0;
  keys("5{Enter}");
  EXPECT_EQ(NUME_INT(i, 79, kRow, 1, 0, 0, 9), 13);
  EXPECT_EQ(i, 5);
  double d = 0;
  std::vector<int> cursor;
  console::set_wait_hook([&] { cursor.push_back(console::cursor_col()); });
  keys("-1.50{Enter}");
  EXPECT_EQ(NUME_DBL(d, 75, kRow, 1, 2, 1, -9, 9), 13);
  EXPECT_EQ(d, -1.5);
  EXPECT_EQ(cursor, (std::vector<int>{75, 76, 77, 78, 79, 79}));
  EXPECT_EQ(screen(75, kRow, 5), "-1.50");
  // NUDE_SGN's checker wants COL + 4 <= 79 here, so a field ending on column 79 still passes. The
  // rebuilt text takes its sign cell from the value.
  std::string t = "+0.00";
  keys("-1.25{Enter}");
  EXPECT_EQ(NUDE_SGN(t, 75, kRow, 1, 2, -9, 9, 0), 13);
  EXPECT_EQ(rt::utf8(t), "-1.25");
}

// Each call fails its checker, so ARGERR beeps once, shows its 18-byte text on row 0, waits for
// the queued "x" and clears 40 columns.
TEST_F(NumericEditors, BadLayoutsShowTheArgumentErrorAndReturnMinusOne) {
  struct Case {
    const char* name;
    std::function<int16_t()> call;
  };
  int16_t i = 7;
  int32_t l = 7;
  double d = 7;
  std::vector<Case> cases = {
      {"int: last cell beyond the row", [&] { return NUME_INT(i, 78, 0, 2, 1, 0, 9); }},
      {"int: 0 digits", [&] { return NUME_INT(i, 0, 0, 0, 0, 0, 9); }},
      {"int: 6 digits", [&] { return NUME_INT(i, 0, 0, 6, 0, 0, 9); }},
      {"int: sign 2", [&] { return NUME_INT(i, 0, 0, 1, 2, 0, 9); }},
      {"int: row off the grid", [&] { return NUME_INT(i, 0, 25, 1, 0, 0, 9); }},
      {"int: negative column", [&] { return NUME_INT(i, -1, 0, 1, 0, 0, 9); }},
      {"lng: 11 digits", [&] { return NUME_LNG(l, 0, 0, 11, 0, 0, 9); }},
      {"dbl: 16 digits", [&] { return NUME_DBL(d, 0, 0, 8, 8, 0, 0, 9); }},
      {"dbl: no integer digit", [&] { return NUME_DBL(d, 0, 0, 0, 2, 0, 0, 9); }},
      {"dbl: decimals beyond the row", [&] { return NUME_DBL(d, 76, 0, 1, 2, 1, 0, 9); }},
  };
  for (const auto& c : cases) {
    SetUp();
    watch_row(0);
    keys("x");
    EXPECT_EQ(c.call(), -1) << c.name;
    EXPECT_EQ(console::beep_count(), 1) << c.name;
    ASSERT_EQ(seen_.size(), 1u) << c.name;
    EXPECT_EQ(seen_[0].substr(0, 18), sub000::text_arg_error()) << c.name;
    EXPECT_EQ(screen(0, 0, 40), std::string(40, ' ')) << c.name;
  }
  // The variables keep their 7 because an editor rejected by its checker returns before assigning.
  EXPECT_EQ(i, 7);
  EXPECT_EQ(l, 7);
  EXPECT_EQ(d, 7);
}

// The last cell may sit on column 79. A 5-digit signed integer at 74 takes 74 to 79. 10 integer
// digits, a point and 5 decimals at 64 take 16 cells up to 79, while 65 would need column 80.
TEST_F(NumericEditors, CheckersAcceptTheEdgesOfTheRow) {
  EXPECT_EQ(NUME_INT_CHK(79, 24, 1, 0), 1);
  EXPECT_EQ(NUME_INT_CHK(74, 0, 5, 1), 1);
  EXPECT_EQ(NUME_LNG_CHK(69, 0, 10, 1), 1);
  EXPECT_EQ(NUME_DBL_CHK(64, 0, 10, 5, 0), 1);  // 16 cells up to column 79
  EXPECT_EQ(NUME_DBL_CHK(65, 0, 10, 5, 0), 0);
  EXPECT_EQ(NUME_DBL_CHK(0, 0, 15, 0, 1), 1);
}

class CodeEditor : public ConsoleTest {};

// Enter takes the cells left of the cursor, right-aligned and zero-filled, so "45" over "000123"
// gives "000045". The work cells are loaded once, so after that refusal under MIN 100 they still
// hold "453123", and cursor down then returns "450123". Home ends only at the first cell and is
// dropped inside the field.
TEST_F(CodeEditor, KeysAndRange) {
  struct Case {
    const char* text;
    double min, max;
    const char* keys;
    int16_t key;
    const char* result;
  } cases[] = {
      {"000123", 0, 999999, "45{Enter}", 13, "000045"},
      {"000123", 0, 999999, "{Enter}", 13, "000000"},
      {"123456", 0, 999999, "{Right}{Right}{Right}{Enter}", 13, "000123"},
      {"123456", 0, 999999, "{Right}{Down}", 31, "123456"},
      {"123456", 0, 999999, "{Right}{Right}{Left}9{Down}", 31, "193456"},
      {"123456", 0, 999999, "9{Down}", 31, "923456"},
      {"000123", 100, 999999, "45{Enter}{Down}", 31, "450123"},  // down after a refusal
      {"000123", 100, 999999, "45{Enter}{Esc}", 27, "000045"},
      {"000123", 100, 999999, "45{Esc}", 27, "000123"},
      {"0", 0, 1, "2{Enter}1{Enter}", 13, "1"},
      {"0", 0, 1, "2{Enter}{Up}", 30, "2"},
      {"12", 0, 99, "{Home}", 11, "12"},
      {"12", 0, 99, "5{Home}{Up}{Home}", 11, "12"},  // home inside the field does nothing
      {"12", 0, 99, "5{Up}{Up}", 30, "12"},
      {"123", 0, 999, "9999{Right}{Enter}", 13, "999"},  // full field ignores digits and right
      {"123", 0, 999, "{Right}{Right}{Right}{Right}{Left}{Enter}", 13, "012"},
      {"123", 0, 999, "{Left}{Left}7{Enter}", 13, "007"},
      {"123", 0, 999, "1a-.{BS}{Del}2{Enter}", 13, "012"},
      {"  12", 0, 9999, "{Esc}", 27, "0012"},
      {"12A", 0, 999, "{Esc}", 27, "120"},
      {"123", 0, 999, "{!9}{Enter}", 13, "000"},  // typed-ahead key dropped
  };
  // CODE_CHK rewrites non-digits to "0" before editing, which is why "  12" leaves as "0012" even
  // on Esc.
  for (const auto& c : cases) {
    SetUp();
    keys(c.keys);
    std::string text = c.text;
    EXPECT_EQ(CODE(text, kCol, kRow, c.min, c.max), c.key) << c.text << " " << c.keys;
    EXPECT_EQ(text, c.result) << c.text << " " << c.keys;
  }
}

// The waits fall on cells 0, 1, 2 and 3. Then comes 3 again because Right at a full field stays
// put, 2 after Left, 0 after Up, and 1 after the 9.
TEST_F(CodeEditor, CursorFollowsTheKeysAndRestsRightOfAFullField) {
  std::string text = "123";
  watch_row(kRow);
  keys("{Right}{Right}{Right}{Right}{Left}{Up}9{Esc}");
  EXPECT_EQ(CODE(text, kCol, kRow, 0, 999), 27);
  std::vector<int> cols;
  for (const auto& at : cursors_) {
    EXPECT_TRUE(at.visible);
    cols.push_back(at.col - kCol);
  }
  EXPECT_EQ(cols, (std::vector<int>{0, 1, 2, 3, 3, 2, 0, 1}));
  EXPECT_FALSE(console::cursor_visible());
  EXPECT_EQ(screen(kCol, kRow, 3), "9  ");  // the editor drew only the typed digit
}

// The caller shows the field first. The refused "000045" is drawn by Enter and stays on screen,
// and Esc leaves it with TEXT holding the refused text.
TEST_F(CodeEditor, RefusedTextStaysOnScreen) {
  std::string text = "000123";
  console::locate(kCol, kRow);
  console::print(text);
  keys("45{Enter}{Esc}");
  EXPECT_EQ(CODE(text, kCol, kRow, 100, 999999), 27);
  EXPECT_EQ(screen(kCol, kRow, 6), "000045");
}

// Each text fails CODE_CHK: a double-byte character, an empty text, 16 bytes, a field whose
// following cell would be column 80, and a negative column.
TEST_F(CodeEditor, BadTextsLeaveTheTextUntouched) {
  struct Case {
    std::string text;
    int16_t col;
  } cases[] = {
      {rt::cp932("1２"), 0}, {"", 0}, {std::string(16, '1'), 0}, {"12", 78}, {"1", -1},
  };
  for (const auto& c : cases) {
    SetUp();
    keys("x");
    std::string text = c.text;
    EXPECT_EQ(CODE(text, c.col, 0, 0, 99), -1) << c.text;
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(console::beep_count(), 1);
  }
  std::string t = "12";
  EXPECT_EQ(CODE_CHK(t, 77, 24), 1);  // the cell after the field is column 79
  std::string last_lead = "1\x81";    // a lead byte in the last place counts single-byte
  EXPECT_EQ(CODE_CHK(last_lead, 0, 0), 1);
  EXPECT_EQ(last_lead, "10");
}

class DecimalText : public ConsoleTest {};

// With INT 4 and DEC 2 the unsigned picture is "####.##", so 3.2 prints "   3.20" and its blanks
// become zeros, "0003.20". The signed form prints the absolute value through "#####.##" and writes
// the sign over its first cell, so -3 becomes "-0003.00". NUDE does not accept "-", so "-5" reads
// 5.
TEST_F(DecimalText, UnsignedAndSignedTexts) {
  struct Case {
    bool sgn;
    const char* text;
    int16_t mode;
    const char* keys;
    int16_t key;
    const char* result;
    const char* shown;
  } cases[] = {
      {false, "0012.50", 0, "3.2{Enter}", 13, "0003.20", "0003.20"},
      {false, "0012.50", 1, "3.2{Enter}", 13, "0003.20", "   3.20"},
      {false, "0012.50", 0, ".{Enter}", 13, "0000.00", "0000.00"},
      {false, "0012.50", 0, "{Enter}", 13, "0000.00", "0000.00"},
      {false, "0012.50", 0, "-5{Enter}", 13, "0005.00", "0005.00"},
      {false, "0012.50", 0, "99{Down}", 31, "0012.50", "0012.50"},
      {false, "0012.50", 1, "99{Down}", 31, "0012.50", "  12.50"},
      {false, "0012.50", 0, "99{Esc}", 27, "0012.50", "99"},
      {true, "+0000.00", 0, "-3{Enter}", 13, "-0003.00", "-0003.00"},
      {true, "+0000.00", 1, "-3{Enter}", 13, "-0003.00", "   -3.00"},
      {true, "+0000.00", 0, "3{Enter}", 13, "+0003.00", "+0003.00"},
      {true, "+0000.00", 0, "-{Enter}", 13, "+0000.00", "+0000.00"},
      {true, "+0000.00", 0, "-.5{Enter}", 13, "-0000.50", "-0000.50"},
      {true, "-0001.00", 1, "{Down}", 31, "-0001.00", "   -1.00"},
      {true, "+0000.00", 0, "12{Up}{Up}", 30, "+0000.00", "12"},
      {true, "+0000.00", 0, "1234.56{Enter}", 13, "+1234.56", "+1234.56"},
  };
  // Cases whose last key is Esc or Up show the raw typed digits, since only Enter and cursor down
  // redraw the field.
  for (const auto& c : cases) {
    SetUp();
    keys(c.keys);
    std::string text = c.text;
    int16_t k = c.sgn ? NUDE_SGN(text, kCol, kRow, 4, 2, -1e6, 1e6, c.mode)
                      : NUDE(text, kCol, kRow, 4, 2, -1e6, 1e6, c.mode);
    EXPECT_EQ(k, c.key) << c.text << " " << c.keys;
    EXPECT_EQ(text, c.result) << c.text << " " << c.keys;
    EXPECT_EQ(screen(kCol, kRow, std::string(c.shown).size()), c.shown) << c.text << " " << c.keys;
  }
}

// Enter stores the rebuilt text before the range test, so the refused -3 stays in TEXT after Esc.
TEST_F(DecimalText, RangeRefusalKeepsTheRefusedText) {
  std::string text = "+0001.00";
  keys("-3{Enter}{Esc}");
  EXPECT_EQ(NUDE_SGN(text, kCol, kRow, 4, 2, 0, 100, 0), 27);
  EXPECT_EQ(text, "-0003.00");
  EXPECT_EQ(screen(kCol, kRow, 8), "-0003.00");
}

// With INT 2 and DEC 1 the text must be 4 bytes, all single-byte, with its one point at index 2.
// Blanks and other bytes then become "0". The full-width digit gives the right byte count but
// fails the single-byte count.
TEST_F(DecimalText, CheckerPutsTheTextIntoForm) {
  struct Case {
    std::string text;
    int16_t ok;
    const char* formed;
  } cases[] = {
      {"12.5", 1, "12.5"},
      {"1 .5", 1, "10.5"},
      {"1.25", 0, nullptr},
      {"12,5", 0, nullptr},
      {"12.5.", 0, nullptr},
      {"125", 0, nullptr},
      {rt::cp932("１.5"), 0, nullptr},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(NUDE_CHK(text, 0, 0, 2, 1, 0), c.ok) << c.text;
    EXPECT_EQ(text, c.ok ? std::string(c.formed) : c.text) << c.text;
  }
  std::string whole = "0012";
  EXPECT_EQ(NUDE_CHK(whole, 0, 0, 4, 0, 1), 1);
  std::string pointed = "001.";
  EXPECT_EQ(NUDE_CHK(pointed, 0, 0, 4, 0, 1), 0);
  std::string wide = "0012.50";
  EXPECT_EQ(NUDE_CHK(wide, 73, 0, 4, 2, 0), 1);  // last cell on column 79
  EXPECT_EQ(NUDE_CHK(wide, 74, 0, 4, 2, 0), 0);
  EXPECT_EQ(NUDE_CHK(wide, 0, 0, 4, 2, 2), 0);  // mode 2
  // NUDE_SGN_CHK counts the sign cell by demanding COL + 7 <= 79, so 72 passes and 73 fails. 8
  // integer digits plus 8 decimals exceed the 15 allowed.
  EXPECT_EQ(NUDE_SGN_CHK(72, 0, 4, 2, 0), 1);
  EXPECT_EQ(NUDE_SGN_CHK(73, 0, 4, 2, 0), 0);
  EXPECT_EQ(NUDE_SGN_CHK(0, 0, 8, 8, 0), 0);
}

// "1 .25" is 5 bytes where INT 2 and DEC 1 need 4, and MODE 3 is neither 0 nor 1. Both calls beep
// and leave their text as it was.
TEST_F(DecimalText, BadArgumentsLeaveTheTextUntouched) {
  std::string text = "1 .25";
  keys("x");
  EXPECT_EQ(NUDE(text, 0, 0, 2, 1, 0, 99, 0), -1);
  EXPECT_EQ(text, "1 .25");
  EXPECT_EQ(console::beep_count(), 1);
  keys("x");
  std::string s = "+1.0";
  EXPECT_EQ(NUDE_SGN(s, 0, 0, 1, 1, 0, 9, 3), -1);
  EXPECT_EQ(s, "+1.0");
}

}  // namespace
