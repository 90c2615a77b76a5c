// PNG writing through a Cairo image surface, to regular files only.
#include "platform/console/png.h"

#include <cairo.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/runtime/process.h"

namespace console {

namespace {

// Cairo's write callback. FILE is the stream from write_new_file_beside, and a short fwrite
// becomes CAIRO_STATUS_WRITE_ERROR, which stops the PNG stream.
cairo_status_t to_file(void* file, const unsigned char* data, unsigned int n) {
  return std::fwrite(data, 1, n, static_cast<std::FILE*>(file)) == n ? CAIRO_STATUS_SUCCESS
                                                                     : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

bool write_png_file(const std::string& path, const uint32_t* pixels, int w, int h,
                    std::string* why) {
  auto fail = [why](const std::string& text) {
    if (why) *why = text;
    return false;
  };
  if (w <= 0 || h <= 0) return fail("no pixels");
  // The rename would put the picture in place of whatever is there, a symbolic link too.
  if (const unsigned other = rt::other_file_type(path))
    return fail(rt::open_failure_text(EINVAL, other));
  std::string tmp, text;
  std::FILE* f = rt::write_new_file_beside(path, &tmp, &text);
  if (!f) return fail(text);
  // RGB24 keeps each pixel in a 32-bit word with its top byte unused, so 0xRRGGBB values copy in
  // unchanged.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_status_t status = cairo_surface_status(s);
  if (status == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    // Cairo's stride may exceed w * 4, so the rows are copied one by one.
    for (int y = 0; y < h; ++y)
      std::memcpy(data + static_cast<size_t>(y) * stride, pixels + static_cast<size_t>(y) * w,
                  static_cast<size_t>(w) * 4);
    cairo_surface_mark_dirty(s);
    status = cairo_surface_write_to_png_stream(s, to_file, f);
  }
  cairo_surface_destroy(s);
  if (status != CAIRO_STATUS_SUCCESS) text = cairo_status_to_string(status);
  // The first cause wins: a Cairo error is kept over a close error, and either one skips the
  // rename.
  if (std::fclose(f) != 0 && text.empty()) text = std::strerror(errno);
  if (text.empty() && std::rename(tmp.c_str(), path.c_str()) != 0) text = std::strerror(errno);
  if (text.empty()) return true;
  // On any failure the temporary file is removed, so PATH keeps whatever it held before.
  std::remove(tmp.c_str());
  return fail(text);
}

}  // namespace console
