// The list print run: start question, job, walk, pages, end.
#include "masters/common/list_run.h"

#include <cstdio>
#include <ctime>

#include "masters/common/frame.h"
#include "masters/common/mnt_cycle.h"
#include "platform/runtime/process.h"
#include "renkit/renkit.h"

namespace mc {

int16_t READ_CONT = 0;
int16_t HEAD_DUE = 0;
int32_t PAGE_NO = 0;
int32_t LINE_CNT = 0;
int32_t PRINT_CNT = 0;
std::string KEY_FROM, KEY_TO, READ_KEY;
std::string HEAD1, HEAD2, HEAD3;

namespace {

void PRINT_INIT() {
  READ_CONT = 1;
  HEAD_DUE = 1;
  PAGE_NO = 1;
  LINE_CNT = 0;
  PRINT_CNT = 0;
}

// The heading lines of the run, with the date "yyyy/mm/dd" and the time "hh:mm:ss" of
// now: taken once, so that every page of the run shows the same.
void HEAD_MAKE(const ListValues& v) {
  std::tm t = rt::now_local();
  char date[40], time[40];
  std::snprintf(date, sizeof date, "%04d/%02d/%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  const std::string blank(static_cast<size_t>(v.head_width), ' ');
  HEAD1 = blank;
  head_put(HEAD1, v.tag_col, HDR_TAG + "." + HDR_VERSION);
  head_put(HEAD1, v.date_col, std::string("DATE: ") + date);
  if (v.time_col >= 0) head_put(HEAD1, v.time_col, std::string("TIME: ") + time);
  head_put(HEAD1, v.page_label_col, "P.");
  HEAD2 = blank;
  for (const HeadText& h : v.head2) head_put(HEAD2, h.col, h.text);
  HEAD3 = blank;
  for (const HeadText& h : v.head3) head_put(HEAD3, h.col, h.text);
}

void PAGE_HEAD(const ListValues& v) {
  PRN_OBJ->start_page();
  v.page_frame();
  // A number too wide for its picture comes in its overflow form, cut to the picture.
  head_put(HEAD1, v.page_col, NUM_PIC(v.page_pic, PAGE_NO).substr(0, v.page_pic.size()));
  v.page_heads();
  HEAD_DUE = 0;
  PAGE_NO = PAGE_NO + 1;
  LINE_CNT = 0;
}

void PAGE_EJECT() {
  PRN_OBJ->end_page();
  G_PRN_LINE = 0;
  HEAD_DUE = 1;
}

// Steps 1 to 4: the start question until a job is started; false after cursor-up.
bool job_started(const ListValues& v) {
  for (;;) {
    RET_KEY = SURE_STT_PRN();
    JOBCLS();
    MSGCLS();
    if (RET_KEY == 30) return false;
    if (RET_KEY != 13) continue;
    int16_t paper = prn::kPaperA4;
    int16_t orient = v.orient;
    if (PRN_STT(G_PRN_FONT_NAME, G_PRN_FONT_SIZE, HDR_TAG, paper, orient) == 1) return true;
  }
}

// One pass of the walk: reads the record after READ_KEY and prints it when selected.
void walk_step(const ListValues& v) {
  FILE_OP = BTR_GET_GREATER;
  FILE_KEYNO = v.key_no;
  FILE_STAT = v.read(READ_KEY, FILE_OP, FILE_KEYNO);
  if (FILE_STAT == BST_END_OF_FILE) {
    READ_CONT = 0;
    return;
  }
  if (FILE_STAT != BST_OK) {
    MSGRECM(PRG_NAME, FILE_STAT, RECM_SITE_READ);
    PRG_ABORT();
  }
  v.move();
  READ_KEY = v.record_key();
  if (READ_KEY.compare(KEY_TO) > 0) {  // std::string compares bytes unsigned
    READ_CONT = 0;
    return;
  }
  if (!v.select()) return;
  if (LINE_CNT == v.max_lines) {
    PAGE_EJECT();
    PAGE_HEAD(v);
  }
  if (HEAD_DUE == 1) PAGE_HEAD(v);
  v.line_print();
  LINE_CNT = LINE_CNT + v.line_step;
  PRINT_CNT = PRINT_CNT + 1;
}

}  // namespace

void head_put(std::string& line, int col, const std::string& text) {
  for (size_t i = 0; i < text.size() && col >= 0 && static_cast<size_t>(col) + i < line.size(); ++i)
    line[static_cast<size_t>(col) + i] = text[i];
}

ListEnd LIST_PRINT(const ListValues& v) {
  if (!job_started(v)) return ListEnd::kBack;
  JOBPRINTING();
  PRINT_INIT();
  HEAD_MAKE(v);
  KEY_FROM = v.key_from;
  KEY_TO = v.key_to;
  // One below the start key, so that the first Get Greater also finds the start key.
  READ_KEY = KEY_FROM;
  if (!READ_KEY.empty()) READ_KEY.back() = static_cast<char>(READ_KEY.back() - 1);
  while (READ_CONT == 1) {
    walk_step(v);
    if (PRN_ABT == 1) READ_CONT = 0;
  }
  JOBCLS();
  if (PRINT_CNT > 0) {
    PAGE_EJECT();
  } else {
    MSGWAIT(MSG_TABLE[1]);
    MSGCLS();
  }
  PRN_END();
  return ListEnd::kDone;
}

}  // namespace mc
