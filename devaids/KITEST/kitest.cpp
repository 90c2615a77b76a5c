// KITEST's main module: its values, the loop on the menu number, and what the modules
// share (the screen frame, the number texts).
#include "devaids/KITEST/kitest.h"

#include <cmath>
#include <cstdio>

#include "masters/common/screen.h"
#include "platform/runtime/number_text.h"
#include "renkit/renkit.h"

int16_t PROC_NO = 0;

namespace kitest {

namespace {

// The standard conversion with DIGITS significant digits.
std::string standard_text(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*G", digits, std::fabs(v));
  std::string s = buf;
  auto e = s.find('E');
  std::string mant = s.substr(0, e), ex = e == std::string::npos ? "" : s.substr(e);
  if (mant.find('.') != std::string::npos) {
    while (mant.back() == '0') mant.pop_back();
    if (mant.back() == '.') mant.pop_back();
  }
  if (mant.size() > 1 && mant[0] == '0' && mant[1] == '.') mant.erase(0, 1);  // ".5"
  return (v < 0 ? "-" : " ") + mant + ex;
}

}  // namespace

std::string str_single(float v) { return standard_text(v, 7); }

std::string console_number(double v) {
  // The longest text: sign, 16 digits and the point, "E+ddd", the blank.
  constexpr size_t kLongest = 23;
  std::string s = rt::number_text(v);
  if (s.size() < kLongest) s.resize(kLongest, ' ');
  return s;
}

void frame_draw(const char* marker) {
  mc::screen_clear_all();
  CRT_LINE_BOX(0, 0, G_CRT_COLS, G_CRT_ROWS, PEN_SOLID);
  frame_draw_texts(marker);
}

void frame_draw_texts(const char* marker) {
  mc::header_draw();
  mc::screen_put_u8(70, 3, marker);  // over the note's eight blanks
  mc::screen_put_u8(56, G_CRT_ROWS - 2, "Yes : Return");
}

mc::ProgramValues values() {
  mc::ProgramValues v;
  v.name = "KITEST";
  v.rows = 30;
  v.print_font_size = 10;
  v.version = "<Ver1.4>";
  v.mode = "■照査■";
  v.title = "＊＊　ＲＥＮＫＩＴ  照査用  プログラム  ＊＊";
  v.tag = "[KITEST]";
  v.note = "";  // eight blanks
  v.msg = {" １２～２４の偶数を入力して下さい　！   "};
  v.trap = mc::TrapForm::kNoClose;
  return v;
}

void body() {
  PROC_NO = 0;  // VALUE_INIT
  RET_KEY = 0;
  mc::test_fault_point();
  while (PROC_NO != 9) {
    if (PROC_NO == 0) KITEST00();
    if (PROC_NO == 1) KITEST01();
    if (PROC_NO == 2) KITEST02();
    if (PROC_NO == 3) KITEST03();
    if (PROC_NO == 4) KITEST04();
    if (PROC_NO == 5) KITEST05();
    if (PROC_NO == 6) KITEST06();
  }
  mc::PRG_EXIT(0);
}

}  // namespace kitest
