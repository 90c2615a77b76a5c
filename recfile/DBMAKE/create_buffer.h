// DBMAKE's create buffer: the file specification and the 31 key-segment slots that the
// fields edit, the three flag entries of each slot, the page-size limits, and the 512-byte
// block handed to the record manager's create (encoded by the manager's own format).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/recmgr/recmgr.h"

namespace dbmake {

constexpr int kSlots = RECMGR_MAX_SEGMENTS;  // slots 0..30

// The fields of the buffer that the operator types, and the flag entries.
struct CreateSpec {
  int16_t FS_RECLEN = 0, FS_PAGE_SIZE = 0, FS_KEYS = 0, FS_ALLOC = 0;
  std::array<int16_t, kSlots> KS_POS{}, KS_LEN{}, KS_FLAGS{};
  std::array<int16_t, kSlots> DUP_FLG{}, MOD_FLG{}, SEG_FLG{};
};

// True when VALUE (a key count or a segment total) is within the limit of PAGE_SIZE;
// false for a page size the record manager's limit table does not hold.
bool PAGE_SEGMENT_LIMIT(int16_t page_size, int16_t value);

// Zeroes every slot and every flag entry.
void KEY_SPEC_CLEAR(CreateSpec& spec);

// The 512-byte create buffer of SPEC, completed as before each create: reserved, unused
// and duplicate-pointer bytes zero, the file flags from the pre-allocation and the
// duplicate entries. Slots past the ones in use are as SPEC holds them (zero after
// KEY_SPEC_CLEAR).
std::string create_buffer(const CreateSpec& spec);

// The data length handed with the buffer: the file specification and SEGMENT_TOTAL slots.
uint32_t data_length(int16_t segment_total);

}  // namespace dbmake
