// The recording device and the recording printer object.
#include "platform/printer/recording.h"

#include <cstdio>

#include "platform/printer/device.h"
#include "platform/runtime/cp932.h"

namespace prn {
namespace {

// Turns each device call into one `Op` appended to the shared log and draws nothing. It keeps the
// setup it was made with only so that `begin_document` can log it.
class RecordingDevice : public Device {
 public:
  // The log is shared with the test and with the devices of later jobs, so every job appends to
  // the same `ops`.
  RecordingDevice(std::shared_ptr<Recording> log, const JobSetup& setup)
      : log_(std::move(log)), setup_(setup) {}

  void begin_document(std::string_view name) override {
    Op op{Op::Kind::kBeginDoc};
    op.text = name;
    op.setup = setup_;
    log_->add(op);
  }
  void begin_page() override { log_->add(Op{Op::Kind::kBeginPage}); }
  void end_page() override { log_->add(Op{Op::Kind::kEndPage}); }
  void text(double x, double y, std::string_view text, const Font& font, int mx, int my) override {
    Op op{Op::Kind::kText};
    op.x1 = x;
    op.y1 = y;
    op.text = text;
    op.font = font;
    op.mx = mx;
    op.my = my;
    log_->add(op);
  }
  void line(double x1, double y1, double x2, double y2, bool box, const Pen& pen) override {
    // Lines and boxes come through the same call; the box flag picks the kind.
    Op op{box ? Op::Kind::kBox : Op::Kind::kLine};
    op.x1 = x1;
    op.y1 = y1;
    op.x2 = x2;
    op.y2 = y2;
    op.pen = pen;
    log_->add(op);
  }
  void circle(double x, double y, double r, const Pen& pen) override {
    Op op{Op::Kind::kCircle};
    op.x1 = x;
    op.y1 = y;
    // A circle has no second point, so its radius goes into `x2`.
    op.x2 = r;
    op.pen = pen;
    log_->add(op);
  }
  // The recording keeps where an image went and its size in pixels, not the pixels.
  void image(double x, double y, double w, double h, const uint32_t* /* pixels */, int pw,
             int ph) override {
    Op op{Op::Kind::kImage};
    op.x1 = x;
    op.y1 = y;
    op.x2 = w;
    op.y2 = h;
    // The pixel size goes into the magnification fields, as documented on `Op`.
    op.mx = pw;
    op.my = ph;
    log_->add(op);
  }
  void finish() override { log_->add(Op{Op::Kind::kFinish}); }
  void abandon() override { log_->add(Op{Op::Kind::kAbandon}); }

 private:
  std::shared_ptr<Recording> log_;
  JobSetup setup_;
};

// The "?" after the switch is reached only by a value outside the listed kinds.
const char* kind_name(Op::Kind k) {
  switch (k) {
    case Op::Kind::kBeginDoc: return "begin-doc";
    case Op::Kind::kBeginPage: return "begin-page";
    case Op::Kind::kEndPage: return "end-page";
    case Op::Kind::kText: return "text";
    case Op::Kind::kLine: return "line";
    case Op::Kind::kBox: return "box";
    case Op::Kind::kCircle: return "circle";
    case Op::Kind::kFinish: return "finish";
    case Op::Kind::kAbandon: return "abandon";
    case Op::Kind::kPointer: return "pointer";
    case Op::Kind::kImage: return "image";
  }
  return "?";
}

}  // namespace

// The numbers go through a 200-byte buffer, where `snprintf` cuts anything longer, but the text
// and the document name are appended after it. They are converted from CP932 to UTF-8 and are
// never cut.
std::string Op::str() const {
  char buf[200];
  switch (kind) {
    case Kind::kText:
      std::snprintf(buf, sizeof buf, "text (%g, %g) size %g x%d y%d \"", x1, y1, font.size, mx, my);
      return buf + rt::utf8(text) + "\"";
    case Kind::kLine:
    case Kind::kBox:
      std::snprintf(buf, sizeof buf, "%s (%g, %g)-(%g, %g) style %d", kind_name(kind), x1, y1, x2,
                    y2, pen.style);
      return buf;
    case Kind::kCircle:
      std::snprintf(buf, sizeof buf, "circle (%g, %g) r %g", x1, y1, x2);
      return buf;
    case Kind::kImage:
      std::snprintf(buf, sizeof buf, "image (%g, %g) %g x %g of %d x %d px", x1, y1, x2, y2, mx,
                    my);
      return buf;
    case Kind::kBeginDoc: return std::string("begin-doc \"") + rt::utf8(text) + "\"";
    case Kind::kPointer: return busy ? "pointer busy" : "pointer normal";
    // Begin-page, end-page, finish and abandon carry no data, so their name alone is the line.
    default: return kind_name(kind);
  }
}

std::vector<Op> Recording::of(Op::Kind kind) const {
  std::vector<Op> out;
  for (const Op& op : ops)
    if (op.kind == kind) out.push_back(op);
  return out;
}

// The callback runs after the push, so it already sees the operation as the last entry of `ops`.
void Recording::add(Op op) {
  ops.push_back(std::move(op));
  if (on_op) on_op(ops.back());
}

std::string Recording::dump() const {
  std::string s;
  for (const Op& op : ops) s += op.str() + "\n";
  return s;
}

// Each job the printer opens gets a new recording device on the same log. The pointer hook logs
// busy and normal changes in between, so the pointer shows up in order with the drawing. A null
// dialog is passed through unchanged.
std::unique_ptr<Printer> make_recording_printer(std::shared_ptr<Recording> log,
                                                SetupDialog dialog) {
  auto p = std::make_unique<Printer>(
      [log](const JobSetup& setup) { return std::make_unique<RecordingDevice>(log, setup); },
      std::move(dialog));
  p->set_pointer_hook([log](bool busy) {
    Op op{Op::Kind::kPointer};
    op.busy = busy;
    log->add(op);
  });
  return p;
}

}  // namespace prn
