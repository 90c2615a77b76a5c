// PNG files of 0xRRGGBB pixel buffers (snapshots of the console framebuffer).
#pragma once

#include <cstdint>
#include <string>

namespace console {

// Writes W x H pixels (row by row) as a PNG at PATH (UTF-8), through a temporary file moved
// into place. Returns false on failure.
bool write_png_file(const std::string& path, const uint32_t* pixels, int w, int h);

}  // namespace console
