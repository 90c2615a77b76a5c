// The counter cells: large counts are shown whole and a smaller one replaces a larger.
#include "recfile/common/utility.h"

#include <gtest/gtest.h>

#include "platform/console/testkit.h"
#include "renkit/renkit_test_kit.h"

namespace {

TEST(CounterCells, CountsAreShownWholeAndReplaceEachOther) {
  rktest::start(80, 32);
  struct Step {
    int32_t count;
    std::string cells;  // columns 25..34
  } steps[] = {{999999, "  999999  "},
               {1234567, " 1234567  "},
               {87654321, "87654321  "},
               {0, "       0  "},
               {3, "       3  "}};
  for (const Step& s : steps) {
    rf::show_count(s.count, 14);
    EXPECT_EQ(console::testkit::text_at(25, 14, 10), s.cells) << s.count;
  }
}

}  // namespace
