// The PDF device: a print job drawn through Cairo into a PDF with its fonts embedded.
// A finished job with at least one page is named in the print directory, or handed
// to the chosen print queue (and kept in the print directory when the queue refuses
// it, so nothing is lost); a job given up or without pages leaves nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/printer/device.h"

namespace prn {

// Told when the chosen queue did not take a finished job: the queue, the reason in one
// line, and the path (UTF-8) the document was kept under.
using RefusedHook =
    std::function<void(const std::string& queue, const std::string& why, const std::string& kept)>;

// A device for SETUP writing into DIR (default: the print directory). LAST_OUTPUT, when
// given, receives the path of each published PDF ("" when nothing was published).
// A job the queue does not take is kept, reported on standard error and to ON_REFUSED.
std::unique_ptr<Device> make_pdf_device(const JobSetup& setup, const std::string& dir,
                                        std::string* last_output = nullptr,
                                        RefusedHook on_refused = nullptr);

}  // namespace prn
