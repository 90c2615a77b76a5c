// PTEDIT end to end: the start-up screen and its command-line switches, the end question,
// and every case of the category table (missing, short, LF line ends, a directory or a
// FIFO, over-long and odd names). Its abnormal ends are tested with every program's, in
// tests/program_ends_test.cpp.
#include <sys/stat.h>

#include "masters/PTEDIT/ptedit_test_kit.h"

namespace ptedit_test {
namespace {

TEST_F(PteditTest, StartUpScreenThenTheKindPrompt) {
  RunResult r = run("4{Enter}{Esc}{Up}{Dump:start.txt}9{Enter}{Dump:end.txt}{Enter}");
  EXPECT_EQ(r.exit_status, 0);
  auto s = dump_rows("start.txt");
  ASSERT_EQ(s.size(), 28u);
  expect_cells(s,
               {
                   {70, 1, "<Ver1.4>"},
                   {2, 2, "■保守■"},
                   {18, 2, "＊＊＊＊　 取引先名マスター　保守 　＊＊＊＊"},
                   {70, 2, "[PTEDIT]"},
                   {70, 3, "        "},
                   {10, 4, "[ 処理区分 ]  :"},
                   {27, 4, "4"},  // the digit typed stays; 4 is no kind, so the prompt asked again
                   {32, 4, "(  1: 追加  2: 変更  3: 削除  9: 終了  )"},
                   {10, 6, "取引先コード  :"},
                   {10, 8, "＜カナ索引＞  :"},
                   {10, 10, "取引先名称・  :"},
                   {10, 12, "取引先略称・  :"},
                   {10, 14, "郵便番号<〒>  :"},
                   {10, 16, "住所・コード  :     -    "},
                   {10, 18, " 〃 ・番地等  :"},
                   {10, 20, "＜電話番号＞  :"},
                   {10, 22, "ＦＡＸ番号・  :"},
                   {56, 26, "Yes : Enter"},
                   {0, 0, "                                        "},    // no message
                   {10, 26, "                                        "},  // job line blank
               });
  // Kind 9 asks the end question on the job line.
  EXPECT_EQ(cells(dump_rows("end.txt"), 10, 26, 40), "  プ ロ グ ラ ム を 終 了 し ま す  ！  ");
}

TEST_F(PteditTest, CommandLineSwitchesSizeAndColourTheWindow) {
  struct Case {
    std::vector<std::string> args;
    int w, h;
    uint32_t background;
  } cases[] = {
      {{}, 640, 448, 0x000000},                    // 16 px: cells of 8 x 16; light on dark
      {{"/FS:20", "/FS:14"}, 800, 560, 0x000000},  // the largest size given wins
      {{"/FS:120"}, 480, 336, 0x000000},           // holds "/FS:12"
      {{"/FS:16"}, 640, 448, 0x000000},            // no such switch
      {{"/FN:1/CC:1"}, 640, 448, 0xFFFFFF},        // both, written together
      {{"/fs:24", "/cc:1"}, 640, 448, 0x000000},   // lower case is no switch
  };
  for (const auto& c : cases) {
    std::string png = path("shot.png");
    RunResult r = run(kEnd, {{"RENKIT_SNAPSHOT", png}}, nullptr, c.args);
    std::string what = c.args.empty() ? "no switch" : c.args[0];
    EXPECT_EQ(r.exit_status, 0) << what;
    Picture img = read_png(png);
    EXPECT_EQ(img.w, c.w) << what;
    EXPECT_EQ(img.h, c.h) << what;
    // The middle of cell (11,4), the blank after "[" of the kind label: the background.
    if (img.w == 0) continue;
    int cw = c.w / 80, ch = c.h / 28;
    EXPECT_EQ(img.at(11 * cw + cw / 2, 4 * ch + ch / 2), c.background) << what;
  }
}

TEST_F(PteditTest, EndQuestionEscAsksAgainUpReturnsEnterEndsWithFilesClosed) {
  // ESC asks again, cursor-up returns to the prompt (9 still there; cursor-down keeps it,
  // as an empty Enter would type 0), Enter ends.
  RunResult r = run("9{Enter}{Esc}{Dump:again.txt}{Up}{Dump:back.txt}{Down}{Enter}");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(cells(dump_rows("again.txt"), 10, 26, 40), "  プ ロ グ ラ ム を 終 了 し ま す  ！  ");
  auto back = dump_rows("back.txt");
  EXPECT_EQ(cells(back, 10, 26, 40), std::string(40, ' '));
  EXPECT_EQ(cells(back, 27, 4, 1), "9");
  EXPECT_FALSE(wal_left()) << "record files left open";
}

// Kind 3 on partner 000101 shows page 2 before the confirmation; cursor-up there goes back
// to page 1 and the question, cursor-up again to the code, and the program ends.
const char* kShowPage2 =
    "3{Enter}000101{Enter}{Enter}{Dump:p2.txt}{Up}{Dump:p1.txt}{Up}{Up}9{Enter}{Enter}";

TEST_F(PteditTest, DeleteShowsPage2AndCursorUpGoesBackWithoutDeleting) {
  RunResult r = run(kShowPage2);
  EXPECT_EQ(r.exit_status, 0);
  auto p2 = dump_rows("p2.txt");
  EXPECT_EQ(cells(p2, 10, 14, 18), "得意先        :  1");
  EXPECT_EQ(cells(p2, 32, 23, 18), "その他業種    :  0");
  EXPECT_EQ(cells(p2, 54, 19, 18), "カタログ送付  :  0");
  EXPECT_EQ(cells(p2, 10, 26, 40), "  取 引 先 デ ー タ を  削 除 し ま す  ");
  auto p1 = dump_rows("p1.txt");
  EXPECT_EQ(cells(p1, 10, 16, 61), "住所・コード  :  13 - 101        東京都　千代田区　　　　　　");
  EXPECT_EQ(cells(p1, 10, 26, 40), "  次 の 画 面 に  移 動 し ま す  ！！  ");
  EXPECT_NE(partner("000101"), "");
}

TEST_F(PteditTest, MissingCategoryTableLeavesTheNamesEmpty) {
  remove_table();
  RunResult r = run(kShowPage2);
  EXPECT_EQ(r.exit_status, 0);
  auto p2 = dump_rows("p2.txt");
  EXPECT_EQ(cells(p2, 0, 14, 72), std::string(24, ' ') + ":  1" + std::string(18, ' ') + ":  0" +
                                      std::string(18, ' ') + ":  1");
}

TEST_F(PteditTest, LongAndOddCategoryNamesStayInTheirRow) {
  std::vector<std::string> names(33, "x");
  names[1] = rt::cp932("とても長い取引先の区分名称です");  // 30 bytes
  names[23] = "";
  names[24] = rt::cp932("最後の列でとても長い区分名称になります");  // 38 bytes at column 54
  names[2] =
      "a\tb\x01"
      "c";  // control bytes
  std::string t;
  for (auto& n : names) t += n + "\r\n";
  write_table(t);
  RunResult r = run(kShowPage2);
  EXPECT_EQ(r.exit_status, 0);
  auto p2 = dump_rows("p2.txt");
  // Overprinted by the ":" and the flag (the halves they cut become blanks) ...
  EXPECT_EQ(cells(p2, 10, 14, 22), "とても長い取引:  1区分");
  // ... and cut at the last column.
  EXPECT_EQ(cells(p2, 54, 15, 26), "最後の列でとて:  0い区分名");
  EXPECT_EQ(cells(p2, 0, 16, 10), std::string(10, ' '));  // nothing wrapped into the next row
  EXPECT_EQ(cells(p2, 10, 15, 5), "a b c");
  EXPECT_EQ(p2.size(), 28u);
  EXPECT_EQ(cells(p2, 10, 26, 40), "  取 引 先 デ ー タ を  削 除 し ま す  ");
}

TEST_F(PteditTest, UnreadableCategoryTableEndsAtStartUpAfterTheScreen) {
  std::string lf_only;  // 33 names, but one line: an LF alone ends no line
  for (int i = 0; i < 33; ++i) lf_only += rt::cp932("区分" + std::to_string(i)) + "\n";
  struct Case {
    const char* what;
    int err;
  } cases[] = {{"short", 54}, {"lf-only", 54}, {"directory", 75}, {"fifo", 75}};
  for (const auto& c : cases) {
    remove_table();
    const std::string what = c.what;
    if (what == "short") write_table("a\r\nb\r\n");
    if (what == "lf-only") write_table(lf_only);
    if (what == "directory") fs::create_directory(dir_ / "TRHKBN.TBL");
    if (what == "fifo") {
      ASSERT_EQ(mkfifo((dir_ / "TRHKBN.TBL").c_str(), 0600), 0);
    }
    RunResult r = run("{Dump:err.txt}x{Enter}");
    EXPECT_EQ(r.exit_status, 2) << c.what;
    auto s = dump_rows("err.txt");
    std::string line = rt::utf8(rt::cp932(s[0]));
    EXPECT_NE(line.find(" ERR = " + std::to_string(c.err) + " "), std::string::npos) << line;
    // The screen was drawn before the table was read.
    EXPECT_EQ(cells(s, 10, 22, 15), "ＦＡＸ番号・  :") << c.what;
    EXPECT_FALSE(wal_left()) << c.what;
    fs::remove_all(dir_ / "TRHKBN.TBL");
  }
}

}  // namespace
}  // namespace ptedit_test
