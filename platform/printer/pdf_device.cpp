// Cairo drawing into a PDF stream, page by page; the stream goes to an OutputFile.
#include "platform/printer/pdf_device.h"

#include <cairo-pdf.h>
#include <iconv.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/printer/fontmap.h"
#include "platform/printer/output.h"
#include "platform/runtime/cp932.h"
#include "platform/runtime/rt_error.h"

namespace prn {
namespace {

// There are 20 twips to a point: 1440 twips are 72 pt, one inch.
constexpr double kTwip = 1.0 / 20.0;  // points per twip

// CP932 -> UTF-8 with one converter kept open; bytes that are not CP932 (a lone lead
// byte) are dropped.
class Utf8Converter {
 public:
  // When iconv_open fails, cd_ holds (iconv_t)-1, and the destructor skips closing it.
  Utf8Converter() : cd_(iconv_open("UTF-8", "CP932")) {}
  ~Utf8Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  // Returns a reference to its own buffer, which the next call overwrites. A CP932 character of
  // one or two bytes becomes at most three UTF-8 bytes, so three bytes per input byte always
  // suffices.
  const std::string& operator()(std::string_view in) {
    out_.resize(in.size() * 3 + 4);
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char* dst = out_.data();
    size_t room = out_.size();
    // Clears any shift state left by an earlier call.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    while (left > 0) {
      // For any error but E2BIG, it skips one input byte and goes on converting.
      if (iconv(cd_, &src, &left, &dst, &room) == static_cast<size_t>(-1)) {
        if (errno == E2BIG) break;
        ++src;  // skip the byte that is not CP932
        --left;
      }
    }
    // Trims the buffer to the bytes actually written.
    out_.resize(static_cast<size_t>(dst - out_.data()));
    return out_;
  }

 private:
  iconv_t cd_;
  std::string out_;
};

// A device is used in this order: begin_document, pages, then finish or abandon. Cairo hands the
// PDF bytes to write_cb, which gathers them in buf_ and passes them on to out_ in 64 KiB pieces.
class PdfDevice : public Device {
 public:
  PdfDevice(const JobSetup& setup, const std::string& dir, std::string* last_output,
            RefusedHook on_refused)
      : setup_(setup),
        geo_(page_geometry(setup.paper, setup.orient)),
        out_(dir),
        last_output_(last_output),
        on_refused_(std::move(on_refused)) {
    // *last_output is set only when a file is published, so a job that is dropped, empty or sent
    // to a queue leaves it empty.
    if (last_output_) last_output_->clear();
  }
  ~PdfDevice() override { close_surface(); }

  void begin_document(std::string_view name) override {
    name_ = name;
    surface_ = cairo_pdf_surface_create_for_stream(&PdfDevice::write_cb, this, geo_.paper_w_pt,
                                                   geo_.paper_h_pt);
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, rt::utf8(name).c_str());
    cr_ = cairo_create(surface_);
    // Moves the origin by the margin, so device coordinates count from the top-left of the
    // printable area.
    cairo_translate(cr_, kMarginPt, kMarginPt);
    cairo_set_source_rgb(cr_, 0, 0, 0);
  }

  void begin_page() override {
    cairo_pdf_surface_set_size(surface_, geo_.paper_w_pt, geo_.paper_h_pt);
  }

  // The pending run is drawn before show_page, so it lands on this page and not the next.
  void end_page() override {
    flush_text();
    cairo_show_page(cr_);
    ++pages_;
  }

  // Plain text is gathered into one run of positioned glyphs per font and drawn when
  // anything else comes (another font, magnified text, a line, the page end): one
  // drawing operation per run instead of one per character keeps long pages fast.
  void text(double x, double y, std::string_view text, const Font& font, int mx, int my) override {
    const PrintFace& pf = print_face(font.face);
    // Faces are cached per name, so an equal pointer means the same font. Either a new face or a
    // new size ends the current run.
    if (pf.face != face_ || font.size != size_) {
      flush_text();
      cairo_set_font_face(cr_, pf.face);
      cairo_set_font_size(cr_, font.size);
      face_ = pf.face;
      size_ = font.size;
    }
    const std::string& s = utf8_(text);
    // The baseline lies this many points below the cell top. For example, 0.88 × 10 pt gives 8.8
    // pt.
    double ascent = pf.ascent * font.size;
    if (mx == 1 && my == 1) {
      append_run(x * kTwip, y * kTwip + ascent, s);
      return;
    }
    // Magnified text is drawn at once. Translating before scaling keeps the top-left at (x, y),
    // while the ascent and the glyphs stretch by mx and my.
    flush_text();
    set_color(0);
    cairo_save(cr_);
    cairo_translate(cr_, x * kTwip, y * kTwip);
    cairo_scale(cr_, mx, my);
    cairo_move_to(cr_, 0, ascent);
    cairo_show_text(cr_, s.c_str());
    cairo_restore(cr_);
  }

