// LCLIST, the address name list: the address name master ZZ-ADR printed on A4 portrait
// paper, one record per band of two lines, selected by a range of prefecture codes and a
// range of municipality numbers entered on its own screen. The program's table of values
// and its body (everything after the common start-up), apart from main so that tests can
// run the program in their own process.
#pragma once

#include "masters/common/frame.h"

namespace lclist {

mc::ProgramValues values();

// RANGE_INIT, SCREEN_DRAW, VALSET_ADR, FILE_OPEN and the main loop; never returns.
void body();

}  // namespace lclist
