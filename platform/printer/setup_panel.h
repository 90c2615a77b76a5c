// The printer set-up panel: a small modal box in the middle of the console with the
// destination (a PDF file in the print directory, or a print queue that `lpstat` lists),
// the paper (A3, A4, B4, B5) and the orientation. Up and Down choose a line, Left, Right
// and Space change its value, Enter accepts (OK), ESC cancels. The screen under the box
// comes back as it was. It reads keys like any other screen, so key scripts drive it.
#pragma once

#include <string>
#include <vector>

#include "platform/printer/printer.h"

namespace prn {

// Shows the panel for SETUP with QUEUES as the destinations besides the PDF file.
// Returns true on Enter (SETUP then holds the choice), false on ESC (SETUP unchanged).
bool run_setup_panel(JobSetup& setup, const std::vector<std::string>& queues);

// The set-up dialog of the programs: the panel with the queues `lpstat` lists now.
bool console_setup_dialog(JobSetup& setup);

}  // namespace prn
