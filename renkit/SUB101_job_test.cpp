// Tests of print jobs with the operator: the set-up panel answered by key scripts on the
// headless console (Enter starts a job that ends as a PDF, ESC starts nothing), and ESC
// typed ahead during a job, which asks the stop question once per answer of 0 and never
// again after 1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "platform/console/testkit.h"
#include "platform/printer/page_printer.h"
#include "platform/printer/pdf_test_kit.h"
#include "platform/printer/recording.h"
#include "platform/printer/setup_panel.h"
#include "platform/runtime/cp932.h"
#include "platform/runtime/rt_error.h"
#include "platform/runtime/test_support.h"
#include "renkit/renkit.h"
#include "renkit/renkit_test_kit.h"

namespace {

namespace fs = std::filesystem;
namespace tk = console::testkit;

class PrintJobTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("RENKIT_PRINT_DIR", dir.c_str(), 1); }
  // The printer set-up panel on the console, as a page printer shows it.
  static bool setup_panel(prn::JobSetup& s) { return prn::run_setup_panel(s, {}); }
  void TearDown() override {
    PRN_OBJ.reset();
    unsetenv("RENKIT_PRINT_DIR");
  }
  std::vector<fs::path> files() const {
    std::vector<fs::path> v;
    for (auto& e : fs::directory_iterator(dir)) v.push_back(e.path());
    return v;
  }
  int16_t start(const std::string& doc, int16_t paper, int16_t orient) {
    return PRN_STT(G_PRN_FONT_NAME, G_PRN_FONT_SIZE, doc, paper, orient);
  }
  testsupport::TempDir tmp_{"sub101job"};
  fs::path dir = tmp_.path();
};

TEST_F(PrintJobTest, EscInTheSetUpPanelStartsNoDocument) {
  rktest::start(80, 30, "{Esc}");
  PRN_OBJ = prn::make_page_printer();
  G_PRN_LINE = 7;
  EXPECT_EQ(start("LIST", 9, 2), 0);
  EXPECT_EQ(G_PRN_LINE, 0);
  EXPECT_EQ(PRN_ABT, 0);
  EXPECT_FALSE(PRN_OBJ->in_document());
  PRN_OBJ.reset();
  EXPECT_TRUE(files().empty());
  EXPECT_EQ(console::pointer(), 0);
}

TEST_F(PrintJobTest, EnterStartsAJobThatEndsAsAPdfWithTheTextInPlace) {
  rktest::start(80, 30, "{Enter}");
  PRN_OBJ = prn::make_page_printer();
  ASSERT_EQ(start(rt::cp932("取引先一覧表"), 9, 2), 1);
  PRN_OBJ->start_page();
  G_PRN_LINE = 3;
  PRN_STR(10, 1, rt::cp932("取引先コード"));
  PRN_LINE(0, 5, 50, 5, 0);
  PRN_OBJ->end_page();
  PRN_END();
  EXPECT_EQ(console::pointer(), 0);
  auto out = files();
  ASSERT_EQ(out.size(), 1u);
  std::string pdf = out[0].string();
  EXPECT_EQ(out[0].filename().string().substr(0, 19), "取引先一覧表_");
  pdftest::expect_pages(pdf, 1, pdftest::kA4Landscape);
  // Drawn character by character, the characters come back as one word at column 10,
  // line 3: x = 999 twips, y = 599 twips from the printable corner.
  pdftest::Word w = pdftest::word(pdftest::words(pdf), 1, "取引先コード");
  EXPECT_NEAR(w.x_min, pdftest::kMarginPt + 999 / 20.0, 1.0);
  EXPECT_NEAR(w.y_min, pdftest::kMarginPt + 599 / 20.0, 1.0);
}

TEST_F(PrintJobTest, JobCutShortByAnErrorLeavesNothing) {
  rktest::start(80, 30, "{Enter}");
  PRN_OBJ = prn::make_page_printer();
  ASSERT_EQ(start("LIST", 9, 1), 1);
  PRN_OBJ->start_page();
  PRN_STR(0, 1, "LINE");
  EXPECT_THROW(PRN_EXPAND(0, 0, "A", 1e6, 1), rt::RuntimeError);
  PRN_OBJ.reset();  // the error trap ends the program
  EXPECT_TRUE(files().empty());
}

