// Benchmark of the partner list (built with the tests, not run by them): PTLIST printing
// 10,000 partners in partner-code order (162 pages) into a PDF, the real executable from
// start to end, against a bare Cairo program drawing the same strings at the same places,
// in one run: 5 rounds in turn, medians printed with the ratio. The bare program draws
// either every character where PTLIST draws it, or each run of adjacent characters of a
// line as one string (blank runs left out). Then PTLIST's peak memory at 1,000 and 10,000
// partners. Usage: ptlist_bench [PARTNERS] (default 10000).
#include <cairo-pdf.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "masters/PTLIST/ptlist.h"
#include "masters/common/demo/demo_writer.h"
#include "platform/console/console.h"
#include "platform/printer/fontmap.h"
#include "platform/printer/recording.h"
#include "platform/runtime/cp932.h"
#include "renkit/renkit.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Kind 1 with every partner, Enter at the start question and (the executable's) set-up
// panel, then the end.
const char* const kKeys = "1{Enter}{Esc}{Enter}{Enter}9{Enter}{Enter}";
const char* const kKeysInProcess = "1{Enter}{Esc}{Enter}9{Enter}{Enter}";

// A data directory with the demo addresses and N made-up partners of varied fields.
void make_data(const fs::path& dir, int n) {
  fs::remove_all(dir);
  if (std::string r = demo::write_demo_data(dir.string()); !r.empty()) {
    std::fprintf(stderr, "%s\n", r.c_str());
    std::exit(1);
  }
  fs::remove(dir / "ZZ-TRH");
  DRVDAT = rt::cp932((dir / "").string());
  RECMGR_CREATE_MASTER("ZZ-TRH");
  const char* kanas[] = {"ｱｵﾊﾞｼｮｳｼﾞ", "ｻｸﾗﾃﾞﾝｷｺｳｷﾞｮｳ", "ﾐﾄﾞﾘｳﾝﾕ", "ﾋｶﾘｿｳｺ", "ﾔﾏﾅﾐｹﾝｾﾂ"};
  const char* names[] = {"青葉商事株式会社", "桜電機工業株式会社", "緑運輸有限会社",
                         "光倉庫株式会社", "山並建設株式会社"};
  const char* adrs[] = {"13101", "27100", "23100", "01100", "14100", "40130"};
  const char* streets[] = {"丸の内１－２－３", "北区梅田２－４－６", "中区栄３－５－１",
                           "中央区北一条西４－１", ""};
  VALSET_TRH();
  OPEN_TRH(0);
  for (int i = 1; i <= n; ++i) {
    char code[16], tel[32];
    std::snprintf(code, sizeof code, "%06d", i);
    std::snprintf(tel, sizeof tel, "03-%04d-%04d", i % 10000, (i * 7) % 10000);
    CLR_TRH();
    TRH_CD = code;
    TRH_KANA = rt::cp932(kanas[i % 5]);
    TRH_NAME = demo::double_byte_field(names[i % 5], 40);
    TRH_RNAME = demo::double_byte_field("略称", 20);
    TRH_ZIP = "100-0005";
    TRH_ADRCD = adrs[i % 6];
    TRH_ADDR = demo::double_byte_field(streets[i % 5], 40);
    TRH_TEL = tel;
    TRH_FAX = tel;
    for (int s = 1; s <= 10; ++s) TRH_KBN1[s] = TRH_KBN2[s] = TRH_KBN3[s] = "0";
    SET_TRH();
    ADD_TRH(std::string(6, ' '), BTR_INSERT, TRH_KEY0);
  }
  CLOSE_TRH();
}

struct ExeRun {
  double seconds;
  long peak_kb;
};

