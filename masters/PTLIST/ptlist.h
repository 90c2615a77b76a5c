// PTLIST, the partner list: the partner master ZZ-TRH printed on A4 landscape paper, one
// partner per line with every field and the names of its address, in partner-code order
// (kind 1) or address-code order (kind 2), selected by the partner criteria. The
// program's table of values and its body (everything after the common start-up), apart
// from main so that tests can run the program in their own process.
#pragma once

#include "masters/common/frame.h"

namespace ptlist {

mc::ProgramValues values();

// RANGE_INIT, KBN_TBL_READ, the screen, VALSET_TRH, VALSET_ADR, FILE_OPEN and the main
// loop; never returns.
void body();

}  // namespace ptlist
