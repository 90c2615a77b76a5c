// Building a create buffer (layout in recmgr.h) from a file specification in C++, for code
// that creates record files: the library's master-file helper, tests, benchmarks. Fills
// the segment-follows flag itself and the file flags from the keys and the pre-allocation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
  std::string b(16, '\0');
  auto put16 = [](std::string& s, size_t at, uint16_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
  };
  uint16_t file_flags = spec.prealloc ? RECMGR_FS_PREALLOC : 0;
  put16(b, 0, spec.record_length);
  put16(b, 2, spec.page_size);
  put16(b, 4, static_cast<uint16_t>(spec.keys.size()));
  put16(b, 14, spec.prealloc);
  for (const KeySpec& k : spec.keys) {
    if (k.dup) file_flags |= RECMGR_FS_DUP_RESERVE;
    for (size_t i = 0; i < k.segments.size(); ++i) {
      std::string slot(16, '\0');
      put16(slot, 0, k.segments[i].first);
      put16(slot, 2, k.segments[i].second);
      uint16_t flags = (k.dup ? RECMGR_KS_DUP : 0) | (k.mod ? RECMGR_KS_MOD : 0) |
                       (i + 1 < k.segments.size() ? RECMGR_KS_SEG : 0);
      put16(slot, 4, flags);
      b += slot;
    }
  }
  put16(b, 10, file_flags);
  return b;
}

}  // namespace recmgr
