// DBMAKE's create buffer and page-size limits.
#include "recfile/DBMAKE/create_buffer.h"

namespace dbmake {

namespace {

struct PageLimit {
  int16_t page_size;
  int16_t limit;  // largest key count and largest segment total
};
constexpr PageLimit kPageSegmentLimit[] = {
    {512, 8}, {1024, 23}, {1536, 24}, {2048, 54}, {2560, 54}, {3072, 54}, {3584, 54}, {4096, 119},
};

void put16(std::string& b, size_t at, int16_t v) {
  uint16_t u = static_cast<uint16_t>(v);
  b[at] = static_cast<char>(u & 0xFF);
  b[at + 1] = static_cast<char>(u >> 8);
}

}  // namespace

bool PAGE_SEGMENT_LIMIT(int16_t page_size, int16_t value) {
  for (const PageLimit& row : kPageSegmentLimit)
    if (row.page_size == page_size) return value <= row.limit;
  return false;
}

void KEY_SPEC_CLEAR(CreateSpec& spec) {
  for (auto* a :
       {&spec.KS_POS, &spec.KS_LEN, &spec.KS_FLAGS, &spec.DUP_FLG, &spec.MOD_FLG, &spec.SEG_FLG})
    a->fill(0);
}

std::string create_buffer(const CreateSpec& spec) {
  std::string b(kBufferSize, '\0');
  put16(b, 0, spec.FS_RECLEN);
  put16(b, 2, spec.FS_PAGE_SIZE);
  put16(b, 4, spec.FS_KEYS);
  uint16_t flags = spec.FS_ALLOC != 0 ? RECMGR_FS_PREALLOC : 0;
  for (int16_t d : spec.DUP_FLG)
    if (d != 0) {
      flags += RECMGR_FS_DUP_RESERVE;
      break;
    }
  put16(b, 10, static_cast<int16_t>(flags));
  put16(b, 14, spec.FS_ALLOC);
  for (int n = 0; n < kSlots; ++n) {
    size_t at = 16 + 16 * static_cast<size_t>(n);
    put16(b, at, spec.KS_POS[n]);
    put16(b, at + 2, spec.KS_LEN[n]);
    put16(b, at + 4, spec.KS_FLAGS[n]);
  }
  return b;
}

}  // namespace dbmake
