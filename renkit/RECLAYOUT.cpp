// Module RECLAYOUT: the field moves every record module makes, driven by its layout table.
#include "renkit/RECLAYOUT.h"

#include "platform/runtime/cp932.h"

void RECLAYOUT_TO_FIELDS(std::span<const RecField> fields, std::string& rec, size_t rec_len) {
  // Padding first keeps every substr whole: slot i comes from offset + i * width, so offset 2,
  // width 1, count 3 reads bytes 2, 3 and 4.
  if (rec.size() < rec_len) rec.resize(rec_len, ' ');
  for (const RecField& f : fields) {
    if (f.var == nullptr) continue;
    for (size_t i = 0; i < f.count; ++i) f.var[i] = rec.substr(f.offset + i * f.width, f.width);
  }
}

void RECLAYOUT_TO_RECORD(std::span<const RecField> fields, std::string& rec, size_t rec_len) {
  // Built fresh in table order, so each field's place comes from its order, not its offset;
  // fillers are blanks even when they have a variable.
  std::string r;
  r.reserve(rec_len);
  for (const RecField& f : fields) {
    if (f.clear == RecClear::FILLER) {
      r.append(f.width * f.count, ' ');
      continue;
    }
    for (size_t i = 0; i < f.count; ++i) r += rt::fit_width(f.var[i], f.width);
  }
  rec = std::move(r);
}

void RECLAYOUT_CLEAR(std::span<const RecField> fields) {
  for (const RecField& f : fields) {
    for (size_t i = 0; i < f.count; ++i) {
      switch (f.clear) {
        case RecClear::KEEP:
        case RecClear::FILLER: break;
        case RecClear::BLANKS: f.var[i].assign(f.width, ' '); break;
        // Width counts bytes, so a 4-byte field gets two full-width blanks.
        case RecClear::WIDE_BLANKS: f.var[i] = rt::wide_blanks(f.width / 2); break;
        case RecClear::ZEROS: f.var[i].assign(f.width, '0'); break;
      }
    }
  }
}
