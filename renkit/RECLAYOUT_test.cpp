// Tests of the layout check: a table that leaves a gap, overlaps, runs short or long, or
// has a field without a variable is refused, so a record module with such a table does
// not compile; so is a key that names no field of the layout. A key's length counts every
// slot of its fields. The moves are tested through ZZ-TRH and ZZ-ADR, the keys through the
// master files' create buffers (RECMGR_test).
#include "renkit/RECLAYOUT.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string a, b;
std::string slots[3];

constexpr RecField kGood[] = {{&a, 0, 2, RecClear::KEEP},
                              {slots, 2, 1, RecClear::ZEROS, 3},
                              {nullptr, 5, 3, RecClear::FILLER}};
static_assert(RECLAYOUT_OK(kGood, 8));

TEST(RecLayout, RefusesTablesThatDoNotCoverTheRecordOnce) {
  struct Case {
    const char* name;
    std::vector<RecField> fields;
    size_t rec_len;
  };
  const Case cases[] = {
      {"gap", {{&a, 0, 2, RecClear::KEEP}, {&b, 3, 2, RecClear::BLANKS}}, 5},
      {"overlap", {{&a, 0, 2, RecClear::KEEP}, {&b, 1, 2, RecClear::BLANKS}}, 3},
      {"short of the length", {{&a, 0, 2, RecClear::KEEP}}, 3},
      {"past the length", {{&a, 0, 2, RecClear::KEEP}, {slots, 2, 1, RecClear::ZEROS, 3}}, 4},
      {"not from 0", {{&a, 1, 2, RecClear::KEEP}}, 3},
      {"empty field", {{&a, 0, 0, RecClear::KEEP}, {&b, 0, 2, RecClear::KEEP}}, 2},
      {"no variable", {{nullptr, 0, 2, RecClear::BLANKS}}, 2},
  };
  for (const Case& c : cases) EXPECT_FALSE(RECLAYOUT_OK(c.fields, c.rec_len)) << c.name;
  EXPECT_TRUE(RECLAYOUT_OK(kGood, 8));
}

TEST(RecLayout, KeysAreWholeFieldsOfTheLayout) {
  static constexpr RecKey kSlotsThenA[] = {{{slots, &a}}};
  static_assert(RECLAYOUT_KEYS_OK(kGood, kSlotsThenA));
  static_assert(RECLAYOUT_KEY_LEN(kGood, kSlotsThenA[0]) == 5);  // 3 slots + 2
  EXPECT_EQ(RECLAYOUT_FIELD(kGood, slots), &kGood[1]);
  EXPECT_EQ(RECLAYOUT_FIELD(kGood, nullptr), nullptr);  // the filler is not a field to name

  struct Case {
    const char* name;
    std::vector<RecKey> keys;
  };
  const Case cases[] = {
      {"no keys", {}},
      {"a key without fields", {{{&a}}, {}}},
      {"a variable not in the layout", {{{&a, &b}}}},
      {"a gap among the fields", {{{&a, nullptr, slots}}}},
  };
  for (const Case& c : cases) EXPECT_FALSE(RECLAYOUT_KEYS_OK(kGood, c.keys)) << c.name;
}

}  // namespace
