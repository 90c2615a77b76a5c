// Tests of the text field editors and IME_POSITION on the headless console: each case
// shows a field, runs an editor on a key script and checks the returned key, the text,
// the screen row under the field and the cell right after it.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/runtime/cp932.h"
#include "renkit/renkit.h"
#include "renkit/renkit_test_kit.h"

namespace {

using Editor = std::function<int16_t(std::string&, int16_t, int16_t)>;
// Each editor is wrapped in std::function, so any Case, Ahead or Bad list can carry any of the
// three editors through their one shared signature.
const Editor kAnk = ACCEPT_ANK;
const Editor kKnj = ACCEPT_KNJ;
const Editor kAny = ACCEPT_ANY;

// Case texts are written in UTF-8 and converted to the CP932 bytes the editors take; shown turns
// bytes back into quoted UTF-8 so that failure messages are readable.
std::string sj(const std::string& utf8) { return rt::cp932(utf8); }
std::string shown(const std::string& cp932) { return "\"" + rt::utf8(cp932) + "\""; }

// One scripted edit: the field starts as TEXT and the editor reads KEYS. Both the variable and the
// screen must then equal EXPECTED, and the editor must return KEY.
struct Case {
  const char* name;
  std::string text;      // CP932
  const char* keys;      // key script
  int16_t key;           // expected ending key
  std::string expected;  // CP932
};

class TextEditorTest : public ::testing::Test {
 protected:
  void SetUp() override { rktest::start(); }

  // What one run leaves behind. SCREEN and the two neighbouring cells are read from the console
  // row rather than from the variable, so they show what was actually printed.
  struct Result {
    int16_t key;
    std::string text;    // the variable after the call
    std::string screen;  // the screen cells under the field after the call
    char after;          // the cell right after the field
    char before;         // the cell right before the field ('|' at column 0)
  };

  // Shows TEXT at (COL, ROW) with a marker in the cells before and after it, as a caller
  // would show a field between labels, then runs the editor on the key script.
  Result run(const Editor& editor, const std::string& text, const std::string& keys,
             int16_t col = 10, int16_t row = 5) {
    // At column 0 there is no cell before the field, so no marker is printed there and BEFORE is
    // reported as '|' so that check still passes.
    if (col > 0) {
      console::locate(col - 1, row);
      console::print("|");
    }
    console::locate(col, row);
    console::print(text);
    // This marker sits on the cell after the field. The argument checkers require that cell to be
    // on the grid, and the editors print only cells 1..N, so the marker must survive every edit.
    console::locate(col + static_cast<int>(text.size()), row);
    console::print("|");
    console::set_key_script(keys);
    // The editor writes its result into this copy, which leaves TEXT as the starting value.
    std::string t = text;
    const int16_t key = editor(t, col, row);
    const std::string line = console::row_bytes(row);
    // The field's cells are compared byte for byte with the expected CP932 text, so each byte of a
    // double-byte character has its own column in this row.
    return {key, t, line.substr(col, text.size()), line[col + text.size()],
            col > 0 ? line[col - 1] : '|'};
  }

  // Runs each case and checks the key, the text, the screen under the field and the cell
  // after it.
  void check(const Editor& editor, const std::vector<Case>& cases) {
    // SCOPED_TRACE tags every failure with the case name, and a failing case does not stop the
    // cases after it.
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const Result r = run(editor, c.text, c.keys);
      EXPECT_EQ(r.key, c.key);
      EXPECT_EQ(r.text, c.expected) << shown(r.text) << " want " << shown(c.expected);
      EXPECT_EQ(r.screen, c.expected) << "screen " << shown(r.screen);
      EXPECT_EQ(r.after, '|') << "the cell after the field was written";
      EXPECT_EQ(r.before, '|') << "the cell before the field was written";
    }
  }
};

