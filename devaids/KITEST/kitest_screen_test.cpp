// KITEST end to end under the headless console: the menu's ways, the numeric and text
// editor screens with their test values, the equation screen's roots and determinants as
// typed, its super- and subscripts read back from the pixels, and the settings screen
// rebuilding the window for the menu drawn after it.
#include <gtest/gtest.h>

#include "devaids/devaids_test_kit.h"

namespace {

using namespace devaids_test;

// Each test drives the built program through ProgramRun: run() takes a key script whose
// {Dump:name} and {Snap:file} marks are read back afterwards by dump_rows() and path(), and
// returns the exit status and the beep count.
class KitestRun : public ProgramRun {
 protected:
  KitestRun() : ProgramRun(KITEST_EXE) {}
};

// A PNG snapshot: size and whether any pixel of a rectangle differs from BACKGROUND.
class Snapshot {
 public:
  explicit Snapshot(const std::string& png) : pic_(mctest::read_png(png)) {}
  // A picture with zero width counts as unreadable, so the tests ASSERT on ok() before reading
  // pixels.
  bool ok() const { return pic_.w > 0; }
  int width() const { return pic_.w; }
  int height() const { return pic_.h; }
  uint32_t pixel(int x, int y) const { return pic_.at(x, y); }
  // Pixels not of BACKGROUND in [x0, x1) x [y0, y1).
  int drawn(int x0, int y0, int x1, int y1, uint32_t background = 0) const {
    // Counts rather than tests for a single pixel, so callers can compare with zero either way; an
    // 8 x 8 half cell gives 0 to 64.
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += pixel(x, y) != background;
    return n;
  }

 private:
  mctest::Picture pic_;
};

// Typed from the menu: 9 in the number field, Enter, then Enter at the question, so PROC_NO
// reaches 9 and the run ends with status 0; every test appends it.
const char* kEnd = "9{Enter}{Enter}";

TEST_F(KitestRun, ErrorsSixtyThreeAndFiftySevenInTheMainModuleArePassedOver) {
  // The environment variable raises the named error inside the main module; the run must still end
  // normally, silently, with the menu drawn.
  for (const char* err : {"63", "57"}) {
    auto r = run(std::string("{Dump:menu}") + kEnd, {{"RENKIT_TEST_RAISE_ERROR", err}});
    EXPECT_EQ(r.exit_status, 0) << err;
    EXPECT_EQ(r.beeps, 0) << err;
    EXPECT_CELLS(dump_rows("menu"), 70, 3, "<CRT-00>");
  }
}

TEST_F(KitestRun, MenuNumberQuestionsAndEnd) {
  // Menu numbers 7 and 8, Esc and Up never leave the number field; 3 then Esc and Up returns from
  // the start question; 9 then Up returns from the end question; 9, Esc, Enter ends.
  auto r = run(std::string("{Dump:menu}{Enter}{Down}7{Enter}8{Enter}{Esc}{Up}{Dump:stay}") +
               "3{Enter}{Esc}{Up}{Dump:up}9{Enter}{Up}{Dump:back}9{Enter}{Esc}{Enter}");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.beeps, 0);
  auto m = dump_rows("menu");
  EXPECT_CELLS(m, 70, 1, "<Ver1.4>");
  EXPECT_CELLS(m, 2, 2, "■照査■");
  EXPECT_CELLS(m, 18, 2, "＊＊　ＲＥＮＫＩＴ  照査用  プログラム  ＊＊");
  EXPECT_CELLS(m, 70, 2, "[KITEST]");
  EXPECT_CELLS(m, 70, 3, "<CRT-00>");
  EXPECT_CELLS(m, 10, 4, "＜処理番号＞  :  0");
  EXPECT_CELLS(m, 10, 6, "１． 数値入力制御用サブプログラムのテスト               ");
  EXPECT_CELLS(m, 10, 12, "４．                  〃                  （ Ａ４・横 ）");
  EXPECT_CELLS(m, 10, 18, "     フォント名称  :  ＭＳ 明朝    フォントサイズ  :  16 X 16");
  EXPECT_CELLS(m, 10, 20, "９． 終了");
  EXPECT_CELLS(m, 56, 28, "Yes : Return");
  auto stay = dump_rows("stay");  // 7, 8, ESC and Up keep the number field, no question
  EXPECT_CELLS(stay, 27, 4, "8");
  // Row 28 is where the questions appear, so 40 blanks there mean none was asked.
  EXPECT_EQ(cells(stay, 10, 28, 40), std::string(40, ' '));
  EXPECT_EQ(cells(dump_rows("up"), 27, 4, 1), "3") << "back from the start question";
  EXPECT_EQ(cells(dump_rows("back"), 10, 28, 40), std::string(40, ' '));
}

