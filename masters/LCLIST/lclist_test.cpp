// LCLIST: the printed address name list on the recording printer (headings, frame, record
// bands at their twips, the page break after 36 records), the range entry and where each
// key leads, and the real PDF of the demo data; the set-up panel cancelled and a run that
// selects nothing write no file.
#include "masters/LCLIST/lclist.h"

#include "masters/common/list_test_kit.h"

namespace {

using namespace list_test;

const Grid kGrid = grid_of(10);
constexpr size_t kWidth = 114;

// Kind 1, ESC in the first field (the default ranges), Enter at the start question.
const char* kRunDefaults = "1{Enter}{Esc}{Enter}";
// From the range entry after a run: back to the kind prompt and end.
const char* kEnd = "{Up}9{Enter}{Enter}";

class LclistTest : public ListProgramTest {
 protected:
  LclistTest() : ListProgramTest(LCLIST_EXE, "lclist_test_") {}
  int run_here(const std::string& keys) {
    return ListProgramTest::run_here(lclist::values(), lclist::body, keys);
  }
  // The address codes printed on a page ("pp - ccc" at column 8 of each band).
  std::vector<std::string> codes(const Page& page) {
    std::vector<std::string> out;
    for (int k = 0; k < 36; ++k) {
      std::string c = print_line(page, kGrid, 9 + 2 * k, kWidth).substr(8, 8);
      if (c != std::string(8, ' ')) out.push_back(c);
    }
    return out;
  }
};

TEST_F(LclistTest, PrintsHeadingsFrameAndBandsAtTheirPlaces) {
  ASSERT_EQ(run_here(std::string(kRunDefaults) + kEnd), 0);
  auto docs = log->of(Op::Kind::kBeginDoc);
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].text, "[LCLIST]");
  EXPECT_EQ(docs[0].setup.paper, 9);
  EXPECT_EQ(docs[0].setup.orient, 1);
  auto ps = pages(*log);
  ASSERT_EQ(ps.size(), 2u);  // the 71 demo addresses: 36 and 35

  // Headings: HEAD1 on line 1, HEAD2 on line 3, HEAD3 on line 6, from column 0.
  std::string head1 = print_line_utf8(ps[0], kGrid, 1, 113);
  EXPECT_EQ(head1.substr(0, 24), std::string(7, ' ') + "[LCLIST].<Ver1.4>");
  EXPECT_EQ(head1.substr(89, 6), "DATE: ");
  EXPECT_EQ(head1.substr(105), "  P.   1");
  EXPECT_EQ(print_line_utf8(ps[1], kGrid, 1, 113).substr(105), "  P.   2");
  EXPECT_EQ(
      print_line_utf8(ps[0], kGrid, 3, 113),
      std::string(35, ' ') + "＊＊＊＊　住所名称マスター　一覧表　＊＊＊＊" + std::string(34, ' '));
  EXPECT_EQ(print_line_utf8(ps[0], kGrid, 6, 52),
            "       <住所ＣＤ>  都道府県名  ＜  市区町村名称  ＞ ");
  for (const Op& op : ps[0])
    if (op.kind == Op::Kind::kText) {
      ASSERT_EQ(op.font.size, 10) << op.str();
    }

  // The frame: the box, the rule under the titles, a rule every second line from 8 to 78,
  // three verticals.
  std::vector<std::string> frame = {rule("box", 6, 0, 114, 80, 0), rule("line", 6, 5, 114, 5, 0)};
  for (int y = 8; y <= 78; y += 2) frame.push_back(rule("line", 6, y, 114, y, 0));
  for (int x : {18, 30, 52}) frame.push_back(rule("line", x, 5, x, 80, 0));
  EXPECT_EQ(rules(ps[0], kGrid), frame);
  EXPECT_EQ(rules(ps[1], kGrid), frame);

  // Record bands: code at 8, prefecture at 19, municipality at 31, on line 9 + 2k.
  std::string band1 = print_line(ps[0], kGrid, 9, kWidth);
  EXPECT_EQ(band1.substr(0, 31),
            std::string(8, ' ') + "01 - 000   " + rt::cp932("北海道　") + "    ");
  EXPECT_EQ(band1.substr(31), rt::wide_blanks(10) + std::string(63, ' '));
  std::string band2 = print_line(ps[0], kGrid, 11, kWidth);
  EXPECT_EQ(band2.substr(8, 8), "01 - 100");
  EXPECT_EQ(band2.substr(31, 20), demo::double_byte_field("札幌市", 20));
  EXPECT_EQ(print_line(ps[0], kGrid, 10, kWidth), std::string(kWidth, ' '))
      << "the band's first line";
  // The first character of the first record at x = 8 * 100 - 1, y = 9 * 200 - 1 twips.
  auto first = std::find_if(ps[0].begin(), ps[0].end(), [](const Op& op) {
    return op.kind == Op::Kind::kText && op.y1 > 8 * 200;
  });
  ASSERT_NE(first, ps[0].end());
  EXPECT_EQ(first->str(), "text (799, 1799) size 10 x1 y1 \"0\"");
  auto p1 = codes(ps[0]), p2 = codes(ps[1]);
  EXPECT_EQ(p1.size(), 36u);
  EXPECT_EQ(p1.back(), "23 - 000");
  EXPECT_EQ(p2.size(), 35u);
  EXPECT_EQ(p2.front(), "23 - 100") << "the 37th record on line 9 of page 2";
  EXPECT_EQ(list_test::count(*log, Op::Kind::kFinish), 1u);
}

