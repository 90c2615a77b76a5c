// Tests of the set-up panel driven by key scripts on the headless console, and of the
// programs' printer object: a job after Enter, none after ESC, the screen hard copy.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "platform/console/testkit.h"
#include "platform/printer/page_printer.h"
#include "platform/printer/queue_test_kit.h"
#include "platform/printer/setup_panel.h"
#include "platform/runtime/cp932.h"
#include "platform/runtime/test_support.h"

namespace prn {
namespace {

namespace fs = std::filesystem;
namespace tk = console::testkit;

// A screen with text under the panel, to see it come back.
void fill_screen() {
  // Each row gets its own colour settings and its own text, so a row that the panel fails to put
  // back, or puts back in another row's colours, shows up in the comparisons below.
  for (int r = 0; r < console::rows(); ++r) {
    console::locate(0, r);
    console::color(r % 8, 0, console::kKeep, r % 2 ? 5 : 4);
    console::print(rt::cp932("行" + std::to_string(r) + " 取引先マスター ABC"));
  }
  console::color(7, 0, console::kKeep, 4);
  // The tests below expect column 3 and a visible cursor once the panel closes, so the panel must
  // put back the cursor as it found it.
  console::locate(3, 4, true);
}

TEST(SetupPanel, EnterAcceptsEscCancelsAndTheScreenComesBack) {
  // KEYS is the script the console plays, OK the panel's expected return, WANT the queue, paper
  // and orientation expected afterwards.
  struct Case {
    const char* keys;
    bool ok;
    JobSetup want;
  } cases[] = {
      {"{Enter}", true, {"", 9, 1}},
      {"{Esc}", false, {"", 9, 1}},
      {"{Down}{Right}{Down}{Right}{Enter}", true, {"", 12, 2}},
      {"{Down}{Left}{Up}{Right}{Enter}", true, {"office-2", 8, 1}},
      {"{Down}{Right}{Esc}", false, {"", 9, 1}},  // changes are dropped
  };
  for (const Case& c : cases) {
    tk::start(80, 30, c.keys);
    fill_screen();
    std::string before = tk::screen();
    // Cell (20, 14) lies inside the panel's box, so its attributes must come back too, besides the
    // text that screen() compares.
    console::Cell cell_before = console::cell(20, 14);
    JobSetup setup;
    // The queue list lets Right on the output row reach "office-2", as the fourth case expects.
    EXPECT_EQ(run_setup_panel(setup, {"office-2", "floor-3"}), c.ok) << c.keys;
    EXPECT_EQ(setup.queue, c.want.queue) << c.keys;
    EXPECT_EQ(setup.paper, c.want.paper) << c.keys;
    EXPECT_EQ(setup.orient, c.want.orient) << c.keys;
    EXPECT_EQ(tk::screen(), before) << c.keys;
    EXPECT_EQ(console::cell(20, 14).mode, cell_before.mode);
    EXPECT_EQ(console::cell(20, 14).fg, cell_before.fg);
    EXPECT_EQ(console::cursor_col(), 3);
    EXPECT_TRUE(console::cursor_visible());
  }
}

// Lines drawn across the screen, as the list programs' criteria screens underline their
// fields: rows of underlines, a frame, and a magnified character where the box will stand.
void draw_lines() {
  int cw = console::cell_width(), ch = console::cell_height();
  for (int r = 4; r < 26; r += 2)
    console::line(2 * cw, (r + 1) * ch - 1, 78 * cw - 1, (r + 1) * ch - 1, console::kSolid, 15);
  console::box(cw, 3 * ch, 79 * cw, 27 * ch, console::kSolid, 12);
  // The magnified character at column 30, row 13 falls inside the box, so the panel must cover it
  // too.
  console::draw_char(30 * cw, 13 * ch, "X", 3, 2);
}

TEST(SetupPanel, HidesTheDrawnLinesUnderItAndTheScreenComesBack) {
  // The pixels shown while the panel waits, over a screen with drawn lines and without.
  auto shown = [](bool lines) {
    tk::start(80, 30, "{Enter}");
    fill_screen();
    if (lines) draw_lines();
    console::Framebuffer before = console::framebuffer(), during;
    // The hook fires while the panel waits for a key, so DURING holds the pixels with the panel
    // up.
    console::set_wait_hook([&] { during = console::framebuffer(); });
    JobSetup setup;
    EXPECT_TRUE(run_setup_panel(setup, {}));
    EXPECT_TRUE(console::framebuffer().pixels == before.pixels) << "the screen comes back";
    return during;
  };
  console::Framebuffer plain = shown(false), lined = shown(true);
  ASSERT_EQ(plain.pixels.size(), lined.pixels.size());
  // The box: 48 x 9 cells from column 16, row 10 of the 80 x 30 grid.
  int cw = console::cell_width(), ch = console::cell_height();
  int inside = 0, outside = 0;
  for (int y = 0; y < plain.height; ++y)
    for (int x = 0; x < plain.width; ++x) {
      // Columns 16 to 63 and rows 10 to 18, converted to pixels by the cell size.
      bool in_box = x >= 16 * cw && x < 64 * cw && y >= 10 * ch && y < 19 * ch;
      // Pixels where the two screens differ come only from the drawn lines. Inside the box, the
      // panel must hide them.
      if (plain.at(x, y) != lined.at(x, y)) ++(in_box ? inside : outside);
    }
  EXPECT_EQ(inside, 0) << "drawn pixels show through the panel";
  EXPECT_GT(outside, 0) << "the lines show beside the panel";
}

TEST(SetupPanel, ShowsTheCurrentChoiceWhileItWaits) {
  tk::start(80, 30, "{Down}{Right}{Enter}");
  std::vector<std::string> shots;
  console::set_wait_hook([&] { shots.push_back(tk::screen()); });
  JobSetup setup;
  setup.paper = 13;
  setup.orient = 2;
  ASSERT_TRUE(run_setup_panel(setup, {}));
  // With three keys there are at least three shots: shot 0 before Down, shot 2 after Right and
  // before Enter.
  ASSERT_GE(shots.size(), 3u);  // a shot at each wait, before its key
  EXPECT_NE(shots[0].find("プリンターの設定"), std::string::npos) << shots[0];
  EXPECT_TRUE(std::regex_search(shots[0], std::regex("出力先 : ＰＤＦファイル"))) << shots[0];
  EXPECT_TRUE(std::regex_search(shots[0], std::regex("用紙   : Ｂ５"))) << shots[0];
  EXPECT_TRUE(std::regex_search(shots[0], std::regex("向き   : 横"))) << shots[0];
  // Paper 13 stepped Right wraps to 8, the first paper.
  EXPECT_TRUE(std::regex_search(shots[2], std::regex("用紙   : Ａ３"))) << shots[2];  // wraps round
  EXPECT_EQ(setup.paper, 8);
}

TEST(SetupPanel, FitsASmallGrid) {
  // The grid is smaller than the 48 x 9 box, yet the keys still act as in the 80 x 30 case.
  tk::start(40, 5, "{Down}{Right}{Enter}");
  JobSetup setup;
  ASSERT_TRUE(run_setup_panel(setup, {}));
  EXPECT_EQ(setup.paper, 12);
}

class PagePrinterTest : public ::testing::Test {
 protected:
  // Jobs go to the temporary directory, which pdfs() lists.
  void SetUp() override { setenv("RENKIT_PRINT_DIR", dir.c_str(), 1); }
  void TearDown() override { unsetenv("RENKIT_PRINT_DIR"); }
  std::vector<fs::path> pdfs() const {
    std::vector<fs::path> v;
    for (auto& e : fs::directory_iterator(dir)) v.push_back(e.path());
    return v;
  }
  testsupport::TempDir tmp_{"prnpanel"};
  // This member is declared after tmp_, so tmp_ is already made when dir is initialised.
  fs::path dir = tmp_.path();
};

TEST_F(PagePrinterTest, RefusedJobIsToldOnTheMessageLineUntilAKey) {
  testsupport::TempDir bin("prnqueue");
  queuekit::StandInQueue queue(bin.path());
  queue.lpstat({"office-1"});
  queue.lp(1);
  fs::path cwd = fs::current_path();
  // The print directories below are relative, so they resolve inside the temporary directory.
  fs::current_path(dir);
  struct Case {
    std::string print_dir;
    bool whole_path;  // the kept path fits in the 40 columns beside the notice
  } cases[] = {{"p/", true}, {"a-print-directory-with-a-long-name/", false}};
  for (const Case& c : cases) {
    setenv("RENKIT_PRINT_DIR", c.print_dir.c_str(), 1);
    // Right picks office-1, the one queue listed.
    tk::start(80, 30, "{Right}{Enter}{Enter}");  // the queue, OK; a key for the notice
    fill_screen();
    std::string row0 = tk::row(0);
    auto p = make_page_printer();
    ASSERT_TRUE(p->setup_dialog());
    EXPECT_EQ(p->setup().queue, "office-1");
    p->open_device("SETUPPRINTER:");
    p->start_doc("LIST");
    p->print_text("A");
    std::vector<std::string> waits;
    console::set_wait_hook([&] { waits.push_back(tk::row(0)); });
    p->end_doc();
    ASSERT_EQ(waits.size(), 1u) << "the notice waits for a key";
    EXPECT_EQ(rt::utf8(waits[0].substr(0, 40)), "  印刷キューに送れませんでした 保存先： ");
    std::string shown = rt::utf8(waits[0].substr(40));
    // Trailing spaces pad the row to its width and are not part of the path.
    shown.erase(shown.find_last_not_of(' ') + 1);
    ASSERT_FALSE(fs::is_empty(c.print_dir));
    std::string kept = fs::directory_iterator(c.print_dir)->path().filename().string();
    std::string path = c.print_dir + kept;  // single-byte characters only
    // A path that does not fit is shown as an ellipsis followed by its last 38 characters.
    EXPECT_EQ(shown, c.whole_path ? path : "…" + path.substr(path.size() - 38));
    // The notice beeps once.
    EXPECT_EQ(tk::beeps(), 1);
    EXPECT_EQ(tk::row(0), row0) << "the message line comes back";
  }
  fs::current_path(cwd);
}

TEST_F(PagePrinterTest, EnterGivesAJobInThePrintDirectory) {
  tk::start(80, 30, "{Enter}");
  auto p = make_page_printer();
  // Paper and orientation are set before the dialog, which Enter accepts as they stand.
  p->set_paper_orient(9, 2);
  ASSERT_TRUE(p->setup_dialog());
  p->open_device("SETUPPRINTER:");
  p->start_doc("LIST");
  p->print_text("A");
  p->end_doc();
  auto files = pdfs();
  ASSERT_EQ(files.size(), 1u);
  // The file name begins with the document name given to start_doc, then an underscore.
  EXPECT_EQ(files[0].filename().string().substr(0, 5), "LIST_");
}

TEST_F(PagePrinterTest, HardCopyPrintsTheConsoleImageOnOnePage) {
  tk::start(80, 30, "");
  console::print(rt::cp932("取引先照会"));
  {
    auto p = make_page_printer();
    console::hardcopy();
    auto files = pdfs();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string().substr(0, 9), "HARDCOPY_");
    // pdfimages lists each image with its page, number, type, width and height.
    FILE* f = popen(("pdfimages -list '" + files[0].string() + "'").c_str(), "r");
    char buf[4096];
    std::string out;
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
    console::Framebuffer fb = console::framebuffer();
    std::string size = std::to_string(fb.width) + " +" + std::to_string(fb.height);
    // Page 1 holds image 0, of exactly the framebuffer's width and height.
    EXPECT_TRUE(std::regex_search(out, std::regex("\\n +1 +0 image +" + size))) << out;
  }
  console::hardcopy();  // the printer is gone: nothing happens
  EXPECT_EQ(pdfs().size(), 1u);
}

}  // namespace
}  // namespace prn
