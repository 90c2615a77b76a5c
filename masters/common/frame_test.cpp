// The frame's ways out, in process over a headless console: the end question, the
// abnormal end and the error trap in each of its forms (which errors resume, whether the
// files are closed, the exit status).
#include <gtest/gtest.h>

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

}  // namespace