// Runs the PTLIST executable on DIR headless with the keys above; its PDF is removed.
// Called in a process of its own (--exe): a child's peak memory counts the memory of the
// process it was started from, which must be small.
ExeRun exe_once(const fs::path& dir) {
  fs::path keys = dir / "keys", print = dir / "print";
  std::ofstream(keys) << kKeys;
  std::vector<std::string> env = {"RENKIT_CONSOLE=headless", "RENKIT_KEYS=" + keys.string(),
                                  "DRVDAT=" + (dir / "").string(),
                                  "RENKIT_PRINT_DIR=" + print.string()};
  for (char** e = environ; *e; ++e) env.push_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(PTLIST_EXE), nullptr};
  auto t0 = Clock::now();
  pid_t pid;
  if (posix_spawn(&pid, PTLIST_EXE, nullptr, nullptr, argv, envp.data()) != 0) std::exit(1);
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  double s = std::chrono::duration<double>(Clock::now() - t0).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "PTLIST ended with status %d\n", status);
    std::exit(1);
  }
  fs::remove_all(print);
  return {s, ru.ru_maxrss};
}

// What the bare program draws: texts (UTF-8, baseline point in points) and lines.
struct Text {
  double x, y;
  std::string utf8;
};
struct Rule {
  double x1, y1, x2, y2;
  bool box;
};
struct Page {
  std::vector<Text> texts;
  std::vector<Rule> rules;
};

// PTLIST's drawing, taken from a run in this process on the recording printer.
std::vector<prn::Op> recorded(const fs::path& dir) {
  auto log = std::make_shared<prn::Recording>();
  console::set_key_script(kKeysInProcess);
  char name[] = "PTLIST";
  char* argv[] = {name, nullptr};
  mc::START_UP(1, argv, ptlist::values(), [&] {
    DRVDAT = rt::cp932((dir / "").string());
    PRN_OBJ = prn::make_recording_printer(log);
    ptlist::body();
  });
  PRN_OBJ.reset();
  return log->ops;
}

// The print column of a text's x in twips (7.5-point grid: 75 twips a column).
double column(double x) { return x == 0 ? 0 : (x + 1) / 75; }

// The pages of OPS for the bare program; WHOLE joins the characters that follow each other
// on a line into one string and leaves blank strings out.
std::vector<Page> drawing(const std::vector<prn::Op>& ops, bool whole, double ascent) {
  std::vector<Page> pages;
  const prn::Op* last = nullptr;
  for (const prn::Op& op : ops) {
    if (op.kind == prn::Op::Kind::kBeginPage) {
      pages.emplace_back();
      last = nullptr;
    } else if (op.kind == prn::Op::Kind::kText) {
      bool follows = last && last->y1 == op.y1 &&
                     column(last->x1) + static_cast<double>(last->text.size()) == column(op.x1);
      if (whole && follows)
        pages.back().texts.back().utf8 += rt::utf8(op.text);
      else
        pages.back().texts.push_back(
            {prn::kMarginPt + op.x1 / 20, prn::kMarginPt + op.y1 / 20 + ascent, rt::utf8(op.text)});
      last = &op;
    } else if (op.kind == prn::Op::Kind::kLine || op.kind == prn::Op::Kind::kBox) {
      pages.back().rules.push_back({prn::kMarginPt + op.x1 / 20, prn::kMarginPt + op.y1 / 20,
                                    prn::kMarginPt + op.x2 / 20, prn::kMarginPt + op.y2 / 20,
                                    op.kind == prn::Op::Kind::kBox});
    }
  }
  if (whole)
    for (Page& p : pages)
      std::erase_if(p.texts, [](const Text& t) {
        return t.utf8.find_first_not_of(' ') == std::string::npos;
      });
  return pages;
}

