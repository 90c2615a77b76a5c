// The page-size limit table and the create buffer's file flags.
#include "recfile/DBMAKE/create_buffer.h"

#include <gtest/gtest.h>

namespace {

// Each page size is tried at its limit and one past it. Page sizes the table does not hold (0,
// 511, 1000, 4608) refuse even a value of 1.
TEST(PageSegmentLimit, EachPageSizeAdmitsUpToItsLimit) {
  struct Row {
    int16_t page, limit;
  } rows[] = {{512, 8},   {1024, 23}, {1536, 24}, {2048, 54},
              {2560, 54}, {3072, 54}, {3584, 54}, {4096, 119}};
  for (const Row& r : rows) {
    EXPECT_TRUE(dbmake::PAGE_SEGMENT_LIMIT(r.page, r.limit)) << r.page;
    EXPECT_FALSE(dbmake::PAGE_SEGMENT_LIMIT(r.page, r.limit + 1)) << r.page;
  }
  for (int16_t page : {0, 511, 1000, 4608})
    EXPECT_FALSE(dbmake::PAGE_SEGMENT_LIMIT(page, 1)) << page;
}

// A nonzero pre-allocation sets 0x04 in byte 10. A duplicate entry in any slot sets 0x01 in byte
// 11, even slot 30, far past the one key in use. Bytes 14 and 15 hold the pre-allocation low byte
// first, so 1000 gives 0xE8 then 0x03.
TEST(CreateBuffer, FileFlagsComeFromPreallocationAndDuplicates) {
  struct Case {
    int16_t alloc;
    int dup_slot;  // -1: none
    unsigned char lo, hi;
  } cases[] = {
      {0, -1, 0x00, 0x00}, {1, -1, 0x04, 0x00}, {0, 30, 0x00, 0x01}, {1000, 3, 0x04, 0x01}};
  for (const Case& c : cases) {
    dbmake::CreateSpec spec;
    spec.FS_RECLEN = 240;
    spec.FS_PAGE_SIZE = 512;
    spec.FS_KEYS = 1;
    spec.FS_ALLOC = c.alloc;
    // Only the one slot named by the case gets a duplicate entry; every other slot's entry stays
    // 0.
    if (c.dup_slot >= 0) spec.DUP_FLG[c.dup_slot] = 1;
    std::string b = dbmake::create_buffer(spec);
    ASSERT_EQ(b.size(), 512u);
    EXPECT_EQ(static_cast<unsigned char>(b[10]), c.lo);
    EXPECT_EQ(static_cast<unsigned char>(b[11]), c.hi);
    EXPECT_EQ(b[12], 0);  // duplicate pointers stay 0
    EXPECT_EQ(static_cast<unsigned char>(b[14]), c.alloc & 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(b[15]), c.alloc >> 8);
  }
}

}  // namespace
