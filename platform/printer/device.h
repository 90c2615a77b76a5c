// A print device: what one document is drawn on. The printer object checks every
// argument and the document's state before it calls a device, so a device only draws.
// Coordinates are twips from the top-left corner of the printable area.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/printer/printer.h"

namespace prn {

class Device {
 public:
  virtual ~Device() = default;
  // Starts the document NAME (CP932).
  virtual void begin_document(std::string_view name) = 0;
  virtual void begin_page() = 0;
  virtual void end_page() = 0;
  // TEXT (CP932) with its top-left corner at (X, Y), stretched MX across and MY down (>= 1).
  virtual void text(double x, double y, std::string_view text, const Font& font, int mx,
                    int my) = 0;
  // A line, or with BOX the outline of the rectangle with these opposite corners.
  virtual void line(double x1, double y1, double x2, double y2, bool box, const Pen& pen) = 0;
  virtual void circle(double x, double y, double r, const Pen& pen) = 0;
  // An image of PW x PH pixels (0xRRGGBB, row by row) stretched over the rectangle with
  // top-left (X, Y), W wide and H high.
  virtual void image(double x, double y, double w, double h, const uint32_t* pixels, int pw,
                     int ph) = 0;
  // Ends the document and delivers it. Throws rt::RuntimeError when it cannot.
  virtual void finish() = 0;
  // Drops the document: nothing is delivered and nothing is left behind.
  virtual void abandon() = 0;
};

}  // namespace prn
