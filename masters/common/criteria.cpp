// The selection criteria: values, screen, entry loop and record filter.
#include "masters/common/criteria.h"

#include "masters/common/frame.h"
#include "masters/common/kbn_table.h"
#include "masters/common/screen.h"
#include "renkit/renkit.h"

// Indexed by item number from 1 to RANGE_CNT; index 0 is never read or written.
std::array<std::string, 7> RANGE_FROM, RANGE_TO;
std::array<std::string, 11> KBN_FROM1, KBN_TO1, KBN_FROM2, KBN_TO2, KBN_FROM3, KBN_TO3;
// Every loop runs items 1 to RANGE_CNT through item(), so the form's items span must hold at least
// RANGE_CNT + 1 entries.
int16_t RANGE_CNT = 6, RANGE_ITEM = 1, CUR_ITEM = 1, ERR_ITEM = 0, RANGE_OK = 1, SELECT_OK = 0;
int16_t ESC_FLAG = 0, BACK_FLAG = 0, EDIT_X = 0, EDIT_Y = 0;
double EDIT_MIN = 0, EDIT_MAX = 0;
std::string EDIT_CODE, EDIT_TEXT;

namespace mc {
namespace {

// Entry 0 is left empty so item numbers index the table directly; item 1, for example, is 6 bytes
// wide, edited by CODE up to 999999 on row 6.
const RangeItem kPartnerItems[7] = {
    {},
    {&TRH_CD, 6, true, 999999, 6, '0', '9'},
    {&TRH_KANA, 20, false, 0, 8, ' ', '\xDF'},
    {&TRH_ADRCD, 5, true, 99999, 10, '0', '9'},
    {&TRH_ZIP, 8, false, 0, 12, ' ', '\xDF'},
    {&TRH_TEL, 20, false, 0, 14, ' ', '\xDF'},
    {&TRH_FAX, 20, false, 0, 16, ' ', '\xDF'},
};

// Holds the partner form from CriteriaForm's member defaults until criteria_form_set copies
// another over it.
CriteriaForm g_form;

const RangeItem& item(int i) { return g_form.items[static_cast<size_t>(i)]; }

// Category groups 1 to 3: the from and to slots, their columns, the record's slots and
// the screen column of the names.
struct KbnGroup {
  std::array<std::string, 11>* from;
  std::array<std::string, 11>* to;
  int16_t from_col, to_col;
  std::array<std::string, 11>* record;
  int16_t name_col;
};

// G must be 1 to 3; entry 0 is empty.
const KbnGroup& group(int g) {
  static const KbnGroup kGroups[4] = {
      {},
      {&KBN_FROM1, &KBN_TO1, 19, 24, &TRH_KBN1, 2},
      {&KBN_FROM2, &KBN_TO2, 45, 50, &TRH_KBN2, 28},
      {&KBN_FROM3, &KBN_TO3, 71, 76, &TRH_KBN3, 54},
  };
  return kGroups[g];
}

// LO <= V <= HI. std::string orders its bytes as unsigned char, the record manager's
// order of string keys; the values compared here always have equal widths.
bool within(const std::string& v, const std::string& lo, const std::string& hi) {
  // Both bounds are included: "000100" lies within "000100" to "000200".
  return lo <= v && v <= hi;
}

// A place of the entry loop.
struct Place {
  // kCheck runs final_check, kDone ends the entry as checked without it, and kBack ends it as a
  // step back.
  enum Kind { kItemFrom, kItemTo, kSlotFrom, kSlotTo, kCheck, kDone, kBack } kind;
  int n = 0;     // range item (1-6) or category group (1-3)
  int slot = 0;  // category slot (1-10)
};

// Edits item I's from (FROM true) or to value once; returns the ending key.
int16_t item_edit(int i, bool from) {
  // The flags are cleared before each editor, so after it they tell only how this edit ended.
  ESC_FLAG = 0;
  BACK_FLAG = 0;
  CUR_ITEM = i;
  from ? FROM_SET() : TO_SET();
  // Code items are edited with CODE between EDIT_MIN and EDIT_MAX. Text from fields use ACCEPT_ANK
  // only when the form sets single_byte_from. Text to fields always use ACCEPT_ANY.
  if (item(i).code)
    RET_KEY = CODE(EDIT_CODE, EDIT_X, EDIT_Y, EDIT_MIN, EDIT_MAX);
  else if (from && g_form.single_byte_from)
    RET_KEY = ACCEPT_ANK(EDIT_TEXT, EDIT_X, EDIT_Y);
  else
    RET_KEY = ACCEPT_ANY(EDIT_TEXT, EDIT_X, EDIT_Y);
  CUR_ITEM = i;
  from ? FROM_GET() : TO_GET();
  return RET_KEY;
}

// Where ESC in a range field leads: the final check, or with no categories the end.
Place range_escape() {
  ESC_FLAG = 1;
  return {g_form.categories ? Place::kCheck : Place::kDone};
}

Place item_from_field(int i) {
  switch (item_edit(i, true)) {
    case KC_ESC: return range_escape();
    case KC_UP:
      // Only item 1's from field leads out of the entry; other from fields go to the item above.
      if (i == 1) {
        BACK_FLAG = 1;
        return {Place::kBack};
      }
      return {Place::kItemFrom, i - 1};
    case KC_DOWN:
    case KC_ENTER: return {Place::kItemTo, i};
    // Home and any other key edit the same field again.
    default: return {Place::kItemFrom, i};
  }
}

Place item_to_field(int i) {
  switch (item_edit(i, false)) {
    case KC_ESC: return range_escape();
    case KC_UP: return {Place::kItemFrom, i};
    case KC_DOWN:
    case KC_ENTER:
      CUR_ITEM = i;
      // A to value below its from value sends the cursor back to the from field with no message;
      // equal bounds pass.
      RANGE_CHK();
      if (!RANGE_OK) return {Place::kItemFrom, i};
      if (i < RANGE_CNT) return {Place::kItemFrom, i + 1};
      return g_form.categories ? Place{Place::kSlotFrom, 1, 1} : Place{Place::kDone};
    default: return {Place::kItemTo, i};
  }
}

// Where cursor-up on slot 1's from field of group G leads.
Place group_back(int g) {
  BACK_FLAG = 1;
  // Group 1 has no group above, so it returns to the last range item's from field.
  return g == 1 ? Place{Place::kItemFrom, RANGE_CNT} : Place{Place::kSlotFrom, g - 1, 1};
}

// Edits group G's slot S from (FROM true) or to value once; returns the ending key.
int16_t slot_edit(int g, int s, bool from) {
  ESC_FLAG = 0;
  BACK_FLAG = 0;
  // Each slot is a one-character CODE field from 0 to 1, on row 17 + S (slot 1 on row 18).
  EDIT_MIN = 0;
  EDIT_MAX = 1;
  const KbnGroup& k = group(g);
  RET_KEY = from ? CODE((*k.from)[s], k.from_col, 17 + s, EDIT_MIN, EDIT_MAX)
                 : CODE((*k.to)[s], k.to_col, 17 + s, EDIT_MIN, EDIT_MAX);
  return RET_KEY;
}

Place slot_from_field(int g, int s) {
  switch (slot_edit(g, s, true)) {
    case KC_ESC: ESC_FLAG = 1; return {Place::kCheck};
    case KC_UP: return s == 1 ? group_back(g) : Place{Place::kSlotFrom, g, s - 1};
    case KC_DOWN:
    case KC_ENTER: return {Place::kSlotTo, g, s};
    default: return {Place::kSlotFrom, g, s};
  }
}

Place slot_to_field(int g, int s) {
  const KbnGroup& k = group(g);
  switch (slot_edit(g, s, false)) {
    case KC_ESC: ESC_FLAG = 1; return {Place::kCheck};
    case KC_DOWN:
    case KC_ENTER:
      // With from "1" and to "0", "0" < "1" holds, so the slot's from field is edited again.
      if ((*k.to)[s] < (*k.from)[s]) return {Place::kSlotFrom, g, s};
      if (s < 10) return {Place::kSlotFrom, g, s + 1};
      return g < 3 ? Place{Place::kSlotFrom, g + 1, 1} : Place{Place::kCheck};
    // Cursor-up lands here too, so it leads from a slot's to field back to its from field.
    default: return {Place::kSlotFrom, g, s};  // cursor-up, Home and any other key
  }
}

// The final check: the first bad item or group, or kBack standing for "all good".
bool final_check(Place& resume) {
  // Items are tested before groups, so a bad item wins over a bad slot, and RANGE_ITEM records it.
  for (int i = 1; i <= RANGE_CNT; ++i) {
    CUR_ITEM = i;
    RANGE_CHK();
    if (!RANGE_OK) {
      RANGE_ITEM = i;
      resume = {Place::kItemFrom, i};
      return false;
    }
  }
  for (int g = 1; g <= 3; ++g) {
    const KbnGroup& k = group(g);
    for (int s = 1; s <= 10; ++s) {
      if ((*k.to)[s] < (*k.from)[s]) {
        // A bad slot resumes at slot 1 of its group, whichever slot failed.
        resume = {Place::kSlotFrom, g, 1};
        return false;
      }
    }
  }
  return true;
}

bool in_group1(const Place& p) {
  return (p.kind == Place::kSlotFrom || p.kind == Place::kSlotTo) && p.n == 1;
}

}  // namespace

void criteria_form_set(const CriteriaForm& form) { g_form = form; }

void range_lines_draw() {
  // CRT_LINE takes float coordinates.
  const float from = g_form.from_col, to = g_form.to_col;
  for (int i = 1; i <= RANGE_CNT; ++i) {
    const RangeItem& it = item(i);
    // The underline lies one row below the value and spans its width in cells.
    float y = it.row + 1, w = static_cast<float>(it.width);
    CRT_LINE(from, y, from + w, y, 0);
    CRT_LINE(to, y, to + w, y, 0);
  }
}

std::span<const RangeItem> partner_range_items() { return kPartnerItems; }

void criteria_draw(bool blank_rows) {
  range_lines_draw();
  for (int s = 1; s <= 10; ++s) {
    // Slot S's value is on row 17 + S, so its underline is on 18 + S.
    float y = s + 18;
    for (int g = 1; g <= 3; ++g) {
      const KbnGroup& k = group(g);
      CRT_LINE(k.from_col, y, k.from_col + 1, y, 0);
      CRT_LINE(k.to_col, y, k.to_col + 1, y, 0);
    }
  }
  if (blank_rows)
    for (int row = 6; row <= 29; ++row) screen_blanks(0, row, 79);
  screen_put_u8(2, 6, "取引先名ＣＤ  :                        ～");
  screen_put_u8(2, 8, "＜カナ索引＞  :                        ～");
  screen_put_u8(2, 10, "住所名称ＣＤ  :                        ～");
  screen_put_u8(2, 12, "郵便番号<〒>  :                        ～");
  screen_put_u8(2, 14, "電話番号<℡>  :                        ～");
  screen_put_u8(2, 16, "ＦＡＸ番号・  :                        ～");
  KBN_NAMES_SHOW({group(1).name_col, group(2).name_col, group(3).name_col});
  // The mark sits at name_col + 19, e.g. column 21 for group 1, between its from column 19 and to
  // column 24.
  for (int s = 1; s <= 10; ++s)
    for (int g = 1; g <= 3; ++g) screen_put_u8(group(g).name_col + 19, 17 + s, "～");
}

CriteriaEnd RANGE_ENTRY(CriteriaStart start) {
  Place at = start == CriteriaStart::kGroup3 ? Place{Place::kSlotFrom, 3, 1}
                                             : Place{Place::kItemFrom, RANGE_ITEM};
  for (;;) {
    Place next = at;
    switch (at.kind) {
      case Place::kItemFrom: next = item_from_field(at.n); break;
      case Place::kItemTo: next = item_to_field(at.n); break;
      case Place::kSlotFrom: next = slot_from_field(at.n, at.slot); break;
      case Place::kSlotTo: next = slot_to_field(at.n, at.slot); break;
      case Place::kCheck:
        // On failure final_check has written the resume place into next, so the loop goes on
        // there.
        if (final_check(next)) return CriteriaEnd::kChecked;
        break;
      case Place::kDone: return CriteriaEnd::kChecked;
      case Place::kBack: return CriteriaEnd::kBack;
    }
    // Leaving group 1, upward or forward, leaves RANGE_ITEM at the last range item.
    if (in_group1(at) && !in_group1(next)) RANGE_ITEM = RANGE_CNT;  // leaving group 1
    at = next;
  }
}

}  // namespace mc