  void line(double x1, double y1, double x2, double y2, bool box, const Pen& pen) override {
    flush_text();
    if (!set_pen(pen)) return;
    // Taking the lower corner and absolute sizes makes any pair of opposite corners give the same
    // box.
    if (box) {
      cairo_rectangle(cr_, std::min(x1, x2) * kTwip, std::min(y1, y2) * kTwip,
                      std::fabs(x2 - x1) * kTwip, std::fabs(y2 - y1) * kTwip);
    } else {
      cairo_move_to(cr_, x1 * kTwip, y1 * kTwip);
      cairo_line_to(cr_, x2 * kTwip, y2 * kTwip);
    }
    cairo_stroke(cr_);
  }

  void circle(double x, double y, double r, const Pen& pen) override {
    flush_text();
    if (!set_pen(pen)) return;
    // Starts the arc on its own, so no line is drawn from the current point to the start of the
    // circle.
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, x * kTwip, y * kTwip, r * kTwip, 0, 2 * M_PI);
    cairo_stroke(cr_);
  }

  void image(double x, double y, double w, double h, const uint32_t* pixels, int pw,
             int ph) override {
    flush_text();
    // RGB24 uses 4 bytes per pixel, so 0xRRGGBB words copy as they are. The stride can exceed pw ×
    // 4, so rows are copied one at a time.
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, pw);
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pw, ph);
    cairo_surface_flush(img);
    unsigned char* data = cairo_image_surface_get_data(img);
    for (int r = 0; r < ph; ++r)
      std::memcpy(data + static_cast<size_t>(r) * stride, pixels + static_cast<size_t>(r) * pw,
                  static_cast<size_t>(pw) * 4);
    cairo_surface_mark_dirty(img);
    cairo_save(cr_);
    cairo_translate(cr_, x * kTwip, y * kTwip);
    // Maps pw × ph pixels onto w × h twips. For example, w = 1440 and pw = 640 give 72/640 pt per
    // pixel.
    cairo_scale(cr_, w * kTwip / pw, h * kTwip / ph);
    cairo_set_source_surface(cr_, img, 0, 0);
    // Nearest-neighbour filtering keeps each pixel a sharp block.
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
    cairo_paint(cr_);
    cairo_restore(cr_);
    cairo_surface_destroy(img);
    // A value no 0xRRGGBB colour equals, so the next set_color installs its colour again.
    color_ = 0xFFFFFFFF;  // the source was replaced
  }

  // Closing the surface makes Cairo write out the rest of the PDF through write_cb before errors
  // are checked. A write failure raises run-time error 61. A document with no pages is dropped.
  // When the queue refuses a job, the file is published and reported on stderr and through the
  // hook.
  void finish() override {
    close_surface();
    if (write_failed_) RT_RAISE(61);
    if (pages_ == 0) {  // nothing to print
      out_.discard();
      return;
    }
    flush();
    if (write_failed_) RT_RAISE(61);
    if (!setup_.queue.empty()) {
      std::string why;
      if (send_to_queue(setup_.queue, rt::utf8(name_), geo_.media, out_.fd(), &why)) {
        out_.discard();
        return;
      }
      std::string path = out_.publish(name_);
      std::fprintf(stderr, "print queue %s: %s; the document is kept as %s\n", setup_.queue.c_str(),
                   why.c_str(), path.c_str());
      if (last_output_) *last_output_ = path;
      if (on_refused_) on_refused_(setup_.queue, why, path);
      return;
    }
    std::string path = out_.publish(name_);
    if (last_output_) *last_output_ = path;
  }

  void abandon() override {
    abandoned_ = true;
    run_glyphs_.clear();
    close_surface();
    out_.discard();
  }

 private:
  // After abandon(), the bytes Cairo still writes while its surface closes are dropped. Returning
  // WRITE_ERROR puts the surface into an error status, which close_surface then notes.
  static cairo_status_t write_cb(void* self, const unsigned char* data, unsigned int n) {
    auto* d = static_cast<PdfDevice*>(self);
    if (d->abandoned_) return CAIRO_STATUS_SUCCESS;
    d->buf_.append(reinterpret_cast<const char*>(data), n);
    if (d->buf_.size() >= (1u << 16)) d->flush();
    return d->write_failed_ ? CAIRO_STATUS_WRITE_ERROR : CAIRO_STATUS_SUCCESS;
  }

  void flush() {
    // The buffer is cleared even when the write fails. write_failed_ stays set from then on.
    if (!buf_.empty() && !out_.write_all(buf_.data(), buf_.size())) write_failed_ = true;
    buf_.clear();
  }

  // Returns at once when no surface is open, so the destructor can call it after finish or
  // abandon. The context is destroyed before the surface is finished.
  void close_surface() {
    if (!surface_) return;
    cairo_destroy(cr_);
    cairo_surface_finish(surface_);
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) write_failed_ = true;
    cairo_surface_destroy(surface_);
    cr_ = nullptr;
    surface_ = nullptr;
  }

  // Adds UTF8 drawn from the baseline point (X, Y) to the run of glyphs.
  void append_run(double x, double y, const std::string& utf8) {
    // text_to_glyphs places the glyphs at absolute positions from (x, y). The clusters tie glyphs
    // to their text, so the PDF keeps text that can be extracted. When conversion fails, the text
    // is dropped.
    if (utf8.empty()) return;
    cairo_glyph_t* glyphs = nullptr;
    int n_glyphs = 0;
    cairo_text_cluster_t* clusters = nullptr;
    int n_clusters = 0;
    cairo_text_cluster_flags_t flags;
    if (cairo_scaled_font_text_to_glyphs(cairo_get_scaled_font(cr_), x, y, utf8.data(),
                                         static_cast<int>(utf8.size()), &glyphs, &n_glyphs,
                                         &clusters, &n_clusters, &flags) != CAIRO_STATUS_SUCCESS)
      return;
    run_glyphs_.insert(run_glyphs_.end(), glyphs, glyphs + n_glyphs);
    run_clusters_.insert(run_clusters_.end(), clusters, clusters + n_clusters);
    run_utf8_ += utf8;
    cairo_glyph_free(glyphs);
    cairo_text_cluster_free(clusters);
  }

  // Draws the run of glyphs gathered so far, keeping its text for extraction.
  void flush_text() {
    // Flags 0 mean the clusters run forward through the text.
    if (!run_glyphs_.empty()) {
      set_color(0);
      cairo_show_text_glyphs(cr_, run_utf8_.data(), static_cast<int>(run_utf8_.size()),
                             run_glyphs_.data(), static_cast<int>(run_glyphs_.size()),
                             run_clusters_.data(), static_cast<int>(run_clusters_.size()),
                             static_cast<cairo_text_cluster_flags_t>(0));
    }
    run_glyphs_.clear();
    run_clusters_.clear();
    run_utf8_.clear();
  }

  // Skips redundant source changes. color_ starts at 0, which matches the black source set in
  // begin_document.
  void set_color(uint32_t rgb) {
    if (rgb == color_) return;
    cairo_set_source_rgb(cr_, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                         (rgb & 0xFF) / 255.0);
    color_ = rgb;
  }

  // Sets up the pen; false for the invisible pen.
  bool set_pen(const Pen& pen) {
    // Dash lengths are in points and do not grow with the pen width.
    static const double kDash[] = {4, 2};
    static const double kDot[] = {1, 1.5};
    static const double kDashDot[] = {4, 1.5, 1, 1.5};
    static const double kDashDotDot[] = {4, 1.5, 1, 1.5, 1, 1.5};
    switch (pen.style) {
      case console::kDash: cairo_set_dash(cr_, kDash, 2, 0); break;
      case console::kDot: cairo_set_dash(cr_, kDot, 2, 0); break;
      case console::kDashDot: cairo_set_dash(cr_, kDashDot, 4, 0); break;
      case console::kDashDotDot: cairo_set_dash(cr_, kDashDotDot, 6, 0); break;
      case console::kInvisible: return false;
      default: cairo_set_dash(cr_, nullptr, 0, 0); break;
    }
    set_color(pen.color);
    // The pen width is given in twips and converted to points here.
    cairo_set_line_width(cr_, pen.width * kTwip);
    return true;
  }

  JobSetup setup_;
  PageGeometry geo_;
  OutputFile out_;
  std::string* last_output_;
  RefusedHook on_refused_;
  std::string name_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  cairo_font_face_t* face_ = nullptr;
  double size_ = 0;
  uint32_t color_ = 0;
  int pages_ = 0;
  std::string buf_;
  bool write_failed_ = false;
  bool abandoned_ = false;
  Utf8Converter utf8_;
  std::vector<cairo_glyph_t> run_glyphs_;
  std::vector<cairo_text_cluster_t> run_clusters_;
  std::string run_utf8_;
};

}  // namespace

// Builds the PDF device. Opening its OutputFile can raise run-time error 76 or 75.
std::unique_ptr<Device> make_pdf_device(const JobSetup& setup, const std::string& dir,
                                        std::string* last_output, RefusedHook on_refused) {
  return std::make_unique<PdfDevice>(setup, dir, last_output, std::move(on_refused));
}

}  // namespace prn