TEST_F(PrintJobTest, EscTypedAheadAsksUntilTheOperatorStops) {
  // The panel's Enter; ESC typed ahead right after it, answered 0; a second ESC typed
  // during line 5, answered 1.
  rktest::start(80, 30, "{Enter}{!Esc}0{Enter}1{Enter}");
  auto log = rktest::record_prints(setup_panel);
  std::vector<std::string> message_lines;
  console::set_wait_hook([&] { message_lines.push_back(tk::row_utf8(0).substr(0, 60)); });
  ASSERT_EQ(start("LIST", 9, 2), 1);
  PRN_OBJ->start_page();
  int printed = 0;
  for (int i = 0; i < 100 && PRN_ABT == 0; ++i) {  // the list program's loop
    if (i == 5) console::push_key(console::KC_ESC);
    PRN_STR(0, 1, "LINE");
    ++printed;
  }
  EXPECT_EQ(PRN_ABT, 1);
  EXPECT_EQ(console::beep_count(), 2);  // one beep per question
  EXPECT_EQ(printed, 6) << "the stop comes at a print position of the line under way";
  // The question was on the message line while it waited for the answer, and is gone.
  bool asked = false;
  for (const std::string& l : message_lines)
    asked |= l.find("印刷を中止しますか？") != std::string::npos;
  EXPECT_TRUE(asked);
  EXPECT_EQ(tk::row_utf8(0).find_first_not_of(' '), std::string::npos) << "message line cleared";
  // Once stopped, an ESC is taken from the keys without a question.
  console::push_key(console::KC_ESC);
  PRN_LINE(0, 0, 1, 0, 0);
  EXPECT_EQ(console::beep_count(), 2);
  EXPECT_EQ(console::inkey(), console::kNoKey);
  PRN_OBJ->end_page();
  PRN_END();
  // The routine under way finished its drawing: whole lines only.
  EXPECT_EQ(log->of(prn::Op::Kind::kText).size(), static_cast<size_t>(printed * 4));
  EXPECT_EQ(log->ops.back().str(), "pointer normal");
}

TEST_F(PrintJobTest, EveryPrintRoutineTakesTheKeysTypedMeanwhile) {
  rktest::start(80, 30, "{Enter}");
  auto log = rktest::record_prints(setup_panel);
  ASSERT_EQ(start("A", 9, 1), 1);
  PRN_ABT = 1;  // already stopped: an ESC is taken without a question
  int16_t width = 10, type = 1;
  struct Case {
    const char* name;
    std::function<void()> call;
    bool takes;
  } cases[] = {
      {"ADD_G_PRN_LINE", [] { ADD_G_PRN_LINE(0); }, true},
      {"PRN_LF", [] { PRN_LF(0); }, true},
      {"PRN_LOCATE", [] { PRN_LOCATE(1, 1); }, true},
      {"PRN_STR empty", [] { PRN_STR(0, 0, ""); }, true},
      {"PRN_STR_KINTO", [&] { PRN_STR_KINTO(0, 0, "AB", width); }, true},
      {"PRN_UNDER", [] { PRN_UNDER(0, 0, "A"); }, true},
      {"PRN_NUM", [] { PRN_NUM(0, 0, "##", 1); }, true},
      {"PRN_EXPAND", [] { PRN_EXPAND(0, 0, "A", 2, 2); }, true},
      {"PRN_LINE", [] { PRN_LINE(0, 0, 1, 1, 0); }, true},
      {"PRN_LINE unknown style", [] { PRN_LINE(0, 0, 1, 1, 9); }, true},
      {"PRN_LINE_BOX unknown style", [] { PRN_LINE_BOX(0, 0, 1, 1, -1); }, true},
      {"PRN_ARROW", [] { PRN_ARROW(0, 0, 4, 2, 1); }, true},
      {"PRN_ARROW too short", [] { PRN_ARROW(3, 3, 3.005f, 3.005f, 1); }, false},
      {"PRN_SPR_CHR", [] { PRN_SPR_CHR(0, 0, "2", 1); }, true},
      {"PRN_SUB_STR", [] { PRN_SUB_STR(0, 0, "2", 2); }, true},
      {"PRN_M_SPR", [&] { PRN_M_SPR(0, 0, "", "2", "", type); }, true},
      {"PRN_U_KNPM3", [] { PRN_U_KNPM3(0, 0); }, true},
  };
  for (const Case& c : cases) {
    console::push_key(console::KC_ESC);
    c.call();
    EXPECT_EQ(console::inkey() == console::kNoKey, c.takes) << c.name;
    while (console::inkey() != console::kNoKey) {
    }
  }
  EXPECT_EQ(console::beep_count(), 0);
  EXPECT_EQ(PRN_ABT, 1);
  PRN_END();
}

TEST_F(PrintJobTest, NextJobStartsWithTheAnswerReset) {
  rktest::start(80, 30, "{Enter}{!Esc}1{Enter}{Enter}");
  auto log = rktest::record_prints(setup_panel);
  ASSERT_EQ(start("A", 9, 1), 1);
  ADD_G_PRN_LINE(1);
  EXPECT_EQ(PRN_ABT, 1);
  PRN_END();
  ASSERT_EQ(start("B", 9, 1), 1);
  EXPECT_EQ(PRN_ABT, 0);
  EXPECT_EQ(G_PRN_LINE, 0);
  PRN_END();
}

}  // namespace