void RANGE_INIT() {
  PROC_KBN = 0;
  for (int i = 1; i <= RANGE_CNT; ++i) {
    const mc::RangeItem& it = mc::item(i);
    // Each default is WIDTH bytes of its fill: item 1 gets "000000" and "999999".
    RANGE_FROM[i] = std::string(it.width, it.from_fill);
    RANGE_TO[i] = std::string(it.width, it.to_fill);
  }
  // Without categories the slot values are left as they stand.
  if (!mc::g_form.categories) return;
  for (int g = 1; g <= 3; ++g) {
    const mc::KbnGroup& k = mc::group(g);
    for (int s = 1; s <= 10; ++s) {
      (*k.from)[s] = "0";
      (*k.to)[s] = "1";
    }
  }
}

void RANGE_SHOW() {
  for (int i = 1; i <= RANGE_CNT; ++i) {
    mc::screen_put(mc::g_form.from_col, mc::item(i).row, RANGE_FROM[i]);
    mc::screen_put(mc::g_form.to_col, mc::item(i).row, RANGE_TO[i]);
  }
  if (!mc::g_form.categories) return;
  for (int s = 1; s <= 10; ++s) {
    for (int g = 1; g <= 3; ++g)
      mc::screen_put(mc::group(g).from_col, 17 + s, (*mc::group(g).from)[s]);
    for (int g = 1; g <= 3; ++g) mc::screen_put(mc::group(g).to_col, 17 + s, (*mc::group(g).to)[s]);
  }
}

