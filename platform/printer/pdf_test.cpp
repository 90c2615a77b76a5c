// Tests of real print jobs: the PDF read back with pdfinfo, pdftotext -bbox and
// pdftoppm; the output rules (named only when finished, nothing left by a job given
// up, safe names); and the print queue through a stand-in `lp`.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/printer/fontmap.h"
#include "platform/printer/output.h"
#include "platform/printer/pdf_device.h"
#include "platform/printer/pdf_test_kit.h"
#include "platform/printer/queue_test_kit.h"
#include "platform/runtime/cp932.h"
#include "platform/runtime/rt_error.h"
#include "platform/runtime/test_support.h"

namespace prn {
namespace {

namespace fs = std::filesystem;

using testsupport::command_output;

std::vector<fs::path> files_in(const fs::path& dir) {
  std::vector<fs::path> v;
  if (fs::exists(dir))
    for (auto& e : fs::directory_iterator(dir)) v.push_back(e.path());
  return v;
}

class PdfTest : public ::testing::Test {
 protected:
  // A printer writing into out_dir with SETUP chosen in its dialog.
  std::unique_ptr<Printer> printer(JobSetup setup) {
    return std::make_unique<Printer>(
        [this](const JobSetup& s) {
          return make_pdf_device(s, out_dir.string(), &last, on_refused);
        },
        [setup](JobSetup& s) {
          s = setup;
          return true;
        });
  }
  std::unique_ptr<Printer> start(JobSetup setup, std::string_view doc) {
    auto p = printer(setup);
    EXPECT_TRUE(p->setup_dialog());
    p->open_device("SETUPPRINTER:");
    p->start_doc(doc);
    Font f;
    f.face = rt::cp932("ＭＳ 明朝");
    f.size = 10;
    p->set_font(f);
    return p;
  }

  testsupport::TempDir tmp_{"prntest"};
  fs::path dir = tmp_.path(), out_dir = dir / "out";
  std::string last;
  RefusedHook on_refused;
};

TEST_F(PdfTest, TestPageReadsBackWithSizePagesTextAndLine) {
  auto p = start({"", kPaperA4, kLandscape}, rt::cp932("試験頁"));
  p->start_page();
  p->set_current_pos(2000, 1000);  // 100 pt, 50 pt into the printable area
  p->print_text(rt::cp932("取引先一覧"));
  p->line(0, 4000, 10000, 4000, false, kPenSolid);  // y = 200 pt
  p->line(0, 5000, 10000, 5000, false, 1);          // y = 250 pt, dashed
  p->line(0, 6000, 10000, 6000, false, kPenNull);   // y = 300 pt, invisible
  p->circle(12000, 8000, 1000);                     // centre (600, 400) pt, radius 50 pt
  p->end_page();
  p->start_page();
  p->set_current_pos(0, 0);
  p->print_text(rt::cp932("二頁目"));
  p->end_doc();

  ASSERT_FALSE(last.empty());
  ASSERT_TRUE(fs::exists(last));
  std::string pdf = last;
  pdftest::Info info = pdftest::info(pdf);
  EXPECT_EQ(info.pages, 2) << info.report;
  EXPECT_EQ(info.size, pdftest::kA4Landscape) << info.report;
  EXPECT_EQ(info.title, "試験頁") << info.report;
  pdftest::expect_fonts(pdf, "IPAMincho");

  // The Japanese text comes back, its cell's top-left corner where it was put.
  std::vector<pdftest::Word> ws = pdftest::words(pdf);
  pdftest::Word text = pdftest::word(ws, 1, "取引先一覧");
  EXPECT_NEAR(text.x_min, kMarginPt + 100, 1.0);
  EXPECT_NEAR(text.y_min, kMarginPt + 50, 1.0);
  EXPECT_NEAR(text.x_max, kMarginPt + 150, 1.0);  // five full-width characters, 10 pt each
  EXPECT_NEAR(text.y_max, kMarginPt + 60, 1.0);
  pdftest::word(ws, 2, "二頁目");

  // The line is dark on its pixel row and nowhere near it (one pixel per point).
  command_output("pdftoppm -f 1 -l 1 -r 72 -gray '" + pdf + "' '" + (dir / "page").string() + "'");
  std::ifstream pgm(dir / "page-1.pgm", std::ios::binary);
  ASSERT_TRUE(pgm.good());
  std::string magic;
  int w, h, maxv;
  pgm >> magic >> w >> h >> maxv;
  pgm.get();
  std::vector<unsigned char> px(static_cast<size_t>(w) * h);
  pgm.read(reinterpret_cast<char*>(px.data()), px.size());
  ASSERT_EQ(w, 842);
  auto darkest = [&](int row, int x0, int x1) {
    int d = 255;
    for (int x = x0; x < x1; ++x) d = std::min<int>(d, px[static_cast<size_t>(row) * w + x]);
    return d;
  };
  int row = static_cast<int>(std::floor(kMarginPt + 200));
  int x0 = static_cast<int>(kMarginPt) + 20, x1 = static_cast<int>(kMarginPt + 480);
  EXPECT_LT(std::min(darkest(row, x0, x1), darkest(row + 1, x0, x1)), 160);
  EXPECT_EQ(darkest(row - 3, x0, x1), 255);
  EXPECT_EQ(darkest(row + 4, x0, x1), 255);
  EXPECT_EQ(darkest(row, static_cast<int>(kMarginPt + 510), 800), 255);  // the line ends
  // The dashed line has gaps; the invisible one shows nothing.
  int dash_row = static_cast<int>(std::floor(kMarginPt + 250));
  int ink = 0, gaps = 0;
  for (int x = x0; x < x1; ++x) {
    int v = std::min(px[static_cast<size_t>(dash_row) * w + x],
                     px[static_cast<size_t>(dash_row + 1) * w + x]);
    (v < 160 ? ink : gaps) += v < 160 || v == 255;
  }
  EXPECT_GT(ink, 100);
  EXPECT_GT(gaps, 50);
  int null_row = static_cast<int>(std::floor(kMarginPt + 300));
  EXPECT_EQ(std::min(darkest(null_row, x0, x1), darkest(null_row + 1, x0, x1)), 255);
  // The circle passes through its rightmost point and leaves its centre empty.
  int cx = static_cast<int>(kMarginPt + 600), cy = static_cast<int>(kMarginPt + 400);
  EXPECT_LT(darkest(cy, cx + 48, cx + 53), 160);
  EXPECT_EQ(darkest(cy, cx - 20, cx + 20), 255);
}

TEST_F(PdfTest, OnlyAFinishedJobLeavesAFile) {
  {
    auto p = start({"", kPaperA4, kPortrait}, "RUN");
    p->print_text("A");
    EXPECT_TRUE(files_in(out_dir).empty()) << "nothing shows while the job runs";
    p->release();  // given up
  }
  {
    auto p = start({"", kPaperA4, kPortrait}, "RUN");
    p->print_text("A");
  }  // the program ends with the job open
  EXPECT_TRUE(files_in(out_dir).empty());
  {
    auto p = start({"", kPaperA4, kPortrait}, "EMPTY");
    p->end_doc();  // no page: nothing to print
  }
  EXPECT_TRUE(files_in(out_dir).empty());
  // Two finished jobs of the same name in the same second both stay.
  for (int i = 0; i < 2; ++i) {
    auto p = start({"", kPaperA4, kPortrait}, "LIST");
    p->print_text("A");
    p->end_doc();
  }
  auto files = files_in(out_dir);
  ASSERT_EQ(files.size(), 2u);
  for (auto& f : files) EXPECT_EQ(f.filename().string().substr(0, 5), "LIST_");
}

TEST_F(PdfTest, DocumentNameCannotLeaveThePrintDirectory) {
  auto p = start({"", kPaperA4, kPortrait}, "../../etc/x:y");
  p->print_text("A");
  p->end_doc();
  auto files = files_in(out_dir);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].parent_path(), out_dir);
  EXPECT_EQ(files[0].filename().string().substr(0, 12), "_.._etc_x_y_");
}

