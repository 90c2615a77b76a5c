// Building a create buffer (format in formats.h) from a file specification in C++, for code
// that creates record files: the library's master-file helper, tests, benchmarks. Fills
// the segment-follows flag itself and the file flags from the keys and the pre-allocation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/recmgr/formats.h"
#include "platform/recmgr/recmgr.h"

namespace recmgr {

struct KeySpec {
  bool dup = false;                                     // duplicates allowed
  bool mod = false;                                     // value may change on update
  std::vector<std::pair<uint16_t, uint16_t>> segments;  // (position from 1, length)
};

struct FileSpec {
  uint16_t record_length = 0;
  uint16_t page_size = 512;
  uint16_t prealloc = 0;
  std::vector<KeySpec> keys;
};

// Returns the create buffer of SPEC: 16 + 16 x (segment total) bytes, the data length to
// pass with it.
inline std::string create_buffer(const FileSpec& spec) {
  cbuf::Fields f;
  f.record_length = spec.record_length;
  f.page_size = spec.page_size;
  f.key_count = static_cast<uint16_t>(spec.keys.size());
  f.prealloc = spec.prealloc;
  bool dup = false;
  for (const KeySpec& k : spec.keys) {
    dup = dup || k.dup;
    for (size_t i = 0; i < k.segments.size(); ++i) {
      const uint16_t flags = (k.dup ? RECMGR_KS_DUP : 0) | (k.mod ? RECMGR_KS_MOD : 0) |
                             (i + 1 < k.segments.size() ? RECMGR_KS_SEG : 0);
      f.slots.push_back({k.segments[i].first, k.segments[i].second, flags, 0, 0});
    }
  }
  f.file_flags = cbuf::file_flags(spec.prealloc != 0, dup);
  return cbuf::encode(f);
}

}  // namespace recmgr
