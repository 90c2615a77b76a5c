// PTLIST's main module: its values, and its list in the two orders: headings, page frame,
// the address look-up and the record line for the list print run. The screen, the main
// loop and the criteria are the partner lists' (masters/common/partner_list.h).
#include "masters/PTLIST/ptlist.h"

#include <algorithm>
#include <array>

#include "masters/common/criteria.h"
#include "masters/common/kbn_table.h"
#include "masters/common/mnt_cycle.h"
#include "masters/common/partner_list.h"
#include "platform/runtime/cp932.h"
#include "renkit/renkit.h"

namespace {

// Processing kinds (TITLE_SET): the two orders of the list.
int16_t KBN_BY_CODE = 1, KBN_BY_ADR = 2;

constexpr int kHeadWidth = 216;
constexpr int32_t kMaxLines = 62, kLineStep = 1;
constexpr size_t kKanaBytes = 16, kPhoneBytes = 18;

// Print fields of the partner being printed, made by ADR_LOOKUP (CP932).
std::string LIST_KANA, LIST_TEL, LIST_FAX, LIST_ADRCD, LIST_PREF, LIST_CITY;

// The record line: each field and its print column in kind 1 and kind 2 (index 0 unused).
struct LineField {
  const std::string* value;
  std::array<int, 3> col;
};
const LineField kLineFields[] = {
    {&TRH_CD, {0, 1, 77}},      {&LIST_KANA, {0, 9, 85}},   {&TRH_NAME, {0, 27, 103}},
    {&TRH_RNAME, {0, 69, 145}}, {&TRH_ZIP, {0, 91, 167}},   {&LIST_ADRCD, {0, 101, 1}},
    {&LIST_PREF, {0, 109, 9}},  {&LIST_CITY, {0, 118, 18}}, {&TRH_ADDR, {0, 135, 35}},
    {&LIST_TEL, {0, 177, 177}}, {&LIST_FAX, {0, 197, 197}},
};

// The column captions of HEAD3 and their columns in kind 1 and kind 2; a caption begins at
// the vertical line of its column.
struct Caption {
  const char* text;
  std::array<int, 3> col;
};
const Caption kCaptions[] = {
    {" コード ", {0, 0, 76}},
    {" ＜  カナ索引  ＞ ", {0, 8, 84}},
    {" ＜ －－－  取  引  先  名  称  －－－ ＞ ", {0, 26, 102}},
    {" ＜ 取引先名・略称 ＞ ", {0, 68, 144}},
    {" 郵便番号 ", {0, 90, 166}},
    {" 住所CD ", {0, 100, 0}},
    {" ＜ －－－－－－－－－－－－  住　　所  －－－－－－－－－－－－ ＞ ", {0, 108, 8}},
    {" ＜－ 電話番号 －＞ ", {0, 176, 176}},
    {" ＜－ FAX 番号 －＞ ", {0, 196, 196}},
};

// The verticals of the page frame (from line 8 to 75) that differ by kind, then those of both.
const std::array<std::array<int, 6>, 3> kVerticals = {
    {{}, {8, 26, 68, 90, 100, 108}, {8, 76, 84, 102, 144, 166}}};
constexpr int kVerticalsBoth[] = {176, 196};

// Looks up the names of the partner's address (any status but 0 leaves them blank, without
// a word) and makes the print fields.
void ADR_LOOKUP() {
  LIST_KANA = rt::fit_width(TRH_KANA, kKanaBytes);
  LIST_TEL = rt::fit_width(TRH_TEL, kPhoneBytes);
  LIST_FAX = rt::fit_width(TRH_FAX, kPhoneBytes);
  CLR_ADR();
  ADR_CD = TRH_ADRCD;
  FILE_OP = BTR_GET_EQUAL;
  FILE_KEYNO = ADR_KEY0;
  FILE_STAT = GET_ADR(ADR_CD, FILE_OP, FILE_KEYNO);
  if (FILE_STAT == BST_OK) REC_ADR();
  LIST_PREF = ADR_PREF;
  LIST_CITY = ADR_CITY;
  LIST_ADRCD = TRH_PREFCD + "-" + TRH_CITYCD;
}

mc::ListValues list_values() {
  const int kind = PROC_KBN == KBN_BY_ADR ? 2 : 1;
  mc::ListValues v = mc::partner_list_by_code();
  if (kind == 2) {  // key 2: address code and partner code
    v.key_no = TRH_KEY2;
    v.record_key = [] { return TRH_ADRCD + TRH_CD; };
    v.key_from = RANGE_FROM[3] + RANGE_FROM[1];
    v.key_to = RANGE_TO[3] + RANGE_TO[1];
  }
  v.max_lines = kMaxLines;
  v.line_step = kLineStep;
  v.head_width = kHeadWidth;
  v.date_col = 170;
  v.time_col = 190;
  v.page_label_col = 208;
  v.page_col = 212;
  v.head2 = {{69, rt::cp932("＊＊＊＊＊　 取引先名マスター  一覧表 　＊＊＊＊＊")},
             {170, rt::cp932(kind == 1 ? "[ 取引先名ＣＤ順 ]" : "[ 住所名称ＣＤ順 ]")}};
  for (const Caption& c : kCaptions) v.head3.push_back({c.col[kind], rt::cp932(c.text)});
  v.page_frame = [kind] {
    PRN_LINE_BOX(0, 3, 216, 75, 0);
    PRN_LINE(0, 8, 216, 8, 0);
    for (int y = 11; y <= 74; ++y) PRN_LINE(0, y, 216, y, 0);
    for (int x : kVerticals[kind]) PRN_LINE(x, 8, x, 75, 0);
    for (int x : kVerticalsBoth) PRN_LINE(x, 8, x, 75, 0);
  };
  v.page_heads = [] {
    mc::partner_list_heads12();
    PRN_STR(0, 1, mc::HEAD3);  // line 9
    PRN_LF(2);                 // the first record on line 12
  };
  // The fields left to right, the fax last with the advance to the next line.
  std::vector<const LineField*> order;
  for (const LineField& f : kLineFields) order.push_back(&f);
  std::stable_sort(order.begin(), order.end(), [kind](const LineField* a, const LineField* b) {
    return a->col[kind] < b->col[kind];
  });
  v.line_print = [kind, order] {
    ADR_LOOKUP();
    for (size_t i = 0; i < order.size(); ++i)
      PRN_STR(static_cast<float>(order[i]->col[kind]), i + 1 == order.size() ? 1 : 0,
              *order[i]->value);
  };
  return v;
}

}  // namespace