TEST_F(KitestRun, NumericEditorScreen) {
  // Edits three fields, Home for the confirmation, Up to return to the fields, Esc twice with
  // Enter to reach the menu, then opens screen 1 again to see its values reset.
  auto r = run(std::string("1{Enter}{Enter}{Dump:first}") +
               "-45{Enter}{Down}-12.5{Enter}{Down}{Down}-3.25{Enter}{Home}{Dump:home}" +
               "{Up}{Esc}{Esc}{Enter}1{Enter}{Enter}{Dump:again}{Up}" + kEnd);
  EXPECT_EQ(r.exit_status, 0);
  auto f = dump_rows("first");
  EXPECT_CELLS(f, 70, 3, "<CRT-01>");
  EXPECT_CELLS(f, 10, 4, "※※　数値入力制御用サブモジュールのテスト  ※※");
  EXPECT_CELLS(f, 10, 21, " HOME 押下  :");
  EXPECT_CELLS(f, 48, 10, "[ ＳＺＺＺＺ．９９９９ ]");
  // first is the field as drawn on entry, after is the same field in the "home" dump; a second
  // visit must show first again.
  struct Field {
    int row;
    const char* first;
    const char* after;
  } fields[] = {
      {6, "-123      ", " -45      "},  {8, "12345678  ", "12345678  "},
      {10, " 1234.5678", "  -12.5000"}, {12, "123456    ", "123456    "},
      {14, "12345.6789", "12345.6789"}, {16, "+1234.5678", "   -3.2500"},
      {18, "          ", "-0003.2500"}, {20, "987654    ", "123456    "},
  };
  auto h = dump_rows("home");
  auto again = dump_rows("again");
  for (const Field& fd : fields) {
    EXPECT_EQ(cells(f, 25, fd.row, 10), fd.first) << "row " << fd.row;
    EXPECT_EQ(cells(h, 25, fd.row, 10), fd.after) << "row " << fd.row;
    EXPECT_EQ(cells(again, 25, fd.row, 10), fd.first) << "again, row " << fd.row;
  }
  EXPECT_NE(h[28].find("前 の 画 面 に"), std::string::npos) << "Home asks the confirmation";
}

TEST_F(KitestRun, TextEditorScreen) {
  auto r = run(std::string("2{Enter}{Enter}{Dump:first}Z{Esc}{Dump:q}{Up}{Up}{Up}") +
               "{Right}Y{Down}{Down}{Down}{Dump:ret}{Enter}2{Enter}{Enter}{Dump:again}{Up}" + kEnd);
  EXPECT_EQ(r.exit_status, 0);
  auto f = dump_rows("first");
  EXPECT_CELLS(f, 70, 3, "<CRT-02>");
  EXPECT_CELLS(f, 10, 4, "※※　文字列入力制御用サブモジュールのテスト  ※※");
  EXPECT_CELLS(f, 27, 6, "12345=+*/-ABCDEｧｨｩｪｫ!|#$%&'()`");
  EXPECT_CELLS(f, 27, 8, "１２３４５ＡＢＣＤＥあいうえお");
  EXPECT_CELLS(f, 27, 10, "＝＋＊／－ｱｲｳｴｵＡＢＣＤＥ12345");
  EXPECT_CELLS(f, 10, 12, "＜ 備  考 ＞  １．全て上書きモードです");
  EXPECT_CELLS(f, 24, 20, "５．ＢＳキーで、  １文字後退です ( 文字対応 )");
  // ESC in field 1 asks the question; cursor-up there goes to field 3 with the edit kept.
  EXPECT_NE(dump_rows("q")[28].find("前 の 画 面 に"), std::string::npos);
  auto ret = dump_rows("ret");
  EXPECT_CELLS(ret, 27, 6, "ZY345");
  EXPECT_NE(ret[28].find("前 の 画 面 に"), std::string::npos);
  EXPECT_EQ(cells(dump_rows("again"), 27, 6, 5), "12345") << "a new visit starts afresh";
}

