// What the two print sample pages (KITEST03 portrait, KITEST04 landscape) share: the job
// around the page and the page's first lines (paper, printable size, metrics, font).
#pragma once

#include <functional>

namespace kitest {

// One sample page as a print job: PRN_STT for A4 in ORIENT with the program's font and
// "[KITEST]", then the printing notice, a page drawn by DRAW, the notice cleared and
// PRN_END. Nothing when the set-up dialog is cancelled. The page is always drawn whole,
// whatever the operator answers to the print-cancel question.
void sample_page_job(int16_t orient, const std::function<void()>& draw);

// The first five lines of the page table from line G_PRN_LINE: PAPER_NAME, the printable
// width and height, G_PRN_W2 and G_PRN_HH, and the heading of the test rows (HEADING)
// with the font name and size.
void sample_page_head(const char* paper_name, const char* heading);

}  // namespace kitest
