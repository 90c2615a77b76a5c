// PTLIST: the partner list on the recording printer in both orders (headings, frame, every
// field at its column, the address names looked up), the page break after 62 partners,
// the ranges (the fax range applied, the partner-code range in address order), the
// operator's stop during a long run, and the real PDFs of both orders.
#include "masters/PTLIST/ptlist.h"

#include "masters/common/list_run.h"
#include "masters/common/list_test_kit.h"

namespace {

using namespace list_test;

// The grid for 7.5-point text, the size every text on the code-order page is checked against;
// print_line, rules, origin, col_pt and line_pt all turn columns and lines into positions through
// it.
const Grid kGrid = grid_of(7.5);
// 216 columns, the right edge of the frame box and of the first rule, and the width of every print
// line compared.
constexpr size_t kWidth = 216;
constexpr int kFirstLine = 12;  // the first record's print line

std::string dbf(const std::string& utf8, size_t width) {
  return demo::double_byte_field(utf8, width);
}
std::string sbf(const std::string& utf8, size_t width) {
  // Single-byte fields (half-width kana, fax) are expected as the cp932 bytes fitted to WIDTH.
  return rt::fit_width(rt::cp932(utf8), width);
}

// A print line of WIDTH blanks with the texts put in at their columns, in order.
std::string line_of(const std::vector<std::pair<int, std::string>>& texts) {
  std::string l(kWidth, ' ');
  // Texts go in vector order, so the line-13 check puts the street after the municipality, as the
  // program prints them.
  for (const auto& [col, text] : texts) mc::head_put(l, col, text);
  return l;
}

// Three partners: one with every field (kana over 16 bytes, telephone over 18), one
// without address, one whose address code is not in ZZ-ADR; and one whose municipality
// name of 20 bytes runs into the street's columns.
std::vector<PartnerRow> fixture() {
  PartnerRow a{"000101", "ｱｵﾊﾞｼｮｳｼﾞｶﾌﾞｼｷｶﾞｲｼｬ", "青葉商事株式会社",    "青葉商事",    "100-0005",
               "13101",  "丸の内１－２－３",    "03-3211-0101 ext 12", "03-3211-0102"};
  PartnerRow b{"000900", "ﾀﾞｲﾁｼｮｳｶｲ", "大地商会", "大地", "", "00000", "", "", ""};
  PartnerRow c{"000205", "ﾐﾄﾞﾘｳﾝﾕ",          "緑運輸有限会社", "緑運輸", "460-0008",
               "99999",  "中区栄３－５－１", "052-261-0205",   ""};
  PartnerRow d{"000150", "ﾋﾊﾞﾘ",   "ひばり商店",   "ひばり",      "202-0001",
               "13229",  "北町１", "042-000-0000", "042-000-0001"};
  return {a, b, c, d};
}

class PtlistTest : public ListProgramTest {
 protected:
  void SetUp() override {
    ListProgramTest::SetUp();
    // Only this address is added here; the line-13 overlap check depends on its long municipality.
    put_addresses({{"13229", "東京都", "西東京市ひばりが丘北"}});
  }
  PtlistTest() : ListProgramTest(PTLIST_EXE, "ptlist_test_") {}
  int run_here(const std::string& keys) {
    return ListProgramTest::run_here(ptlist::values(), ptlist::body, keys);
  }
  // The partner codes printed on a page, in order (column 1 in kind 1, 77 in kind 2).
  std::vector<std::string> codes(const Page& page, int col = 1) {
    std::vector<std::string> out;
    // The 62 record lines are 12 to 73; a line whose six bytes at COL are blank is skipped, so
    // empty rows are not counted.
    for (int line = kFirstLine; line < kFirstLine + 62; ++line) {
      std::string c = print_line(page, kGrid, line, kWidth).substr(col, 6);
      if (c != "      ") out.push_back(c);
    }
    return out;
  }
};

TEST_F(PtlistTest, PrintsBothOrdersWithEveryFieldAtItsColumn) {
  put_partners(fixture());
  // Each order is one job: the kind, Enter, Esc out of the criteria, Enter at the start question;
  // then 9 and Enter end the program with status 0.
  ASSERT_EQ(run_here("1{Enter}{Esc}{Enter}2{Enter}{Esc}{Enter}9{Enter}{Enter}"), 0);
  auto docs = log->of(Op::Kind::kBeginDoc);
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_EQ(docs[0].text, "[PTLIST]");
  EXPECT_EQ(docs[0].setup.paper, 9);
  EXPECT_EQ(docs[0].setup.orient, 2);
  auto ps = pages(*log);
  ASSERT_EQ(ps.size(), 2u);
  const Page& by_code = ps[0];
  const Page& by_adr = ps[1];
  // ASSERT stops at the first text of another size, and op.str() names it.
  for (const Op& op : by_code)
    if (op.kind == Op::Kind::kText) {
      ASSERT_EQ(op.font.size, 7.5f) << op.str();
    }

  // Headings: HEAD1 on line 4, HEAD2 on line 6, HEAD3 on line 9.
  std::string head1 = print_line(by_code, kGrid, 4, kWidth);
  EXPECT_EQ(head1.substr(0, 18), " [PTLIST].<Ver1.4>");
  EXPECT_EQ(head1.substr(170, 6), "DATE: ");
  EXPECT_EQ(head1.substr(190, 6), "TIME: ");
  EXPECT_EQ(head1.substr(206), "  P.    1 ");
  EXPECT_EQ(print_line(by_code, kGrid, 6, kWidth),
            line_of({{69, rt::cp932("＊＊＊＊＊　 取引先名マスター  一覧表 　＊＊＊＊＊")},
                     {170, rt::cp932("[ 取引先名ＣＤ順 ]")}}));
  EXPECT_EQ(print_line(by_adr, kGrid, 6, kWidth).substr(170, 18), rt::cp932("[ 住所名称ＣＤ順 ]"));
  const std::string address_caption =
      rt::cp932(" ＜ －－－－－－－－－－－－  住　　所  －－－－－－－－－－－－ ＞ ");
  EXPECT_EQ(print_line(by_code, kGrid, 9, kWidth).substr(100, 76),
            rt::cp932(" 住所CD ") + address_caption);
  EXPECT_EQ(print_line(by_adr, kGrid, 9, kWidth).substr(0, 84),
            rt::cp932(" 住所CD ") + address_caption + rt::cp932(" コード "));
  EXPECT_EQ(print_line(by_adr, kGrid, 9, kWidth).substr(176),
            rt::cp932(" ＜－ 電話番号 －＞  ＜－ FAX 番号 －＞ "));

  // The frame of each order.
  for (int kind : {1, 2}) {
    std::vector<std::string> frame = {rule("box", 0, 3, 216, 75, 0), rule("line", 0, 8, 216, 8, 0)};
    for (int y = 11; y <= 74; ++y) frame.push_back(rule("line", 0, y, 216, y, 0));
    std::vector<int> xs = kind == 1 ? std::vector<int>{8, 26, 68, 90, 100, 108, 176, 196}
                                    : std::vector<int>{8, 76, 84, 102, 144, 166, 176, 196};
    for (int x : xs) frame.push_back(rule("line", x, 8, x, 75, 0));
    EXPECT_EQ(rules(kind == 1 ? by_code : by_adr, kGrid), frame) << "kind " << kind;
  }

  // Kind 1, in partner-code order: 000101, 000150, 000205, 000900.
  EXPECT_EQ(codes(by_code), (std::vector<std::string>{"000101", "000150", "000205", "000900"}));
  const std::string kana16 = rt::cp932("ｱｵﾊﾞｼｮｳｼﾞｶﾌﾞｼｷｶﾞ");  // 16 of its 19 bytes
  const std::string tel18 = "03-3211-0101 ext 1";
  EXPECT_EQ(print_line(by_code, kGrid, 12, kWidth), line_of({{1, "000101"},
                                                             {9, kana16},
                                                             {27, dbf("青葉商事株式会社", 40)},
                                                             {69, dbf("青葉商事", 20)},
                                                             {91, "100-0005"},
                                                             {101, "13-101"},
                                                             {109, dbf("東京都", 8)},
                                                             {118, dbf("千代田区", 20)},
                                                             {135, dbf("丸の内１－２－３", 40)},
                                                             {177, tel18},
                                                             {197, sbf("03-3211-0102", 18)}}));
  // The municipality's last three bytes lie under the street, which is printed after it.
  EXPECT_EQ(print_line(by_code, kGrid, 13, kWidth).substr(109, 66),
            line_of({{109, dbf("東京都", 8)},
                     {118, dbf("西東京市ひばりが丘北", 20)},
                     {135, dbf("北町１", 40)}})
                .substr(109, 66));
  // An address code not in ZZ-ADR: blank names, the partner printed.
  EXPECT_EQ(print_line(by_code, kGrid, 14, kWidth).substr(101, 25),
            "99-999  " + rt::wide_blanks(4) + " " + rt::wide_blanks(4));
  // The first character at x = 1 * 75 - 1, y = 12 * 150 - 1 twips.
  auto first = std::find_if(by_code.begin(), by_code.end(), [](const Op& op) {
    return op.kind == Op::Kind::kText && op.y1 > 11 * 150;
  });
  ASSERT_NE(first, by_code.end());
  EXPECT_EQ(first->str(), "text (74, 1799) size 7.5 x1 y1 \"0\"");

  // Kind 2, in address-code order: no address first, with 00-000 and blank names.
  EXPECT_EQ(codes(by_adr, 77), (std::vector<std::string>{"000900", "000101", "000150", "000205"}));
  EXPECT_EQ(print_line(by_adr, kGrid, 12, kWidth), line_of({{1, "00-000"},
                                                            {9, rt::wide_blanks(4)},
                                                            {18, rt::wide_blanks(10)},
                                                            {35, dbf("", 40)},
                                                            {77, "000900"},
                                                            {85, sbf("ﾀﾞｲﾁｼｮｳｶｲ", 16)},
                                                            {103, dbf("大地商会", 40)},
                                                            {145, dbf("大地", 20)},
                                                            {167, "        "},
                                                            {177, std::string(18, ' ')},
                                                            {197, std::string(18, ' ')}}));
  EXPECT_EQ(
      print_line(by_adr, kGrid, 13, kWidth).substr(0, 35),
      line_of({{1, "13-101"}, {9, dbf("東京都", 8)}, {18, dbf("千代田区", 20)}}).substr(0, 35));
}

TEST_F(PtlistTest, SixtyTwoPartnersAPage) {
  // 63 partners, one more than a page holds.
  put_partners(numbered(63));
  ASSERT_EQ(run_here("1{Enter}{Esc}{Enter}9{Enter}{Enter}"), 0);
  auto ps = pages(*log);
  ASSERT_EQ(ps.size(), 2u);
  auto p1 = codes(ps[0]);
  ASSERT_EQ(p1.size(), 62u);
  EXPECT_EQ(print_line(ps[0], kGrid, 73, kWidth).substr(1, 6), "000062");
  EXPECT_EQ(codes(ps[1]), std::vector<std::string>{"000063"});
  EXPECT_EQ(print_line(ps[1], kGrid, 12, kWidth).substr(1, 6), "000063");
  EXPECT_EQ(print_line(ps[0], kGrid, 4, kWidth).substr(212, 3), "  1");
  EXPECT_EQ(print_line(ps[1], kGrid, 4, kWidth).substr(212, 3), "  2");
}

TEST_F(PtlistTest, RangesSelectTheFaxRangeIncluded) {
  auto rows = fixture();  // faxes: 03-..., blank, blank, 042-...
  // Fax 06-6345-1201 sorts above 042, so this partner passes the fax range; its code 000120 is
  // inside 000100-000200.
  rows.push_back({"000120", "ｵｵｻｶ", "大阪商会", "大阪", "", "27100", "", "", "06-6345-1201"});
  // Code 000250 is above 000200 and its fax is blank, so neither case selects it.
  rows.push_back({"000250", "ｻｲｺﾞ", "最後商会", "最後", "", "01100", "", "", ""});
  put_partners(rows);
  struct Case {
    const char* name;
    const char* keys;  // from the kind prompt to the start question
    int col;           // the code's column
    std::vector<std::string> codes;
  } cases[] = {
      {"fax from 042",
       "1{Enter}{Down}{Down}{Enter}{Enter}{Down}{Down}{Enter}{Enter}{Enter}{Enter}042{Esc}",
       1,
       {"000120", "000150"}},
      {"partner codes 000100-000200 in address order",
       "2{Enter}000100{Enter}000200{Enter}{Esc}",
       77,
       {"000101", "000150", "000120"}},
  };
  for (const Case& c : cases) {
    // A new recording for each case, so pages() sees only that run's ops.
    log = std::make_shared<prn::Recording>();
    // Enter answers the start question, then 9 and Enter end the program.
    ASSERT_EQ(run_here(std::string(c.keys) + "{Enter}9{Enter}{Enter}"), 0) << c.name;
    auto ps = pages(*log);
    ASSERT_EQ(ps.size(), 1u) << c.name;
    EXPECT_EQ(codes(ps[0], c.col), c.codes) << c.name;
  }
}

TEST_F(PtlistTest, OperatorStopOnPage3EndsThatPageAfterTheRecordUnderWay) {
  put_partners(numbered(200));
  int begun = 0;
  // Called for each recorded op; ESC is queued when the third page begins, so the program meets it
  // while page 3's first record is being printed.
  log->on_op = [&](const Op& op) {
    if (op.kind == Op::Kind::kBeginPage && ++begun == 3) console::push_key(console::KC_ESC);
  };
  // The stop question is captured at {Sync:question}, and 1 answers YES.
  ASSERT_EQ(run_here("1{Enter}{Esc}{Enter}{Sync:question}1{Enter}{Sync:after}9{Enter}{Enter}"), 0);
  EXPECT_EQ(cells("question", 0, 0, 40), "  印刷を中止しますか？  NO=0 / YES=1    ");
  EXPECT_EQ(cursor("after"), std::make_pair(19, 4)) << "back at the kind prompt";
  auto ps = pages(*log);
  ASSERT_EQ(ps.size(), 3u);
  EXPECT_EQ(codes(ps[1]).size(), 62u);
  // 000125 is 2 × 62 + 1, the first record of page 3: the one under way when the program saw ESC.
  EXPECT_EQ(codes(ps[2]), std::vector<std::string>{"000125"});
  // The record under way is printed whole: as many texts on its line as on any other.
  auto texts_on = [](const Page& p, int line) {
    return std::count_if(p.begin(), p.end(), [&](const Op& op) {
      return op.kind == Op::Kind::kText && op.y1 == origin(line, kGrid.hh);
    });
  };
  EXPECT_EQ(texts_on(ps[2], 12), texts_on(ps[0], 12));
  // The stopped job still ends page 3 and finishes the document once.
  EXPECT_EQ(list_test::count(*log, Op::Kind::kFinish), 1u);
  EXPECT_EQ(list_test::count(*log, Op::Kind::kEndPage), 3u);
}

TEST_F(PtlistTest, CursorUpAtTheStartQuestionGoesToTheLastCategoryGroup) {
  put_partners(numbered(1));
  // Nine Ups: three category groups and six items back to the kind prompt.
  std::string back_to_kind;  // group 3, 2, 1, items 6 to 1, the kind prompt
  for (int i = 0; i < 9; ++i) back_to_kind += "{Up}";
  ASSERT_EQ(run_here("1{Enter}{Esc}{Up}{Sync:up}" + back_to_kind + "{Sync:kind}9{Enter}{Enter}"),
            0);
  EXPECT_EQ(cursor("up"), std::make_pair(71, 18));
  EXPECT_EQ(cursor("kind"), std::make_pair(19, 4));
  // Backing out before the start question is answered begins no print job.
  EXPECT_TRUE(log->ops.empty()) << "no job started";
}

TEST_F(PtlistTest, ScreenAtStartUp) {
  ASSERT_EQ(run_here("{Sync:screen}9{Enter}{Enter}"), 0);
  EXPECT_EQ(cells("screen", 2, 4, 15), "[ 処理区分 ]  :");
  EXPECT_EQ(cells("screen", 24, 4, 45), "(  1: 取引先ＣＤ順  2: 住所ＣＤ順  9: 終了  )");
  EXPECT_EQ(cells("screen", 18, 2, 44), "＊＊＊＊　取引先名マスター  一覧表　＊＊＊＊");
  EXPECT_EQ(cells("screen", 70, 3, 8), "Ａ４・横");
  EXPECT_EQ(cells("screen", 2, 6, 56), "取引先名ＣＤ  :  000000                ～  999999       ");
  EXPECT_EQ(cells("screen", 56, 30, 11), "Yes : Enter");
  EXPECT_EQ(shots["screen"].rows.size(), 32u);
}

// ---- The real program and its PDFs.

TEST_F(PtlistTest, PdfsOfBothOrders) {
  put_partners(fixture());
  auto r = run_exe("1{Enter}{Esc}{Enter}{Enter}2{Enter}{Esc}{Enter}{Enter}9{Enter}{Enter}");
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  auto files = pdfs();
  // One PDF per order.
  ASSERT_EQ(files.size(), 2u);
  for (const fs::path& f : files) {
    EXPECT_EQ(f.filename().string().substr(0, 9), "[PTLIST]_");
    pdftest::expect_pages(f, 1, pdftest::kA4Landscape);
    pdftest::expect_fonts(f, "IPAMincho");
    auto ws = words(f);
    bool by_code =
        std::any_of(ws.begin(), ws.end(), [](const Word& w) { return w.text == "取引先名ＣＤ順"; });
    struct Case {
      const char* text;
      double col, line;
    };
    // The code heading stands at column 1 in kind 1 and at 77 in kind 2, as the partner code does.
    std::vector<Case> cases = {{"[PTLIST].<Ver1.4>", 1, 4}, {"コード", by_code ? 1.0 : 77.0, 9}};
    if (by_code) {
      cases.insert(cases.end(), {{"000101", 1, 12},
                                 {"青葉商事株式会社", 27, 12},
                                 {"13-101", 101, 12},
                                 {"千代田区", 118, 12},
                                 {"03-3211-0102", 197, 12},
                                 {"000900", 1, 15}});
    } else {
      cases.insert(cases.end(), {{"00-000", 1, 12},
                                 {"000900", 77, 12},
                                 {"13-101", 1, 13},
                                 {"千代田区", 18, 13},
                                 {"丸の内１－２－３", 35, 13}});
    }
    for (const Case& c : cases) {
      Word w = word(ws, 1, c.text);
      // Tolerances: 1 point across, 1.5 down.
      EXPECT_NEAR(w.x_min, col_pt(c.col, kGrid), 1.0) << c.text;
      EXPECT_NEAR(w.y_min, line_pt(c.line, kGrid), 1.5) << c.text;
    }
  }
}

}  // namespace