// Traced on "ABC" with {Right}{Ins}: P goes to 2, the insert loop copies cell 2 into cell 3, and
// cell 2 is blanked, giving "A B". Once typing reaches P = N + 1, every further byte, lead or
// trail, falls into the no-room branch, which is why "xyzア" leaves "xyz".
TEST_F(TextEditorTest, AnkEditsSingleByteText) {
  const std::vector<Case> cases = {
      {"insert at 2 pushes the last byte out", "ABC", "{Right}{Ins}{Enter}", 13, "A B"},
      {"typing fills the field, then keys are ignored", "ABC", "xyzw{Enter}", 13, "xyz"},
      {"backspace after the field blanks the last cell", "ABC", "{Right}{Right}{Right}{BS}x{Enter}",
       13, "ABx"},
      {"delete after the field does nothing", "ABC", "{Right}{Right}{Right}{Del}{Enter}", 13,
       "ABC"},
      {"insert after the field does nothing", "ABC", "{Right}{Right}{Right}{Ins}{Enter}", 13,
       "ABC"},
      {"delete pulls the rest left", "ABC", "{Right}{Del}{Enter}", 13, "AC "},
      {"backspace removes the byte before", "ABC", "{Right}{Right}{BS}x{Enter}", 13, "Ax "},
      {"left at the first cell and right after the field stay", "ABC",
       "{Left}{Right}{Right}{Right}{Right}{BS}x{Enter}", 13, "ABx"},
      {"a double-byte character inside the field is dropped whole", "ABC", "アx{Enter}", 13,
       "xBC"},  // ア: its trail byte is the letter A
      {"a double-byte character after the field is ignored", "ABC", "xyzア{BS}{Enter}", 13, "xy "},
      {"characters committed at once: each double-byte one is dropped", "ABC", "漢字x{Enter}", 13,
       "xBC"},
      {"half-width katakana and classless bytes are stored", "ABCD",
       "ｱ{Key:128}{Key:160}{Key:253}{Enter}", 13, "\xb1\x80\xa0\xfd"},
      {"other control keys are ignored", "ABC", "{PgUp}{End}{Clear}x{Enter}", 13, "xBC"},
      {"up at the first cell ends", "ABC", "x{Left}{Up}", 30, "xBC"},
      {"up elsewhere goes to the first cell", "ABC", "{Right}{Right}{Up}x{Enter}", 13, "xBC"},
      {"home at the first cell ends", "ABC", "{Home}", 11, "ABC"},
      {"home elsewhere is ignored", "ABC", "{Right}{Home}x{Enter}", 13, "AxC"},
      {"ESC returns the edited text", "ABC", "xy{Esc}", 27, "xyC"},
      {"cursor down ends anywhere", "ABC", "{Right}{Down}", 31, "ABC"},
  };
  check(kAnk, cases);
}

// The cursor moves in two-cell steps. In "漢字", two {Right} put P at 5, {BS} moves P to 3 and
// blanks cells 3..4, and 本 typed there gives "漢本". The second byte of a pair is tested with
// IS_KANJI2 only, so a trail byte that also lies in the lead range is still stored.
TEST_F(TextEditorTest, KnjEditsDoubleByteText) {
  const std::vector<Case> cases = {
      {"insert at 1 pushes the last character out", sj("漢字"), "{Ins}{Enter}", 13, sj("　漢")},
      {"insert in the middle", sj("日本語"), "{Right}{Ins}{Enter}", 13, sj("日　本")},
      {"delete on the last character blanks it", sj("漢字"), "{Right}{Del}{Enter}", 13, sj("漢　")},
      {"delete pulls the characters after it", sj("日本語"), "{Del}{Enter}", 13, sj("本語　")},
      {"backspace after the field blanks the last and moves two back", sj("漢字"),
       "{Right}{Right}{BS}本{Enter}", 13, sj("漢本")},
      {"single-byte keys are ignored", sj("漢字"), "abｱ本{Enter}", 13, sj("本字")},
      {"characters committed at once fill the field, the rest are ignored", sj("漢字"),
       "日本語{BS}{Enter}", 13, sj("日　")},
      {"backspace and left at the first cell do nothing", sj("漢字"), "{BS}{Left}本{Enter}", 13,
       sj("本字")},
      {"right, delete, insert after the field do nothing", sj("漢字"),
       "{Right}{Right}{Right}{Del}{Ins}{Left}本{Enter}", 13, sj("漢本")},
      {"a trail byte in the lead range is stored", sj("漢字"), "ぁ{Enter}", 13, sj("ぁ字")},
      {"a lead byte before Enter is dropped and Enter ends", sj("漢字"), "{Key:136}{Enter}", 13,
       sj("漢字")},
      {"a lead byte before a classless byte is dropped", sj("漢字"), "{Key:136}{Key:253}本{Enter}",
       13, sj("本字")},
      {"up at the first cell ends", sj("漢字"), "{Up}", 30, sj("漢字")},
      {"up elsewhere goes to the first cell", sj("漢字"), "{Right}{Up}本{Enter}", 13, sj("本字")},
      {"home at the first cell ends, elsewhere is ignored", sj("漢字"), "{Right}{Home}{Left}{Home}",
       11, sj("漢字")},
      {"ESC returns the edited text", sj("漢字"), "本{Esc}", 27, sj("本字")},
  };
  check(kKnj, cases);
}

