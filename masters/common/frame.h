// The program frame every program of the suite carries: its table of values, the
// start-up chain, the error trap, the abnormal end, the end question and the way the
// process ends. Exit status: 0 after the end question, 1 after the abnormal end, 2 after
// the error trap's fatal path (and at once on a second error inside that path).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "platform/runtime/rt_error.h"

// Program-wide variables (CP932 texts). Tables are indexed from 1; index 0 is unused.
// MSG_TABLE has room for 20 slots (a program of 10 has 40 blanks in slots 11 to 20).
extern std::string PRG_NAME;
extern std::string HDR_VERSION, HDR_MODE, HDR_TITLE, HDR_TAG, HDR_NOTE;
extern std::array<std::string, 21> MSG_TABLE;
extern std::array<std::string, 11> JOB_TABLE;
extern int16_t PROC_KBN, RET_KEY, FILE_STAT;
extern int16_t ERR63_FLAG, ERR57_FLAG;  // set to -1 by a resumed 63 or 57; nothing reads them

// Call-site numbers MSGRECM shows, fixed per record-manager call: a program numbers its
// reads from RECM_SITE_READ; the maintenance writes have their own three.
constexpr int16_t RECM_SITE_READ = 1;
constexpr int16_t RECM_SITE_INSERT = 11, RECM_SITE_UPDATE = 12, RECM_SITE_DELETE = 13;

namespace mc {

// How the error trap treats an error.
enum class TrapForm {
  kCloseFiles,     // master data programs: resume 63 and 57; else close the files and end
  kNoClose,        // resume 63 and 57; else end without closing anything
  kResumeNothing,  // every error ends the program, nothing is closed
};

// What one program gives the frame. Texts are UTF-8 here; the frame stores them as CP932.
struct ProgramValues {
  std::string name;                    // PRG_NAME, e.g. "PTEDIT"
  int16_t rows = 28;                   // G_CRT_ROWS
  float print_font_size = 10;          // G_PRN_FONT_SIZE
  std::string mode, title, tag, note;  // HDR_MODE, HDR_TITLE, HDR_TAG, HDR_NOTE
  std::string version = "<Ver1.4>";    // HDR_VERSION
  bool has_tables = true;              // MSG_SET runs (not in the layout-sheet programs)
  std::array<std::string, 20> msg{};   // MSG_TABLE(1..20); "" stands for 40 blanks
  std::array<std::string, 10> job{};   // JOB_TABLE(1..10)
  TrapForm trap = TrapForm::kCloseFiles;
  std::function<void()> file_close;  // FILE_CLOSE; empty when the program holds no file
  std::function<void()> title_set;   // the program's own constants, after the header texts
  bool busy_start_up = false;        // the hourglass pointer while the chain runs
};

// Runs the start-up chain (name, trap, Ctrl+C off, close button off, DRV_SET,
// OPTION_SET, SCREEN_SIZE_SET, WINDOW_INIT, PRN_FONT_SET, TITLE_SET, MSG_SET), then BODY
// under the error trap, which ends the program through PRG_END, PRG_ABORT or the trap.
// Returns the exit status for main to return.
int START_UP(int argc, char** argv, const ProgramValues& values, const std::function<void()>& body);

// Rebuilds the console window from the console variables (CRT_USER_SIZE ... CRT_SET_COLOR,
// coordinate mode 0), the window placed at POS (1 top right, 2 centred, else top left).
void WINDOW_INIT(int16_t pos);

// Runs STATEMENT; a run-time error 63 or 57 from it is resumed (execution goes on after
// it) when the trap's form allows, any other error takes the trap's fatal path.
void resumable(const std::function<void()>& statement);

// The trap's fatal path for E: beep, FILE_CLOSE (by form), MSGERR, SURE_ABT_PRG, exit 2.
[[noreturn]] void ERR_TRAP(const rt::RuntimeError& e);

// Runs BODY, a module of the program's own (SUB_NAME, e.g. "KITEST01"), under the module's
// own handler SUB_ERR_TRAP, with the stop on Ctrl+C switched off again. Every run-time
// error inside it, in the library routines it calls included, goes to that handler;
// once BODY returns, the main module's trap is in force again.
void run_module(const std::string& sub_name, const std::function<void()>& body);

// A module's handler for E: beep, MSGERR(SUB_NAME), SURE_ABT_PRG, exit 2; nothing is
// resumed and nothing closed.
[[noreturn]] void SUB_ERR_TRAP(const std::string& sub_name, const rt::RuntimeError& e);

// Ends the process with STATUS (unwinds to START_UP).
[[noreturn]] void PRG_EXIT(int status);

// Prints the header texts at their cells: HDR_VERSION (70,1), HDR_MODE (2,2), HDR_TITLE
// (18,2), HDR_TAG (70,2), HDR_NOTE (70,3).
void header_draw();

// Opens the program's master files in order with mode 0, JOB_TABLE(10) on the job line
// meanwhile; leaves FILE_STAT. At the first failure it returns at once, the job-line text
// standing (the record module has printed its open-error line).
void FILE_OPEN(std::initializer_list<int16_t (*)(int16_t)> opens);

// One page as a print job: PRN_STT with the program's font and HDR_TAG on PAPER and ORIENT
// (which the set-up dialog may change), the printing notice, the page drawn by DRAW, the
// notice cleared and PRN_END. False, with nothing printed, when the dialog is cancelled.
bool page_job(int16_t& paper, int16_t& orient, const std::function<void()>& draw);

// Test hook: RENKIT_TEST_RAISE_ERROR="N" or "N/M" raises run-time error N here, and M
// again inside the fatal path; the trap resumes N where its form resumes it. Meant for
// tests only; unset in every normal run.
void test_fault_point();

}  // namespace mc

// The abnormal end: beep, FILE_CLOSE (by form), SURE_ABT_PRG, exit 1.
[[noreturn]] void PRG_ABORT();

namespace mc {

// The processing-kind prompt on row 4, placed by the column of its label: the label
// "[ 処理区分 ]  :" there, the kind digit (underlined) 17 columns on, the program's legend
// 22 columns on. Most screens put the label at column 10; the partner inquiry's and
// lists' at column 2.
constexpr int16_t kKindRow = 4;
constexpr int16_t kKindCol = 10;

// Prints the label and LEGEND (UTF-8) of the prompt whose label stands at COL.
void kind_prompt_draw(const char* legend, int16_t col = kKindCol);

// Draws the kind digit's underline.
void kind_underline_draw(int16_t col = kKindCol);

// Reads PROC_KBN (1 to 9) in the kind digit's cell; returns the ending key.
int16_t kind_input(int16_t col = kKindCol);

}  // namespace mc

// The processing-kind prompt at its usual place: mc::kind_input, then MSGCLS; asked again
// until it ends with Enter or cursor-down.
void KBN_INPUT();

// The end question: Enter closes the files and ends (exit 0); returns after cursor-up;
// ESC asks again.
void PRG_END();

// Closes the program's files (does nothing for a program without files).
void FILE_CLOSE();