TEST_F(LclistTest, RangesSelectByPrefectureAndMunicipality) {
  struct Case {
    const char* name;
    const char* ranges;  // keys from the prefecture from field to the start question
    std::vector<std::string> codes;
  } cases[] = {
      {"municipality 001-999 leaves the prefectures out",
       "{Down}{Down}001{Down}{Esc}",
       {"01 - 100", "01 - 202", "01 - 203", "04 - 100", "04 - 202", "13 - 101",
        "13 - 102", "13 - 103", "13 - 104", "13 - 201", "14 - 100", "14 - 130",
        "14 - 150", "23 - 100", "23 - 201", "23 - 202", "26 - 100", "26 - 201",
        "27 - 100", "27 - 140", "27 - 203", "40 - 100", "40 - 130", "40 - 202"}},
      {"prefecture 13 with municipalities 100-199",
       "13{Enter}13{Enter}100{Enter}199{Enter}",
       {"13 - 101", "13 - 102", "13 - 103", "13 - 104"}},
      {"both ends included",
       "14{Enter}23{Enter}000{Enter}100{Enter}",
       {"14 - 000", "14 - 100", "15 - 000", "16 - 000", "17 - 000", "18 - 000", "19 - 000",
        "20 - 000", "21 - 000", "22 - 000", "23 - 000", "23 - 100"}},
  };
  for (const Case& c : cases) {
    log = std::make_shared<prn::Recording>();
    ASSERT_EQ(run_here(std::string("1{Enter}") + c.ranges + "{Enter}" + kEnd), 0) << c.name;
    auto ps = pages(*log);
    ASSERT_EQ(ps.size(), 1u) << c.name;
    EXPECT_EQ(codes(ps[0]), c.codes) << c.name;
  }
}

TEST_F(LclistTest, RangeEntryKeys) {
  // A to-value below its from-value goes back to the from field without a message; the
  // operator goes on from there. Cursor-up in the municipality from field goes to the
  // prefecture's; ESC runs with the ranges as they stand (30 to 20: no data).
  std::string keys =
      "1{Enter}"
      "20{Enter}10{Enter}{Sync:refused}"  // prefecture 20 to 10: refused
      "00{Enter}20{Enter}{Sync:municipality}{Up}{Sync:prefecture}30{Down}{Esc}"
      "{Sync:start}{Enter}{Sync:nodata}x"
      "{Sync:after}{Up}{Sync:kind}9{Enter}{Sync:end}{Up}{Sync:back}9{Enter}{Enter}";
  ASSERT_EQ(run_here(keys), 0);
  EXPECT_EQ(cursor("refused"), std::make_pair(27, 8));
  EXPECT_EQ(cells("refused", 0, 0, 40), std::string(40, ' '));
  EXPECT_EQ(cursor("municipality"), std::make_pair(27, 10));
  EXPECT_EQ(cursor("prefecture"), std::make_pair(27, 8));
  EXPECT_EQ(cells("start", 10, 26, 40), "  印刷を開始します　プリンター用意　！  ");
  EXPECT_EQ(cells("nodata", 0, 0, 40), "  該当データ　ありません　！！          ");
  EXPECT_EQ(list_test::count(*log, Op::Kind::kBeginPage), 0u);
  // After the run: the range entry again at the prefecture from field, the ranges kept;
  // cursor-up goes to the kind prompt; kind 9 blanks the four cells, and cursor-up at the
  // end question leaves them blank.
  EXPECT_EQ(cursor("after"), std::make_pair(27, 8));
  EXPECT_EQ(cells("after", 27, 8, 13), "30    ～  20 ");
  EXPECT_EQ(cells("after", 27, 10, 13), "000   ～  999");
  EXPECT_EQ(cursor("kind"), std::make_pair(27, 4));
  EXPECT_EQ(cells("end", 10, 26, 40), "  プ ロ グ ラ ム を 終 了 し ま す  ！  ");
  EXPECT_EQ(cells("end", 27, 8, 13), "      ～     ");
  EXPECT_EQ(cells("back", 27, 10, 13), "      ～     ");
}

TEST_F(LclistTest, CursorUpAtTheStartQuestionReturnsToTheMunicipality) {
  ASSERT_EQ(run_here("1{Enter}{Esc}{Up}{Sync:up}{Up}{Up}9{Enter}{Enter}"), 0);
  EXPECT_EQ(cursor("up"), std::make_pair(27, 10));
  EXPECT_EQ(cells("up", 27, 8, 13), "00    ～  99 ");
  EXPECT_TRUE(log->ops.empty()) << "no job started";
}

