// The printer object of the programs: PDF jobs in the print directory or on a print
// queue, the set-up panel on the console, the hourglass pointer of the console, and the
// console's screen hard copy printed through it while it exists.
#pragma once

#include <memory>

#include "platform/printer/printer.h"

namespace prn {

std::unique_ptr<Printer> make_page_printer();

}  // namespace prn
