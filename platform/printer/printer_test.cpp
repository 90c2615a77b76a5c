// Tests of the printer object through the recording printer: argument checks, the
// document and page life cycle, paper geometry and the pointer.
#include <gtest/gtest.h>

#include "platform/printer/recording.h"
#include "platform/runtime/cp932.h"
#include "platform/runtime/test_support.h"

namespace prn {
namespace {

using testsupport::error_of;

// Each test gets its own log and a printer recording into it, with the default dialog that answers
// OK and leaves the setup unchanged; `log` is declared first so it exists when `p` is built from
// it.
class PrinterTest : public ::testing::Test {
 protected:
  std::shared_ptr<Recording> log = std::make_shared<Recording>();
  std::unique_ptr<Printer> p = make_recording_printer(log);

  // On a refused dialog the ASSERT returns from this helper only, so the calling test goes on and
  // fails on the later expectations.
  void start(std::string_view name = "DOC") {
    ASSERT_TRUE(p->setup_dialog());
    p->open_device("SETUPPRINTER:");
    p->start_doc(name);
  }
};

// The order matters: the drawing and page calls come before any document exists, and
// `start_doc("X")` comes before any device is opened.
TEST_F(PrinterTest, RefusedArgumentsAreError5) {
  // Orientation 3 and -1 are refused with a valid paper, and paper -1 is refused with a valid
  // orientation.
  EXPECT_EQ(error_of([&] { p->set_paper_orient(9, 3); }), 5);
  EXPECT_EQ(error_of([&] { p->set_paper_orient(9, -1); }), 5);
  EXPECT_EQ(error_of([&] { p->set_paper_orient(-1, 1); }), 5);
  EXPECT_EQ(error_of([&] { p->set_scale_mode(1); }), 5);
  Font f;
  f.bold = 1;
  EXPECT_EQ(error_of([&] { p->set_font(f); }), 5);
  // With bold back at -1, the test expects the zero size alone to make the call refused.
  f.bold = -1;
  f.size = 0;
  EXPECT_EQ(error_of([&] { p->set_font(f); }), 5);
  // Drawing with no document open is refused, not silently lost.
  EXPECT_EQ(error_of([&] { p->print_text("A"); }), 5);
  EXPECT_EQ(error_of([&] { p->start_page(); }), 5);
  // A document needs an opened device and a name of at most 31 bytes.
  EXPECT_EQ(error_of([&] { p->start_doc("X"); }), 5);
  p->open_device("SETUPPRINTER:");
  EXPECT_EQ(error_of([&] { p->start_doc(std::string(32, 'N')); }), 5);
  // The 31-byte name opens a document, so the refused line below is refused for its style 6 and
  // not for a missing document.
  EXPECT_EQ(error_of([&] { p->start_doc(std::string(31, 'N')); }), 0);
  EXPECT_EQ(error_of([&] { p->line(0, 0, 1, 1, false, 6); }), 5);
}

// Zero for either value means keep the current one: 8 and 2 survive the second call.
TEST_F(PrinterTest, ZeroLeavesPaperAndOrientationAsTheyWere) {
  p->set_paper_orient(8, 2);
  p->set_paper_orient(0, 0);
  EXPECT_EQ(p->setup().paper, 8);
  EXPECT_EQ(p->setup().orient, 2);
}

// The dialog changes its copy to paper 8 but returns false: the printer keeps 9, no device is
// made, and the shared log stays empty.
TEST_F(PrinterTest, CancelledDialogChangesNothingAndOpensNothing) {
  auto q = make_recording_printer(log, [](JobSetup& s) {
    s.paper = 8;
    return false;
  });
  q->set_paper_orient(9, 1);
  EXPECT_FALSE(q->setup_dialog());
  EXPECT_EQ(q->setup().paper, 9);
  EXPECT_TRUE(log->ops.empty());
}

TEST_F(PrinterTest, DialogChoiceReachesTheDevice) {
  auto q = make_recording_printer(log, [](JobSetup& s) {
    s.paper = 12;
    s.orient = 2;
    return true;
  });
  ASSERT_TRUE(q->setup_dialog());
  q->open_device("SETUPPRINTER:");
  q->start_doc("X");
  ASSERT_EQ(log->ops.size(), 1u);
  EXPECT_EQ(log->ops[0].setup.paper, 12);
  EXPECT_EQ(log->ops[0].setup.orient, 2);
  // Paper 12 portrait has a printable area of 249 x 356 mm (see PageGeometry below), so in
  // landscape the width is 356.
  EXPECT_EQ(q->printable_width_mm(), 356);
}

// The first `print_text` begins a page by itself, `start_page` ends that page before beginning the
// next, and `end_doc` ends the open page before finishing.
TEST_F(PrinterTest, PagesBeginImplicitlyAndEndWithTheDocument) {
  start();
  p->set_current_pos(100, 200);
  p->print_text(rt::cp932("取A"));
  p->print_text("B");  // continues after the text just printed (fixed pitch)
  p->start_page();
  p->circle(1000, 1000, 500);
  p->end_doc();
  p->end_doc();  // a second end is harmless
  std::vector<Op::Kind> kinds;
  for (const Op& op : log->ops) kinds.push_back(op.kind);
  using K = Op::Kind;
  EXPECT_EQ(kinds, (std::vector<K>{K::kBeginDoc, K::kBeginPage, K::kText, K::kText, K::kEndPage,
                                   K::kBeginPage, K::kCircle, K::kEndPage, K::kFinish}))
      << log->dump();
  // `texts[1]` is the "B": its x is the start, 100, plus the width of the text before it.
  auto texts = log->of(K::kText);
  EXPECT_EQ(texts[1].x1, 100 + 200 + 100);  // 10 pt: full width 200 twips, half 100
  EXPECT_EQ(texts[1].y1, 200);
}

// A magnification below one on either axis drops the call, so only the 3 x 2 text reaches the
// device.
TEST_F(PrinterTest, MagnificationBelowOneDrawsNothing) {
  start();
  p->magnified_text(0, 0, "A", 0, 1);
  p->magnified_text(0, 0, "A", 2, -1);
  p->magnified_text(0, 0, "A", 3, 2);
  auto texts = log->of(Op::Kind::kText);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].mx, 3);
  EXPECT_EQ(texts[0].my, 2);
}

