// The programs' printer object: a printer wired to the console, and its notice on the
// message line when a print queue does not take a job.
#include "platform/printer/page_printer.h"

#include <algorithm>

#include "platform/console/console.h"
#include "platform/printer/output.h"
#include "platform/printer/pdf_device.h"
#include "platform/printer/setup_panel.h"
#include "platform/runtime/cp932.h"

namespace prn {
namespace {

constexpr int kMessageWidth = 40;  // the message line: row 0, columns 0-39

// PATH (UTF-8) as CP932 in at most WIDTH bytes; a path too long keeps its end, the
// document's file name, after "…".
std::string path_label(const std::string& path, size_t width) {
  std::vector<std::string> chars = rt::cp932_chars(path);
  std::string all;
  for (const std::string& c : chars) all += c;
  if (all.size() <= width) return all;
  std::string ellipsis = rt::cp932("…"), tail;
  for (auto it = chars.rbegin(); it != chars.rend(); ++it) {
    if (ellipsis.size() + tail.size() + it->size() > width) break;
    tail.insert(0, *it);
  }
  return ellipsis + tail;
}

// Tells the operator that the queue did not take the job and where the document was kept:
// a beep, the notice on the message line with the path from column 40, a wait for a key
// (one typed ahead ends it), and the row as it was.
void notice_refused(const std::string& kept) {
  int cols = console::cols();
  console::Panel panel(0, 0, cols, 1);
  int pointer = console::pointer();
  console::set_pointer(console::kPointerNormal);
  console::beep();
  console::locate(0, 0, false);
  std::string text = rt::fit_width(rt::cp932("  印刷キューに送れませんでした 保存先："),
                                   static_cast<size_t>(std::min(kMessageWidth, cols)));
  if (cols > kMessageWidth) text += path_label(kept, static_cast<size_t>(cols - kMessageWidth));
  console::print(text);
  console::wait_key();
  console::set_pointer(pointer);
}

// A page printer that serves the console's hard copy for as long as it lives. The
// console keeps the handler; it reaches the printer through a token that dies with the
// printer, so the printer never calls the console from its destructor (which may run at
// exit, after the console is gone).
class PagePrinter : public Printer {
 public:
  PagePrinter()
      : Printer(
            [](const JobSetup& s) {
              return make_pdf_device(s, print_dir(), nullptr,
                                     [](const std::string&, const std::string&,
                                        const std::string& kept) { notice_refused(kept); });
            },
            console_setup_dialog) {
    set_pointer_hook([](bool busy) {
      console::set_pointer(busy ? console::kPointerWait : console::kPointerNormal);
    });
    std::weak_ptr<PagePrinter*> token = alive_;
    console::set_hardcopy_handler([token] {
      std::shared_ptr<PagePrinter*> self = token.lock();
      if (!self) return;
      console::Framebuffer fb = console::framebuffer();
      struct Hourglass {
        Hourglass() { console::set_pointer(console::kPointerWait); }
        ~Hourglass() { console::set_pointer(console::kPointerNormal); }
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
