// CGLIST, the partner category list: the 30 category flags of the partners in ZZ-TRH
// printed as a grid on A4 landscape paper, one partner per line, under the category names
// written vertically; partners selected by the partner criteria, in partner-code order.
// The program's table of values and its body (everything after the common start-up), apart
// from main so that tests can run the program in their own process.
#pragma once

#include "masters/common/frame.h"

namespace cglist {

mc::ProgramValues values();

// RANGE_INIT, KBN_TBL_READ, the screen, VALSET_TRH, FILE_OPEN and the main loop; never
// returns.
void body();

}  // namespace cglist