// The line has no style of its own and takes the pen's 2; the box is given 4, which wins over the
// pen.
TEST_F(PrinterTest, CurrentPenStyleAppliesWhenNoneIsGiven) {
  start();
  Pen pen;
  pen.style = 2;
  p->set_pen(pen);
  p->line(0, 0, 10, 10, false);
  p->line(0, 0, 10, 10, true, 4);
  auto lines = log->of(Op::Kind::kLine);
  auto boxes = log->of(Op::Kind::kBox);
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(lines[0].pen.style, 2);
  EXPECT_EQ(boxes[0].pen.style, 4);
}

TEST_F(PrinterTest, FaceNameLosesTrailingBlanks) {
  Font f;
  f.face = rt::cp932("ＭＳ 明朝") + std::string(23, ' ');
  p->set_font(f);
  EXPECT_EQ(p->font().face, rt::cp932("ＭＳ 明朝"));
}

// Both `release` and destroying the printer with a document open end in an abandon, and the
// document can be started again after `release`.
TEST_F(PrinterTest, GivingUpAnOpenDocumentAbandonsIt) {
  start();
  p->print_text("A");
  p->release();
  EXPECT_EQ(log->ops.back().kind, Op::Kind::kAbandon);
  start();
  p.reset();  // the program ends with the document open
  EXPECT_EQ(log->ops.back().kind, Op::Kind::kAbandon);
}

// Each printable size is the paper less 8 mm in each direction: paper 9 portrait gives 202 x 289,
// so that paper is 210 x 297 mm. The last case shows that 0/0 falls back to the same size as paper
// 9 portrait.
TEST(PageGeometry, PrintableAreaIsPaperLessFourMillimetresEachSide) {
  struct Case {
    int paper, orient, w, h;
  } cases[] = {{9, 1, 202, 289},  {9, 2, 289, 202},  {8, 1, 289, 412},
               {12, 1, 249, 356}, {13, 2, 249, 174}, {0, 0, 202, 289}};
  for (const Case& c : cases) {
    PageGeometry g = page_geometry(c.paper, c.orient);
    EXPECT_EQ(g.printable_w_mm, c.w) << c.paper << "/" << c.orient;
    EXPECT_EQ(g.printable_h_mm, c.h) << c.paper << "/" << c.orient;
  }
  PageGeometry a4l = page_geometry(9, 2);
  // 297 mm / 25.4 x 72 = 841.89 pt and 210 mm gives 595.28 pt.
  EXPECT_NEAR(a4l.paper_w_pt, 841.89, 0.01);
  EXPECT_NEAR(a4l.paper_h_pt, 595.28, 0.01);
  auto log = std::make_shared<Recording>();
  auto p = make_recording_printer(log);
  p->set_paper_orient(9, 2);
  // The caps follow `set_paper_orient` even with no device opened: printable width and height in
  // mm.
  EXPECT_EQ(p->device_caps(kCapHorzSize), 289);
  EXPECT_EQ(p->device_caps(kCapVertSize), 202);
}

}  // namespace
}  // namespace prn
