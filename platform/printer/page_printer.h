// The printer object of the programs: PDF jobs in the print directory or on a print
// queue, the set-up panel on the console, the hourglass pointer of the console, the
// console's screen hard copy printed through it while it exists, and a notice on the
// message line, waiting for a key, when the queue does not take a job.
#pragma once

#include <memory>

#include "platform/printer/printer.h"

namespace prn {

std::unique_ptr<Printer> make_page_printer();

}  // namespace prn
