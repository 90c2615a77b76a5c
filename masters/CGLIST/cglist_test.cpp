// CGLIST: the category grid on the recording printer (headings, the category names written
// downwards six characters deep, the frame with its 30 cells, the marks of the flags), 48
// partners a page, the single-byte kana from field, and the real PDF.
#include "masters/CGLIST/cglist.h"

#include "masters/common/list_run.h"
#include "masters/common/list_test_kit.h"

namespace {

using namespace list_test;

const Grid kGrid = grid_of(8.5);
constexpr size_t kWidth = 191;

std::string line_of(const std::vector<std::pair<int, std::string>>& texts) {
  std::string l(kWidth, ' ');
  for (const auto& [col, text] : texts) mc::head_put(l, col, text);
  return l;
}

// The category table: group g's slot s named "Gg-s", but for the names under test.
std::string table(const std::map<std::pair<int, int>, std::string>& names) {
  std::string t;
  for (int g = 1; g <= 3; ++g)
    for (int s = 0; s <= 10; ++s) {
      auto it = names.find({g, s});
      t += rt::cp932(it != names.end() ? it->second
                                       : "G" + std::to_string(g) + "-" + std::to_string(s));
      t += "\r\n";
    }
  return t;
}

class CglistTest : public ListProgramTest {
 protected:
  CglistTest() : ListProgramTest(CGLIST_EXE, "cglist_test_") {}
  int run_here(const std::string& keys) {
    return ListProgramTest::run_here(cglist::values(), cglist::body, keys);
  }
};

TEST_F(CglistTest, PrintsTheGridUnderTheCategoryNames) {
  write_table(table({{{1, 1}, "得"},                // one full-width character
                     {{1, 2}, "あいうえおかきく"},  // eight: the first six
                     {{1, 3}, "AあB"},              // counted as characters
                     {{2, 1}, ""},                  // empty: nothing
                     {{3, 10}, "本社登録"}}));
  PartnerRow p{"000101", "ｱｵﾊﾞｼｮｳｼﾞｶﾌﾞｼｷｶﾞｲｼｬ", "青葉商事株式会社", "青葉商事", "", "13101", "", "",
               ""};
  p.flags1 = "1000000001";
  p.flags3 = "0000000001";
  PartnerRow q{"000102", "ｻｸﾗ", "桜電機工業株式会社", "桜電機", "", "27100", "", "", ""};
  put_partners({p, q});
  ASSERT_EQ(run_here("1{Enter}{Esc}{Enter}9{Enter}{Enter}"), 0);
  auto docs = log->of(Op::Kind::kBeginDoc);
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].text, "[CGLIST]");
  EXPECT_EQ(docs[0].setup.orient, 2);
  auto ps = pages(*log);
  ASSERT_EQ(ps.size(), 1u);
  const Page& page = ps[0];
  for (const Op& op : page)
    if (op.kind == Op::Kind::kText) {
      ASSERT_EQ(op.font.size, 8.5f) << op.str();
    }

  // Headings: HEAD1 on line 4, HEAD2 on line 6, HEAD3 on line 15.
  std::string head1 = print_line(page, kGrid, 4, kWidth);
  EXPECT_EQ(head1.substr(0, 18), " [CGLIST].<Ver1.4>");
  EXPECT_EQ(head1.substr(145, 6), "DATE: ");
  EXPECT_EQ(head1.substr(165, 6), "TIME: ");
  EXPECT_EQ(head1.substr(181), "  P.    1 ");
  EXPECT_EQ(print_line(page, kGrid, 6, kWidth),
            line_of({{57, rt::cp932("＊＊＊＊＊＊＊　取引先区分  一覧表　＊＊＊＊＊＊＊")},
                     {145, rt::cp932("[ 取引先ＣＤ順 ]")}}));
  EXPECT_EQ(print_line(page, kGrid, 15, kWidth),
            line_of({{0, rt::cp932(" コード ")},
                     {8, rt::cp932(" ＜  カナ索引  ＞ ")},
                     {26, rt::cp932(" ＜ －－－－  取   引   先   名  －－－－ ＞ ")}}));

  // The names downwards from line 9, one character a line, one column into their cells.
  struct Cell {
    int line, col;
    const char* text;
  } cells[] = {
      {9, 72, "得"},  {10, 72, "  "},                   // group 1 slot 1
      {9, 76, "あ"},  {13, 76, "お"},  {14, 76, "か"},  // slot 2: the seventh is never printed
      {9, 80, "A "},  {10, 80, "あ"},  {11, 80, "B "},  {12, 80, "  "},  // slot 3
      {9, 112, "  "},                                    // group 2 slot 1: empty name
      {9, 116, "G "}, {11, 116, "- "}, {12, 116, "2 "},  // group 2 slot 2: "G2-2"
      {9, 188, "本"}, {12, 188, "録"}, {13, 188, "  "},  // group 3 slot 10
  };
  for (const Cell& c : cells)
    EXPECT_EQ(rt::utf8(print_line(page, kGrid, c.line, kWidth).substr(c.col, 2)), c.text)
        << "line " << c.line << " col " << c.col;
  for (int line : {7, 8, 16})
    EXPECT_EQ(print_line(page, kGrid, line, kWidth), std::string(kWidth, ' ')) << line;

  // The frame: box, rules, solid and dotted bands, the cell dividers.
  std::vector<std::string> frame = {rule("box", 0, 3, 191, 66, 0), rule("line", 0, 8, 191, 8, 0),
                                    rule("line", 0, 15, 71, 15, 0),
                                    rule("line", 0, 16, 191, 16, 0)};
  for (int y = 17; y <= 65; ++y) {
    frame.push_back(rule("line", 0, y, 71, y, 0));
    frame.push_back(rule("line", 71, y, 191, y, 2));
  }
  for (const char* v : {"8 15 8 66", "26 15 26 66", "71 8 71 66"})
    frame.push_back(std::string("line ") + v + " 0");
  for (int x = 75; x <= 187; x += 4) {
    frame.push_back(rule("line", x, 8, x, 16, 0));
    frame.push_back(rule("line", x, 16, x, 66, 2));
  }
  EXPECT_EQ(rules(page, kGrid), frame);

  // Record lines from line 17: code, 16 bytes of kana, name, a mark in every cell.
  const std::string blank = rt::cp932("　"), ring = rt::cp932("○");
  std::vector<std::pair<int, std::string>> line17 = {
      {1, "000101"},
      {9, rt::cp932("ｱｵﾊﾞｼｮｳｼﾞｶﾌﾞｼｷｶﾞ")},
      {27, demo::double_byte_field("青葉商事株式会社", 40)}};
  std::vector<std::pair<int, std::string>> line18 = {
      {1, "000102"},
      {9, rt::fit_width(rt::cp932("ｻｸﾗ"), 16)},
      {27, demo::double_byte_field("桜電機工業株式会社", 40)}};
  for (int s = 1; s <= 10; ++s)
    for (int g = 1; g <= 3; ++g) {
      int col = 28 + 40 * g + 4 * s;
      bool set = (g == 1 && (s == 1 || s == 10)) || (g == 3 && s == 10);
      line17.push_back({col, set ? ring : blank});
      line18.push_back({col, blank});
    }
  EXPECT_EQ(print_line(page, kGrid, 17, kWidth), line_of(line17));
  EXPECT_EQ(print_line(page, kGrid, 18, kWidth), line_of(line18));
  // The ring of group 1 slot 1 at x = 72 * 85 - 1, y = 17 * 170 - 1 twips.
  auto it = std::find_if(page.begin(), page.end(), [&](const Op& op) { return op.text == ring; });
  ASSERT_NE(it, page.end());
  EXPECT_EQ(it->str(), "text (6119, 2889) size 8.5 x1 y1 \"○\"");
}

