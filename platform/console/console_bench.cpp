// Benchmarks of the console engine: a full redraw of an 80 x 32 screen of mixed single- and
// double-byte text into the framebuffer, and one key handed over through a wait point.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/testkit.h"
#include "platform/runtime/cp932.h"

namespace {

std::vector<std::string> mixed_rows() {
  std::vector<std::string> rows;
  std::string a = rt::cp932("取引先ＣＤ 000123 株式会社サンプル商事 ｶﾌﾞｼｷｶﾞｲｼｬ TEL 03-1234-5678 ");
  for (int r = 0; r < 32; ++r) {
    std::string line = a.substr(r % 7) + a;
    rows.push_back(rt::fit_width(line, 80));
  }
  return rows;
}

void BM_FullRedraw80x32(benchmark::State& state) {
  console::testkit::start(80, 32);
  std::vector<std::string> rows = mixed_rows();
  for (auto _ : state) {
    for (int r = 0; r < 32; ++r) {
      console::color(7, 0, 15, r % 5 == 4 ? 5 : 4);
      console::locate(0, r);
      console::print(rows[r]);
    }
    benchmark::DoNotOptimize(console::point(0, 0));  // composes every row into the framebuffer
  }
}
BENCHMARK(BM_FullRedraw80x32);

void BM_KeyThroughWaitPoint(benchmark::State& state) {
  console::testkit::start(80, 32);
  const std::string script(100000, 'a');
  console::set_key_script(script);
  int left = 100000;
  for (auto _ : state) {
    if (left == 0) {
      state.PauseTiming();
      console::set_key_script(script);
      left = 100000;
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(console::getkey());
    --left;
  }
}
BENCHMARK(BM_KeyThroughWaitPoint);

}  // namespace

BENCHMARK_MAIN();