// The keys of one grid row of the linear system: five coefficients and the right-hand side.
std::string grid_row(std::initializer_list<int> cells) {
  // For example {0, 1, 0, 0, 0, 1} gives six numbers each followed by {Enter}, one per grid cell
  // in row order.
  std::string k;
  for (int v : cells) k += std::to_string(v) + "{Enter}";
  return k;
}

TEST_F(KitestRun, LinearResultsInExponentFormAreShownWhole) {
  // x2 comes out as a rounding residue, 4.44089209850063E-16: its whole text stands,
  // and the next solve (all zeros) leaves nothing of it behind.
  std::string keys = "5{Enter}{Enter}1{Enter}{Enter}{Enter}{Enter}{Enter}";
  // A bare {Enter} passes over a cell and leaves its value, so the first row is the kept cell, 1,
  // .2, .2, .1, 1.
  for (const char* row : {"{Enter}1{Enter}.2{Enter}.2{Enter}.1{Enter}1{Enter}",
                          ".3{Enter}.9{Enter}.6{Enter}1{Enter}.6{Enter}{Enter}",
                          ".3{Enter}.2{Enter}.6{Enter}.7{Enter}.3{Enter}.7{Enter}",
                          "{Enter}1.1{Enter}{Enter}1.1{Enter}.1{Enter}1.1{Enter}",
                          ".3{Enter}.7{Enter}.2{Enter}3{Enter}.7{Enter}.1{Enter}"})
    keys += row;
  keys += "{Dump:tiny}{Up}";
  // One Enter for each of the 5 x 6 = 30 grid cells.
  for (int i = 0; i < 30; ++i) keys += "{Enter}";
  auto r = run(keys + "{Dump:zeros}{Enter}" + kEnd);
  EXPECT_EQ(r.exit_status, 0);
  // 23 cells is console_number's padded width: the 21 characters of " 4.44089209850063E-16" plus
  // two blanks; the zero text is " 0" plus 21 blanks.
  EXPECT_EQ(cells(dump_rows("tiny"), 17, 15, 23), " 4.44089209850063E-16  ");
  EXPECT_EQ(cells(dump_rows("zeros"), 17, 15, 23), " 0" + std::string(21, ' '));
}

