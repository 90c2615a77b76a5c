// CGLIST's main module: its values, and its list: headings with the category names written
// downwards, the grid of 30 cells, and the record line with a mark in each cell. The
// screen, the main loop and the criteria are the partner lists' (partner_list.h).
#include "masters/CGLIST/cglist.h"

#include <array>

#include "masters/common/criteria.h"
#include "masters/common/kbn_table.h"
#include "masters/common/mnt_cycle.h"
#include "masters/common/partner_list.h"
#include "platform/runtime/cp932.h"
#include "renkit/renkit.h"

namespace {

// Processing kind (TITLE_SET): the list.
int16_t KBN_EXEC = 1;

constexpr int kHeadWidth = 191;
constexpr int32_t kMaxLines = 48, kLineStep = 1;
constexpr size_t kKanaBytes = 16;
constexpr int kNameDepth = 6;  // characters of a category name printed, one per line

// The mark of a category slot by its value: 0 a full-width blank, 1 a circle; entries 2 to
// 10 are never assigned and print nothing.
std::array<std::string, 11> FLAG_MARK;

// Cell k (1 to 30) spans columns 67 + 4k to 71 + 4k: slot S of group g is cell 10(g-1) + S,
// and its name and mark stand one column into it.
int cell_col(int group, int slot) { return 28 + 40 * group + 4 * slot; }

// The numeric value of a slot's one character: a digit's own, 0 for any other character.
int slot_value(const std::string& slot) {
  return !slot.empty() && slot[0] >= '0' && slot[0] <= '9' ? slot[0] - '0' : 0;
}

// The L-th character (from 1) of TEXT, a double-byte character counting once; "" when
// TEXT is shorter.
std::string nth_char(const std::string& text, int l) {
  for (size_t i = 0; i < text.size();) {
    size_t n = rt::is_lead_byte(static_cast<uint8_t>(text[i])) && i + 1 < text.size() ? 2 : 1;
    if (--l == 0) return text.substr(i, n);
    i += n;
  }
  return "";
}

const std::array<std::string, 11>* const kNames[4] = {nullptr, &KBN_NAME1, &KBN_NAME2, &KBN_NAME3};
const std::array<std::string, 11>* const kFlags[4] = {nullptr, &TRH_KBN1, &TRH_KBN2, &TRH_KBN3};

void page_frame() {
  PRN_LINE_BOX(0, 3, 191, 66, PEN_SOLID);
  PRN_LINE(0, 8, 191, 8, PEN_SOLID);
  PRN_LINE(0, 15, 71, 15, PEN_SOLID);
  PRN_LINE(0, 16, 191, 16, PEN_SOLID);
  for (int y = 17; y <= 65; ++y) {
    PRN_LINE(0, y, 71, y, PEN_SOLID);
    PRN_LINE(71, y, 191, y, PEN_DOT);
  }
  PRN_LINE(8, 15, 8, 66, PEN_SOLID);
  PRN_LINE(26, 15, 26, 66, PEN_SOLID);
  PRN_LINE(71, 8, 71, 66, PEN_SOLID);
  for (int x = 75; x <= 187; x += 4) {
    PRN_LINE(x, 8, x, 16, PEN_SOLID);
    PRN_LINE(x, 16, x, 66, PEN_DOT);
  }
}

// HEAD1 on line 4, HEAD2 on line 6, the category names down lines 9 to 14, HEAD3 on
// line 15; the first record on line 17.
void page_heads() {
  mc::partner_list_heads12();
  for (int l = 1; l <= kNameDepth; ++l) {
    for (int s = 1; s <= 10; ++s)
      for (int g = 1; g <= 3; ++g) PRN_STR(cell_col(g, s), 0, nth_char((*kNames[g])[s], l));
    PRN_LF(1);
  }
  PRN_STR(0, 1, mc::HEAD3);
  PRN_LF(1);
}

void line_print() {
  PRN_STR(1, 0, TRH_CD);
  PRN_STR(9, 0, rt::fit_width(TRH_KANA, kKanaBytes));
  PRN_STR(27, 0, TRH_NAME);
  for (int s = 1; s <= 10; ++s)
    for (int g = 1; g <= 3; ++g) PRN_STR(cell_col(g, s), 0, FLAG_MARK[slot_value((*kFlags[g])[s])]);
  PRN_LF(1);
}

mc::ListValues list_values() {
  mc::ListValues v = mc::partner_list_by_code();
  v.max_lines = kMaxLines;
  v.line_step = kLineStep;
  v.head_width = kHeadWidth;
  v.date_col = 145;
  v.time_col = 165;
  v.page_label_col = 183;
  v.page_col = 187;
  v.head2 = {{57, rt::cp932("＊＊＊＊＊＊＊　取引先区分  一覧表　＊＊＊＊＊＊＊")},
             {145, rt::cp932("[ 取引先ＣＤ順 ]")}};
  v.head3 = {{0, rt::cp932(" コード ")},
             {8, rt::cp932(" ＜  カナ索引  ＞ ")},
             {26, rt::cp932(" ＜ －－－－  取   引   先   名  －－－－ ＞ ")}};
  v.page_frame = page_frame;
  v.page_heads = page_heads;
  v.line_print = line_print;
  return v;
}

}  // namespace

namespace cglist {

mc::ProgramValues values() {
  mc::ProgramValues v = mc::partner_list_values();
  v.name = "CGLIST";
  v.print_font_size = 8.5;
  v.title = "＊＊＊＊＊　 取引先区分　一覧表 　＊＊＊＊＊";
  v.tag = "[CGLIST]";
  v.file_close = [] { CLOSE_TRH(); };
  v.title_set = [] {
    KBN_EXEC = 1;
    KBN_END = 9;
    RANGE_CNT = 6;
    FLAG_MARK[0] = rt::cp932("　");
    FLAG_MARK[1] = rt::cp932("○");
  };
  return v;
}

void body() {
  // Single-byte text in the text from fields; all six ranges applied, the fax range
  // included, as the inquiry does.
  mc::CriteriaForm form;
  form.filter_items = RANGE_CNT;
  form.single_byte_from = true;
  mc::criteria_form_set(form);
  mc::PartnerList list;
  list.legend = "(  1: 実行  9: 終了  )";
  list.kinds = {KBN_EXEC};
  list.list = list_values;
  RANGE_INIT();
  KBN_TBL_READ();
  mc::PARTNER_LIST_SCREEN(list);
  VALSET_TRH();
  mc::FILE_OPEN({OPEN_TRH});
  if (FILE_STAT != 0) PRG_ABORT();
  mc::PARTNER_LIST_LOOP(list);
}

}  // namespace cglist
