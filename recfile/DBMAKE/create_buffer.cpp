// DBMAKE's create buffer and page-size limits: the screen's fields handed to the record
// manager's encoder and limit table.
#include "recfile/DBMAKE/create_buffer.h"

#include <algorithm>

#include "platform/recmgr/formats.h"

namespace dbmake {

// True only when recmgr::page_limit knows the page size (a negative limit means it does not) and
// VALUE is at most that limit.
bool PAGE_SEGMENT_LIMIT(int16_t page_size, int16_t value) {
  const int limit = recmgr::page_limit(static_cast<uint16_t>(page_size));
  return limit >= 0 && value <= limit;
}

// Zeroes every key-slot array and leaves the file fields as they are.
void KEY_SPEC_CLEAR(CreateSpec& spec) {
  for (auto* a :
       {&spec.KS_POS, &spec.KS_LEN, &spec.KS_FLAGS, &spec.DUP_FLG, &spec.MOD_FLG, &spec.SEG_FLG})
    a->fill(0);
}

std::string create_buffer(const CreateSpec& spec) {
  auto u16 = [](int16_t v) { return static_cast<uint16_t>(v); };
  recmgr::cbuf::Fields f;
  f.record_length = u16(spec.FS_RECLEN);
  f.page_size = u16(spec.FS_PAGE_SIZE);
  f.key_count = u16(spec.FS_KEYS);
  f.prealloc = u16(spec.FS_ALLOC);
  // One nonzero DUP_FLG in any slot marks the whole file as allowing duplicates.
  const bool dup =
      std::any_of(spec.DUP_FLG.begin(), spec.DUP_FLG.end(), [](int16_t d) { return d != 0; });
  f.file_flags = recmgr::cbuf::file_flags(spec.FS_ALLOC != 0, dup);
  // All kSlots slots are encoded, cleared ones as zeros, with their last two fields always 0.
  for (int n = 0; n < kSlots; ++n)
    f.slots.push_back({u16(spec.KS_POS[n]), u16(spec.KS_LEN[n]), u16(spec.KS_FLAGS[n]), 0, 0});
  return recmgr::cbuf::encode(f);
}

uint32_t data_length(int16_t segment_total) {
  return static_cast<uint32_t>(recmgr::cbuf::length_of(static_cast<size_t>(segment_total)));
}

}  // namespace dbmake