TEST_F(KitestRun, EquationScreenRootsAndDeterminants) {
  // On the cubic screen, Enter with a = 0 must stay on field a; then 1, -6, 11, -6 is
  // (x-1)(x-2)(x-3), and after four Ups 1, 0, 0, -1 is x³ - 1, with roots 1 and -0.5 ±
  // 0.8660254038i.
  std::string keys = "5{Enter}{Enter}{Dump:first}{Snap:first.png}{Enter}{Dump:zero}";
  keys += "1{Enter}-6{Enter}11{Enter}-6{Enter}{Dump:roots1}{Up}{Up}{Up}{Up}";
  keys += "1{Enter}0{Enter}0{Enter}-1{Enter}{Dump:roots2}{Esc}{Enter}{Dump:grid}";
  // A diagonal of 2s with right-hand side 2i gives x_i = i and determinant 2⁵ = 32.
  for (int i = 1; i <= 5; ++i)
    keys += grid_row(
        {i == 1 ? 2 : 0, i == 2 ? 2 : 0, i == 3 ? 2 : 0, i == 4 ? 2 : 0, i == 5 ? 2 : 0, 2 * i});
  keys += "{Dump:d32}{Up}";
  // The identity with rows 1 and 2 exchanged: x comes out 2, 1, 3, 4, 5 and the determinant -1.
  keys += grid_row({0, 1, 0, 0, 0, 1}) + grid_row({1, 0, 0, 0, 0, 2});
  keys += grid_row({0, 0, 1, 0, 0, 3}) + grid_row({0, 0, 0, 1, 0, 4});
  keys += grid_row({0, 0, 0, 0, 1, 5}) + "{Dump:swap}{Up}";
  for (int i = 0; i < 30; ++i) keys += "{Enter}";
  // Up twice leaves the grid for the cubic screen, which must be empty again.
  keys += "{Dump:zeros}{Up}{Up}{Dump:cubic}{Up}";
  auto r = run(keys + kEnd);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.beeps, 0);

  auto f = dump_rows("first");
  EXPECT_CELLS(f, 70, 3, "<CRT-05>");
  EXPECT_CELLS(f, 10, 6, "  ３次方程式の解     a･x  + b･x  + c･x + d = 0  ");
  for (int row = 8; row <= 11; ++row) EXPECT_EQ(cells(f, 19, row, 14), "      0.000000");
  EXPECT_CELLS(f, 12, 14, "X1 =                  +                  i               ");
  EXPECT_EQ(cells(dump_rows("zero"), 10, 28, 40), std::string(40, ' ')) << "a = 0: field a";

  auto r1 = dump_rows("roots1");
  const char* real1[] = {"    3.0000000000", "    1.0000000000", "    2.0000000000"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(cells(r1, 17, 14 + i, 16), real1[i]);
    EXPECT_EQ(cells(r1, 36, 14 + i, 16), "    0.0000000000");
    // Column 56 holds the residual's sign; a blank means no minus sign.
    EXPECT_EQ(cells(r1, 56, 14 + i, 1), " ") << "the residual's sign place";
  }
  auto r2 = dump_rows("roots2");
  EXPECT_CELLS(r2, 17, 14, "    1.0000000000");
  EXPECT_CELLS(r2, 36, 14, "    0.0000000000");
  EXPECT_CELLS(r2, 17, 15, "   -0.5000000000");
  EXPECT_CELLS(r2, 36, 15, "    0.8660254038");
  EXPECT_CELLS(r2, 17, 16, "   -0.5000000000");
  EXPECT_CELLS(r2, 36, 16, "   -0.8660254038");

  auto g = dump_rows("grid");
  EXPECT_CELLS(g, 10, 6, "  連立１次方程式の解  （ ５行 , ６列 ）            ");
  EXPECT_CELLS(g, 11, 8, "[         ][         ][         ][         ][         ][         ]");
  EXPECT_CELLS(g, 12, 20, "Ｄ =");
  struct Solved {
    const char* dump;
    const char* x[5];
    const char* det;
  } solved[] = {
      {"d32", {" 1 ", " 2 ", " 3 ", " 4 ", " 5 "}, " 32 "},
      {"swap", {" 2 ", " 1 ", " 3 ", " 4 ", " 5 "}, "-1 "},
      {"zeros", {" 0 ", " 0 ", " 0 ", " 0 ", " 0 "}, " 0 "},
  };
  for (const Solved& s : solved) {
    auto d = dump_rows(s.dump);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(cells(d, 17, 14 + i, 3), s.x[i]) << s.dump << i;
    // cells_like reads as many cells as the expected text has, so " 32 " and "-1 " both compare
    // whole.
    EXPECT_EQ(cells_like(d, 17, 20, s.det), s.det) << s.dump;
  }
  // The first grid cell keeps the 2 typed there, shown with four decimals.
  EXPECT_EQ(cells(dump_rows("d32"), 12, 8, 9), "   2.0000");
  auto c = dump_rows("cubic");
  EXPECT_CELLS(c, 19, 8, "      0.000000") << "the cubic screen afresh";
  EXPECT_EQ(cells(c, 17, 14, 16), std::string(16, ' '));

  // The exponents of the heading and the samples: drawn in the half of the cell they
  // belong to (cells 8 x 16 pixels); TYPE 1 in the cell's left half only.
  Snapshot png(path("first.png"));
  ASSERT_TRUE(png.ok());
  // Cell (col, row) covers pixels col*8 to col*8+8 and row*16 to row*16+16; for column 34, row 6
  // the upper half is x 272-279, y 96-103. W = 4 limits the test to the cell's left half.
  auto upper = [&](int col, int row, int w = 8) {
    return png.drawn(col * 8, row * 16, col * 8 + w, row * 16 + 8);
  };
  auto lower = [&](int col, int row, int w = 8) {
    return png.drawn(col * 8, row * 16 + 8, col * 8 + w, row * 16 + 16);
  };
  for (int col : {34, 41}) {
    EXPECT_GT(upper(col, 6), 0) << "exponent at column " << col;
    EXPECT_EQ(lower(col, 6), 0) << "exponent at column " << col;
  }
  EXPECT_GT(lower(15, 21, 4), 0);  // "A" subscript, half width
  // x 124-127 is the right half of column 15 over the whole of row 21, so the half-width subscript
  // must leave it and the upper half blank.
  EXPECT_EQ(upper(15, 21) + png.drawn(124, 21 * 16, 128, 22 * 16), 0);
  EXPECT_GT(upper(15, 23, 4), 0);  // "A" superscript
  EXPECT_EQ(lower(15, 23), 0);
  // x 164-167 is the right half of column 20, lower half of row 21.
  EXPECT_GT(png.drawn(164, 21 * 16 + 8, 168, 22 * 16), 0) << "TYPE 2 reaches the right half";
  EXPECT_GT(lower(40, 21) + lower(41, 21), 0);  // "-1＋Ｐ" subscript string
  EXPECT_GT(upper(60, 23) + upper(61, 23), 0);  // "θ２+6" superscript string
}

