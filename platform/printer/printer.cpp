// The printer object: settings, the set-up dialog and the state of one document;
// drawing is handed to the device of the open document.
#include "platform/printer/printer.h"

#include <algorithm>

#include "platform/printer/device.h"
#include "platform/runtime/cp932.h"
#include "platform/runtime/rt_error.h"

namespace prn {
namespace {

// Paper sizes in millimetres as they lie in portrait, with their media names (the names
// print queues take in `-o media=`).
struct Paper {
  // The code the setup's paper is matched against; the values are the paper codes of printer.h
  // (kPaperA4 is 9).
  int code;
  double w_mm, h_mm;
  const char* media;
};
// page_geometry falls back to kPapers[3], so A4 must stay fourth in this table.
constexpr Paper kPapers[] = {
    {1, 215.9, 279.4, "na_letter_8.5x11in"},  // Letter
    {5, 215.9, 355.6, "na_legal_8.5x14in"},   // Legal
    {8, 297, 420, "iso_a3_297x420mm"},        // A3
    {9, 210, 297, "iso_a4_210x297mm"},        // A4
    {11, 148, 210, "iso_a5_148x210mm"},       // A5
    {12, 257, 364, "jis_b4_257x364mm"},       // B4 (JIS)
    {13, 182, 257, "jis_b5_182x257mm"},       // B5 (JIS)
};

bool valid_flag(int16_t f) { return f == 0 || f == -1; }

}  // namespace

PageGeometry page_geometry(int paper, int orient) {
  // Starting from A4 makes an unknown paper code print on A4; a later match in the loop overwrites
  // it.
  Paper p = kPapers[3];
  for (const Paper& q : kPapers)
    if (q.code == paper) p = q;
  double w = p.w_mm, h = p.h_mm;
  // Landscape swaps the sides, so w is always the width of the sheet as it lies.
  if (orient == kLandscape) std::swap(w, h);
  PageGeometry g;
  // Millimetres to points at 72 pt per 25.4 mm: A4 portrait is 210 x 297 mm, which gives 595.276 x
  // 841.89 pt.
  g.paper_w_pt = w * 72.0 / 25.4;
  g.paper_h_pt = h * 72.0 / 25.4;
  // The paper less 4 mm each side, truncated to whole mm: Letter portrait gives 215.9 - 8 = 207.9,
  // so 207 mm.
  g.printable_w_mm = static_cast<int>(w - 8.0);
  g.printable_h_mm = static_cast<int>(h - 8.0);
  g.media = p.media;
  return g;
}

double text_width_twips(std::string_view text, double size) {
  double w = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // A lead byte counts as a double-byte character only when a byte follows it; a lone lead byte
    // at the end counts as single-byte. So "取引先一覧" at 10 pt is 5 x 200 = 1000 twips (50 pt).
    if (rt::is_lead_byte(static_cast<uint8_t>(text[i])) && i + 1 < text.size()) {
      w += size * 20;
      ++i;
    } else {
      w += size * 10;
    }
  }
  return w;
}

Printer::Printer(DeviceFactory factory, SetupDialog dialog)
    : factory_(std::move(factory)), dialog_(std::move(dialog)) {}

Printer::~Printer() { release(); }

void Printer::set_paper_orient(int paper, int orient) {
  // Zero is allowed here because it means "keep the current value"; an unknown positive paper is
  // accepted and later printed as A4.
  if (orient < 0 || orient > 2 || paper < 0) RT_RAISE(5);
  if (paper != 0) setup_.paper = paper;
  if (orient != 0) setup_.orient = orient;
}

bool Printer::setup_dialog() {
  JobSetup choice = setup_;
  // The dialog edits a copy, so Cancel leaves setup_ untouched. The check that follows also holds
  // without a dialog, and it rejects orientation 0.
  if (dialog_ && !dialog_(choice)) return false;
  if (choice.orient < 1 || choice.orient > 2 || choice.paper <= 0) RT_RAISE(5);
  setup_ = choice;
  return true;
}

void Printer::open_device(std::string_view name) {
  if (name != "SETUPPRINTER:" && !name.empty()) RT_RAISE(5);
  // Any open document on the old device is abandoned before the new device is made.
  release();
  device_ = factory_(setup_);
  if (!device_) RT_RAISE(5);
}

void Printer::start_doc(std::string_view name) {
  if (name.size() > 31 || !device_) RT_RAISE(5);
  if (in_doc_) {  // a document left open is given up, not delivered
    device_->abandon();
    device_ = factory_(setup_);
  }
  device_->begin_document(name);
  in_doc_ = true;
  in_page_ = false;
  cur_x_ = cur_y_ = 0;
}

void Printer::end_doc() {
  if (!in_doc_) return;
  // The open page is closed before finish, so the device never finishes with a page still begun.
  if (in_page_) device_->end_page();
  in_page_ = false;
  in_doc_ = false;
  device_->finish();
}