// The positions in "ab漢" are cells 1, 2, 3 and 5. From 3, {Right} skips the trail byte in cell 4,
// and {Left} from 5 lands back on 3. A single-byte X typed on the lead byte at 3 blanks its trail
// byte, hence "abX ". At 5, after the field, X is ignored.
TEST_F(TextEditorTest, AnyMovesOverWholeCharactersAndEnds) {
  const std::string text = sj("ab漢");
  const std::vector<Case> cases = {
      {"right from 1 to 2", text, "{Right}X{Enter}", 13, sj("aX漢")},
      {"right from 2 to 3", text, "{Right}{Right}X{Enter}", 13, sj("abX ")},
      {"right over the double-byte character to 5", text, "{Right}{Right}{Right}X{Enter}", 13,
       text},
      {"left from 5 to 3", text, "{Right}{Right}{Right}{Left}X{Enter}", 13, sj("abX ")},
      {"left from 3 to 2", text, "{Right}{Right}{Right}{Left}{Left}X{Enter}", 13, sj("aX漢")},
      {"left from 2 to 1", text, "{Right}{Right}{Right}{Left}{Left}{Left}X{Enter}", 13, sj("Xb漢")},
      {"up at the first cell ends", text, "{Up}", 30, text},
      {"up elsewhere goes to the first cell", text, "{Right}{Right}{Up}X{Enter}", 13, sj("Xb漢")},
      {"home at the first cell ends", text, "{Home}", 11, text},
      {"home elsewhere is ignored", text, "{Right}{Home}X{Enter}", 13, sj("aX漢")},
      {"ESC returns the edited text", text, "X{Esc}", 27, sj("Xb漢")},
      {"cursor down ends after the field too", text, "{Right}{Right}{Right}{Down}", 31, text},
  };
  check(kAny, cases);
}

// In "a漢", 字 typed at cell 1 covers cells 1..2. Cell 2 held the lead byte of 漢, so its trail byte
// in cell 3 becomes a blank. At P = N a double-byte character has no room and type_double leaves P
// there, so the X that follows lands in the last cell.
TEST_F(TextEditorTest, AnyTypesWholeCharacters) {
  const std::vector<Case> cases = {
      {"a double-byte character overwrites two single-byte ones", sj("abcd"), "漢X{Enter}", 13,
       sj("漢Xd")},
      {"a double-byte character that cuts the next one blanks its trail byte", sj("a漢"),
       "字{Enter}", 13, sj("字 ")},
      {"a double-byte character over a double-byte one", sj("漢字"), "本{Enter}", 13, sj("本字")},
      {"a double-byte character in the last cell is dropped", sj("abc"), "{Right}{Right}漢X{Enter}",
       13, sj("abX")},
      {"a double-byte character after the field is ignored", sj("abc"),
       "{Right}{Right}{Right}漢{BS}{Enter}", 13, sj("ab ")},
      {"a single-byte character over a lead byte blanks the trail byte", sj("漢a"), "X{Enter}", 13,
       sj("X a")},
      {"... and the cursor stands on that blank", sj("漢a"), "XY{Enter}", 13, sj("XYa")},
      {"a lead byte before Enter is dropped and Enter ends", sj("ab"), "{Key:136}{Enter}", 13,
       sj("ab")},
      {"a lead byte before a single-byte key is dropped, the key typed", sj("ab"),
       "{Key:136}{Key:253}{Enter}", 13,
       "\xfd"
       "b"},
  };
  check(kAny, cases);
}

