// PTVIEW, the partner inquiry: what its search and paging (ptview.cpp) and its screens
// (screens.cpp) share. The console has 80 x 32 cells: the header and kind prompt on rows
// 0 to 5, the criteria, the result list or the detail view on rows 6 to 29, the job line,
// the search text and the page prompt on row 30.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Constants (TITLE_SET).
extern int16_t KBN_EXEC;                  // 1: run a search (KBN_END, 9: end)
extern int16_t PAGE_ROWS;                 // 22 result rows a page
extern int16_t SEARCH_KEY_LEN;            // key 1's length: kana index + partner code
extern int16_t DIR_FWD, DIR_BACK;         // 1, 2: paging directions, indexes of the table below
extern std::array<int16_t, 3> PAGE_OP;    // record-manager operation per direction
extern std::array<int16_t, 3> PAGE_STEP;  // row step per direction: +1, -1

// Search state.
extern std::string KEY_FROM, KEY_TO;  // kana + code of the ranges' from- and to-values
extern std::string READ_KEY;          // where the next read starts; then the key last read
extern std::string KEY_BUF;           // the copy of READ_KEY handed to the read
extern int16_t PAGE_DIR;              // DIR_FWD or DIR_BACK
extern int16_t ROW_NO;                // row last filled: 0 (23) before the first forward (backward)
extern int16_t FOUND_FLAG;            // 1 once a partner has passed the filter in this search
extern int16_t SHOWN_ROWS;            // rows of the page shown at the page prompt
extern int16_t DISP_NO;               // number typed at the page prompt, 0 to 99
// Key and partner code of each row of the page shown, indexes 1 to PAGE_ROWS.
extern std::vector<std::string> PAGE_KEY, PAGE_CODE;

// Screens (rows 6 to 29 belong to whichever of them was drawn last).
void HEAD_DRAW();       // clears the screen; header, kind prompt, "Yes : Enter"
void SCREEN_DRAW();     // the criteria screen (the values are RANGE_SHOW's)
void LIST_FRAME();      // the result list's frame and headings
void ROW_ADR_LOOKUP();  // the municipality of the partner just read; the row's display strings
void ROW_SHOW();        // prints result row ROW_NO
void ROWS_CLEAR();      // blanks the result rows
void DETAIL_FRAME();    // the detail view's boxes, labels and category names
void DETAIL_SHOW();     // re-reads partner DISP_NO of the page and prints it
void PAGE_REDRAW();     // re-reads and prints every row of the page
// The detail view of row DISP_NO with its key wait ("*" prints a hard copy), then the
// list page drawn again.
void DETAIL_VIEW();