namespace {

// The editor set-up of item CUR_ITEM at COL with VALUE.
void edit_set(int16_t col, const std::string& value) {
  const mc::RangeItem& it = mc::item(CUR_ITEM);
  EDIT_X = col;
  EDIT_Y = it.row;
  EDIT_MIN = 0;
  // Only code items set EDIT_MAX; text items leave it as it was.
  if (it.code) {
    EDIT_CODE = value;
    EDIT_MAX = it.max;
  } else {
    EDIT_TEXT = value;
  }
}

// Picks the same buffer that edit_set filled, by the same code flag.
const std::string& edited() { return mc::item(CUR_ITEM).code ? EDIT_CODE : EDIT_TEXT; }

}  // namespace

void FROM_SET() { edit_set(mc::g_form.from_col, RANGE_FROM[CUR_ITEM]); }
void TO_SET() { edit_set(mc::g_form.to_col, RANGE_TO[CUR_ITEM]); }
void FROM_GET() { RANGE_FROM[CUR_ITEM] = edited(); }
void TO_GET() { RANGE_TO[CUR_ITEM] = edited(); }

void RANGE_CHK() {
  RANGE_OK = 1;
  ERR_ITEM = CUR_ITEM;
  if (RANGE_TO[CUR_ITEM] < RANGE_FROM[CUR_ITEM]) RANGE_OK = 0;
}

void SELECT_CHK() {
  SELECT_OK = 0;
  // Only items 1 to filter_items are applied; with 5, item 6 (fax) is never tested.
  for (int i = 1; i <= mc::g_form.filter_items; ++i)
    if (!mc::within(*mc::item(i).field, RANGE_FROM[i], RANGE_TO[i])) return;
  SELECT_OK = 1;
  // SELECT_OK is already 1 here, so without categories the record is selected.
  if (!mc::g_form.categories) return;
  for (int s = 1; s <= 10; ++s) {
    for (int g = 1; g <= 3; ++g) {
      const mc::KbnGroup& k = mc::group(g);
      // Slots 1 to 10 only; slot 0 of the record is never compared.
      if (!mc::within((*k.record)[s], (*k.from)[s], (*k.to)[s])) {
        SELECT_OK = 0;
        return;
      }
    }
  }
}