// Traced insert on "ab漢" at cell 1: cell 4 holds a trail byte, so cells 4 and 3 are blanked first.
// The one-cell push then moves a, b and the blank right, and cell 1 becomes a blank, giving " ab
// ". A full-width insert on "漢a字b" likewise blanks 字 before it pushes, so no character is cut.
TEST_F(TextEditorTest, AnyDeletesAndInsertsWholeCharacters) {
  const std::vector<Case> cases = {
      {"delete on a double-byte character", sj("漢ab"), "{Del}{Enter}", 13, sj("ab  ")},
      {"delete on a single-byte character", sj("a漢"), "{Del}{Enter}", 13, sj("漢 ")},
      {"backspace after a double-byte character", sj("漢ab"), "{Right}{BS}X{Enter}", 13,
       sj("Xb  ")},
      {"backspace after a single-byte character", sj("ab漢"), "{Right}{Right}{BS}X{Enter}", 13,
       sj("aX  ")},
      {"backspace over a double-byte character that pulls the field's end", sj("漢abc"),
       "{Right}{BS}{Enter}", 13, sj("abc  ")},
      {"backspace at the first cell does nothing", sj("ab"), "{BS}{Enter}", 13, sj("ab")},
      {"insert on a single-byte character before a double-byte end", sj("ab漢"), "{Ins}{Enter}", 13,
       sj(" ab ")},
      {"insert on a double-byte character", sj("漢字"), "{Ins}{Enter}", 13, sj("　漢")},
      {"insert a full-width blank cuts no character", sj("漢a字b"), "{Ins}{Enter}", 13,
       sj("　漢a ")},
      {"delete and insert after the field do nothing", sj("ab"),
       "{Right}{Right}{Del}{Ins}{Left}X{Enter}", 13, sj("aX")},
  };
  check(kAny, cases);
}

// A control code has kind -1, so a move stops at it instead of stepping over it, and Del or BS on
// it takes two cells when the field has them. In "ab\x01", P reaches 4 because P = N always moves
// on by one, but {Left} from 4 stays put, so {BS} removes cells 2..3 and leaves "a  ".
TEST_F(TextEditorTest, AnyOnControlCodesAndLoneLeadBytes) {
  const std::vector<Case> cases = {
      {"right stays on a control code; typing replaces it",
       "a\x01"
       "bc",
       "{Right}{Right}X{Enter}", 13, "aXbc"},
      {"left stays right after a control code; backspace takes two", "ab\x01",
       "{Right}{Right}{Right}{Left}{BS}{Enter}", 13, "a  "},
      {"delete on a control code removes the byte after it too",
       "a\x01"
       "bc",
       "{Right}{Del}{Enter}", 13, "ac  "},
      {"a lead byte before a blank moves as one character", "\x88 ab", "{Right}X{Enter}", 13,
       "\x88 Xb"},
      {"left from 2 always reaches 1, right from N always reaches N + 1", "\x88",
       "{Right}{Left}X{Enter}", 13, "X"},
      // Confined: nothing before the field, nothing after it, no lone lead byte at the end.
      {"backspace at 2 over a control code takes that byte only", "\x01", "{Right}{BS}{Enter}", 13,
       " "},
      {"delete on a control code in a one-cell field", "\x01", "{Del}{Enter}", 13, " "},
      {"full-width insert in a one-cell field is ignored", "\x01", "{Ins}{Enter}", 13, "\x01"},
      {"full-width insert in the last cell is ignored", "ab\x01", "{Right}{Right}{Ins}{Enter}", 13,
       "ab\x01"},
      {"delete on a control code in the last cell takes that cell only", "ab\x01",
       "{Right}{Right}{Del}{Enter}", 13, "ab "},
      {"a lone lead byte in the last cell is blanked", "ab\x88", "{Esc}", 27, "ab "},
      {"insert that pushes a lone lead byte to the end blanks it", "a\x88\x01", "{Ins}{Enter}", 13,
       " a "},
  };
  check(kAny, cases);
}

// ---------------------------------------------------------------- keys typed ahead

