// The program frame: start-up chain, error trap, abnormal end, end question, exit.
#include "masters/common/frame.h"

#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <stdexcept>

#include "masters/common/options.h"
#include "masters/common/screen.h"
#include "platform/runtime/cp932.h"
#include "platform/printer/page_printer.h"
#include "platform/runtime/process.h"
#include "renkit/renkit.h"

std::string PRG_NAME;
std::string HDR_VERSION, HDR_MODE, HDR_TITLE, HDR_TAG, HDR_NOTE;
std::array<std::string, 21> MSG_TABLE;
std::array<std::string, 11> JOB_TABLE;
int16_t PROC_KBN = 0, RET_KEY = 0, FILE_STAT = 0;
int16_t ERR63_FLAG = 0, ERR57_FLAG = 0;

namespace mc {

TrapForm g_trap_form = TrapForm::kCloseFiles;
std::function<void()> g_file_close;

namespace {

// Thrown by PRG_EXIT, caught only by START_UP: unwinding ends the process cleanly.
struct ProgramExit {
  int status;
};

bool g_in_fatal_path = false;
int g_second_fault = 0;  // test hook: error raised again inside the fatal path

std::string text40(const std::string& utf8) {
  return utf8.empty() ? std::string(40, ' ') : rt::cp932(utf8);
}

// Ctrl+C no longer interrupts the program.
void ctrl_c_off() { std::signal(SIGINT, SIG_IGN); }

void SCREEN_SIZE_SET(int16_t rows) {
  G_CRT_COLS = 80;
  G_CRT_ROWS = rows;
  G_CRT_ATTR = 4;
  G_CRT_MSG_ATTR = 5;
}

void PRN_FONT_SET(float size) {
  PRN_OBJ = prn::make_page_printer();
  G_PRN_FONT_NAME = rt::cp932("ＭＳ 明朝");
  G_PRN_FONT_SIZE = size;
}

void TITLE_SET(const ProgramValues& v) {
  HDR_VERSION = rt::cp932(v.version);
  HDR_MODE = rt::cp932(v.mode);
  HDR_TITLE = rt::cp932(v.title);
  HDR_TAG = rt::cp932(v.tag);
  HDR_NOTE = v.note.empty() ? std::string(8, ' ') : rt::cp932(v.note);
  if (v.title_set) v.title_set();
}

void MSG_SET(const ProgramValues& v) {
  for (int i = 1; i <= 20; ++i) MSG_TABLE[i] = text40(v.msg[i - 1]);
  for (int i = 1; i <= 10; ++i) JOB_TABLE[i] = text40(v.job[i - 1]);
}

// What exception P says: std::exception's what(), or "unknown exception".
std::string cause_of(std::exception_ptr p) {
  try {
    std::rethrow_exception(p);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

// An exception that is not a run-time error of ours, shown as error NUMBER: the screen
// shows only the number, so its cause goes to standard error for the developer.
rt::RuntimeError unexpected(std::exception_ptr p, int number) {
  std::cerr << PRG_NAME << ": unexpected exception, shown as error " << number << ": "
            << cause_of(p) << std::endl;
  return rt::RuntimeError(number, 0);
}

// Maps what is not a run-time error of ours onto one, so that the trap sees every fault.
rt::RuntimeError as_runtime_error(std::exception_ptr p) {
  try {
    std::rethrow_exception(p);
  } catch (const rt::RuntimeError& e) {
    return e;
  } catch (const std::bad_alloc&) {
    return unexpected(p, 7);  // out of memory
  } catch (const std::out_of_range&) {
    return unexpected(p, 9);  // subscript out of range
  } catch (...) {
    return unexpected(p, 5);  // invalid argument or call
  }
}

}  // namespace

void WINDOW_INIT(int16_t pos) {
  CRT_USER_SIZE();
  CRT_SET_FONT();
  CRT_SET_TEXTSIZE();
  CRT_GET_WINDOWSIZE();
  CRT_SET_WINDOWSIZE();
  CRT_WINDOW_SHOW(pos);
  CRT_SET_COLOR();
  screen_cell_mode();
}

[[noreturn]] void PRG_EXIT(int status) { throw ProgramExit{status}; }

namespace {

// The fatal path of every handler: beep, FILE_CLOSE when CLOSE_FILES, the error line
// naming NAME, SURE_ABT_PRG, exit 2. A second error on the way ends the program at once,
// its cause on standard error.
[[noreturn]] void fatal_path(const std::string& name, const rt::RuntimeError& e, bool close_files) {
  if (g_in_fatal_path) {
    std::cerr << name << ": error inside the error trap: " << e.what() << std::endl;
    throw ProgramExit{2};
  }
  g_in_fatal_path = true;
  try {
    beep();
    if (g_second_fault) RT_RAISE(g_second_fault);
    if (close_files) FILE_CLOSE();
    MSGERR(name, e);
    SURE_ABT_PRG();
  } catch (const ProgramExit&) {
    throw;
  } catch (...) {
    std::cerr << name << ": error inside the error trap: " << cause_of(std::current_exception())
              << std::endl;
    throw ProgramExit{2};
  }
  throw ProgramExit{2};
}

}  // namespace

[[noreturn]] void ERR_TRAP(const rt::RuntimeError& e) {
  fatal_path(PRG_NAME, e, g_trap_form == TrapForm::kCloseFiles);
}

[[noreturn]] void SUB_ERR_TRAP(const std::string& sub_name, const rt::RuntimeError& e) {
  fatal_path(sub_name, e, false);
}

void run_module(const std::string& sub_name, const std::function<void()>& body) {
  try {
    ctrl_c_off();
    body();
  } catch (const ProgramExit&) {
    throw;
  } catch (...) {
    SUB_ERR_TRAP(sub_name, as_runtime_error(std::current_exception()));
  }
}

void resumable(const std::function<void()>& statement) {
  try {
    statement();
  } catch (const rt::RuntimeError& e) {
    if (g_trap_form != TrapForm::kResumeNothing && (e.number() == 63 || e.number() == 57)) {
      (e.number() == 63 ? ERR63_FLAG : ERR57_FLAG) = -1;
      return;
    }
    ERR_TRAP(e);
  }
}

void header_draw() {
  screen_put(70, 1, HDR_VERSION);
  screen_put(2, 2, HDR_MODE);
  screen_put(18, 2, HDR_TITLE);
  screen_put(70, 2, HDR_TAG);
  screen_put(70, 3, HDR_NOTE);
}

void FILE_OPEN(std::initializer_list<int16_t (*)(int16_t)> opens) {
  JOBMSG(JOB_TABLE[10]);
  for (auto open : opens) {
    FILE_STAT = open(0);
    if (FILE_STAT != BST_OK) return;
  }
  JOBCLS();
}

bool page_job(int16_t& paper, int16_t& orient, const std::function<void()>& draw) {
  if (PRN_STT(G_PRN_FONT_NAME, G_PRN_FONT_SIZE, HDR_TAG, paper, orient) != 1) return false;
  JOBPRINTING();
  PRN_OBJ->start_page();
  draw();
  PRN_OBJ->end_page();
  JOBCLS();
  PRN_END();
  return true;
}

void kind_prompt_draw(const char* legend, int16_t col) {
  screen_put_u8(col, kKindRow, "[ 処理区分 ]  :");
  screen_put_u8(col + 22, kKindRow, legend);
}

void kind_underline_draw(int16_t col) {
  const float x = static_cast<float>(col + 17), y = kKindRow + 1;
  CRT_LINE(x, y, x + 1, y, 0);
}

int16_t kind_input(int16_t col) {
  return NUME_INT(PROC_KBN, static_cast<int16_t>(col + 17), kKindRow, 1, 0, 1, 9);
}

void test_fault_point() {
  // "N" or "N/M": run-time error N here, M again inside the fatal path.
  std::string v = rt::env("RENKIT_TEST_RAISE_ERROR");
  if (v.empty()) return;
  int first = std::atoi(v.c_str());
  size_t slash = v.find('/');
  g_second_fault = slash == std::string::npos ? 0 : std::atoi(v.c_str() + slash + 1);
  // Raised as any statement's error is: the trap resumes 63 and 57 where its form does.
  if (first > 0) resumable([first] { RT_RAISE(first); });
}

int START_UP(int argc, char** argv, const ProgramValues& v, const std::function<void()>& body) {
  rt::set_command_line(argc, argv);
  PRG_NAME = v.name;
  g_trap_form = v.trap;
  g_file_close = v.file_close;
  g_in_fatal_path = false;
  g_second_fault = 0;
  int status = 0;
  try {
    try {
      ctrl_c_off();
      CLOSE_BUTTON_OFF();
      if (v.busy_start_up) CRT_HOURGLASS(true);
      DRV_SET();
      OPTION_SET();
      SCREEN_SIZE_SET(v.rows);
      WINDOW_INIT(2);
      PRN_FONT_SET(v.print_font_size);
      TITLE_SET(v);
      if (v.has_tables) MSG_SET(v);
      if (v.busy_start_up) CRT_HOURGLASS(false);
      body();
    } catch (const ProgramExit&) {
      throw;
    } catch (...) {
      ERR_TRAP(as_runtime_error(std::current_exception()));
    }
  } catch (const ProgramExit& e) {
    status = e.status;
  }
  return status;
}

}  // namespace mc

void FILE_CLOSE() {
  // Safe at any moment: each record module closes only a file that is open.
  if (mc::g_file_close) mc::g_file_close();
}

[[noreturn]] void PRG_ABORT() {
  mc::beep();
  if (mc::g_trap_form == mc::TrapForm::kCloseFiles) FILE_CLOSE();
  SURE_ABT_PRG();
  mc::PRG_EXIT(1);
}

void KBN_INPUT() {
  do {
    RET_KEY = mc::kind_input();
    MSGCLS();
  } while (RET_KEY != KC_ENTER && RET_KEY != KC_DOWN);
}

void PRG_END() {
  for (;;) {
    RET_KEY = SURE_END_PRG();
    if (RET_KEY == KC_UP) return;
    if (RET_KEY == KC_ENTER) {
      FILE_CLOSE();
      mc::PRG_EXIT(0);
    }
  }
}
