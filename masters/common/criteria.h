// The selection criteria of the partner programs (inquiry, partner list, category list):
// six from/to ranges on partner fields and a from/to range of "0"/"1" on each of the 30
// category slots, the screen they are entered on, the entry loop with its silent final
// check, and the record filter SELECT_CHK applied to every partner read.
//
// Contract:
// - Every range value always has exactly its item's byte width (table below); every
//   comparison is an unsigned byte-by-byte compare of two equal-width strings, both bounds
//   inclusive, the order of the record manager's string keys.
// - The criteria keep the operator's values from RANGE_INIT to the end of the program.
// - The entry shows no message and never beeps: a refused range puts the cursor back in
//   the first field to correct.
// - Programs differ only by the form (criteria_form_set), set once at start-up. A form
//   may bring its own table of range items and leave the category slots out: the address
//   name list enters two code ranges with the same entry.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

// The partner range items 1 to 6 (index 0 unused), CP932:
//   item  field      width  editor          from cell  to cell   default from / to
//   1     TRH_CD      6     CODE 0..999999   (19,6)    (45,6)    "000000" / "999999"
//   2     TRH_KANA   20     ACCEPT_ANY       (19,8)    (45,8)    blanks / 0xDF bytes
//   3     TRH_ADRCD   5     CODE 0..99999    (19,10)   (45,10)   "00000" / "99999"
//   4     TRH_ZIP     8     ACCEPT_ANY       (19,12)   (45,12)   blanks / 0xDF bytes
//   5     TRH_TEL    20     ACCEPT_ANY       (19,14)   (45,14)   blanks / 0xDF bytes
//   6     TRH_FAX    20     ACCEPT_ANY       (19,16)   (45,16)   blanks / 0xDF bytes
extern std::array<std::string, 7> RANGE_FROM, RANGE_TO;
// Category ranges by group, slots 1 to 10 (slot 0 unused), one character "0" or "1" each;
// default from "0", to "1". Group g's slot s is tested against TRH_KBNg(s) and edited on
// row 17 + s: group 1 from/to columns 19/24, group 2 45/50, group 3 71/76.
extern std::array<std::string, 11> KBN_FROM1, KBN_TO1, KBN_FROM2, KBN_TO2, KBN_FROM3, KBN_TO3;

// Entry state (the names of the procedures below use them).
extern int16_t RANGE_CNT;  // the range items (6 on the partner screens)
extern int16_t
    RANGE_ITEM;  // item at which the entry starts (the caller sets 1 after the kind prompt)
extern int16_t CUR_ITEM;   // item handed to FROM_SET, TO_SET, FROM_GET, TO_GET, RANGE_CHK
extern int16_t ERR_ITEM;   // item last tested by RANGE_CHK
extern int16_t RANGE_OK;   // RANGE_CHK: 1 good, 0 to-value below from-value
extern int16_t SELECT_OK;  // SELECT_CHK: 1 selected, 0 not
extern int16_t ESC_FLAG;   // 1 when ESC ended an editor of the entry
extern int16_t BACK_FLAG;  // 1 when cursor-up left the first field of a section
extern int16_t EDIT_X, EDIT_Y;
extern double EDIT_MIN, EDIT_MAX;
extern std::string EDIT_CODE;  // what CODE edits (partner items 1 and 3)
extern std::string EDIT_TEXT;  // what the text editor edits (partner items 2, 4, 5, 6)

// PROC_KBN = 0; every range item and category slot to its default.
void RANGE_INIT();
// Prints every current value at its cell: items 1 to RANGE_CNT (from, to), then slots 1
// to 10.
void RANGE_SHOW();
// The editor of item CUR_ITEM's from (to) value: EDIT_X the from (to) column, EDIT_Y,
// EDIT_MIN/MAX and EDIT_CODE or EDIT_TEXT from the value.
void FROM_SET();
void TO_SET();
// Stores EDIT_CODE or EDIT_TEXT back into item CUR_ITEM's from (to) value.
void FROM_GET();
void TO_GET();
// RANGE_OK = 1 unless item CUR_ITEM's to-value is below its from-value; ERR_ITEM = CUR_ITEM.
void RANGE_CHK();
// The record filter on the fields last moved by the record module's REC_: SELECT_OK = 1
// when each applied range item and every category slot holds the record's field between
// its bounds.
void SELECT_CHK();

namespace mc {

// The column of the kind prompt's label on the screens that carry the criteria (their
// labels start at column 2 too).
constexpr int16_t kCriteriaKindCol = 2;

// One range item: the record field the filter tests, its width, whether CODE edits it
// (from 0 to MAX; otherwise a text editor), its row, and its defaults (WIDTH bytes of
// FROM_FILL and of TO_FILL).
struct RangeItem {
  std::string* field;
  size_t width;
  bool code;
  double max;
  int16_t row;
  char from_fill, to_fill;
};

// The partner range items, by item from 1 (the table above).
std::span<const RangeItem> partner_range_items();

// How one program uses the criteria.
struct CriteriaForm {
  int16_t filter_items = 6;       // SELECT_CHK applies range items 1 to this (lists: 5)
  bool single_byte_from = false;  // text items' from fields edited with ACCEPT_ANK
  std::span<const RangeItem> items = partner_range_items();  // by item from 1 (0 unused)
  int16_t from_col = 19, to_col = 45;                        // the from and to fields' column
  // The category slots follow the ranges and ESC leads to the final check. Without them
  // the entry is complete after the last range or at ESC, the ranges as they stand.
  bool categories = true;
};
// Sets the form (the default above until called): once at start-up.
void criteria_form_set(const CriteriaForm& form);

// Draws the criteria screen's fixed parts: the underline of every value field, rows 6 to
// 29 blanked when BLANK_ROWS, the six range labels, the category names (printed whole)
// with their ":" and "～" marks. The values are RANGE_SHOW's.
void criteria_draw(bool blank_rows);

// Draws the underline of each range item's from and to field.
void range_lines_draw();

// Where the entry starts: the from field of item RANGE_ITEM, or category group 3 slot 1
// (cursor-up at the program's start question).
enum class CriteriaStart { kRangeItem, kGroup3 };
// How it ends: cursor-up on item 1's from field (back to the kind prompt), or the entry
// complete, the final check passed where the form has one (the program's start step
// follows).
enum class CriteriaEnd { kBack, kChecked };

// The entry loop: the six ranges, the three category groups, and the final check reached
// by ESC in any field or by completing group 3; a failed check resumes, without a word,
// at the first bad item's from field or at slot 1 of the first bad group.
CriteriaEnd RANGE_ENTRY(CriteriaStart start);

}  // namespace mc
