// The set-up panel on the console: opens a console panel over the box (which hides the
// screen under it, drawn lines included, and puts it back at the end), draws the box and
// edits a copy of the setup with the arrow keys.
#include "platform/printer/setup_panel.h"

#include <algorithm>
#include <stdexcept>

#include "platform/console/console.h"
#include "platform/printer/output.h"
#include "platform/runtime/cp932.h"

namespace prn {
namespace {

constexpr int kWidth = 48;  // columns of the box, borders included
constexpr int kHeight = 9;  // rows of the box

struct Choice {
  int value;
  std::string label;  // CP932
};

// Console text is CP932, so every UTF-8 literal of the panel is converted first.
std::string label_of(const std::string& utf8) { return rt::cp932(utf8); }

// A queue name that will not convert to CP932 is shown as "?", so one odd name from `lpstat`
// cannot stop the panel.
std::string queue_label(const std::string& name) {
  try {
    return rt::cp932(name);
  } catch (const std::invalid_argument&) {
    return "?";
  }
}

}  // namespace

bool run_setup_panel(JobSetup& setup, const std::vector<std::string>& queues) {
  std::vector<Choice> dests{{0, label_of("ＰＤＦファイル")}};
  for (size_t i = 0; i < queues.size(); ++i)
    dests.push_back({static_cast<int>(i) + 1, queue_label(queues[i])});
  std::vector<Choice> papers{{kPaperA3, label_of("Ａ３")},
                             {kPaperA4, label_of("Ａ４")},
                             {kPaperB4, label_of("Ｂ４")},
                             {kPaperB5, label_of("Ｂ５")}};
  // A paper outside the four gets its own entry labelled with its number, so accepting without a
  // change keeps it.
  if (std::none_of(papers.begin(), papers.end(),
                   [&](const Choice& c) { return c.value == setup.paper; }))
    papers.push_back({setup.paper, label_of("用紙 ") + std::to_string(setup.paper)});
  std::vector<Choice> orients{{kPortrait, label_of("縦")}, {kLandscape, label_of("横")}};

  // A value not in the list selects the first entry.
  auto index_of = [](const std::vector<Choice>& v, int value) {
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i].value == value) return static_cast<int>(i);
    return 0;
  };
  // An empty or unlisted queue leaves the PDF file selected; if a name appears twice, the later
  // one wins.
  int dest = 0;
  for (size_t i = 0; i < queues.size(); ++i)
    if (queues[i] == setup.queue) dest = static_cast<int>(i) + 1;
  int sel[3] = {dest, index_of(papers, setup.paper), index_of(orients, setup.orient)};
  const std::vector<Choice>* lists[3] = {&dests, &papers, &orients};
  const char* names[3] = {"出力先", "用紙  ", "向き  "};

  int cols = console::cols(), rows = console::rows();
  // The box is centred: an 80 x 25 console gives left (80 - 48) / 2 = 16 and top (25 - 9) / 2 = 8.
  int left = std::max(0, (cols - kWidth) / 2);
  int top = std::max(0, (rows - kHeight) / 2);
  // The borders are two columns each, so a 48-column box leaves 44. A console narrower than left +
  // 48 shrinks this: 40 columns gives left 0 and inner 36.
  int inner = std::min(kWidth, cols - left) - 4;  // between the borders
  console::Panel panel(left, top, kWidth, kHeight);
  int line = 0;

  // Rows that would fall below the console are skipped, not written.
  auto put = [&](int row, const std::string& text, int mode) {
    if (top + row >= rows) return;
    console::color(console::kKeep, console::kKeep, console::kKeep, mode);
    console::locate(left, top + row, false);
    console::print(text);
  };
  auto draw = [&] {
    std::string bar;
    // Each border piece takes two columns, so 44 inner columns take 22 pieces.
    for (int i = 0; i < inner / 2; ++i) bar += label_of("─");
    put(0, label_of("┌") + bar + label_of("┐"), 4);
    auto body = [&](int row, const std::string& text) {
      put(row, label_of("│") + rt::fit_width(text, static_cast<size_t>(inner)) + label_of("│"), 4);
    };
    body(1, label_of(" プリンターの設定"));
    body(2, "");
    for (int i = 0; i < 3; ++i) {
      std::string head = label_of(std::string(" ") + names[i] + " : ");
      body(3 + i, head);
      if (top + 3 + i >= rows) continue;  // a grid too small for the whole box
      // The value starts two columns in, past the border, plus the head's bytes, which count as
      // its columns in CP932. Mode 5 marks the line being edited.
      std::string value = rt::fit_width((*lists[i])[static_cast<size_t>(sel[i])].label, 20);
      console::color(console::kKeep, console::kKeep, console::kKeep, i == line ? 5 : 4);
      console::locate(left + 2 + static_cast<int>(head.size()), top + 3 + i, false);
      console::print(value);
    }
    body(6, "");
    body(7, label_of(" ↑↓ 項目  ←→ 変更  Enter 印刷  ESC 取消"));
    put(8, label_of("└") + bar + label_of("┘"), 4);
  };

  for (;;) {
    draw();
    int k = console::getkey();
    if (k == console::KC_ENTER) break;
    if (k == console::KC_ESC) return false;
    int n = static_cast<int>(lists[line]->size());
    // Adding 2 and taking the result mod 3 moves up with wrap-around, so 0 goes to 2.
    if (k == console::KC_UP) line = (line + 2) % 3;
    if (k == console::KC_DOWN) line = (line + 1) % 3;
    // Adding n - 1 keeps the remainder from going negative: with 4 papers, 0 goes to 3.
    if (k == console::KC_LEFT) sel[line] = (sel[line] + n - 1) % n;
    if (k == console::KC_RIGHT || k == ' ') sel[line] = (sel[line] + 1) % n;
  }
  // The setup is written only after Enter, so ESC returns with it untouched.
  setup.queue = sel[0] == 0 ? std::string() : queues[static_cast<size_t>(sel[0]) - 1];
  setup.paper = papers[static_cast<size_t>(sel[1])].value;
  setup.orient = orients[static_cast<size_t>(sel[2])].value;
  return true;
}

// The queues are asked of `lpstat` each time the dialog opens, so the list is current.
bool console_setup_dialog(JobSetup& setup) { return run_setup_panel(setup, list_queues()); }

}  // namespace prn