TEST_F(KitestRun, SettingsScreenRebuildsTheWindowForTheMenu) {
  // Up at the first field stays there; the values then set position 0, 32 rows, colours 0 and 1,
  // keep the third colour with Down, attribute 1, Gothic and the odd size 13; x dismisses the
  // even-size message, 20 is typed, and at the confirmation Up returns to the size field, where
  // Down confirms again before Enter.
  std::string keys = "6{Enter}{Enter}{Dump:first}{Up}{Esc}";
  keys += "0{Enter}32{Enter}0{Enter}1{Enter}{Down}1{Enter}1{Enter}13{Enter}{Dump:odd}x";
  keys += "20{Enter}{Up}{Down}{Enter}{Dump:menu}{Snap:menu.png}";
  keys += "6{Enter}{Enter}{Dump:again}";
  // From the position field seven Downs reach the size field and the eighth leads to the size
  // check and the confirmation; Enter there applies the defaults, Mincho among them.
  for (int i = 0; i < 8; ++i) keys += "{Down}";
  keys += "{Enter}{Dump:menu2}";
  auto r = run(keys + kEnd);
  EXPECT_EQ(r.exit_status, 0);
  // Exactly the two beeps given for the odd size 13.
  EXPECT_EQ(r.beeps, 2);

  auto f = dump_rows("first");
  EXPECT_CELLS(f, 70, 3, "<CRT-06>");
  EXPECT_CELLS(f, 10, 12, "ﾊﾞｯｸｸﾞﾗﾝﾄﾞｶﾗｰ :");
  EXPECT_CELLS(f, 32, 12, "(  　０  ～  １５  )");
  // The position, attribute and font are seeded as constants (2, 0, 0); the other five fields show
  // the library's current values.
  const char* first[] = {"2 ", "30", " 7", " 0", "15", "0 ", "0 ", "16"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(cells(f, 27, 6 + 2 * i, 2), first[i]) << i;
  auto odd = dump_rows("odd");
  EXPECT_CELLS(odd, 0, 0, " １２～２４の偶数を入力して下さい　！   ");
  EXPECT_CELLS(odd, 27, 20, "13");

  // The menu in 32 rows, Gothic at 20 pixels, on the grey background.
  auto m = dump_rows("menu");
  // The menu after the rebuild has the 32 rows chosen.
  ASSERT_GE(m.size(), 32u);
  EXPECT_CELLS(m, 10, 18, "     フォント名称  :  ＭＳ ゴシック    フォントサイズ  :  20 X 20");
  EXPECT_CELLS(m, 56, 30, "Yes : Return");
  Snapshot png(path("menu.png"));
  ASSERT_TRUE(png.ok());
  // Size 20 gives 10 x 20 pixel cells: 80 x 10 = 800 wide, 32 x 20 = 640 high.
  EXPECT_EQ(png.width(), 80 * 10);
  EXPECT_EQ(png.height(), 32 * 20);
  // The middle of row 25 in pixels, away from any text, must show background colour 1.
  EXPECT_EQ(png.pixel(400, 25 * 20 + 10), console::palette_rgb(1)) << "background colour 1";
  // Pixel row 639 is the last of row 31, where the frame's box is drawn.
  EXPECT_NE(png.pixel(400, 32 * 20 - 1), console::palette_rgb(1)) << "the frame's last row";

  // A new visit starts from position 2, attribute 0 and Mincho, with the current rest.
  auto again = dump_rows("again");
  // The fields read from the library now show the values applied, 32 rows, colours 0, 1 and 15 and
  // size 20, while position, attribute and font start again from their constants.
  const char* next[] = {"2 ", "32", " 0", " 1", "15", "0 ", "0 ", "20"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(cells(again, 27, 6 + 2 * i, 2), next[i]) << i;
  EXPECT_NE(dump_rows("menu2")[18].find("ＭＳ 明朝"), std::string::npos);
}

TEST_F(KitestRun, SamplePagesAsPdfs) {
  // Menu 3 and 4: the start question's Enter, then the set-up panel's Enter.
  auto r = run(std::string("3{Enter}{Enter}{Enter}{Dump:after3}4{Enter}{Enter}{Enter}") + kEnd);
  EXPECT_EQ(r.exit_status, 0);
  auto after = dump_rows("after3");
  EXPECT_CELLS(after, 10, 4, "＜処理番号＞  :  0");
  EXPECT_EQ(cells(after, 10, 28, 40), std::string(40, ' ')) << "the printing notice is gone";
  auto files = pdfs();
  ASSERT_EQ(files.size(), 2u);
  struct Page {
    const char* name;
    const char* width_mm;
    double full_row_pt, half_row_pt;  // the test rows: columns of 5 points
  };
  // Widths in points at 5 points a column: 112 x 5 = 560 and 113 x 5 = 565 for portrait, 162 x 5 =
  // 810 for both landscape rows.
  const Page portrait = {"Ａ４・縦", "202", 112 * 5, 113 * 5};
  const Page landscape = {"Ａ４・横", "289", 162 * 5, 162 * 5};
  int portraits = 0;
  for (const std::string& file : files) {
    pdftest::Info info = pdftest::info(file);
    EXPECT_EQ(info.pages, 1) << info.report;
    const bool is_portrait = info.size == pdftest::kA4Portrait;
    if (!is_portrait) {
      EXPECT_EQ(info.size, pdftest::kA4Landscape) << info.report;
    }
    portraits += is_portrait;
    const Page& page = is_portrait ? portrait : landscape;
    // emplace keeps only the first occurrence, so a word printed twice is checked at its first
    // place.
    std::map<std::string, Word> first;  // each word's first place
    std::vector<Word> words = pdftest::words(file);
    for (const Word& w : words) first.emplace(w.text, w);
    // Expects the word's corner at the margin plus 5 points a column and 10 points a line, within
    // 0.6 points.
    auto at = [&](const std::string& word, double col, double line) {
      ASSERT_TRUE(first.count(word)) << word;
      EXPECT_NEAR(first[word].x_min, kMarginPt + col * 5, 0.6) << word;
      EXPECT_NEAR(first[word].y_min, kMarginPt + line * 10, 0.6) << word;
    };
    at(page.name, 0, 0);
    at(page.width_mm, 25, 0);  // after "幅 =" and the number's leading blank
    at("G_PRN_W2", 0, 2);
    at("100", 11, 2);
    at("200", 41, 2);
    at("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 10, 12);
    at("ABCDEFGHIJ", 10, 17);
    double full = 0, half = 0;
    for (const Word& w : words) {
      // rfind with position 0 tests only for a prefix, picking out the two test rows.
      if (w.text.rfind("ＩＩＩＩ", 0) == 0) full = w.x_max - w.x_min;
      if (w.text.rfind("IIII", 0) == 0) half = w.x_max - w.x_min;
    }
    EXPECT_NEAR(full, page.full_row_pt, 0.6);
    EXPECT_NEAR(half, page.half_row_pt, 0.6);
  }
  // One portrait out of two files, each with an A4 size, means the other file is the landscape
  // page.
  EXPECT_EQ(portraits, 1);
}

}  // namespace
