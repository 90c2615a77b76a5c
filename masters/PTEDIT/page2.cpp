// PTEDIT page 2: the thirty category flags, three columns of ten named from the category
// table, reached through the next-screen question and left to the confirmation.
#include "masters/common/frame.h"
#include "masters/common/kbn_table.h"
#include "masters/common/mnt_cycle.h"
#include "masters/common/screen.h"
#include "masters/PTEDIT/ptedit.h"
#include "renkit/renkit.h"

namespace {

// One column of the page: its record slots, its names and its cells.
struct FlagColumn {
  std::array<std::string, 11>* flags;
  const std::array<std::string, 11>* names;
  int name_col, colon_col, flag_col;
};

const FlagColumn& column(int group) {
  static const FlagColumn cols[3] = {{&TRH_KBN1, &KBN_NAME1, 10, 24, 27},
                                     {&TRH_KBN2, &KBN_NAME2, 32, 46, 49},
                                     {&TRH_KBN3, &KBN_NAME3, 54, 68, 71}};
  return cols[group - 1];
}

}  // namespace

void PAGE2_DRAW() {
  mc::screen_clear_graphics();
  CRT_LINE_BOX(0, 0, G_CRT_COLS, G_CRT_ROWS, 0);
  for (int row = 14; row <= 24; ++row) mc::screen_put(0, row, std::string(79, ' '));
  UPPER_LINES_DRAW();
  // Each name is printed whole, then the ":" 14 columns on overprints a longer one.
  for (int i = 1; i <= 10; ++i)
    for (int g = 1; g <= 3; ++g) {
      const FlagColumn& c = column(g);
      mc::screen_put_name(c.name_col, 13 + i, (*c.names)[i]);
      mc::screen_put(c.colon_col, 13 + i, ":");
    }
}

void FLAGS_SHOW() {
  for (int i = 1; i <= 10; ++i)
    for (int g = 1; g <= 3; ++g) mc::screen_put(column(g).flag_col, 13 + i, (*column(g).flags)[i]);
}

namespace ptedit {

Step NEXT_SCREEN() {
  for (;;) {
    RET_KEY = SURE_MOV_NXT();
    if (RET_KEY == KC_UP) return PROC_KBN == KBN_DEL ? Step::kToKey : Step::kFax;
    if (RET_KEY == KC_ENTER) break;
  }
  PAGE2_DRAW();
  if (PROC_KBN == KBN_ADD) return Step::kFlags1;
  FLAGS_SHOW();
  return PROC_KBN == KBN_CHG ? Step::kFlags1 : Step::kToConfirm;
}

Step FLAG_INPUT(int group) {
  const FlagColumn& c = column(group);
  int i = 1;
  while (i <= 10) {
    RET_KEY =
        CODE((*c.flags)[i], static_cast<int16_t>(c.flag_col), static_cast<int16_t>(13 + i), 0, 1);
    if (RET_KEY == KC_UP) {
      if (i > 1) {
        --i;
        continue;
      }
      if (group > 1) return group == 2 ? Step::kFlags1 : Step::kFlags2;
      PAGE1_DRAW();
      ADR_NAME_SHOW();
      return Step::kNextScreen;
    }
    if (RET_KEY == KC_ENTER || RET_KEY == KC_DOWN) ++i;
  }
  return group == 1 ? Step::kFlags2 : group == 2 ? Step::kFlags3 : Step::kToConfirm;
}

}  // namespace ptedit
