// The byte formats of the buffers a caller hands the record manager: the create buffer
// (BTR_CREATE's data buffer) and the position block, each drawn byte by byte beside the
// names of its offsets, with the page-size limit table and the create buffer's encoder and
// decoder. The one home of where each value stands: the manager's parser, its position
// block, the C++ builder (create_spec.h) and DBMAKE all use it. What the manager accepts
// in these bytes is stated in recmgr.h. Every integer is little-endian.
#pragma once

#include <endian.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/recmgr/recmgr.h"

namespace recmgr {

// An integer of 2, 4 or 8 bytes at P, as one plain store or load.
template <typename T>
void put_le(char* p, T v) {
  if constexpr (sizeof(T) == 2) v = static_cast<T>(htole16(static_cast<uint16_t>(v)));
  if constexpr (sizeof(T) == 4) v = static_cast<T>(htole32(static_cast<uint32_t>(v)));
  if constexpr (sizeof(T) == 8) v = static_cast<T>(htole64(static_cast<uint64_t>(v)));
  std::memcpy(p, &v, sizeof v);
}
template <typename T>
T get_le(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (sizeof(T) == 2) v = static_cast<T>(le16toh(static_cast<uint16_t>(v)));
  if constexpr (sizeof(T) == 4) v = static_cast<T>(le32toh(static_cast<uint32_t>(v)));
  if constexpr (sizeof(T) == 8) v = static_cast<T>(le64toh(static_cast<uint64_t>(v)));
  return v;
}

// ---------------------------------------------------------------------------------------
// Page sizes a file may have, each with its largest key count and segment total.
struct PageLimit {
  uint16_t page_size;
  uint16_t limit;
};
inline constexpr PageLimit kPageLimits[] = {
    {512, 8}, {1024, 23}, {1536, 24}, {2048, 54}, {2560, 54}, {3072, 54}, {3584, 54}, {4096, 119},
};

// The largest key count and segment total of PAGE_SIZE; -1 for a page size not in the table.
constexpr int page_limit(uint32_t page_size) {
  for (const PageLimit& row : kPageLimits)
    if (row.page_size == page_size) return row.limit;
  return -1;
}

// ---------------------------------------------------------------------------------------
// Create buffer: the file specification, then one slot per key segment, the segments of
// each key in turn and the keys in their order. Unsigned 16-bit integers.
//   File specification, bytes 0..15:
//     [0..1]   record length
//     [2..3]   page size
//     [4..5]   number of keys
//     [6..9]   reserved (not read)
//     [10..11] file flags (RECMGR_FS_*)
//     [12]     duplicate pointers (not read)   [13] unused (not read)
//     [14..15] pre-allocation in pages
//   Segment slot n at 16 + 16 x n, bytes 0..15:
//     [0..1]   position of the first byte in the record, from 1
//     [2..3]   length
//     [4..5]   flags (RECMGR_KS_*)
//     [6..9]   reserved (not read)
//     [10]     extended key type   [11] null value (not read)
//     [12..13] reserved (not read)   [14] key number (not read)
//     [15]     collating sequence number
// Bytes not read are written zero.
namespace cbuf {

constexpr size_t kRecordLength = 0;
constexpr size_t kPageSize = 2;
constexpr size_t kKeyCount = 4;
constexpr size_t kFileFlags = 10;
constexpr size_t kPrealloc = 14;
constexpr size_t kHeaderLen = 16;

constexpr size_t kSlotPosition = 0;
constexpr size_t kSlotLength = 2;
constexpr size_t kSlotFlags = 4;
constexpr size_t kSlotKeyType = 10;
constexpr size_t kSlotCollation = 15;
constexpr size_t kSlotLen = 16;

constexpr size_t kMaxSlots = RECMGR_MAX_SEGMENTS;

// The data length of a buffer with SLOTS slots; where slot SLOTS begins.
constexpr size_t length_of(size_t slots) { return kHeaderLen + kSlotLen * slots; }
// The whole buffer: every slot (512 bytes).
constexpr size_t kWholeLen = length_of(kMaxSlots);

// The file flags of a file with pre-allocation PREALLOC and, when DUP, a key with
// duplicates.
constexpr uint16_t file_flags(bool prealloc, bool dup) {
  return static_cast<uint16_t>((prealloc ? RECMGR_FS_PREALLOC : 0) |
                               (dup ? RECMGR_FS_DUP_RESERVE : 0));
}

// One segment slot's values.
struct Slot {
  uint16_t position = 0;
  uint16_t length = 0;
  uint16_t flags = 0;
  uint8_t key_type = 0;
  uint8_t collation = 0;
  bool operator==(const Slot&) const = default;
};

// The values a create buffer carries.
struct Fields {
  uint16_t record_length = 0;
  uint16_t page_size = 0;
  uint16_t key_count = 0;
  uint16_t file_flags = 0;
  uint16_t prealloc = 0;
  std::vector<Slot> slots;
  bool operator==(const Fields&) const = default;
};

// The buffer of F: length_of(F.slots.size()) bytes, the bytes not read zero.
inline std::string encode(const Fields& f) {
  std::string b(length_of(f.slots.size()), '\0');
  put_le<uint16_t>(&b[kRecordLength], f.record_length);
  put_le<uint16_t>(&b[kPageSize], f.page_size);
  put_le<uint16_t>(&b[kKeyCount], f.key_count);
  put_le<uint16_t>(&b[kFileFlags], f.file_flags);
  put_le<uint16_t>(&b[kPrealloc], f.prealloc);
  for (size_t n = 0; n < f.slots.size(); ++n) {
    char* s = &b[length_of(n)];
    put_le<uint16_t>(s + kSlotPosition, f.slots[n].position);
    put_le<uint16_t>(s + kSlotLength, f.slots[n].length);
    put_le<uint16_t>(s + kSlotFlags, f.slots[n].flags);
    s[kSlotKeyType] = static_cast<char>(f.slots[n].key_type);
    s[kSlotCollation] = static_cast<char>(f.slots[n].collation);
  }
  return b;
}

// The values of the DATA_LEN bytes at BUF (at least kHeaderLen): the file specification
// and every whole slot within DATA_LEN, kMaxSlots at most.
inline Fields decode(const unsigned char* buf, size_t data_len) {
  Fields f;
  f.record_length = get_le<uint16_t>(buf + kRecordLength);
  f.page_size = get_le<uint16_t>(buf + kPageSize);
  f.key_count = get_le<uint16_t>(buf + kKeyCount);
  f.file_flags = get_le<uint16_t>(buf + kFileFlags);
  f.prealloc = get_le<uint16_t>(buf + kPrealloc);
  const size_t slots = std::min((data_len - kHeaderLen) / kSlotLen, kMaxSlots);
  for (size_t n = 0; n < slots; ++n) {
    const unsigned char* s = buf + length_of(n);
    f.slots.push_back(Slot{get_le<uint16_t>(s + kSlotPosition), get_le<uint16_t>(s + kSlotLength),
                           get_le<uint16_t>(s + kSlotFlags), s[kSlotKeyType], s[kSlotCollation]});
  }
  return f;
}

}  // namespace cbuf

// ---------------------------------------------------------------------------------------
// Position block, RECMGR_POS_BLOCK_LEN bytes, written only by the record manager:
//   [0..3]    "RMPB"
//   [4..7]    handle slot, u32
//   [8..15]   handle serial, u64 (unique per open within the process)
//   [16..19]  process id that opened it, u32
//   [20..21]  key path of the position, i16 (-1: none)
//   [22..29]  current record id, i64 (0: none)
//   [30..37]  current record version, i64
//   [38..127] zero
// Bytes 20..37 mirror the handle's state for inspection; the handle itself is the truth.
namespace pblock {

constexpr char kMark[4] = {'R', 'M', 'P', 'B'};
constexpr size_t kSlot = 4;
constexpr size_t kSerial = 8;
constexpr size_t kPid = 16;
constexpr size_t kKeyPath = 20;
constexpr size_t kRecordId = 22;
constexpr size_t kVersion = 30;
constexpr size_t kCommitted = RECMGR_POS_COMMITTED;

// The values a position block carries.
struct Fields {
  uint32_t slot = 0;
  uint64_t serial = 0;
  uint32_t pid = 0;
  int16_t key_path = -1;
  int64_t record_id = 0;
  int64_t version = 0;
  uint64_t committed = 0;
};

// Writes F into the RECMGR_POS_BLOCK_LEN bytes at BLOCK.
inline void encode(char* block, const Fields& f) {
  std::memset(block, 0, RECMGR_POS_BLOCK_LEN);
  std::memcpy(block, kMark, sizeof kMark);
  put_le<uint32_t>(block + kSlot, f.slot);
  put_le<uint64_t>(block + kSerial, f.serial);
  put_le<uint32_t>(block + kPid, f.pid);
  put_le<int16_t>(block + kKeyPath, f.key_path);
  put_le<int64_t>(block + kRecordId, f.record_id);
  put_le<int64_t>(block + kVersion, f.version);
  put_le<uint64_t>(block + kCommitted, f.committed);
}

// Reads BLOCK into F; false (F untouched) when BLOCK does not carry the mark.
inline bool decode(const char* block, Fields& f) {
  if (std::memcmp(block, kMark, sizeof kMark) != 0) return false;
  f.slot = get_le<uint32_t>(block + kSlot);
  f.serial = get_le<uint64_t>(block + kSerial);
  f.pid = get_le<uint32_t>(block + kPid);
  f.key_path = get_le<int16_t>(block + kKeyPath);
  f.record_id = get_le<int64_t>(block + kRecordId);
  f.version = get_le<int64_t>(block + kVersion);
  f.committed = get_le<uint64_t>(block + kCommitted);
  return true;
}

}  // namespace pblock
}  // namespace recmgr