TEST_F(CglistTest, FortyEightPartnersAPage) {
  put_partners(numbered(49));
  ASSERT_EQ(run_here("1{Enter}{Esc}{Enter}9{Enter}{Enter}"), 0);
  auto ps = pages(*log);
  ASSERT_EQ(ps.size(), 2u);
  EXPECT_EQ(print_line(ps[0], kGrid, 64, kWidth).substr(1, 6), "000048");
  EXPECT_EQ(print_line(ps[0], kGrid, 65, kWidth), std::string(kWidth, ' '))
      << "the last band stays empty";
  EXPECT_EQ(print_line(ps[1], kGrid, 17, kWidth).substr(1, 6), "000049");
  EXPECT_EQ(print_line(ps[1], kGrid, 18, kWidth), std::string(kWidth, ' '));
  EXPECT_EQ(print_line(ps[1], kGrid, 4, kWidth).substr(187, 3), "  2");
}

TEST_F(CglistTest, KanaFromFieldTakesSingleByteTextOnly) {
  // The from field drops the double-byte character; the to field takes it. The partner's
  // kana lies above "ｱア": no data.
  put_partners(numbered(1));
  ASSERT_EQ(run_here("1{Enter}{Down}{Down}アｱ{Enter}ｱア{Sync:kana}{Esc}{Enter}x9{Enter}{Enter}"),
            0);
  EXPECT_EQ(cells("kana", 19, 8, 2), "ｱ ");
  EXPECT_EQ(cells("kana", 45, 8, 3), "ｱア");
  EXPECT_EQ(cells("kana", 24, 4, 22), "(  1: 実行  9: 終了  )");
}

TEST_F(CglistTest, PdfOfTheGrid) {
  PartnerRow p{"000101", "ｱｵﾊﾞ", "青葉商事株式会社", "青葉商事", "", "13101", "", "", ""};
  p.flags1 = "1000000000";
  put_partners({p});
  auto r = run_exe("1{Enter}{Esc}{Enter}{Enter}9{Enter}{Enter}");
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  auto files = pdfs();
  ASSERT_EQ(files.size(), 1u);
  pdftest::expect_pages(files[0], 1, pdftest::kA4Landscape);
  pdftest::expect_fonts(files[0], "IPAMincho");
  auto ws = words(files[0]);
  struct Case {
    const char* text;
    double col, line;
  } cases[] = {{"[CGLIST].<Ver1.4>", 1, 4},
               {"000101", 1, 17},
               {"青葉商事株式会社", 27, 17},
               {"得", 72, 9},
               {"意", 72, 10},
               {"○", 72, 17},
               {"コード", 1, 15}};
  for (const Case& c : cases) {
    Word w = word(ws, 1, c.text);
    EXPECT_NEAR(w.x_min, col_pt(c.col, kGrid), 1.0) << c.text;
    EXPECT_NEAR(w.y_min, line_pt(c.line, kGrid), 1.5) << c.text;
  }
}

}  // namespace