void Printer::release() {
  // Only an open document is abandoned; a finished one was already delivered by finish.
  if (device_ && in_doc_) device_->abandon();
  device_.reset();
  in_doc_ = in_page_ = false;
}

void Printer::set_scale_mode(int mode) {
  if (mode != kScaleTwips) RT_RAISE(5);
}

void Printer::start_page() {
  if (!in_doc_) RT_RAISE(5);
  if (in_page_) device_->end_page();
  device_->begin_page();
  in_page_ = true;
  cur_x_ = cur_y_ = 0;
}

void Printer::end_page() {
  if (!in_page_) return;
  device_->end_page();
  in_page_ = false;
}

Device& Printer::drawing_device() {
  if (!in_doc_) RT_RAISE(5);
  // Drawing without start_page begins a page implicitly. A document with no drawing has no page,
  // so end_doc leaves nothing.
  if (!in_page_) {
    device_->begin_page();
    in_page_ = true;
  }
  return *device_;
}

void Printer::set_font(const Font& font) {
  if (!(font.size > 0) || !valid_flag(font.bold) || !valid_flag(font.italic) ||
      !valid_flag(font.underline) || !valid_flag(font.strikeout))
    RT_RAISE(5);
  font_ = font;
  // Trailing blanks are trimmed; a face of only blanks becomes empty.
  size_t n = font_.face.find_last_not_of(' ');
  font_.face.resize(n == std::string::npos ? 0 : n + 1);
}

void Printer::set_current_pos(double x, double y) {
  cur_x_ = x;
  cur_y_ = y;
}

void Printer::print_text(std::string_view text) {
  Device& d = drawing_device();
  if (!text.empty()) d.text(cur_x_, cur_y_, text, font_, 1, 1);
  // The advance uses the fixed-pitch width rule, not the drawn glyphs.
  cur_x_ += text_width_twips(text, font_.size);
}

void Printer::magnified_text(double x, double y, std::string_view text, int mx, int my) {
  Device& d = drawing_device();
  // Unlike print_text, this leaves the current position unchanged.
  if (mx >= 1 && my >= 1 && !text.empty()) d.text(x, y, text, font_, mx, my);
}

void Printer::line(double x1, double y1, double x2, double y2, bool box, int style) {
  // kCurrentPen is resolved before the range check; width and colour always come from pen_.
  if (style == kCurrentPen) style = pen_.style;
  if (style < 0 || style > kPenNull) RT_RAISE(5);
  Pen p = pen_;
  p.style = style;
  drawing_device().line(x1, y1, x2, y2, box, p);
}

void Printer::circle(double x, double y, double r) {
  if (r < 0) RT_RAISE(5);
  drawing_device().circle(x, y, r, pen_);
}

void Printer::hard_copy(const uint32_t* pixels, int pw, int ph) {
  if (pw <= 0 || ph <= 0) RT_RAISE(5);
  PageGeometry g = page_geometry(setup_.paper, setup_.orient);
  // The printable area in twips. For A4 portrait it is about 11452 x 16384, so an 800 x 600 image
  // scales by min(14.3, 27.3) = 14.3 twips per pixel.
  double area_w = (g.paper_w_pt - 2 * kMarginPt) * 20, area_h = (g.paper_h_pt - 2 * kMarginPt) * 20;
  double scale = std::min(area_w / pw, area_h / ph);
  // A separate device keeps the document open on device_ intact.
  std::unique_ptr<Device> d = factory_(setup_);
  if (!d) RT_RAISE(5);
  d->begin_document("HARDCOPY");
  d->begin_page();
  d->image(0, 0, pw * scale, ph * scale, pixels, pw, ph);
  d->end_page();
  d->finish();
}

void Printer::set_pen(const Pen& pen) {
  // Writing !(width > 0) rejects NaN as well as zero and negative widths.
  if (pen.style < 0 || pen.style > kPenNull || !(pen.width > 0)) RT_RAISE(5);
  pen_ = pen;
}

int Printer::printable_width_mm() const {
  if (dev_w_mm_ > 0) return dev_w_mm_;
  return page_geometry(setup_.paper, setup_.orient).printable_w_mm;
}

int Printer::printable_height_mm() const {
  if (dev_h_mm_ > 0) return dev_h_mm_;
  return page_geometry(setup_.paper, setup_.orient).printable_h_mm;
}

// Any other index reports 0.
int Printer::device_caps(int index) const {
  if (index == kCapHorzSize) return printable_width_mm();
  if (index == kCapVertSize) return printable_height_mm();
  return 0;
}

void Printer::set_pointer(bool busy) {
  if (pointer_hook_) pointer_hook_(busy);
}

}  // namespace prn