namespace ptlist {

mc::ProgramValues values() {
  mc::ProgramValues v = mc::partner_list_values();
  v.name = "PTLIST";
  v.print_font_size = 7.5;
  v.title = "＊＊＊＊　取引先名マスター  一覧表　＊＊＊＊";
  v.tag = "[PTLIST]";
  v.file_close = [] {
    CLOSE_TRH();
    CLOSE_ADR();
  };
  v.title_set = [] {
    KBN_BY_CODE = 1;
    KBN_BY_ADR = 2;
    KBN_END = 9;
    RANGE_CNT = 6;
  };
  return v;
}

void body() {
  // The partner list applies all six ranges, the fax range included, as the inquiry does.
  mc::CriteriaForm form;
  form.filter_items = RANGE_CNT;
  mc::criteria_form_set(form);
  mc::PartnerList list;
  list.legend = "(  1: 取引先ＣＤ順  2: 住所ＣＤ順  9: 終了  )";
  list.kinds = {KBN_BY_CODE, KBN_BY_ADR};
  list.list = list_values;
  RANGE_INIT();
  KBN_TBL_READ();
  mc::PARTNER_LIST_SCREEN(list);
  VALSET_TRH();
  VALSET_ADR();
  mc::FILE_OPEN({OPEN_TRH, OPEN_ADR});
  if (FILE_STAT != 0) PRG_ABORT();
  mc::PARTNER_LIST_LOOP(list);
}

}  // namespace ptlist