// The bare program: Cairo alone drawing PAGES into a PDF file at PATH; returns seconds.
double bare_cairo(const std::vector<Page>& pages, const std::string& path) {
  const prn::PrintFace& pf = prn::print_face(rt::cp932("ＭＳ 明朝"));
  auto t0 = Clock::now();
  cairo_surface_t* s = cairo_pdf_surface_create(path.c_str(), 841.89, 595.28);
  cairo_t* cr = cairo_create(s);
  cairo_set_font_face(cr, pf.face);
  cairo_set_font_size(cr, 7.5);
  cairo_set_line_width(cr, 0.5);
  for (const Page& p : pages) {
    for (const Rule& r : p.rules) {
      if (r.box) {
        cairo_rectangle(cr, r.x1, r.y1, r.x2 - r.x1, r.y2 - r.y1);
      } else {
        cairo_move_to(cr, r.x1, r.y1);
        cairo_line_to(cr, r.x2, r.y2);
      }
      cairo_stroke(cr);
    }
    for (const Text& t : p.texts) {
      cairo_move_to(cr, t.x, t.y);
      cairo_show_text(cr, t.utf8.c_str());
    }
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  double secs = std::chrono::duration<double>(Clock::now() - t0).count();
  fs::remove(path);
  return secs;
}

// exe_once in a fresh process of this program.
ExeRun run_exe(const fs::path& dir) {
  std::string cmd = fs::read_symlink("/proc/self/exe").string() + " --exe '" + dir.string() + "'";
  FILE* f = popen(cmd.c_str(), "r");
  ExeRun r{0, 0};
  if (!f || std::fscanf(f, "%lf %ld", &r.seconds, &r.peak_kb) != 2) std::exit(1);
  pclose(f);
  return r;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--exe") {
    ExeRun r = exe_once(argv[2]);
    std::printf("%.6f %ld\n", r.seconds, r.peak_kb);
    return 0;
  }
  const int partners = argc > 1 ? std::atoi(argv[1]) : 10000;
  setenv("RENKIT_CONSOLE", "headless", 1);
  char templ[] = "/tmp/ptlist_benchXXXXXX";
  fs::path root = mkdtemp(templ);
  std::printf("building the data: %d and 1000 partners ...\n", partners);
  make_data(root / "big", partners);
  make_data(root / "small", 1000);
  const double ascent = prn::print_face(rt::cp932("ＭＳ 明朝")).ascent * 7.5;
  std::vector<prn::Op> ops = recorded(root / "big");
  std::vector<Page> per_char = drawing(ops, false, ascent);
  std::vector<Page> whole = drawing(ops, true, ascent);
  size_t chars = 0, strings = 0;
  for (const Page& p : per_char) chars += p.texts.size();
  for (const Page& p : whole) strings += p.texts.size();
  std::printf("%d partners: %zu pages, %zu characters drawn one by one, %zu strings\n", partners,
              per_char.size(), chars, strings);

  std::vector<double> t_exe, t_chars, t_strings;
  long peak_big = 0;
  for (int round = 0; round < 5; ++round) {
    ExeRun r = run_exe(root / "big");
    t_exe.push_back(r.seconds);
    peak_big = std::max(peak_big, r.peak_kb);
    t_chars.push_back(bare_cairo(per_char, (root / "bare.pdf").string()));
    t_strings.push_back(bare_cairo(whole, (root / "bare.pdf").string()));
  }
  ExeRun small = run_exe(root / "small");
  double exe = median(t_exe), chr = median(t_chars), str = median(t_strings);
  std::printf("\n%-52s %9s\n", "median of 5 rounds", "seconds");
  std::printf("%-52s %9.3f\n", "PTLIST executable, start to end", exe);
  std::printf("%-52s %9.3f\n", "bare Cairo, the same characters one by one", chr);
  std::printf("%-52s %9.3f\n", "bare Cairo, the same strings", str);
  std::printf("ratio PTLIST / bare Cairo: %.2f (characters), %.2f (strings)\n", exe / chr,
              exe / str);
  std::printf("\npeak memory of PTLIST: %ld kB at 1000 partners, %ld kB at %d partners\n",
              small.peak_kb, peak_big, partners);
  fs::remove_all(root);
  return 0;
}
