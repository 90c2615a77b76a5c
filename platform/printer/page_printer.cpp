// The programs' printer object: a printer wired to the console.
#include "platform/printer/page_printer.h"

#include "platform/console/console.h"
#include "platform/printer/output.h"
#include "platform/printer/pdf_device.h"
#include "platform/printer/setup_panel.h"

namespace prn {
namespace {

// A page printer that serves the console's hard copy for as long as it lives. The
// console keeps the handler; it reaches the printer through a token that dies with the
// printer, so the printer never calls the console from its destructor (which may run at
// exit, after the console is gone).
class PagePrinter : public Printer {
 public:
  PagePrinter()
      : Printer([](const JobSetup& s) { return make_pdf_device(s, print_dir()); },
                console_setup_dialog) {
    set_pointer_hook([](bool busy) { console::set_pointer(busy ? 2 : 0); });
    std::weak_ptr<PagePrinter*> token = alive_;
    console::set_hardcopy_handler([token] {
      std::shared_ptr<PagePrinter*> self = token.lock();
      if (!self) return;
      console::Framebuffer fb = console::framebuffer();
      struct Hourglass {
        Hourglass() { console::set_pointer(2); }
        ~Hourglass() { console::set_pointer(0); }
      } busy;
      (*self)->hard_copy(fb.pixels.data(), fb.width, fb.height);
    });
  }

 private:
  std::shared_ptr<PagePrinter*> alive_ = std::make_shared<PagePrinter*>(this);
};

}  // namespace

std::unique_ptr<Printer> make_page_printer() { return std::make_unique<PagePrinter>(); }

}  // namespace prn
