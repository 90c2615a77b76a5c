// PNG files of 0xRRGGBB pixel buffers (snapshots of the console framebuffer).
#pragma once

#include <cstdint>
#include <string>

namespace console {

// Writes W x H pixels (row by row) as a PNG at PATH (UTF-8), through a new temporary file of
// its own beside it (rt::write_new_file_beside) renamed into place, so that nothing planted
// at a temporary name is written. PATH is not replaced when it names something other than
// a regular file (a symbolic link, a FIFO, a device, a socket, a directory). Returns false
// on failure, with *WHY (when given) the cause in a few words.
bool write_png_file(const std::string& path, const uint32_t* pixels, int w, int h,
                    std::string* why = nullptr);

}  // namespace console
