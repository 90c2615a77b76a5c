// Benchmark of the page printer: pages per second of an A4 landscape list page (62 lines
// of mixed Japanese text at 7.5 pt) into a PDF, through the printer object and through a
// bare Cairo program drawing the same strings at the same places, whole fields and
// character by character. `printer_bench --memory N` prints the peak memory of one
// N-page job instead.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/printer/fontmap.h"
#include "platform/printer/pdf_device.h"
#include "platform/runtime/cp932.h"

namespace {

namespace fs = std::filesystem;

constexpr double kSize = 7.5;       // points
constexpr double kLineTwips = 150;  // one print line
constexpr double kColTwips = 75;    // one print column

// One field of a list line: its column and its text (UTF-8 and CP932).
struct Field {
  int col;
  std::string utf8, sjis;
};

// 62 lines of five fields each, rotating through a few partners.
std::vector<std::vector<Field>> page_lines() {
  const char* rows[][5] = {
      {"000101", "ｶﾌﾞｼｷｶﾞｲｼｬ ﾔﾏﾀﾞｼｮｳｼﾞ", "株式会社　山田商事", "東京都千代田区丸の内１－２－３",
       "03-1234-5678"},
      {"000102", "ﾕｳｹﾞﾝｶﾞｲｼｬ ｽｽﾞｷｾｲｻｸｼｮ", "有限会社　鈴木製作所", "大阪府大阪市北区梅田二丁目５番",
       "06-2345-6789"},
      {"000215", "ｺﾞｳﾄﾞｳｶﾞｲｼｬ ﾀｶﾊｼﾌﾞｯｻﾝ", "合同会社　高橋物産", "愛知県名古屋市中区栄三丁目１０",
       "052-345-6789"},
      {"001034", "ﾀﾅｶﾃﾞﾝｷ", "田中電機工業株式会社", "北海道札幌市中央区北一条西４", "011-456-7890"},
      {"002278", "ｲﾄｳｹﾝｾﾂ", "伊藤建設㈱　本社営業部", "福岡県福岡市博多区博多駅前１－１",
       "092-567-8901"},
  };
  const int cols[5] = {0, 8, 32, 56, 100};
  std::vector<std::vector<Field>> lines;
  for (int l = 0; l < 62; ++l) {
    std::vector<Field> line;
    for (int f = 0; f < 5; ++f) {
      const char* t = rows[l % 5][f];
      line.push_back({cols[f], t, rt::cp932(t)});
    }
    lines.push_back(line);
  }
  return lines;
}

std::string temp_dir() {
  char templ[] = "/tmp/prnbenchXXXXXX";
  return mkdtemp(templ);
}

std::unique_ptr<prn::Printer> start_job(const std::string& dir) {
  auto p = std::make_unique<prn::Printer>(
      [dir](const prn::JobSetup& s) { return prn::make_pdf_device(s, dir); },
      [](prn::JobSetup& s) {
        s.paper = prn::kPaperA4;
        s.orient = prn::kLandscape;
        return true;
      });
  p->setup_dialog();
  p->open_device("SETUPPRINTER:");
  p->start_doc("BENCH");
  prn::Font f;
  f.face = rt::cp932("ＭＳ 明朝");
  f.size = kSize;
  p->set_font(f);
  return p;
}

// One page through the printer object; PER_CHAR positions every character on its own.
void printer_page(prn::Printer& p, const std::vector<std::vector<Field>>& lines, bool per_char) {
  p.start_page();
  for (size_t l = 0; l < lines.size(); ++l) {
    double y = l * kLineTwips - 1;
    for (const Field& f : lines[l]) {
      if (!per_char) {
        p.set_current_pos(f.col * kColTwips - 1, y);
        p.print_text(f.sjis);
        continue;
      }
      double x = f.col;
      for (size_t i = 0; i < f.sjis.size();) {
        size_t n = rt::is_lead_byte(static_cast<uint8_t>(f.sjis[i])) ? 2 : 1;
        p.set_current_pos(x * kColTwips - 1, y);
        p.print_text(std::string_view(f.sjis).substr(i, n));
        x += n;
        i += n;
      }
    }
  }
  p.end_page();
}

void BM_PrinterFields(benchmark::State& state) {
  std::string dir = temp_dir();
  auto lines = page_lines();
  auto p = start_job(dir);
  printer_page(*p, lines, state.range(0) == 1);  // the first page loads the font
  for (auto _ : state) printer_page(*p, lines, state.range(0) == 1);
  p->end_doc();
  state.counters["pages/s"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
  fs::remove_all(dir);
}
BENCHMARK(BM_PrinterFields)->Arg(0)->Arg(1)->ArgName("per_char")->Unit(benchmark::kMillisecond);

// The bare program: Cairo alone, UTF-8 strings ready, the same places in points.
void BM_BareCairo(benchmark::State& state) {
  std::string dir = temp_dir();
  auto lines = page_lines();
  const double margin = prn::kMarginPt;
  cairo_surface_t* s = cairo_pdf_surface_create((dir + "/bare.pdf").c_str(), 841.89, 595.28);
  cairo_t* cr = cairo_create(s);
  const prn::PrintFace& pf = prn::print_face(rt::cp932("ＭＳ 明朝"));
  cairo_set_font_face(cr, pf.face);
  cairo_set_font_size(cr, kSize);
  double ascent = pf.ascent * kSize;
  bool per_char = state.range(0) == 1;
  auto page = [&] {
    for (size_t l = 0; l < lines.size(); ++l) {
      double y = margin + (l * kLineTwips - 1) / 20 + ascent;
      for (const Field& f : lines[l]) {
        if (!per_char) {
          cairo_move_to(cr, margin + (f.col * kColTwips - 1) / 20, y);
          cairo_show_text(cr, f.utf8.c_str());
          continue;
        }
        double x = f.col;
        char ch[8];
        for (size_t i = 0; i < f.utf8.size();) {
          unsigned char c = static_cast<unsigned char>(f.utf8[i]);
          size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
          std::memcpy(ch, f.utf8.data() + i, n);
          ch[n] = 0;
          cairo_move_to(cr, margin + (x * kColTwips - 1) / 20, y);
          cairo_show_text(cr, ch);
          // Half-width katakana (3 bytes in UTF-8, EF BD/BE) take one column.
          bool half = n == 1 || (n == 3 && c == 0xEF &&
                                 (static_cast<unsigned char>(f.utf8[i + 1]) == 0xBD ||
                                  static_cast<unsigned char>(f.utf8[i + 1]) == 0xBE));
          x += half ? 1 : 2;
          i += n;
        }
      }
    }
    cairo_show_page(cr);
  };
  page();  // the first page loads the font: not part of the figure
  for (auto _ : state) page();
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  state.counters["pages/s"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
  fs::remove_all(dir);
}
BENCHMARK(BM_BareCairo)->Arg(0)->Arg(1)->ArgName("per_char")->Unit(benchmark::kMillisecond);

// Peak memory (kB) of one job of N pages, per character, finished and published.
int memory_run(int pages) {
  std::string dir = temp_dir();
  auto lines = page_lines();
  {
    auto p = start_job(dir);
    for (int i = 0; i < pages; ++i) printer_page(*p, lines, true);
    p->end_doc();
  }
  uintmax_t bytes = 0;
  for (auto& e : fs::directory_iterator(dir)) bytes += fs::file_size(e.path());
  fs::remove_all(dir);
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  std::printf("pages %d  pdf %ju kB  peak memory %ld kB\n", pages, bytes / 1024, ru.ru_maxrss);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--memory") == 0) return memory_run(std::atoi(argv[2]));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
