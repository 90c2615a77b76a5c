// Fuzz target: the create buffer's format and the record manager's check of it on any
// bytes, the input's size being the data length. Any values the format carries come back
// the same through its encoder and decoder, and through DBMAKE's builder from the fields of
// its screen. A buffer the manager takes describes a layout that fits the record, keeps
// the key count it states, and comes back the same from the buffers that create_buffer()
// and DBMAKE write for it.
#include <algorithm>
#include <cstdint>

#include "fuzz/fuzz_check.h"
#include "platform/recmgr/create_spec.h"
#include "platform/recmgr/formats.h"
#include "platform/recmgr/store.h"
#include "recfile/DBMAKE/create_buffer.h"

namespace {

namespace cbuf = recmgr::cbuf;

cbuf::Fields decode(const std::string& b) {
  return cbuf::decode(reinterpret_cast<const unsigned char*>(b.data()), b.size());
}

int16_t parse(const std::string& b, uint32_t data_len, recmgr::FileLayout& layout) {
  return recmgr::parse_create_buffer(reinterpret_cast<const unsigned char*>(b.data()), data_len,
                                     layout);
}

// DBMAKE's fields holding F's values, the duplicate entries from the slots' flags.
dbmake::CreateSpec dbmake_spec_of(const cbuf::Fields& f) {
  dbmake::CreateSpec spec;
  spec.FS_RECLEN = static_cast<int16_t>(f.record_length);
  spec.FS_PAGE_SIZE = static_cast<int16_t>(f.page_size);
  spec.FS_KEYS = static_cast<int16_t>(f.key_count);
  spec.FS_ALLOC = static_cast<int16_t>(f.prealloc);
  for (size_t n = 0; n < f.slots.size(); ++n) {
    spec.KS_POS[n] = static_cast<int16_t>(f.slots[n].position);
    spec.KS_LEN[n] = static_cast<int16_t>(f.slots[n].length);
    spec.KS_FLAGS[n] = static_cast<int16_t>(f.slots[n].flags);
    spec.DUP_FLG[n] = static_cast<int16_t>(f.slots[n].flags & RECMGR_KS_DUP);
  }
  return spec;
}

// The values of the format: through the encoder and decoder, and through DBMAKE's builder,
// which writes every slot and its own file flags.
void round_trip_values(const uint8_t* data, size_t size) {
  const cbuf::Fields f = cbuf::decode(data, std::min(size, cbuf::kWholeLen));
  const std::string encoded = cbuf::encode(f);
  FUZZ_CHECK(encoded.size() == cbuf::length_of(f.slots.size()));
  FUZZ_CHECK(decode(encoded) == f);

  const std::string made = dbmake::create_buffer(dbmake_spec_of(f));
  FUZZ_CHECK(made.size() == cbuf::kWholeLen);
  cbuf::Fields want = f;
  bool dup = false;
  for (cbuf::Slot& s : want.slots) {
    dup = dup || (s.flags & RECMGR_KS_DUP);
    s.key_type = s.collation = 0;  // not fields of the screen
  }
  want.file_flags = cbuf::file_flags(f.prealloc != 0, dup);
  want.slots.resize(cbuf::kMaxSlots);
  const cbuf::Fields back = decode(made);
  FUZZ_CHECK(back == want);
  FUZZ_CHECK(cbuf::encode(back) == made);  // every byte the format does not read is zero
}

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

// True iff A and B have the same record length and keys, each key with the same
// duplicates and change rules and the same segments.
bool same_keys(const recmgr::FileLayout& a, const recmgr::FileLayout& b) {
  if (a.record_length != b.record_length || a.keys.size() != b.keys.size()) return false;
  for (size_t k = 0; k < a.keys.size(); ++k) {
    const recmgr::KeyLayout& x = a.keys[k];
    const recmgr::KeyLayout& y = b.keys[k];
    if (x.dup != y.dup || x.mod != y.mod || x.length != y.length ||
        x.segments.size() != y.segments.size()) {
      return false;
    }
    for (size_t s = 0; s < x.segments.size(); ++s) {
      if (x.segments[s].offset != y.segments[s].offset ||
          x.segments[s].length != y.segments[s].length) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  if (size >= cbuf::kHeaderLen) round_trip_values(data, size);
  recmgr::FileLayout layout;
  if (recmgr::parse_create_buffer(data, static_cast<uint32_t>(size), layout) != BST_OK) return 0;
  FUZZ_CHECK(size >= cbuf::length_of(1) && size <= cbuf::kWholeLen);
  FUZZ_CHECK(layout.keys.size() == cbuf::decode(data, size).key_count);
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
  FUZZ_CHECK(segments == layout.segment_flags.size() && segments <= cbuf::kMaxSlots);

  // The C++ builder gives the keys' flags as it derives them: only the layout's keys
  // compare.
  const std::string again = recmgr::create_buffer(spec_of(layout));
  recmgr::FileLayout back;
  FUZZ_CHECK(parse(again, static_cast<uint32_t>(again.size()), back) == BST_OK);
  FUZZ_CHECK(same_keys(back, layout));

  // DBMAKE's builder, handed the slots in use, gives the same layout, slot flags included.
  const std::string made =
      dbmake::create_buffer(dbmake_spec_of(cbuf::decode(data, cbuf::length_of(segments))));
  FUZZ_CHECK(parse(made, dbmake::data_length(static_cast<int16_t>(segments)), back) == BST_OK);
  FUZZ_CHECK(same_keys(back, layout) && back.segment_flags == layout.segment_flags);
  FUZZ_CHECK(back.page_size == layout.page_size && back.prealloc == layout.prealloc);
  return 0;
}