TEST_F(TextEditorTest, ControlKeysDropKeysTypedAheadTypingKeepsThem) {
  // Each {!...} key is typed ahead of the key before it. A handler that drains discards it, while
  // one that does not leaves it to be read next; the expected text shows which happened. Unlike
  // the overtype editors, ACCEPT_ANY does not drain on left and right.
  struct Ahead {
    const char* name;
    Editor editor;
    std::string text;
    const char* keys;
    std::string expected;
  };
  const std::vector<Ahead> cases = {
      {"ANK: right drains", kAnk, "ABC", "{Right}{!X}{Enter}", "ABC"},
      {"ANK: delete drains", kAnk, "ABC", "{Del}{!X}{Enter}", "BC "},
      {"ANK: typing keeps", kAnk, "ABC", "Y{!X}{Enter}", "YXC"},
      {"KNJ: right drains", kKnj, sj("漢字"), "{Right}{!X}本{Enter}", sj("漢本")},
      {"KNJ: a single-byte key keeps", kKnj, sj("漢字"), "a{!Right}本{Enter}", sj("漢本")},
      {"KNJ: a double-byte character keeps", kKnj, sj("漢字"), "本{!Key:136}{Key:159}{Enter}",
       sj("本亜")},
      {"ANY: right keeps", kAny, sj("ab漢"), "{Right}{!X}{Enter}", sj("aX漢")},
      {"ANY: left keeps", kAny, sj("ab漢"), "{Left}{!X}{Enter}", sj("Xb漢")},
      {"ANY: a single-byte character keeps", kAny, sj("ab漢"), "X{!Y}{Enter}", sj("XY漢")},
      {"ANY: a double-byte character keeps", kAny, sj("abcd"), "漢{!Y}{Enter}", sj("漢Yd")},
      {"ANY: insert drains", kAny, sj("ab漢"), "{Right}{Ins}{!X}{Enter}", sj("a b ")},
      {"ANY: home elsewhere drains", kAny, sj("ab漢"), "{Right}{Home}{!X}{Enter}", sj("ab漢")},
  };
  for (const Ahead& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = run(c.editor, c.text, c.keys);
    EXPECT_EQ(r.text, c.expected) << shown(r.text);
  }
}

TEST_F(TextEditorTest, EditorsDrainAtStartAndCheckersDrain) {
  // If the pushed X survived, it would be typed over cell 1. The editor's opening drain discards
  // it, so Enter is the first key read and the text stays "ABC".
  console::set_key_script("{Enter}");
  console::push_key('X');
  std::string t = "ABC";
  EXPECT_EQ(ACCEPT_ANK(t, 10, 5), 13);
  EXPECT_EQ(t, "ABC");

  for (auto check : {ACCEPT_ANK_ARGCHK, ACCEPT_KNJ_ARGCHK, ACCEPT_ANY_ARGCHK}) {
    console::push_key('X');
    console::push_key(13);
    // Empty text fails the length test, yet every checker still clears the keyboard before it
    // returns, so inkey finds nothing.
    check("", 0, 0);  // fails, and still drains
    EXPECT_EQ(console::inkey(), console::kNoKey);
  }
}

// ---------------------------------------------------------------- argument errors

TEST_F(TextEditorTest, BadArgumentsBeepShowTheNoticeAndLeaveTheText) {
  struct Bad {
    const char* name;
    Editor editor;
    std::string text;
    int16_t col, row;
  };
  const int16_t cols = G_CRT_COLS, rows = G_CRT_ROWS;
  // Each case breaks one rule. At COL = cols - 3, a three-byte field ends on the last column and
  // leaves no cell after it. A grid-wide text exceeds the length limit of cols - 1. "漢a" has odd
  // length, and "ab漢" holds single-byte characters.
  const std::vector<Bad> cases = {
      {"ANK: the cell after the field off the row", kAnk, "ABC", int16_t(cols - 3), 5},
      {"ANK: empty text", kAnk, "", 10, 5},
      {"ANK: row below the grid", kAnk, "ABC", 10, rows},
      {"ANK: negative column", kAnk, "ABC", -1, 5},
      {"ANK: text as wide as the grid", kAnk, std::string(cols, 'A'), 0, 5},
      {"ANK: a double-byte character", kAnk, sj("A漢"), 10, 5},
      {"KNJ: the cell after the field off the row", kKnj, sj("漢字"), int16_t(cols - 4), 5},
      {"KNJ: odd length", kKnj, sj("漢a"), 10, 5},
      {"KNJ: a single-byte character", kKnj, sj("ab漢"), 10, 5},
      {"KNJ: empty text", kKnj, "", 10, 5},
      {"ANY: the cell after the field off the row", kAny, sj("a漢"), int16_t(cols - 3), 5},
      {"ANY: column off the grid", kAny, "a", cols, 5},
      {"ANY: row off the grid", kAny, "a", 10, -1},
      {"ANY: empty text", kAny, "", 10, 5},
  };
  // The expected notice is 18 CP932 bytes. The wait hook copies row 0 while the editor waits for
  // the scripted key, and afterwards the first 40 columns of row 0 must be blank again.
  const std::string notice = sj("  引数エラー！！  ");
  ASSERT_EQ(notice.size(), 18u);
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    rktest::start();
    std::string seen;
    console::set_wait_hook([&] { seen = console::row_bytes(0).substr(0, notice.size()); });
    console::set_key_script("x");
    std::string t = c.text;
    // A rejected call returns -1, leaves the variable as it was and beeps once.
    EXPECT_EQ(c.editor(t, c.col, c.row), -1);
    EXPECT_EQ(t, c.text);
    EXPECT_EQ(console::beep_count(), 1);
    EXPECT_EQ(seen, notice) << "shown while waiting: " << shown(seen);
    EXPECT_EQ(console::row_bytes(0).substr(0, 40), std::string(40, ' '));
    console::set_wait_hook(nullptr);
  }
}

