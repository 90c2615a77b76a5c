// Fuzz target: the record manager's check of a create buffer on any bytes, the input's
// size being the data length. A buffer it takes describes a layout that fits the record,
// keeps the key count it states, and comes back the same from the create buffer that
// create_buffer() writes for it.
#include <cstdint>

#include "fuzz/fuzz_check.h"
#include "platform/recmgr/create_spec.h"
#include "platform/recmgr/store.h"

namespace {

recmgr::FileSpec spec_of(const recmgr::FileLayout& layout) {
  recmgr::FileSpec spec;
  spec.record_length = static_cast<uint16_t>(layout.record_length);
  spec.page_size = static_cast<uint16_t>(layout.page_size);
  spec.prealloc = static_cast<uint16_t>(layout.prealloc);
  for (const recmgr::KeyLayout& k : layout.keys) {
    recmgr::KeySpec ks{k.dup, k.mod, {}};
    for (const recmgr::Segment& s : k.segments) {
      ks.segments.emplace_back(static_cast<uint16_t>(s.offset + 1),
                               static_cast<uint16_t>(s.length));
    }
    spec.keys.push_back(ks);
  }
  return spec;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  recmgr::FileLayout layout;
  if (recmgr::parse_create_buffer(data, static_cast<uint32_t>(size), layout) != BST_OK) return 0;
  FUZZ_CHECK(size >= 32 && size <= 512);
  FUZZ_CHECK(layout.keys.size() == static_cast<size_t>(data[4] | (data[5] << 8)));
  FUZZ_CHECK(layout.record_length >= 1);
  size_t segments = 0;
  for (const recmgr::KeyLayout& k : layout.keys) {
    FUZZ_CHECK(!k.segments.empty());
    uint32_t length = 0;
    for (const recmgr::Segment& s : k.segments) {
      FUZZ_CHECK(s.length >= 1 && s.offset + s.length <= layout.record_length);
      length += s.length;
    }
    FUZZ_CHECK(length == k.length);
    segments += k.segments.size();
  }
  FUZZ_CHECK(segments == layout.segment_flags.size() && segments <= RECMGR_MAX_SEGMENTS);

  const std::string again = recmgr::create_buffer(spec_of(layout));
  recmgr::FileLayout back;
  FUZZ_CHECK(recmgr::parse_create_buffer(reinterpret_cast<const unsigned char*>(again.data()),
                                         static_cast<uint32_t>(again.size()), back) == BST_OK);
  FUZZ_CHECK(back.record_length == layout.record_length && back.keys.size() == layout.keys.size());
  for (size_t k = 0; k < back.keys.size(); ++k) {
    FUZZ_CHECK(back.keys[k].dup == layout.keys[k].dup && back.keys[k].mod == layout.keys[k].mod);
    FUZZ_CHECK(back.keys[k].segments.size() == layout.keys[k].segments.size());
    for (size_t s = 0; s < back.keys[k].segments.size(); ++s) {
      FUZZ_CHECK(back.keys[k].segments[s].offset == layout.keys[k].segments[s].offset);
      FUZZ_CHECK(back.keys[k].segments[s].length == layout.keys[k].segments[s].length);
    }
  }
  return 0;
}
