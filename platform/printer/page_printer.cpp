// The programs' printer object: a printer wired to the console.
#include "platform/printer/page_printer.h"

#include "platform/console/console.h"
#include "platform/printer/output.h"
#include "platform/printer/pdf_device.h"
#include "platform/printer/setup_panel.h"

namespace prn {
namespace {

// A page printer that serves the console's hard copy for as long as it lives.
class PagePrinter : public Printer {
 public:
  PagePrinter()
      : Printer([](const JobSetup& s) { return make_pdf_device(s, print_dir()); },
                console_setup_dialog) {
    set_pointer_hook([](bool busy) { console::set_pointer(busy ? 2 : 0); });
    console::set_hardcopy_handler([this] {
      console::Framebuffer fb = console::framebuffer();
      struct Hourglass {
        Hourglass() { console::set_pointer(2); }
        ~Hourglass() { console::set_pointer(0); }
      } busy;
      hard_copy(fb.pixels.data(), fb.width, fb.height);
    });
  }
  ~PagePrinter() override { console::set_hardcopy_handler(nullptr); }
};

}  // namespace

std::unique_ptr<Printer> make_page_printer() { return std::make_unique<PagePrinter>(); }

}  // namespace prn