TEST_F(TextEditorTest, AnyAcceptsAnyContentThatFits) {
  const int16_t last = static_cast<int16_t>(G_CRT_COLS - 3);
  // At cols - 4, three bytes end on column cols - 2 and the cell after them is the last column, so
  // the check passes. One column further right, that cell would be off the grid.
  EXPECT_EQ(ACCEPT_ANY_ARGCHK("a\x01\x88", last - 1, 0), 1);
  EXPECT_EQ(ACCEPT_ANY_ARGCHK("a\x01\x88", last, 0), 0);
  EXPECT_EQ(ACCEPT_ANK_ARGCHK("AB\x88", 0, 0), 1);         // a lead byte last counts as single-byte
  EXPECT_EQ(ACCEPT_KNJ_ARGCHK("\x88 \x88\x01", 0, 0), 1);  // lead byte + any byte is a pair
  // The checkers alone never beep; only the editors' bad-argument path does.
  EXPECT_EQ(console::beep_count(), 0);
}

// ---------------------------------------------------------------- input method placement

TEST_F(TextEditorTest, EveryKeyIsReadWithTheInputMethodAtTheCursorCell) {
  // One record per key wait: where the cursor stood, whether it was shown, and the placement
  // IME_POSITION had left in IME_FORM.
  struct Seen {
    int col, row;
    bool cursor_shown;
    IME_FORM_T form;
  };
  std::vector<Seen> seen;
  console::set_wait_hook([&] {
    seen.push_back(
        {console::cursor_col(), console::cursor_row(), console::cursor_visible(), IME_FORM});
    IME_FORM = IME_FORM_T{};  // the next key's placement must be made anew
  });
  const auto r = run(kAny, sj("ab漢"), "{Right}{Right}{Right}{Left}{Enter}", 7, 3);
  ASSERT_EQ(r.key, 13);
  // At column 7, P is 1, 2 and 3 on a, b and the lead byte. {Right} from 3 jumps to 5 (column 11),
  // {Left} returns to 3, and Enter is read there: five keys, five waits.
  const std::vector<int> cols = {7, 8, 9, 11, 9};
  ASSERT_EQ(seen.size(), cols.size());
  for (size_t i = 0; i < cols.size(); ++i) {
    EXPECT_EQ(seen[i].col, cols[i]) << i;
    EXPECT_EQ(seen[i].row, 3);
    EXPECT_TRUE(seen[i].cursor_shown);
    EXPECT_EQ(seen[i].form.dwStyle, CFS_POINT);
    // The placement's x is the left pixel of the cursor's cell, so it follows the column exactly.
    EXPECT_EQ(seen[i].form.ptCurrentPos.x, cols[i] * console::cell_width()) << i;
    EXPECT_EQ(seen[i].form.ptCurrentPos.y, 3 * console::cell_height());
  }
  EXPECT_FALSE(console::cursor_visible()) << "the cursor is hidden after the editor";
}

TEST_F(TextEditorTest, TheConsoleHasTheCompositionWindowAtTheEditedCellAtEveryWait) {
  std::vector<console::Point> placed;
  console::set_wait_hook([&] {
    placed.push_back(console::ime_position());
    console::set_ime_position(-1, -1);  // the next wait's placement must be made anew
  });
  // {Right} from cell 1 jumps over 漢 to cell 3, then moves to cell 4, so the three waits fall at
  // columns 23, 25 and 26.
  const auto r = run(kAny, sj("漢ab"), "{Right}{Right}{Enter}", 23, 7);
  ASSERT_EQ(r.key, 13);
  // 8 x 16 cells: the cells of columns 23, 25 and 26 of row 7, top-left pixels.
  const std::vector<int> xs = {184, 200, 208};
  ASSERT_EQ(placed.size(), xs.size());
  for (size_t i = 0; i < xs.size(); ++i) {
    EXPECT_EQ(placed[i].x, xs[i]) << i;
    EXPECT_EQ(placed[i].y, 112) << i;
  }
}

