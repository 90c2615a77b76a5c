// The list print run over a stand-in list whose master file is a sorted list of keys in
// memory: the walk's bounds and filter, the page breaks, the start question and the set-up
// dialog, the no-data run, an unexpected read status, the operator's stop, and a list too
// long for 16-bit counters and 3-digit page numbers.
#include "masters/common/list_run.h"

#include <algorithm>
#include <regex>
#include <set>

#include "masters/common/list_test_kit.h"

namespace {

using list_test::Grid;
using list_test::Op;
using list_test::pages;
using list_test::print_line;
using list_test::run_in_process;

// The stand-in master file: its keys in order; a read of FAIL_KEY answers FAIL_STATUS.
std::vector<std::string> g_file;
std::vector<std::string> g_reads;  // the key handed to each read
std::string g_found, g_current;
std::string g_fail_key;
int16_t g_fail_status = 0;
std::set<std::string> g_rejected;  // keys the filter leaves out

int16_t stand_in_read(const std::string& key, int16_t op, int16_t /* keyno */) {
  EXPECT_EQ(op, 8);
  g_reads.push_back(key);
  auto it = std::upper_bound(g_file.begin(), g_file.end(), key);
  if (it == g_file.end()) return 9;
  if (*it == g_fail_key) return g_fail_status;
  g_found = *it;
  return 0;
}
void stand_in_move() { g_current = g_found; }

std::vector<std::string> keys(int n, int first = 0) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) {
    char k[16];
    std::snprintf(k, sizeof k, "%06d", first + i);
    v.push_back(k);
  }
  return v;
}

// 10-point grid; mc::HEAD1 holds the tag, date, time and page; the frame is one box; the
// headings take lines 1 to 3 and a record's key goes to column 1 of its line from line 4.
const Grid kGrid = list_test::grid_of(10);
constexpr int kFirstRecordLine = 4;

mc::ListValues stand_in(int32_t max_lines, std::string from = "000000", std::string to = "999999") {
  mc::ListValues v;
  v.read = stand_in_read;
  v.move = stand_in_move;
  v.key_no = 0;
  v.record_key = [] { return g_current; };
  v.key_from = from;
  v.key_to = to;
  v.select = [] { return g_rejected.count(g_current) == 0; };
  v.orient = 2;
  v.max_lines = max_lines;
  v.line_step = 1;
  v.head_width = 60;
  v.tag_col = 0;
  v.date_col = 18;
  v.time_col = 35;
  v.page_label_col = 50;
  v.page_col = 53;
  v.page_pic = "###";
  v.head2 = {{2, "TITLE"}};
  v.head3 = {{1, "KEY"}};
  v.page_frame = [] { PRN_LINE_BOX(0, 0, 60, 10, 0); };
  v.page_heads = [] {
    PRN_LF(1);
    PRN_STR(0, 1, mc::HEAD1);
    PRN_STR(0, 1, mc::HEAD2);
    PRN_STR(0, 1, mc::HEAD3);
  };
  v.line_print = [] { PRN_STR(1, 1, g_current); };
  return v;
}

mc::ProgramValues program() {
  mc::ProgramValues p;
  p.name = "STANDIN";
  p.tag = "[STNDIN]";
  p.msg[0] = "  該当データ　ありません　！！          ";
  return p;
}

class ListRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_file.clear();
    g_reads.clear();
    g_rejected.clear();
    g_fail_key.clear();
    log = std::make_shared<prn::Recording>();
  }
  void TearDown() override { PRN_OBJ.reset(); }

  // Runs the list once per entry of RUNS with KEYS; returns the exit status.
  int run(const std::vector<mc::ListValues>& runs, const std::string& keys,
          prn::SetupDialog dialog = nullptr) {
    ends.clear();
    return run_in_process(
        program(),
        [&] {
          for (const mc::ListValues& v : runs) ends.push_back(mc::LIST_PRINT(v));
        },
        keys, log, dialog, [&](const std::string&) { row0 = console::testkit::row_utf8(0); });
  }
  // The keys printed on a page, in order.
  std::vector<std::string> printed(const list_test::Page& page) {
    std::vector<std::string> out;
    for (int line : list_test::text_lines(page, kGrid))
      if (line >= kFirstRecordLine) out.push_back(print_line(page, kGrid, line, 60).substr(1, 6));
    return out;
  }

  std::shared_ptr<prn::Recording> log;
  std::vector<mc::ListEnd> ends;
  std::string row0;  // the message row at the script's {Sync:...}
};