TEST_F(LclistTest, ScreenAtStartUp) {
  ASSERT_EQ(run_here("{Sync:screen}9{Enter}{Enter}"), 0);
  struct Case {
    int col, row;
    const char* text;
  } cases[] = {{70, 1, "<Ver1.4>"},
               {2, 2, "■印刷■"},
               {18, 2, "＊＊＊＊　住所名称マスター　一覧表　＊＊＊＊"},
               {70, 2, "[LCLIST]"},
               {70, 3, "Ａ４・縦"},
               {10, 4, "[ 処理区分 ]  :"},
               {32, 4, "(  1: 実行  9: 終了  )"},
               {10, 6, "＜抽出範囲＞  :  開始  ～  最終"},
               {10, 8, "都道府県ＣＤ  :        ～      "},
               {10, 10, "市区町村番号  :        ～      "},
               {56, 26, "Yes : Enter"}};
  for (const Case& c : cases)
    EXPECT_EQ(cells("screen", c.col, c.row, static_cast<int>(rt::cp932(c.text).size())), c.text);
  EXPECT_EQ(shots["screen"].rows.size(), 28u);
  EXPECT_EQ(cursor("screen"), std::make_pair(27, 4));
}

// ---- The real program and its PDF.

TEST_F(LclistTest, PdfOfTheDemoAddresses) {
  auto r = run_exe(std::string(kRunDefaults) + "{Enter}" + kEnd);
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  auto files = pdfs();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string().substr(0, 9), "[LCLIST]_");
  pdftest::expect_pages(files[0], 2, pdftest::kA4Portrait);
  pdftest::expect_fonts(files[0], "IPAMincho");
  auto ws = words(files[0]);
  struct Case {
    int page;
    const char* text;
    double col, line;
  } cases[] = {{1, "[LCLIST].<Ver1.4>", 7, 1}, {1, "DATE:", 89, 1},      {1, "北海道", 19, 9},
               {1, "札幌市", 31, 11},          {1, "都道府県名", 19, 6}, {2, "名古屋市", 31, 9}};
  for (const Case& c : cases) {
    Word w = word(ws, c.page, c.text);
    EXPECT_NEAR(w.x_min, col_pt(c.col, kGrid), 1.0) << c.text;
    EXPECT_NEAR(w.y_min, line_pt(c.line, kGrid), 1.5) << c.text;
  }
}

TEST_F(LclistTest, CancelledPanelAndEmptyRunWriteNothing) {
  // The panel cancelled: the start question again; cursor-up there and out.
  auto r = run_exe("1{Enter}{Esc}{Enter}{Esc}{Dump:q.txt}{Up}{Up}{Up}9{Enter}{Enter}");
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  std::ifstream q(dir_ / "q.txt");
  std::string dump((std::istreambuf_iterator<char>(q)), {});
  EXPECT_NE(dump.find("印刷を開始します　プリンター用意"), std::string::npos) << dump;
  // A range that selects nothing: the message, and no file.
  r = run_exe("1{Enter}48{Down}{Esc}{Enter}{Enter}x" + std::string(kEnd));
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  EXPECT_TRUE(pdfs().empty());
}

TEST_F(LclistTest, StopAtTheFirstRecordKeepsItsPage) {
  // ESC typed ahead: the stop question comes at the first print position; 1 stops.
  auto r = run_exe(std::string(kRunDefaults) + "{Enter}{!Esc}1{Enter}" + kEnd);
  ASSERT_EQ(r.exit_status, 0) << r.screen;
  auto files = pdfs();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(pdftest::info(files[0]).pages, 1);
  std::string text = command_output("pdftotext -layout '" + files[0].string() + "' -");
  EXPECT_NE(text.find("01 - 000"), std::string::npos) << "the record under way is printed";
  EXPECT_EQ(text.find("01 - 100"), std::string::npos) << text;
}

TEST_F(LclistTest, RunCutShortByTheAbnormalEndWritesNothing) {
  // The address file is damaged by another process while the start question waits: the
  // job is started, the walk's first read fails, the program ends with the job open.
  auto r = run("1{Enter}{Esc}{Sync:damage}{Enter}{Enter}{Dump:err.txt}x{Enter}",
               {{"RENKIT_PRINT_DIR", print_dir()}}, [&](const std::string&) {
                 std::fstream f(dir_ / "ZZ-ADR", std::ios::in | std::ios::out | std::ios::binary);
                 std::string junk(1 << 16, 'x');
                 f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
               });
  EXPECT_EQ(r.exit_status, 1) << r.screen;
  std::string row0 = ProgramTest::cells(dump_rows("err.txt"), 0, 0, 80);
  EXPECT_EQ(row0.rfind("  エラーを、検出しました　！！", 0), 0u) << row0;
  EXPECT_NE(row0.find("RECM = 1   LCLIST"), std::string::npos) << row0;
  EXPECT_TRUE(pdfs().empty()) << "nothing, not even a part of the job, in the print directory";
  EXPECT_FALSE(wal_left()) << "the address file was not closed";
}

}  // namespace