TEST_F(TextEditorTest, ImePositionIgnoresItsThirdArgumentAndKeepsTheCursorState) {
  // Three different third arguments must give the same result, because IME_POSITION never reads
  // that argument.
  for (int16_t third : {1, 0, -5}) {
    // The cursor is hidden before each call, so the locate inside IME_POSITION must leave it
    // hidden.
    console::show_cursor(false);
    IME_FORM.rcArea[2] = 99;  // left over from elsewhere: zeroed by the call
    IME_POSITION(12, 4, third);
    EXPECT_EQ(IME_FORM.dwStyle, CFS_POINT);
    EXPECT_EQ(IME_FORM.ptCurrentPos.x, 12 * console::cell_width());
    EXPECT_EQ(IME_FORM.ptCurrentPos.y, 4 * console::cell_height());
    EXPECT_EQ(IME_FORM.rcArea[2], 0);
    EXPECT_EQ(IME_POINT.x, IME_FORM.ptCurrentPos.x);
    EXPECT_EQ(console::cursor_col(), 12);
    EXPECT_EQ(console::cursor_row(), 4);
    EXPECT_FALSE(console::cursor_visible());
  }
  // A cursor that is shown must likewise stay shown.
  console::show_cursor(true);
  IME_POSITION(3, 2, 1);
  EXPECT_TRUE(console::cursor_visible());
}

// ---------------------------------------------------------------- ACCEPT_ANY property

// True when BYTES are whole characters: every lead byte followed by a trail byte inside
// BYTES, no control code.
bool well_formed(const std::string& bytes) {
  // Bytes below 0x20 count as control codes. A lead byte needs a trail byte right after it, and
  // ++i then skips that trail byte.
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t b = bytes[i];
    if (b < 0x20) return false;
    if (rt::is_lead_byte(b)) {
      if (i + 1 >= bytes.size() || !rt::is_trail_byte(bytes[i + 1])) return false;
      ++i;
    }
  }
  return true;
}
// True when the last byte of BYTES is a lead byte that starts a character.
bool ends_in_lone_lead(const std::string& bytes) {
  // Walks whole characters, two bytes for each lead byte, until at most one byte is left. With
  // "ab\x88", the walk stops at index 2, a lead byte, so the result is true. With "a\x88b", it
  // jumps from 1 to 3, past the end, so the result is false.
  size_t i = 0;
  while (i + 1 < bytes.size()) i += rt::is_lead_byte(bytes[i]) ? 2 : 1;
  return i + 1 == bytes.size() && rt::is_lead_byte(bytes[i]);
}
// True when byte offset AT of BYTES starts a character (or is the end).
bool starts_char(const std::string& bytes, size_t at) {
  // Steps through whole characters from the start. In "ab漢", offset 3 is passed over (i goes 0, 1,
  // 2, then 4), so it is a trail byte.
  size_t i = 0;
  while (i < at) i += rt::is_lead_byte(bytes[i]) ? 2 : 1;
  return i == at;
}

