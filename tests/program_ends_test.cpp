// Every program's abnormal ends, end to end on a copy of the demo data: a master file that
// cannot be opened (the record module's error line, the abort notice, exit 1) and a
// run-time error that the trap does not resume (the error line naming the program, the
// abort notice, exit 2; a second error inside that path ends the program at once). Either
// way the record files are closed and the data directory is left as it was.
#include <map>

#include "masters/common/program_test_kit.h"

namespace program_ends_test {
namespace {

using namespace mctest;

struct Program {
  const char* name;
  const char* exe;
};
const Program kCglist{"CGLIST", CGLIST_EXE}, kEraedt{"ERAEDT", ERAEDT_EXE},
    kLcedit{"LCEDIT", LCEDIT_EXE}, kLclist{"LCLIST", LCLIST_EXE}, kPtedit{"PTEDIT", PTEDIT_EXE},
    kPtlist{"PTLIST", PTLIST_EXE}, kPtview{"PTVIEW", PTVIEW_EXE}, kDbdump{"DBDUMP", DBDUMP_EXE},
    kDbfill{"DBFILL", DBFILL_EXE}, kDbmake{"DBMAKE", DBMAKE_EXE}, kFmgrid{"FMGRID", FMGRID_EXE},
    kKitest{"KITEST", KITEST_EXE}, kScgrid{"SCGRID", SCGRID_EXE};

// The abort notice on the job line (the last row but one).
const char* kAbortNotice = "  処  理  を  中  断  し  ま  す  ！！  ";

// A program's run on the demo data, printing (if at all) into the data directory's print/.
template <class Case>
class EndTest : public ProgramTest, public ::testing::WithParamInterface<Case> {
 protected:
  EndTest() : ProgramTest("", "program_ends_") { exe_ = this->GetParam().program.exe; }

  RunResult run_with(const std::string& keys,
                     std::vector<std::pair<std::string, std::string>> env) {
    env.emplace_back("RENKIT_PRINT_DIR", path("print"));
    return run(keys, std::move(env));
  }

  // Every file under the data directory with its bytes, the dumps (*.txt) apart.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir_)) {
      if (e.is_directory() || e.path().extension() == ".txt") continue;
      std::ifstream in(e.path(), std::ios::binary);
      out[fs::relative(e.path(), dir_).string()] =
          std::string(std::istreambuf_iterator<char>(in), {});
    }
    return out;
  }
  // The names of FILES, to show which files a run added or removed.
  static std::string names(const std::map<std::string, std::string>& files) {
    std::string s;
    for (const auto& [name, bytes] : files) s += name + " ";
    return s;
  }
};

// ---- A master file that cannot be opened

struct OpenCase {
  const char* what;
  Program program;
  const char* keys;  // take the dump abort.txt at the abort notice, then end it
  const char* word;  // the master file replaced
  uint16_t reclen;   // 0: no file
  uint16_t keylen;
  std::string record;  // the one record it holds, if any
  const char* status;
};

// The cases, made when the tests are listed (the CP932 texts need the conversion set up).
std::vector<OpenCase> open_cases() {
  // The keys at the abort notice: a dump, then Enter; PTEDIT's keys before the Enter show
  // that only Enter ends the notice.
  const char* end = "{Dump:abort.txt}{Enter}";
  const char* ptedit_end = "{Dump:abort.txt}x{Esc}0{Enter}";
  return {
      {"Missing", kLcedit, end, "ZZ-ADR", 0, 5, "", "103"},
      // Records shorter than the program's 85 bytes would let every write be cut to their
      // length; longer ones are refused even while the file is empty.
      {"Shorter", kLcedit, end, "ZZ-ADR", 29, 5, rt::fit_width("13000" + knj("東京都", 8), 29),
       "108"},
      {"LongerEmpty", kLcedit, end, "ZZ-ADR", 90, 5, "", "108"},
      {"Missing", kEraedt, end, "ZZ-NEN", 0, 2, "", "103"},
      // Records that end before the Western end year.
      {"Shorter", kEraedt, end, "ZZ-NEN", 24, 2, "01MJ" + knj("明治", 4) + "0109084507301868",
       "108"},
      // ZZ-ADR is opened after ZZ-TRH, which must be closed again.
      {"Missing", kPtedit, ptedit_end, "ZZ-ADR", 0, 5, "", "103"},
      {"Shorter", kPtedit, ptedit_end, "ZZ-ADR", 29, 5, rt::fit_width("13000", 29), "108"},
      {"Missing", kPtview, "{Dump:abort.txt}x{Enter}", "ZZ-ADR", 0, 5, "", "103"},
      {"Missing", kCglist, end, "ZZ-TRH", 0, 6, "", "103"},
      {"Missing", kLclist, end, "ZZ-ADR", 0, 5, "", "103"},
      {"Missing", kPtlist, end, "ZZ-ADR", 0, 5, "", "103"},
  };
}