TEST(SafeFileName, Cases) {
  struct Case {
    const char* doc;
    const char* name;
  } cases[] = {
      {"取引先一覧表", "取引先一覧表"}, {"a/b\\c", "a_b_c"},     {"..", "print"}, {"", "print"},
      {"$(rm x);`y`", "_(rm x)__y_"},   {"  .hidden ", "hidden"}};
  for (const Case& c : cases) EXPECT_EQ(safe_file_name(rt::cp932(c.doc)), c.name) << c.doc;
}

TEST(PrintFonts, ProgramFaceNamesResolveToTheIpaFonts) {
  EXPECT_EQ(fs::canonical(print_face(rt::cp932("ＭＳ ゴシック")).file).filename(), "ipag.ttf");
  EXPECT_EQ(fs::canonical(print_face(rt::cp932("ＭＳ 明朝")).file).filename(), "ipam.ttf");
}

class QueueTest : public PdfTest {
 protected:
  queuekit::StandInQueue queue{dir};
};

TEST_F(QueueTest, FinishedJobGoesToLpWithItsPaperWithoutAShell) {
  queue.lp(0);
  auto p = start({"office-1", kPaperB4, kLandscape}, "$(touch pwned)");
  p->print_text("A");
  p->end_doc();
  EXPECT_EQ(queue.args(), "-d\noffice-1\n-t\n$(touch pwned)\n-o\nmedia=jis_b4_257x364mm\n");
  EXPECT_EQ(command_output("head -c 5 '" + queue.job().string() + "'"), "%PDF-");
  EXPECT_TRUE(files_in(out_dir).empty());
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(QueueTest, RefusedJobIsKeptInThePrintDirectoryAndReported) {
  queue.lp(1);
  std::vector<std::string> told;
  on_refused = [&](const std::string& q, const std::string& why, const std::string& kept) {
    told = {q, why, kept};
  };
  auto p = start({"office-1", kPaperA4, kPortrait}, "LIST");
  p->print_text("A");
  p->end_doc();
  ASSERT_EQ(files_in(out_dir).size(), 1u);
  EXPECT_EQ(last, files_in(out_dir)[0].string());
  EXPECT_EQ(told, (std::vector<std::string>{"office-1", "lp refused the job (exit 1)", last}));
}

TEST_F(QueueTest, LpThatDoesNotFinishIsStoppedAndReported) {
  queue.lp_hanging();
  FILE* job = std::tmpfile();
  std::fputs("%PDF-", job);
  std::fflush(job);
  std::string why;
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(send_to_queue("office-1", "LIST", "iso_a4_210x297mm", fileno(job), &why, 300));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  EXPECT_EQ(why, "lp did not finish in time");
  std::fclose(job);
}

TEST_F(QueueTest, AbandonedJobQueuesNothing) {
  queue.lp(0);
  {
    auto p = start({"office-1", kPaperA4, kPortrait}, "LIST");
    p->print_text("A");
  }
  EXPECT_FALSE(queue.lp_ran());
}

TEST(OutputFileMode, FollowsTheUmaskWithAndWithoutUnnamedFiles) {
  testsupport::TempDir tmp("prnmode");
  struct Case {
    mode_t umask, want;
  } cases[] = {{077, 0600}, {022, 0644}, {027, 0640}};
  for (bool unnamed : {true, false})
    for (const Case& c : cases) {
      mode_t old = umask(c.umask);
      std::string path;
      {
        OutputFile f(tmp.path(), unnamed);
        ASSERT_TRUE(f.write_all("%PDF-", 5));
        path = f.publish("MODE");
      }
      umask(old);
      struct stat st;
      ASSERT_EQ(stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, c.want)
          << "umask " << std::oct << c.umask << " unnamed " << unnamed;
      fs::remove(path);
    }
}

// A real print queue: a scheduler of the test's own whose queue lays every job out on the
// paper the job asks for and keeps the result as a PDF. Skipped, with the reason, where
// no scheduler can run.
class RealQueueTest : public PdfTest {
 protected:
  void SetUp() override {
    PdfTest::SetUp();
    fs::permissions(queue_tmp_.path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    std::string out = command_output(std::string("bash '") + PRINT_QUEUE_SCRIPT + "' '" +
                                     cups_dir().string() + "' office-pdf 2>&1; echo \"rc=$?\"");
    if (out.find("rc=0\n") == std::string::npos) GTEST_SKIP() << out;
    started_ = true;
    setenv("CUPS_SERVER", (cups_dir() / "cups.sock").c_str(), 1);
  }
  void TearDown() override {
    if (started_)
      command_output(std::string("bash '") + PRINT_QUEUE_SCRIPT + "' --stop '" +
                     cups_dir().string() + "'");
    unsetenv("CUPS_SERVER");
  }
  // The scheduler takes a file queue's path under /dev for a device, so the queue's files
  // stay in /tmp whatever the tests' own temporary directories are on.
  testsupport::TempDir queue_tmp_{"prnqueue", "/tmp/"};
  fs::path cups_dir() const { return fs::path(queue_tmp_.path()) / "cups"; }
  // What the queue made of the last job, once it is done (at most 30 s).
  fs::path printed() const {
    fs::path out = cups_dir() / "out" / "job.pdf";
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
      if (fs::exists(out) && command_output("lpstat -o office-pdf 2>&1").empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return out;
  }
  bool started_ = false;
};

TEST_F(RealQueueTest, PrintsOnThePaperChosen) {
  struct Case {
    int paper, orient;
    double sheet_w, sheet_h;  // the sheet in portrait, points
  } cases[] = {
      {kPaperA3, kPortrait, 842, 1191},
      {kPaperB4, kLandscape, 729, 1032},
      {kPaperB5, kPortrait, 516, 729},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("paper " + std::to_string(c.paper) + " orientation " + std::to_string(c.orient));
    fs::remove(cups_dir() / "out" / "job.pdf");
    auto p = start({"office-pdf", c.paper, c.orient}, "LIST");
    p->print_text("ABCDEFGHIJ");  // ten half-width letters of 10 pt: 50 pt long
    p->end_doc();
    ASSERT_TRUE(last.empty()) << "the queue took the job";
    fs::path pdf = printed();
    ASSERT_TRUE(fs::exists(pdf));
    pdftest::Info info = pdftest::info(pdf);
    double w = 0, h = 0;
    ASSERT_EQ(std::sscanf(info.size.c_str(), "%lf x %lf", &w, &h), 2) << info.report;
    EXPECT_NEAR(std::min(w, h), c.sheet_w, 1.0) << info.report;
    EXPECT_NEAR(std::max(w, h), c.sheet_h, 1.0) << info.report;
    // Laid out as drawn, not shrunk or stretched to another paper.
    pdftest::Word word = pdftest::word(pdftest::words(pdf), 1, "ABCDEFGHIJ");
    double len = std::max(word.x_max - word.x_min, word.y_max - word.y_min);
    EXPECT_NEAR(len, 50, 1.0);
  }
}

}  // namespace
}  // namespace prn
