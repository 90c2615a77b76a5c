// The frame's ways out, in process over a headless console: the end question, the
// abnormal end and the error trap in each of its forms (which errors resume, whether the
// files are closed, the exit status), and the cause of an unexpected exception kept on
// standard error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "masters/common/frame.h"
#include "platform/console/testkit.h"
#include "platform/runtime/rt_error.h"
#include "renkit/renkit_test_kit.h"

namespace {

struct FrameRun {
  int status = -1;
  int closes = 0;        // calls of FILE_CLOSE's hook
  bool went_on = false;  // the body reached its end marker
};

FrameRun run_frame(mc::TrapForm form, const std::string& keys, const std::function<void()>& body) {
  rktest::start(80, 28, keys);
  FrameRun r;
  mc::ProgramValues v;
  v.name = "FRAME";
  v.trap = form;
  v.file_close = [&] { ++r.closes; };
  char name[] = "FRAME";
  char* argv[] = {name, nullptr};
  r.status = mc::START_UP(1, argv, v, [&] {
    body();
    r.went_on = true;
    PRG_END();
  });
  return r;
}

TEST(Frame, EndQuestionAsksAgainOnEscReturnsOnUpEndsOnEnter) {
  int returns = 0;
  FrameRun r = run_frame(mc::TrapForm::kCloseFiles, "{Esc}{Up}{Enter}", [&] {
    PRG_END();  // ESC asks again, cursor-up returns
    ++returns;
  });
  EXPECT_EQ(returns, 1);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.closes, 1);
}

TEST(Frame, WaysOutByTrapForm) {
  using F = mc::TrapForm;
  const auto raise = [](int n) { return [n] { RT_RAISE(n); }; };
  const auto resumable = [](int n) { return [n] { mc::resumable([n] { RT_RAISE(n); }); }; };
  struct Case {
    const char* what;
    F form;
    std::function<void()> body;
    int status, closes;
    bool went_on;
  } cases[] = {
      {"63 resumed", F::kCloseFiles, resumable(63), 0, 1, true},
      {"57 resumed", F::kNoClose, resumable(57), 0, 1, true},  // (the end closes)
      {"63 not resumed", F::kResumeNothing, resumable(63), 2, 0, false},
      {"54 closes", F::kCloseFiles, resumable(54), 2, 1, false},
      {"54 leaves open", F::kNoClose, raise(54), 2, 0, false},
      {"abort closes", F::kCloseFiles, [] { PRG_ABORT(); }, 1, 1, false},
      {"abort leaves open", F::kNoClose, [] { PRG_ABORT(); }, 1, 0, false},
      {"other exception", F::kCloseFiles, [] { throw std::out_of_range("x"); }, 2, 1, false},
  };
  for (const auto& c : cases) {
    // Any key ends the error line's wait; only Enter the abort notice; Enter ends at the
    // end question.
    FrameRun r = run_frame(c.form, "x{Enter}{Enter}", c.body);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.closes, c.closes) << c.what;
    EXPECT_EQ(r.went_on, c.went_on) << c.what;
  }
}

TEST(Frame, AModuleHasItsOwnHandlerUntilItReturns) {
  using F = mc::TrapForm;
  const auto raise = [](int n) { return [n] { RT_RAISE(n); }; };
  struct Case {
    const char* what;
    std::function<void()> body;
    int status, closes;
    bool went_on;
    const char* named;  // the name the error line shows
  } cases[] = {
      // Inside a module even 63 ends the program, naming the module and closing nothing.
      {"63 in a module", [&] { mc::run_module("MODULE01", raise(63)); }, 2, 0, false, "MODULE01"},
      {"inner module", [&] { mc::run_module("OUTER", [&] { mc::run_module("INNER", raise(6)); }); },
       2, 0, false, "INNER"},
      // Once the module has returned, the main trap resumes 63 again.
      {"after a module",
       [&] {
         mc::run_module("MODULE01", [] {});
         mc::resumable(raise(63));
       },
       0, 1, true, nullptr},
  };
  for (const auto& c : cases) {
    FrameRun r = run_frame(F::kCloseFiles, "x{Enter}{Enter}", c.body);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.closes, c.closes) << c.what;
    EXPECT_EQ(r.went_on, c.went_on) << c.what;
    if (c.named) {
      std::string line = console::testkit::row_utf8(0);
      EXPECT_NE(line.find(std::string("  ") + c.named), std::string::npos)
          << c.what << ": " << line;
    }
  }
}

TEST(Frame, UnexpectedExceptionKeepsItsCauseOnStandardError) {
  // The screen shows the mapped error number as for our own error; standard error says
  // what the exception was.
  const auto error_line = [](const std::function<void()>& body) {
    FrameRun r = run_frame(mc::TrapForm::kCloseFiles, "x{Enter}{Enter}", body);
    EXPECT_EQ(r.status, 2);
    return console::testkit::row_utf8(0);
  };
  const std::string line5 = error_line([] { throw rt::RuntimeError(5, 0); });
  struct Case {
    const char* what;
    std::function<void()> body;
    const char* raise;  // RENKIT_TEST_RAISE_ERROR, or null
    const char* said;   // what standard error holds
    bool same_line;     // the error line is the one of run-time error 5 at line 0
  } cases[] = {
      {"logic error", [] { throw std::logic_error("bad call"); }, nullptr,
       "FRAME: unexpected exception, shown as error 5: bad call", true},
      {"not a std::exception", [] { throw 42; }, nullptr,
       "FRAME: unexpected exception, shown as error 5: unknown exception", true},
      {"in a module", [] { mc::run_module("MODULE01", [] { throw std::runtime_error("gone"); }); },
       nullptr, "FRAME: unexpected exception, shown as error 5: gone", false},
      {"second error in the trap", [] { mc::test_fault_point(); }, "54/6",
       "FRAME: error inside the error trap: run-time error 6 at line", false},
  };
  for (const auto& c : cases) {
    if (c.raise) setenv("RENKIT_TEST_RAISE_ERROR", c.raise, 1);
    testing::internal::CaptureStderr();
    std::string line = error_line(c.body);
    std::string err = testing::internal::GetCapturedStderr();
    unsetenv("RENKIT_TEST_RAISE_ERROR");
    EXPECT_NE(err.find(c.said), std::string::npos) << c.what << ": " << err;
    if (c.same_line) {
      EXPECT_EQ(line, line5) << c.what;
    }
  }
}

}  // namespace
