// PNG writing through a Cairo image surface.
#include "platform/console/png.h"

#include <cairo.h>

#include <cstdio>
#include <cstring>

namespace console {

bool write_png_file(const std::string& path, const uint32_t* pixels, int w, int h) {
  if (w <= 0 || h <= 0) return false;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return false;
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y)
    std::memcpy(data + static_cast<size_t>(y) * stride, pixels + static_cast<size_t>(y) * w,
                static_cast<size_t>(w) * 4);
  cairo_surface_mark_dirty(s);
  std::string tmp = path + ".tmp";
  bool ok = cairo_surface_write_to_png(s, tmp.c_str()) == CAIRO_STATUS_SUCCESS &&
            std::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(tmp.c_str());
  cairo_surface_destroy(s);
  return ok;
}

}  // namespace console
