// The job and the first lines of the print sample pages.
#include "devaids/KITEST/sample_page.h"

#include <string>

#include "devaids/KITEST/kitest.h"
#include "platform/runtime/cp932.h"
#include "renkit/renkit.h"

namespace kitest {

// Only the orientation comes from the caller; the paper is always A4. The set-up dialog, the
// printing notice and the cancel question are left to mc::page_job.
void sample_page_job(int16_t orient, const std::function<void()>& draw) {
  int16_t paper = prn::kPaperA4;
  mc::page_job(paper, orient, draw);
}

void sample_page_head(const char* paper_name, const char* heading) {
  using rt::cp932;
  // The device's printable width and height are taken as floats so that str_single prints them in
  // the same way as the twip and point values below.
  const float width_mm = static_cast<float>(PRN_OBJ->device_caps(prn::kCapHorzSize));
  const float height_mm = static_cast<float>(PRN_OBJ->device_caps(prn::kCapVertSize));
  // The paper name, width and height are set at columns 0, 20 and 40. The twip metrics follow at 0
  // and 30, then the heading, font name and size at 0, 50 and 70.
  PRN_STR(0, 0, cp932(paper_name));
  PRN_STR(20, 0, cp932("幅 =") + str_single(width_mm) + " mm");
  PRN_STR(40, 2, cp932("高 =") + str_single(height_mm) + " mm");
  PRN_STR(0, 0, "G_PRN_W2 =" + str_single(G_PRN_W2) + " twip");
  PRN_STR(30, 2, "G_PRN_HH =" + str_single(G_PRN_HH) + " twip");
  PRN_STR(0, 0, cp932(heading));
  PRN_STR(50, 0, G_PRN_FONT_NAME);
  // The point unit is converted through cp932 like the other Japanese labels, so the whole line
  // goes out in one encoding.
  PRN_STR(70, 2, str_single(G_PRN_FONT_SIZE) + cp932("  ﾎﾟｲﾝﾄ"));
}

}  // namespace kitest
