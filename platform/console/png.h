// PNG files of 0xRRGGBB pixel buffers (snapshots of the console framebuffer).
#pragma once

#include <cstdint>
#include <string>

namespace console {

// Writes W x H pixels (row by row) as a PNG at PATH (UTF-8), through a temporary file moved
// into place, PATH.tmp. Neither is waited on, written to or replaced when it names
// something other than a regular file (a FIFO, a device, a socket, a directory). Returns
// false on failure, with *WHY (when given) the cause in a few words.
bool write_png_file(const std::string& path, const uint32_t* pixels, int w, int h,
                    std::string* why = nullptr);

}  // namespace console
