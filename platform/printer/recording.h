// The recording printer of the tests: a printer object whose device writes every
// operation into a log, in twips, instead of drawing it. Each job's device appends to
// the same log, and pointer changes are logged too, so a test sees a whole run in order.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/printer/printer.h"

namespace prn {

struct Op {
  enum class Kind {
    kBeginDoc,
    kBeginPage,
    kEndPage,
    kText,
    kLine,
    kBox,
    kCircle,
    kFinish,
    kAbandon,
    kPointer,
    kImage
  };
  explicit Op(Kind k) : kind(k) {}
  Kind kind;
  // Text: top-left corner (x1, y1). Line and box: (x1, y1)-(x2, y2). Circle: centre
  // (x1, y1) and radius x2. Image: top-left (x1, y1), width x2, height y2.
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string text;    // CP932: the text drawn, or the document name
  Font font;           // text: the font it was drawn in
  int mx = 1, my = 1;  // text: magnification; image: its size in pixels
  Pen pen;             // line, box, circle
  bool busy = false;   // pointer: hourglass
  JobSetup setup;      // begin-doc: the setup the device was opened for

  // One readable line (texts in UTF-8), for test failure messages.
  std::string str() const;
};

struct Recording {
  std::vector<Op> ops;
  // Called with each operation right after it is logged (a test's way to act in the
  // middle of a job, e.g. to type ESC when a given page begins).
  std::function<void(const Op&)> on_op;
  void add(Op op);
  // The operations of one kind, in order.
  std::vector<Op> of(Op::Kind kind) const;
  // Every operation as str() lines.
  std::string dump() const;
};

// A printer object recording into LOG. DIALOG answers the set-up dialog (default: OK
// with the setup unchanged).
std::unique_ptr<Printer> make_recording_printer(std::shared_ptr<Recording> log,
                                                SetupDialog dialog = nullptr);

}  // namespace prn
