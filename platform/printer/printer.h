// The printer object: one page printer that a program keeps for its whole run. It holds
// the paper and orientation, shows the set-up dialog, and runs one document at a time on
// a device (a PDF job, or the recording device of the tests). Coordinates are twips
// (1/1440 inch, 20 twips = 1 pt, fractions allowed) from the top-left corner of the
// printable area (the paper less 4 mm each side). Refused arguments raise run-time error 5.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/console/console.h"

namespace prn {

// Paper codes (the programs use these four; 0 leaves the printer's own value).
inline constexpr int kPaperA3 = 8;
inline constexpr int kPaperA4 = 9;
inline constexpr int kPaperB4 = 12;
inline constexpr int kPaperB5 = 13;
// Orientation codes (0 leaves the printer's own value).
inline constexpr int kPortrait = 1;
inline constexpr int kLandscape = 2;

// Scale mode of twips, the only one the printer works in.
inline constexpr int kScaleTwips = 6;
// Pen styles: the console's (console::PenStyle), solid to invisible.
inline constexpr int kPenSolid = console::kSolid;
inline constexpr int kPenNull = console::kInvisible;
// Line style argument meaning "the printer's current pen style".
inline constexpr int kCurrentPen = -1;
// Device capability indexes: printable width and height in whole millimetres.
inline constexpr int kCapHorzSize = 4;
inline constexpr int kCapVertSize = 6;

// A font description. Flags are 0 or -1; the face name is CP932 ("ＭＳ 明朝"),
// trailing blanks are not part of it.
struct Font {
  float size = 10;  // points
  int16_t bold = 0;
  int16_t italic = 0;
  int16_t underline = 0;
  int16_t strikeout = 0;
  std::string face;
};

// What the set-up dialog edits: the destination and the paper.
struct JobSetup {
  std::string queue;     // print queue; empty: a PDF file in the print directory
  int paper = kPaperA4;  // a paper code
  int orient = kPortrait;
};

// Paper of a setup: whole-paper size in points, the printable size in whole mm, and the
// paper's name for a print queue. A paper code the printer does not know is A4.
struct PageGeometry {
  double paper_w_pt = 0, paper_h_pt = 0;  // the sheet as it lies (orientation applied)
  int printable_w_mm = 0, printable_h_mm = 0;
  const char* media = "";  // the queue's media name ("iso_a4_210x297mm")
};
PageGeometry page_geometry(int paper, int orient);
// The printable margin on each side, in points (4 mm).
inline constexpr double kMarginPt = 4.0 * 72.0 / 25.4;

// A pen: style (0-5), width in twips, colour 0xRRGGBB.
struct Pen {
  int style = kPenSolid;
  double width = 10;
  uint32_t color = 0x000000;
};

class Device;  // device.h

// Shows SETUP for editing; true on OK (SETUP then holds the choice), false on Cancel.
using SetupDialog = std::function<bool(JobSetup& setup)>;
// Opens the device that one document is drawn on, for the chosen SETUP.
using DeviceFactory = std::function<std::unique_ptr<Device>(const JobSetup& setup)>;
// Shows the hourglass (true) or the normal pointer (false).
using PointerHook = std::function<void(bool busy)>;

class Printer {
 public:
  Printer(DeviceFactory factory, SetupDialog dialog);
  virtual ~Printer();  // a document still open is abandoned: nothing is delivered
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // Records PAPER and ORIENT for the next dialog; 0 leaves a value. Error 5 for ORIENT outside 0-2
  // or a negative PAPER.
  void set_paper_orient(int paper, int orient);
  // Shows the set-up dialog; false when the operator cancels it (nothing changes).
  bool setup_dialog();
  // Opens the printer chosen in the dialog ("SETUPPRINTER:") for drawing.
  void open_device(std::string_view name);
  // Starts document NAME (CP932). Error 5 for a name over 31 bytes or no open device.
  void start_doc(std::string_view name);
  // Ends the document (ending an open page) and delivers it; no-op without a document.
  void end_doc();
  // Releases the device; a document still open is abandoned.
  void release();
  // Sets the scale mode; only twips (6) is accepted, anything else is error 5.
  void set_scale_mode(int mode);

  // Begins a new page of the document; ends the open one first.
  void start_page();
  // Ends the open page; no-op when none is open.
  void end_page();

  // Makes FONT the font of later text. Error 5 for flags other than 0 and -1 or a
  // size not above 0.
  void set_font(const Font& font);
  const Font& font() const { return font_; }
  // Sets the current position, where print_text draws next.
  void set_current_pos(double x, double y);
  double current_x() const { return cur_x_; }
  double current_y() const { return cur_y_; }
  // Draws TEXT (CP932) with its top-left corner at the current position, in the
  // font's own advance widths, and moves the current x past it.
  void print_text(std::string_view text);
  // Draws TEXT with its top-left corner at (X, Y), every glyph stretched MX times
  // across and MY times down; factors below 1 draw nothing.
  void magnified_text(double x, double y, std::string_view text, int mx, int my);
  // A line (BOX false) or a rectangle outline (BOX true) between two points, with pen
  // style STYLE (0-5, or kCurrentPen); error 5 for another style.
  void line(double x1, double y1, double x2, double y2, bool box, int style = kCurrentPen);
  // A whole circle, outline only, centre (X, Y), radius R, in the current pen.
  void circle(double x, double y, double r);
  // Prints the image as a document of one page of its own on the printer as set up now,
  // without the set-up dialog, as large as fits the printable area with its proportions
  // kept. A document open on this object is not disturbed.
  void hard_copy(const uint32_t* pixels, int pw, int ph);
  // The current pen: style (0-5), width in twips (above 0), colour 0xRRGGBB.
  void set_pen(const Pen& pen);
  const Pen& pen() const { return pen_; }

  // The printable width and height of the chosen paper in whole millimetres.
  int printable_width_mm() const;
  int printable_height_mm() const;
  // Device capability INDEX: 4 printable width mm, 6 printable height mm, else 0.
  int device_caps(int index) const;
  // Makes the printer report W x H mm as its printable size whatever the paper (a
  // stand-in for a real device's own figures, for the recording printer of the tests);
  // 0 x 0 goes back to the paper's size.
  void set_device_size_mm(int w, int h) { dev_w_mm_ = w, dev_h_mm_ = h; }

  // The mouse pointer over the program's window (through the hook, if set).
  void set_pointer_hook(PointerHook hook) { pointer_hook_ = std::move(hook); }
  void set_pointer(bool busy);

  // The recorded (default printer's) setup and whether a document is open.
  const JobSetup& setup() const { return setup_; }
  bool in_document() const { return in_doc_; }

 private:
  Device& drawing_device();  // the device of the open document, its page begun

  DeviceFactory factory_;
  SetupDialog dialog_;
  PointerHook pointer_hook_;
  JobSetup setup_;
  std::unique_ptr<Device> device_;
  bool in_doc_ = false;
  bool in_page_ = false;
  Font font_;
  Pen pen_;
  double cur_x_ = 0, cur_y_ = 0;
  int dev_w_mm_ = 0, dev_h_mm_ = 0;  // set_device_size_mm; 0: the paper's own
};

// Width of TEXT (CP932) in twips at SIZE points in the fixed-pitch print fonts: a
// single-byte character is half the size wide, a double-byte one the full size.
double text_width_twips(std::string_view text, double size);

}  // namespace prn
