// End-to-end test kit of PTEDIT: the programs' test kit (masters/common/program_test_kit.h)
// run on PTEDIT.
#pragma once

#include "masters/common/program_test_kit.h"

namespace ptedit_test {

namespace fs = std::filesystem;
using console::testkit::RunResult;
using console::testkit::RunSpec;
using mctest::ank;
using mctest::knj;
using mctest::Picture;
using mctest::read_png;
using mctest::times;

class PteditTest : public mctest::ProgramTest {
 protected:
  PteditTest() : ProgramTest(PTEDIT_EXE, "ptedit_test_") {}
};

// The key script that ends PTEDIT from its kind prompt: kind 9, Enter at the question.
inline const char* kEnd = "9{Enter}{Enter}";

}  // namespace ptedit_test
