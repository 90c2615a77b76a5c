// PTVIEW end to end on a fixture of 300 partners whose kana order differs from their code
// order: paging forward and back with a filter that skips records, the first and last
// pages, the two "no data" endings, ESC during the search, the page prompt's numbers, the
// detail view and the page redraw after another process changed or deleted a partner, and
// the hard copies.
#include <algorithm>
#include <cstdio>

#include "masters/common/program_test_kit.h"

namespace {

namespace fs = std::filesystem;
using mctest::RunResult;
using mctest::times;

constexpr int kPartners = 300;

std::string fw_digits(int n, int width) {  // N in WIDTH full-width digits
  static const char* const kDigits[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
  std::string s;
  for (int div = width == 3 ? 100 : 1; div >= 1; div /= 10) s += kDigits[(n / div) % 10];
  return s;
}

std::string num(const char* fmt, int n) {
  char b[32];
  std::snprintf(b, sizeof b, fmt, n);
  return b;
}

// The fixture's partner with kana number K (its place in kana order, from 0). Its code is
// 1000 + I, where I = 43 K mod 300 (7 I = K mod 300): codes run in another order.
struct Fixture {
  static int index_of(int k) { return (43 * k) % kPartners; }
  static std::string code(int k) { return num("%06d", 1000 + index_of(k)); }
  static std::string kana(int k) { return "ﾃｽﾄ" + num("%03d", k); }  // UTF-8
  // 20 full-width characters.
  static std::string name(int k) {
    return "取引先" + fw_digits(k, 3) + "号商事株式会社本店営業部御中";
  }
  static std::string adrcd(int k) {
    static const char* const kCodes[] = {"00000", "13000", "13101", "27100", "40130"};
    return kCodes[k % 5];
  }
  static std::string city(int k) {  // the municipality name shown for it
    static const char* const kCities[] = {"", "", "千代田区", "大阪市", "福岡市"};
    return kCities[k % 5];
  }
  static bool slot1(int k) { return k % 3 == 0; }    // category group 1, slot 1
  static bool g3slot1(int k) { return k % 4 == 0; }  // category group 3, slot 1
};

// The K of the partner with fixture index I.
int kana_no_of_index(int i) { return (7 * i) % kPartners; }

class PtviewTest : public mctest::ProgramTest {
 protected:
  PtviewTest() : ProgramTest(PTVIEW_EXE, "ptview_test_") {}

  void SetUp() override {
    ProgramTest::SetUp();
    fill_partners(kPartners, [](int i) {
      int k = kana_no_of_index(i);
      TRH_CD = num("%06d", 1000 + i);
      TRH_KANA = rt::fit_width(rt::cp932(Fixture::kana(k)), 20);
      TRH_NAME = demo::double_byte_field(Fixture::name(k), 40);
      TRH_RNAME = demo::double_byte_field("取引先" + fw_digits(k, 3), 20);
      TRH_ZIP = "100-" + num("%04d", k);
      TRH_ADRCD = Fixture::adrcd(k);
      TRH_ADDR = demo::double_byte_field("本町" + fw_digits(k, 3), 40);
      TRH_TEL = rt::fit_width("03-0000-" + num("%04d", k), 20);
      TRH_FAX = rt::fit_width("03-1111-" + num("%04d", k), 20);
      TRH_KBN1[1] = Fixture::slot1(k) ? "1" : "0";
      TRH_KBN3[1] = Fixture::g3slot1(k) ? "1" : "0";
    });
  }

  RunResult view(const std::string& keys,
                 std::function<void(const std::string&)> on_sync = nullptr) {
    return run(keys, {{"RENKIT_PRINT_DIR", print_dir()}}, std::move(on_sync));
  }
  std::string print_dir() const { return (dir_ / "print").string(); }
  std::vector<fs::path> hard_copies() const {
    std::vector<fs::path> out;
    if (!fs::exists(print_dir())) return out;
    for (const auto& e : fs::directory_iterator(print_dir()))
      if (e.path().filename().string().rfind("HARDCOPY_", 0) == 0) out.push_back(e.path());
    return out;
  }

  // Row R (1-22) of a list page: number, kana (16), code, name (34), municipality (16).
  static std::string list_row(const std::vector<std::string>& rows, int r) {
    return cells(rows, 1, r + 6, 78);
  }
  // What row R shows for the partner with kana number K.
  static std::string expected_row(int r, int k) {
    std::string kana = rt::utf8(rt::fit_width(rt::cp932(Fixture::kana(k)), 16));
    std::string name = rt::utf8(rt::fit_width(rt::cp932(Fixture::name(k)), 34));
    std::string city = rt::utf8(demo::double_byte_field(Fixture::city(k), 20).substr(0, 16));
    return num("%2d", r) + " " + kana + " " + Fixture::code(k) + " " + name + " " + city;
  }
  static std::string blank_row() { return std::string(78, ' '); }
};

const std::string kRun = "1{Enter}";                               // kind 1
const std::string kSlot1 = times("{Down}", 12) + "1{Enter}{Esc}";  // group 1 slot 1 = 1
const std::string kStart = "{Enter}";                              // the confirmation
const std::string kEnd = "9{Enter}{Enter}";                        // from the kind prompt
const std::string kNoMore = "  続きのデータ　ありません　！！        ";
const std::string kNothing = "  該当データ　ありません　！！          ";

// With the slot-1 filter, 100 of the 300 partners pass: kana numbers 0, 3, 6, ... 297.
int selected_k(int page, int r) { return 3 * ((page - 1) * 22 + (r - 1)); }

TEST_F(PtviewTest, PagesForwardAndBackWithAFilterThatSkipsRecords) {
  RunResult res = view(kRun + kSlot1 + kStart +
                       "{Dump:p1.txt}{Enter}"                 // page 2
                       "{Dump:p2.txt}{Up}"                    // back: page 1 again, from the bottom
                       "{Dump:p1b.txt}{Enter}"                // page 2 again
                       "{Dump:p2b.txt}{Enter}{Enter}{Enter}"  // pages 3, 4, 5 (12 rows)
                       "{Dump:p5.txt}{Enter}"                 // nothing further
                       "{Dump:nomore.txt}x"                   // any key: the criteria screen
                       "{Dump:criteria.txt}" +
                       kEnd);
  ASSERT_EQ(res.exit_status, 0) << res.screen;
  struct Page {
    const char* dump;
    int page, rows;
  } pages[] = {{"p1.txt", 1, 22},
               {"p2.txt", 2, 22},
               {"p1b.txt", 1, 22},
               {"p2b.txt", 2, 22},
               {"p5.txt", 5, 12}};
  for (const Page& p : pages) {
    auto rows = dump_rows(p.dump);
    for (int r = 1; r <= 22; ++r) {
      std::string want = r <= p.rows ? expected_row(r, selected_k(p.page, r)) : blank_row();
      EXPECT_EQ(list_row(rows, r), want) << p.dump << " row " << r;
    }
    EXPECT_EQ(cells(rows, 7, 30, 68),
              " More : Return      Back : B-TAB      End : 99      Disp-No. :      ")
        << p.dump;
  }
  auto nomore = dump_rows("nomore.txt");
  EXPECT_EQ(cells(nomore, 0, 0, 40), kNoMore);
  auto criteria = dump_rows("criteria.txt");
  EXPECT_EQ(cells(criteria, 0, 0, 40), std::string(40, ' '));
  EXPECT_EQ(cells(criteria, 2, 18, 23), "得意先        :  1 ～ 1");  // the kept filter
  EXPECT_EQ(cells(criteria, 19, 4, 1), "1");
  // One beep at each of the 7 page prompts, one with the message.
  EXPECT_EQ(res.beeps, 8);
}

TEST_F(PtviewTest, SearchEndingsAndRangeBounds) {
  // Kana range from ﾃｽﾄ010 to ﾃｽﾄ013 with code range bounds that are partners' own codes.
  const std::string kana_range = "{Down}{Down}ﾃｽﾄ010{Enter}ﾃｽﾄ013" + times(" ", 14) + "{Esc}";
  struct Case {
    const char* name;
    std::string keys;            // from the kind prompt to the first page or message
    std::vector<int> shown;      // kana numbers on rows 1.. of the first page
    const std::string* message;  // the ending message, or nullptr for a page prompt
  } cases[] = {
      {"default criteria: the first 22 in kana order",
       kRun + "{Esc}" + kStart,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21},
       nullptr},
      {"a kana range: both bounds included", kRun + kana_range + kStart, {10, 11, 12, 13}, nullptr},
      {"a one-partner code range",
       kRun + Fixture::code(150) + "{Enter}" + Fixture::code(150) + "{Enter}{Esc}" + kStart,
       {150},
       nullptr},
      {"nothing selected",
       kRun + Fixture::code(1) + "{Enter}" + Fixture::code(1) + "{Enter}" + times("{Down}", 10) +
           "1{Enter}{Esc}" + kStart,
       {},
       &kNothing},
      {"cursor-up on the first page", kRun + kana_range + kStart + "{Up}", {}, &kNoMore},
      {"enter after the only page", kRun + kana_range + kStart + "{Enter}", {}, &kNoMore},
      {"the confirmation's way back is group 3 slot 1",
       kRun + "{Esc}{Up}1{Enter}{Esc}" + kStart,
       {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60, 64, 68, 72, 76, 80, 84},
       nullptr},
  };
  for (const Case& c : cases) {
    RunResult res = view(c.keys + "{Dump:at.txt}x99{Enter}" + kEnd);
    EXPECT_EQ(res.exit_status, 0) << c.name << "\n" << res.screen;
    auto rows = dump_rows("at.txt");
    if (c.message) {
      EXPECT_EQ(cells(rows, 0, 0, 40), *c.message) << c.name;
      continue;
    }
    for (int r = 1; r <= 22; ++r) {
      std::string want =
          r <= static_cast<int>(c.shown.size()) ? expected_row(r, c.shown[r - 1]) : blank_row();
      EXPECT_EQ(list_row(rows, r), want) << c.name << " row " << r;
    }
  }
}

TEST_F(PtviewTest, EscTypedDuringTheSearchReturnsToTheCriteria) {
  // ESC typed while the walk reads ({Polls:N}: it comes up at about the N-th read) gives
  // the search up for the criteria screen: no message, no page prompt, no beep, the rows
  // shown so far gone. Without it the same searches end with the message or the prompt.
  const std::string none = kRun + times("{Down}", 12 + 20) + "1{Enter}{Esc}";  // group 2 slot 1
  struct Case {
    const char* name;
    std::string keys;
    const std::string* message;  // at the end, or nullptr
    int beeps;
  } cases[] = {
      {"nothing selected, read to the end", none + kStart, &kNothing, 1},
      {"nothing selected, ESC at read 150 of 300", none + kStart + "{Polls:150}{!Esc}", nullptr, 0},
      {"rows shown, ESC at read 10", kRun + kSlot1 + kStart + "{Polls:10}{!Esc}", nullptr, 0},
  };
  for (const Case& c : cases) {
    RunResult res = view(c.keys + "{Dump:end.txt}x" + kEnd);
    ASSERT_EQ(res.exit_status, 0) << c.name << "\n" << res.screen;
    auto rows = dump_rows("end.txt");
    if (c.message) {
      EXPECT_EQ(cells(rows, 0, 0, 40), *c.message) << c.name;
    } else {
      EXPECT_EQ(cells(rows, 0, 0, 40), std::string(40, ' ')) << c.name;
      EXPECT_EQ(cells(rows, 2, 6, 15), "取引先名ＣＤ  :") << c.name;      // the criteria screen
      EXPECT_EQ(cells(rows, 2, 7, 60), std::string(60, ' ')) << c.name;   // no row left
      EXPECT_EQ(cells(rows, 7, 30, 13), std::string(13, ' ')) << c.name;  // no search text
    }
    EXPECT_EQ(res.beeps, c.beeps) << c.name;
  }
}

TEST_F(PtviewTest, BackwardWalkStopsAtTheBottomOfTheRange) {
  // Kana from ﾃｽﾄ150: cursor-up on the first page reads one partner below the range and
  // ends with the message (its beep), long before an ESC due at read 20 would come up.
  // A walk on to the start of the file (150 reads) would meet the ESC and end silently.
  RunResult res = view(kRun + "{Down}{Down}ﾃｽﾄ150{Enter}{Esc}" + kStart +
                       "{Dump:p1.txt}{Up}{Polls:20}{!Esc}" + "{Dump:end.txt}" + kEnd);
  ASSERT_EQ(res.exit_status, 0) << res.screen;
  EXPECT_EQ(list_row(dump_rows("p1.txt"), 1), expected_row(1, 150));
  EXPECT_EQ(res.beeps, 2);  // the page prompt, the message
  EXPECT_EQ(cells(dump_rows("end.txt"), 2, 6, 15), "取引先名ＣＤ  :");
}

TEST_F(PtviewTest, PagePromptNumbers) {
  // A page of 3 rows: 4 and 7 ask again (with a beep), 2 opens row 2's detail, 99 ends.
  const std::string kana_range = "{Down}{Down}ﾃｽﾄ010{Enter}ﾃｽﾄ012" + times(" ", 14) + "{Esc}";
  RunResult res = view(kRun + kana_range + kStart +
                       "4{Enter}7{Enter}{Down}2{Enter}{Dump:detail.txt}x"
                       "{Dump:back.txt}99{Enter}{Dump:criteria.txt}" +
                       kEnd);
  ASSERT_EQ(res.exit_status, 0) << res.screen;
  // Row 2: kana 11, a prefecture record for address, a name of 20 full-width characters.
  auto detail = dump_rows("detail.txt");
  EXPECT_EQ(cells(detail, 58, 6, 6), Fixture::code(11));
  EXPECT_EQ(cells(detail, 19, 8, 40), Fixture::name(11));
  EXPECT_EQ(cells(detail, 19, 12, 44),
            "100-0011 13-000 東京都　" + rt::utf8(demo::double_byte_field("", 20)));
  auto back = dump_rows("back.txt");
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(list_row(back, r), expected_row(r, 9 + r)) << r;
  auto criteria = dump_rows("criteria.txt");
  EXPECT_EQ(cells(criteria, 19, 4, 1), "1");  // the kind digit stays
  EXPECT_EQ(cells(criteria, 2, 8, 63),
            "＜カナ索引＞  :  ﾃｽﾄ010                ～  ﾃｽﾄ012" + std::string(14, ' '));
  // The prompt before 4, 7, cursor-down and 2, the detail's own beep, the prompt after it.
  EXPECT_EQ(res.beeps, 6);
}

TEST_F(PtviewTest, DetailViewAndRedrawShowWhatAnotherProcessLeft) {
  // On page 1: row 3 (kana 2) is changed, row 5 (kana 4) deleted by another process.
  std::string changed = Fixture::code(2), deleted = Fixture::code(4);
  RunResult res = view(kRun + "{Esc}" + kStart +
                           "{Sync:meanwhile}3{Enter}{Dump:d3.txt}x{Dump:list.txt}"
                           "5{Enter}{Dump:d5.txt}x{Dump:list5.txt}99{Enter}" +
                           kEnd,
                       [&](const std::string&) {
                         modify_partner(changed, [] {
                           TRH_NAME = demo::double_byte_field("改名後の取引先", 40);
                           TRH_TEL = rt::fit_width("06-9999-0000", 20);
                           TRH_ADRCD = "27100";
                           TRH_KBN2[10] = "1";
                         });
                         delete_partner(deleted);
                       });
  ASSERT_EQ(res.exit_status, 0) << res.screen;

  auto d3 = dump_rows("d3.txt");
  EXPECT_EQ(cells(d3, 0, 0, 40), "  どれかキーを押して下さい　！！        ");
  struct Cell {
    int col, row, len;
    std::string text;
  };
  const Cell changed_cells[] = {
      {2, 6, 62,
       "＜カナ索引＞  :  " + Fixture::kana(2) + std::string(16, ' ') +
           "＜取引先CD＞  :  " + changed},
      {2, 8, 57, "取引先名称・  :  " + rt::utf8(demo::double_byte_field("改名後の取引先", 40))},
      {2, 10, 37, "  〃  略称・  :  " + rt::utf8(demo::double_byte_field("取引先００２", 20))},
      {2, 12, 61,
       "住所・〒、CD  :  100-0002 27-100 大阪府　" +
           rt::utf8(demo::double_byte_field("大阪市", 20))},
      {2, 14, 57, " 〃 ・番地等  :  " + rt::utf8(demo::double_byte_field("本町００２", 40))},
      {2, 16, 76, "＜電話番号＞  :  06-9999-0000          ＜FAX 番号＞  :  03-1111-0002        "},
      {2, 18, 74, "得意先        :  0          製造業        :  0          請求書発行    :  0"},
      {2, 27, 74, "取引停止      :  0          その他業種    :  1          本社登録      :  0"},
  };
  for (const Cell& c : changed_cells)
    EXPECT_EQ(cells(d3, c.col, c.row, c.len), c.text) << "row " << c.row;

  // The deleted partner: its own code, every other field cleared.
  auto d5 = dump_rows("d5.txt");
  const Cell deleted_cells[] = {
      {2, 6, 62, "＜カナ索引＞  :  " + std::string(22, ' ') + "＜取引先CD＞  :  " + deleted},
      {19, 8, 40, rt::utf8(demo::double_byte_field("", 40))},
      {19, 10, 20, rt::utf8(demo::double_byte_field("", 20))},
      {19, 12, 44, "         00-000 " + rt::utf8(demo::double_byte_field("", 28))},
      {19, 14, 40, rt::utf8(demo::double_byte_field("", 40))},
      {19, 16, 20, std::string(20, ' ')},
      {58, 16, 20, std::string(20, ' ')},
      {75, 18, 1, "0"},  // group 3 slot 1 was set
  };
  for (const Cell& c : deleted_cells)
    EXPECT_EQ(cells(d5, c.col, c.row, c.len), c.text) << "row " << c.row;

  // The redrawn page: the changed partner's current name and municipality; the deleted
  // one's code with blank fields; the other rows as they were.
  auto list = dump_rows("list5.txt");
  for (int r = 1; r <= 22; ++r) {
    std::string want = expected_row(r, r - 1);
    if (r == 3)
      want = " 3 " + rt::utf8(rt::fit_width(rt::cp932(Fixture::kana(2)), 16)) + " " + changed +
             " " + rt::utf8(demo::double_byte_field("改名後の取引先", 34)) + " " +
             rt::utf8(demo::double_byte_field("大阪市", 16));
    if (r == 5)
      want = " 5 " + std::string(16, ' ') + " " + deleted + " " +
             rt::utf8(demo::double_byte_field("", 34)) + " " +
             rt::utf8(demo::double_byte_field("", 16));
    EXPECT_EQ(list_row(list, r), want) << "row " << r;
  }
  EXPECT_EQ(dump_rows("list.txt")[9], list[9]);  // row 3 already redrawn after the first detail
}

TEST_F(PtviewTest, BackwardPageWorksAsAForwardOne) {
  // Page 2, back to page 1 (filled from row 22 up), then row 22's detail and the redraw.
  RunResult res = view(kRun + "{Esc}" + kStart +
                       "{Enter}{Up}22{Enter}{Dump:d22.txt}x{Dump:list.txt}99{Enter}" + kEnd);
  ASSERT_EQ(res.exit_status, 0) << res.screen;
  EXPECT_EQ(cells(dump_rows("d22.txt"), 58, 6, 6), Fixture::code(21));
  auto list = dump_rows("list.txt");
  for (int r = 1; r <= 22; ++r) EXPECT_EQ(list_row(list, r), expected_row(r, r - 1)) << "row " << r;
}

TEST_F(PtviewTest, HardCopiesOfThePageAndOfTheDetail) {
  // ESC at the page prompt prints the page and asks again; "*" in the detail view prints
  // the detail; any other key there prints nothing.
  RunResult res = view(kRun + "{Esc}" + kStart +
                       "{Esc}{Dump:again.txt}1{Enter}*{Dump:back.txt}2{Enter}x99{Enter}" + kEnd);
  ASSERT_EQ(res.exit_status, 0) << res.screen;
  auto pdfs = hard_copies();
  ASSERT_EQ(pdfs.size(), 2u);
  for (const fs::path& pdf : pdfs) {
    std::string cmd = "pdfinfo '" + pdf.string() + "' 2>/dev/null | grep -c '^Pages: *1$'";
    FILE* f = popen(cmd.c_str(), "r");
    char buf[16] = {};
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    pclose(f);
    EXPECT_EQ(std::string(buf, n), "1\n") << pdf;
  }
  auto again = dump_rows("again.txt");
  EXPECT_EQ(list_row(again, 1), expected_row(1, 0));
  EXPECT_EQ(cells(again, 7, 30, 14), " More : Return");
  EXPECT_EQ(list_row(dump_rows("back.txt"), 22), expected_row(22, 21));
}

TEST_F(PtviewTest, AnUnexpectedStatusOfTheWalkEndsTheProgram) {
  // The partner file is damaged by another process while the confirmation waits: the walk's
  // first read fails; the error line names call site 1, then the abnormal end.
  RunResult res =
      view(kRun + "{Esc}{Sync:damage}" + kStart + "{Dump:error.txt}x{Dump:abort.txt}{Enter}",
           [&](const std::string&) {
             std::fstream f(dir_ / "ZZ-TRH", std::ios::in | std::ios::out | std::ios::binary);
             std::string junk(1 << 16, 'x');
             f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
           });
  EXPECT_EQ(res.exit_status, 1) << res.screen;
  auto error = dump_rows("error.txt");
  EXPECT_EQ(cells(error, 0, 0, 40), "  エラーを、検出しました　！！          ");
  EXPECT_NE(cells(error, 40, 0, 40).find("RECM = 1   PTVIEW"), std::string::npos)
      << cells(error, 40, 0, 40);
  EXPECT_EQ(cells(dump_rows("abort.txt"), 10, 30, 40), "  処  理  を  中  断  し  ま  す  ！！  ");
  EXPECT_FALSE(wal_left()) << "the record files were not closed";
}

TEST_F(PtviewTest, ScreensHeaderListFrameAndCriteria) {
  RunResult res =
      view("{Dump:start.txt}" + kRun + "{Esc}" + kStart + "{Dump:list.txt}99{Enter}" + kEnd);
  ASSERT_EQ(res.exit_status, 0) << res.screen;
  auto start = dump_rows("start.txt");
  EXPECT_EQ(cells(start, 70, 1, 8), "<Ver1.4>");
  EXPECT_EQ(cells(start, 2, 2, 76),
            "■画面■        ＊＊＊＊　取引先データ　画面問合せ　＊＊＊＊        [PTVIEW]");
  EXPECT_EQ(cells(start, 70, 3, 8), "<カナ順>");
  EXPECT_EQ(cells(start, 2, 4, 44), "[ 処理区分 ]  :       (  1: 実行  9: 終了  )");
  EXPECT_EQ(cells(start, 56, 30, 11), "Yes : Enter");
  EXPECT_EQ(cells(start, 2, 6, 49), "取引先名ＣＤ  :  000000                ～  999999");
  EXPECT_FALSE(wal_left()) << "the record files were not closed";
  auto list = dump_rows("list.txt");
  EXPECT_EQ(cells(list, 1, 6, 78),
            "№ ＜  カナ索引  ＞ コード ＜ －－ 取　引　先　名　称 －－ ＞ ＜市区町村名称＞");
}

}  // namespace