void PrintTo(const OpenCase& c, std::ostream* os) {
  *os << c.program.name << " " << c.word << " " << c.what;
}

using FailedOpen = EndTest<OpenCase>;

TEST_P(FailedOpen, TakesTheAbnormalEndWithTheFilesClosed) {
  const OpenCase& c = GetParam();
  replace_master(c.word, c.reclen, c.keylen, c.record);
  const auto before = files();
  RunResult r = run(c.keys);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.beeps, 1);
  auto s = dump_rows("abort.txt");
  EXPECT_EQ(cells(s, 0, 0, 45),
            std::string("  ") + c.word + "  OPEN   ERROR  !!       STAT =  " + c.status + " ");
  EXPECT_EQ(cells(s, 10, int(s.size()) - 2, 40), kAbortNotice);
  const auto after = files();
  EXPECT_EQ(names(after), names(before)) << "a record file left open, or a file made";
  EXPECT_TRUE(after == before) << "a file changed";
}

INSTANTIATE_TEST_SUITE_P(EveryMasterProgram, FailedOpen, ::testing::ValuesIn(open_cases()),
                         [](const ::testing::TestParamInfo<OpenCase>& i) {
                           return std::string(i.param.program.name) + "_" + i.param.what;
                         });

// ---- A run-time error the trap does not resume

struct TrapCase {
  Program program;
  const char* error;  // raised as the main loop starts
};

// Error 11 in most; KITEST's main module resumes 63 and 57 (its own tests show that), so
// another; FMGRID resumes nothing, not even 63.
const TrapCase kTrapCases[] = {
    {kCglist, "11"}, {kEraedt, "11"}, {kLcedit, "11"}, {kLclist, "11"}, {kPtedit, "11"},
    {kPtlist, "11"}, {kPtview, "11"}, {kDbdump, "11"}, {kDbfill, "11"}, {kDbmake, "11"},
    {kFmgrid, "63"}, {kKitest, "6"},  {kScgrid, "11"},
};

void PrintTo(const TrapCase& c, std::ostream* os) { *os << c.program.name << " error " << c.error; }

using ErrorTrap = EndTest<TrapCase>;

TEST_P(ErrorTrap, TakesTheFatalPathWithTheFilesClosed) {
  const TrapCase& c = GetParam();
  const auto before = files();
  RunResult r =
      run_with("{Dump:err.txt}x{Dump:abt.txt}y{Enter}", {{"RENKIT_TEST_RAISE_ERROR", c.error}});
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_EQ(r.beeps, 1);
  const std::string line = cells(dump_rows("err.txt"), 0, 0, 80);
  EXPECT_EQ(line.rfind(rt::utf8(sub000::text_error()) + " ERR = " + c.error + "   ERL =", 0), 0u)
      << line;
  EXPECT_NE(line.find(std::string("  ") + c.program.name), std::string::npos) << line;
  auto abt = dump_rows("abt.txt");
  EXPECT_EQ(cells(abt, 10, int(abt.size()) - 2, 40), kAbortNotice);
  const auto after = files();
  EXPECT_EQ(names(after), names(before)) << "a record file left open, or a file made";
  EXPECT_TRUE(after == before) << "a file changed";
}

TEST_P(ErrorTrap, ASecondErrorInsideTheFatalPathEndsAtOnce) {
  RunResult r = run_with("", {{"RENKIT_TEST_RAISE_ERROR", std::string(GetParam().error) + "/5"}});
  EXPECT_EQ(r.exit_status, 2);  // not the console's end-of-script status: nothing waited
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, ErrorTrap, ::testing::ValuesIn(kTrapCases),
                         [](const ::testing::TestParamInfo<TrapCase>& i) {
                           return std::string(i.param.program.name);
                         });

}  // namespace
}  // namespace program_ends_test
