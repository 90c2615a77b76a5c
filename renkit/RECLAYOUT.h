// Module RECLAYOUT of the common library: a record's layout as one table. A record module
// lists its record's fields in order, each with its variable, offset, width, slot count
// and empty value, and its REC_, SET_ and CLR_ routines walk that table; RECLAYOUT_OK
// checks at compile time that the fields follow one another and fill the record exactly.
// A record file's keys are described over the same table: each key a list of whole fields,
// so that its segments' positions and lengths are the fields' own.
//
// How a record module uses it (ZZ-TRH.h is the fullest example):
//   inline constexpr size_t XXX_REC_LEN = 85;
//   inline constexpr RecField XXX_LAYOUT[] = {
//       {&XXX_CD, 0, 2, RecClear::KEEP},          // code, the key
//       {&XXX_NAME, 2, 4, RecClear::WIDE_BLANKS}, // name, 2 double-byte characters
//       {&XXX_FILLER, 6, 79, RecClear::FILLER},   // blanks on every write
//   };
//   static_assert(RECLAYOUT_OK(XXX_LAYOUT, XXX_REC_LEN));
//   inline constexpr RecKey XXX_KEYS[] = {{{&XXX_CD}}};  // key 0: the code
//   static_assert(RECLAYOUT_KEYS_OK(XXX_LAYOUT, XXX_KEYS));
//   void REC_XXX() { RECLAYOUT_TO_FIELDS(XXX_LAYOUT, XXX_REC, XXX_REC_LEN); ...derived... }
//   void SET_XXX() { RECLAYOUT_TO_RECORD(XXX_LAYOUT, XXX_REC, XXX_REC_LEN); }
//   void CLR_XXX() { RECLAYOUT_CLEAR(XXX_LAYOUT); ...derived... }
#pragma once

#include <cstddef>
#include <span>
#include <string>

// What CLR_ puts into a field's variable.
enum class RecClear : unsigned char {
  KEEP,         // left as it is (the key)
  BLANKS,       // WIDTH single-byte blanks
  WIDE_BLANKS,  // WIDTH / 2 full-width blanks
  ZEROS,        // WIDTH '0' digits
  FILLER,       // not a field: left as it is by CLR_, written as blanks by SET_; REC_ copies
                // it into its variable when it has one
};

// One field of a record: COUNT slots of WIDTH bytes each from OFFSET (0-based), the first
// slot's variable at VAR and the others following it (an array of strings). VAR is null
// only for a filler without a variable.
struct RecField {
  std::string* var;
  size_t offset;
  size_t width;
  RecClear clear;
  size_t count = 1;
};

// True when every field starts where the one before it ends, the first at 0, and the last
// ends at REC_LEN: the record is covered once, without gaps or overlaps.
constexpr bool RECLAYOUT_OK(std::span<const RecField> fields, size_t rec_len) {
  size_t at = 0;
  for (const RecField& f : fields) {
    if (f.offset != at || f.width == 0 || f.count == 0) return false;
    if (f.var == nullptr && f.clear != RecClear::FILLER) return false;
    at += f.width * f.count;
  }
  return at == rec_len;
}

// Record to variables: REC (blank padded to REC_LEN first if shorter) cut into the fields.
void RECLAYOUT_TO_FIELDS(std::span<const RecField> fields, std::string& rec, size_t rec_len);

// Variables to record: each slot fitted to its width (never half a double-byte
// character), the filler blank; REC becomes REC_LEN bytes.
void RECLAYOUT_TO_RECORD(std::span<const RecField> fields, std::string& rec, size_t rec_len);

// Every variable to its field's empty value (RecClear).
void RECLAYOUT_CLEAR(std::span<const RecField> fields);

// ---------------------------------------------------------------------------------------
// Keys.

inline constexpr size_t RECKEY_MAX_FIELDS = 4;

// One key of a record file: its segments in key order, each a whole field of the record's
// layout named by the field's variable (the slots left over null); DUP when records may
// share a value, MOD when an update may change it.
struct RecKey {
  const std::string* fields[RECKEY_MAX_FIELDS] = {};
  bool dup = false;
  bool mod = false;
};

// The field of LAYOUT whose variable is VAR; null when none is.
constexpr const RecField* RECLAYOUT_FIELD(std::span<const RecField> layout,
                                          const std::string* var) {
  for (const RecField& f : layout) {
    if (var != nullptr && f.var == var) return &f;
  }
  return nullptr;
}

// The length of KEY: the sum of its fields' lengths (all slots of a field).
constexpr size_t RECLAYOUT_KEY_LEN(std::span<const RecField> layout, const RecKey& key) {
  size_t len = 0;
  for (const std::string* var : key.fields) {
    if (const RecField* f = RECLAYOUT_FIELD(layout, var)) len += f->width * f->count;
  }
  return len;
}

// True when every key has at least one field, its fields come first with no gap among
// them, and each is a field of LAYOUT.
constexpr bool RECLAYOUT_KEYS_OK(std::span<const RecField> layout, std::span<const RecKey> keys) {
  for (const RecKey& k : keys) {
    if (k.fields[0] == nullptr) return false;
    bool ended = false;
    for (const std::string* var : k.fields) {
      if (var == nullptr) {
        ended = true;
      } else if (ended || RECLAYOUT_FIELD(layout, var) == nullptr) {
        return false;
      }
    }
  }
  return !keys.empty();
}