TEST_F(ListRunTest, WalksFromTheStartKeyToTheStopKeyThroughTheFilter) {
  g_file = {"000000", "000003", "000005", "000007", "000009", "000012", "000013"};
  g_rejected = {"000005"};
  ASSERT_EQ(run({stand_in(62, "000000", "000009")}, "{Enter}"), 0);
  EXPECT_EQ(g_reads.front(), "00000/") << "the start key lowered by one";
  EXPECT_EQ(g_reads.back(), "000009") << "the first key above the stop key ends the walk";
  auto ps = pages(*log);
  ASSERT_EQ(ps.size(), 1u);
  // The stop key itself is printed; the record left out leaves no gap.
  EXPECT_EQ(printed(ps[0]), (std::vector<std::string>{"000000", "000003", "000007", "000009"}));
  EXPECT_EQ(list_test::text_lines(ps[0], kGrid), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(ListRunTest, AFullPageBreaksOnlyWhenAnotherRecordComes) {
  struct Case {
    int records;
    std::vector<size_t> per_page;
  } cases[] = {{3, {3}}, {4, {3, 1}}, {6, {3, 3}}, {7, {3, 3, 1}}};
  for (const Case& c : cases) {
    SetUp();
    g_file = keys(c.records + 2);
    g_rejected = {g_file[1], g_file[4]};  // two left out: no gap, no extra page
    ASSERT_EQ(run({stand_in(3)}, "{Enter}"), 0);
    auto ps = pages(*log);
    ASSERT_EQ(ps.size(), c.per_page.size()) << c.records;
    for (size_t p = 0; p < ps.size(); ++p) {
      EXPECT_EQ(printed(ps[p]).size(), c.per_page[p]) << c.records << " page " << p + 1;
      // The page number, right-aligned in its picture.
      EXPECT_EQ(print_line(ps[p], kGrid, 1, 60).substr(50, 6), "P.   " + std::to_string(p + 1));
    }
    // The next page's first record is on the first record line.
    EXPECT_EQ(print_line(ps.back(), kGrid, kFirstRecordLine, 60).substr(1, 6),
              printed(ps.back())[0]);
    EXPECT_EQ(list_test::count(*log, Op::Kind::kEndPage), ps.size());
    EXPECT_EQ(list_test::count(*log, Op::Kind::kFinish), 1u);
  }
}

TEST_F(ListRunTest, HeadingsCarryOneDateAndTimeOnEveryPage) {
  g_file = keys(7);
  ASSERT_EQ(run({stand_in(3)}, "{Enter}"), 0);
  auto ps = pages(*log);
  ASSERT_EQ(ps.size(), 3u);
  std::string head1 = print_line(ps[0], kGrid, 1, 60);
  EXPECT_TRUE(std::regex_match(head1, std::regex(R"(\[STNDIN\]\.<Ver1\.4> DATE: \d{4}/\d\d/\d\d )"
                                                 R"(TIME: \d\d:\d\d:\d\d P\.   1    )")))
      << head1;
  for (auto& p : ps) {
    EXPECT_EQ(print_line(p, kGrid, 1, 50), head1.substr(0, 50));
    EXPECT_EQ(print_line(p, kGrid, 2, 60), "  TITLE" + std::string(53, ' '));
    EXPECT_EQ(print_line(p, kGrid, 3, 60), " KEY" + std::string(56, ' '));
  }
}

TEST_F(ListRunTest, StartQuestionAndSetUpDialog) {
  g_file = keys(2);
  // Cursor-up leaves without a job.
  ASSERT_EQ(run({stand_in(3)}, "{Up}"), 0);
  EXPECT_EQ(ends, std::vector<mc::ListEnd>{mc::ListEnd::kBack});
  EXPECT_TRUE(log->ops.empty());
  // ESC asks again; the dialog cancelled asks again too; then Enter and OK start the job.
  int dialogs = 0;
  ASSERT_EQ(run({stand_in(3)}, "{Esc}{Enter}{Enter}",
                [&](prn::JobSetup& s) {
                  EXPECT_EQ(s.paper, 9);
                  EXPECT_EQ(s.orient, 2);
                  return ++dialogs > 1;
                }),
            0);
  EXPECT_EQ(dialogs, 2);
  EXPECT_EQ(ends, std::vector<mc::ListEnd>{mc::ListEnd::kDone});
  EXPECT_EQ(list_test::count(*log, Op::Kind::kBeginDoc), 1u);
  EXPECT_EQ(log->of(Op::Kind::kBeginDoc)[0].text, "[STNDIN]");
  EXPECT_EQ(pages(*log).size(), 1u);
}

TEST_F(ListRunTest, NothingSelectedShowsTheMessageAndStartsNoPage) {
  g_file = keys(3);
  g_rejected = {g_file.begin(), g_file.end()};
  ASSERT_EQ(run({stand_in(3)}, "{Enter}{Sync:msg}x"), 0);
  EXPECT_EQ(row0.rfind("  該当データ　ありません　！！          ", 0), 0u) << row0;
  EXPECT_EQ(console::testkit::row_utf8(0).find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(list_test::count(*log, Op::Kind::kBeginPage), 0u);
  EXPECT_EQ(list_test::count(*log, Op::Kind::kFinish), 1u) << "the empty job is ended";
}

TEST_F(ListRunTest, UnexpectedReadStatusEndsTheProgramWithTheJobGivenUp) {
  g_file = keys(5);
  g_fail_key = g_file[3];
  g_fail_status = 112;
  ASSERT_EQ(run({stand_in(3)}, "{Enter}{Sync:err}x{Enter}"), 1);
  EXPECT_EQ(
      row0.rfind("  エラーを、検出しました　！！           STAT = 112   RECM = 1   STANDIN", 0), 0u)
      << row0;
  EXPECT_EQ(list_test::count(*log, Op::Kind::kFinish), 0u);
  PRN_OBJ.reset();
  EXPECT_EQ(log->ops.back().kind, Op::Kind::kAbandon);
}

TEST_F(ListRunTest, OperatorStopFinishesTheRecordAndKeepsThePagesBefore) {
  g_file = keys(20);
  int begun = 0;
  log->on_op = [&](const Op& op) {
    if (op.kind == Op::Kind::kBeginPage && ++begun == 3) console::push_key(console::KC_ESC);
  };
  // Run 1 is stopped on page 3 (answer 1); run 2 prints everything again from page 1.
  ASSERT_EQ(run({stand_in(3), stand_in(3)}, "{Enter}1{Enter}{Enter}"), 0);
  auto docs = log->of(Op::Kind::kFinish);
  ASSERT_EQ(docs.size(), 2u);
  auto ps = pages(*log);
  ASSERT_EQ(ps.size(), 3u + 7u);
  EXPECT_EQ(printed(ps[2]), std::vector<std::string>{"000006"}) << "the record under way";
  EXPECT_EQ(print_line(ps[3], kGrid, 1, 60).substr(50, 6), "P.   1");
  EXPECT_EQ(printed(ps[9]), (std::vector<std::string>{"000018", "000019"}));
}

TEST_F(ListRunTest, ListBeyond32767RecordsCompletesWithPageNumbersCutToThePicture) {
  g_file = keys(32768);
  mc::ListValues v = stand_in(32);
  v.page_frame = [] {};
  v.page_heads = [] {
    PRN_LF(1);
    PRN_STR(53, 3, mc::HEAD1.substr(53, 3));
  };
  v.line_print = [] { PRN_LF(1); };
  ASSERT_EQ(run({v}, "{Enter}"), 0);
  auto ps = pages(*log);
  ASSERT_EQ(ps.size(), 1024u);
  EXPECT_EQ(print_line(ps[998], kGrid, 1, 60).substr(53, 3), "999");
  EXPECT_EQ(print_line(ps[999], kGrid, 1, 60).substr(53, 4), "% 1 ") << "\"% 1000\" cut to 3 bytes";
  EXPECT_EQ(list_test::count(*log, Op::Kind::kFinish), 1u);
}

}  // namespace
