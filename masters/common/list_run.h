// The list print run of the three list programs: the start question, the print job, the
// heading lines built once per run, a walk of the master file in key order from the start
// key to the stop key with the program's filter on every record, a page started by the
// first record that finds no room, one record per line or band, and the end of the job
// with a message when nothing was selected. A program gives its values, its frame, its
// heading advances and its record line (ListValues); the run does the rest.
// The operator's stop (PRN_ABT, asked by the print routines at ESC) ends the walk after
// the record under way; the pages printed before it stay in the job.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace mc {

// Run variables, shared with the programs' heading and line procedures (CP932 texts). In
// this namespace because the inquiry program keeps walk keys of the same names.
extern int16_t READ_CONT;                // 1 while the walk goes on
extern int16_t HEAD_DUE;                 // 1 when a page must be started before the next record
extern int32_t PAGE_NO;                  // number of the next page to be started, from 1
extern int32_t LINE_CNT;                 // lines used by records on the current page
extern int32_t PRINT_CNT;                // records printed in this run
extern std::string KEY_FROM, KEY_TO;     // start and stop key of the walk
extern std::string READ_KEY;             // the key handed to the next read
extern std::string HEAD1, HEAD2, HEAD3;  // the heading lines, HEAD_WIDTH bytes each

// A text put into a heading line at a column (CP932).
struct HeadText {
  int col;
  std::string text;
};

// What one list gives the run. Columns count from 0 in the heading lines.
struct ListValues {
  // The master file: the read routine (GET_TRH, GET_ADR), the move routine (REC_TRH,
  // REC_ADR), the key number walked and the key of the record just moved.
  int16_t (*read)(const std::string& key, int16_t op, int16_t keyno) = nullptr;
  void (*move)() = nullptr;
  int16_t key_no = 0;
  std::function<std::string()> record_key;
  std::string key_from, key_to;  // from the current selection ranges
  std::function<bool()> select;  // SELECT_CHK: true when SELECT_OK is 1
  int16_t orient = 1;            // passed to PRN_STT with paper 9 (A4)
  int32_t max_lines = 0;         // MAX_LINES: lines per page for records
  int32_t line_step = 1;         // LINE_STEP: lines one record takes
  // HEAD1: HDR_TAG "." HDR_VERSION, "DATE: " date, "TIME: " time (time_col < 0: none),
  // "P." and the page number through its picture.
  int head_width = 0;
  int tag_col = 0, date_col = 0, time_col = -1, page_label_col = 0, page_col = 0;
  std::string page_pic;  // "###" or "####"
  std::vector<HeadText> head2, head3;
  // PAGE_HEAD's own steps: the page frame, then (after the page number is in HEAD1) the
  // heading lines with their advances, leaving G_PRN_LINE on the first record's line.
  std::function<void()> page_frame;
  std::function<void()> page_heads;
  // LINE_PRINT's own part: the record last read at its columns, advancing LINE_STEP lines.
  std::function<void()> line_print;
};

// How a run ended: cursor-up at the start question, or a run that went through (also one
// that printed nothing or was stopped by the operator).
enum class ListEnd { kBack, kDone };

// The run. An unexpected status of the walk's read shows MSGRECM with site 1 and takes
// the abnormal end (the job is left open and so given up).
ListEnd LIST_PRINT(const ListValues& v);

// Puts TEXT into LINE at COL byte for byte, stopping at the end of either; LINE keeps its
// length.
void head_put(std::string& line, int col, const std::string& text);

}  // namespace mc
