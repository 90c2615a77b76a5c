// What the two partner lists (the partner list and the category list) share: the screen
// (kind prompt and the criteria screen), the main loop (kind prompt, criteria entry, the
// list print run, back to the kind prompt), and the first two heading lines' advances.
// Each list gives its kind legend, its kinds and the list of the kind chosen.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "masters/common/frame.h"
#include "masters/common/list_run.h"

namespace mc {

struct PartnerList {
  const char* legend = "";           // the kinds offered, the kind prompt's legend (UTF-8)
  std::vector<int16_t> kinds;        // the list kinds (KBN_END, 9, ends the program)
  std::function<ListValues()> list;  // the list of kind PROC_KBN with the current criteria
};

// The screen: cleared, the kind digit's underline, header, kind prompt and legend, the
// criteria screen, "Yes : Enter"; then RANGE_SHOW.
void PARTNER_LIST_SCREEN(const PartnerList& p);

// The main loop; ends the program through the end question. Cursor-up at the run's start
// question goes back to category group 3, slot 1 of the criteria; after a run, the kind
// prompt with the digit and the criteria as they were.
[[noreturn]] void PARTNER_LIST_LOOP(const PartnerList& p);

// The values the partner lists share: 32 rows, "■印刷■", "Ａ４・横", the message and job
// tables, the trap that closes the files. The list adds its name, print font size, title,
// tag, file close and constants.
ProgramValues partner_list_values();

// A list of the partner master in partner-code order (key 0 from the partner-code
// range), filtered by SELECT_CHK, on A4 landscape, HEAD1's tag at column 1 and a 3-digit
// page number. The list adds its layout (and may walk another key).
ListValues partner_list_by_code();

// HEAD1 on print line 4 and HEAD2 on line 6 of a new page, then two lines down (line 9).
void partner_list_heads12();

}  // namespace mc