TEST_F(TextEditorTest, AnyKeepsRandomWellFormedTextWellFormed) {
  // A fixed seed makes every run's text and keys the same each time, so a run reported by its
  // number can be replayed.
  std::mt19937 rng(20261214);
  auto pick = [&](int n) { return static_cast<int>(rng() % n); };
  const std::vector<std::string> singles = {"a", "Z", "7", " ", "-", sj("ｱ"), sj("ﾟ")};
  // Double-byte characters, among them trail bytes in the lead range (ぁ, 表) and the
  // full-width blank.
  const std::vector<std::string> doubles = {sj("漢"), sj("ぁ"), sj("表"),
                                            sj("　"), sj("ア"), sj("ー")};
  // Cursor and editing keys more often than the keys that can end the edit at P = 1.
  const std::vector<std::string> controls = {"{Left}", "{Right}", "{BS}",  "{Del}", "{Ins}",
                                             "{Left}", "{Right}", "{BS}",  "{Del}", "{Ins}",
                                             "{Up}",   "{Home}",  "{PgDn}"};
  // Key scripts are written in UTF-8, like the literal scripts above, so each CP932 character is
  // converted back.
  auto script_char = [](const std::string& cp932) { return rt::utf8(cp932); };

  for (int run_no = 0; run_no < 400; ++run_no) {
    // N is 1..24. A double-byte character is chosen only when it still fits, so the text is well
    // formed and exactly N bytes long.
    const int n = 1 + pick(24);
    std::string text;
    while (static_cast<int>(text.size()) < n) {
      if (static_cast<int>(text.size()) + 2 <= n && pick(2))
        text += doubles[pick(doubles.size())];
      else
        text += singles[pick(singles.size())];
    }
    std::string keys;
    for (int k = pick(40); k > 0; --k) {
      // Control keys, single-byte characters and double-byte characters are each drawn a third of
      // the time.
      const int kind = pick(3);
      if (kind == 0)
        keys += controls[pick(controls.size())];
      else if (kind == 1)
        keys += script_char(singles[pick(singles.size())]);
      else
        keys += script_char(doubles[pick(doubles.size())]);
    }
    keys += "{Enter}";
    // COL is at least 1, so the marker before the field exists, and COL + N is at most cols - 1,
    // so the cell after it does too. The row stays off the grid's first and last rows.
    const int16_t col = static_cast<int16_t>(1 + pick(G_CRT_COLS - n - 1));
    const int16_t row = static_cast<int16_t>(1 + pick(G_CRT_ROWS - 2));
    SCOPED_TRACE("run " + std::to_string(run_no) + ": " + shown(text) + " keys " + keys);

    int bad_waits = 0;
    console::set_wait_hook([&] {
      // read_key hides the cursor once its key arrives, so a hidden cursor marks next_key reading
      // a second byte; only read_key's waits are checked.
      if (!console::cursor_visible()) return;  // the second byte of a character
      const std::string field = console::row_bytes(row).substr(col, n);
      const int at = console::cursor_col() - col;
      // AT = N is the cursor after the field, which starts_char accepts as the end.
      if (!well_formed(field) || at < 0 || at > n || !starts_char(field, at)) ++bad_waits;
    });
    const auto r = run(kAny, text, keys, col, row);
    console::set_wait_hook(nullptr);
    EXPECT_EQ(bad_waits, 0) << "a key was read with a split field or the cursor on a trail byte";
    ASSERT_EQ(r.text.size(), text.size());
    EXPECT_TRUE(well_formed(r.text)) << shown(r.text);
    EXPECT_EQ(r.screen, r.text) << "screen " << shown(r.screen);
    EXPECT_EQ(r.after, '|');
    EXPECT_EQ(r.before, '|');
    // Stops at the first failing run, so that run's trace, with its text and keys, is the one
    // reported.
    if (HasFailure()) break;
  }
}

// Texts no caller passes (control codes, lead bytes without their trail byte, bytes of no
// class): the editor must still keep to its own cells and never end the field in half a
// character. Cell indexes outside the field would raise run-time error 9.
TEST_F(TextEditorTest, AnyKeepsToItsFieldOnMalformedText) {
  std::mt19937 rng(1214);
  auto pick = [&](int n) { return static_cast<int>(rng() % n); };
  // The fragments include control codes, lone lead bytes, lead bytes before a blank or a control
  // code, and bytes of no class.
  const std::vector<std::string> fragments = {
      "a", " ", "\x01", "\x1f", "\x88", "\x88 ", "\x88\x01", "\x80", "\xfd", sj("漢"), sj("ぁ")};
  // {Key:136} types a lead byte on its own, so the next key drawn decides whether it pairs.
  const std::vector<std::string> keys_pool = {"{Left}", "{Right}", "{BS}", "{Del}",    "{Ins}",
                                              "{Up}",   "x",       "漢",   "{Key:136}"};
  for (int run_no = 0; run_no < 400; ++run_no) {
    const int n = 1 + pick(12);
    std::string text;
    while (static_cast<int>(text.size()) < n) text += fragments[pick(fragments.size())];
    // Cutting the text to N bytes may split a double-byte fragment and leave a lone lead byte
    // last, which finish has to blank.
    text.resize(n);
    std::string keys;
    for (int k = pick(30); k > 0; --k) keys += keys_pool[pick(keys_pool.size())];
    keys += "{Enter}";
    SCOPED_TRACE("run " + std::to_string(run_no) + " keys " + keys);
    const auto r = run(kAny, text, keys, 10, 5);
    ASSERT_EQ(r.text.size(), text.size());
    // Only confinement is checked here: same length, no lone lead byte at the end, and both
    // markers intact. The result is not required to be well formed.
    EXPECT_FALSE(ends_in_lone_lead(r.text)) << shown(r.text);
    EXPECT_EQ(r.after, '|');
    EXPECT_EQ(r.before, '|');
    if (HasFailure()) break;
  }
}

}  // namespace
