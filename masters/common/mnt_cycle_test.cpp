// The maintenance cycle over a stand-in program: which write statuses are conflicts
// (message, hint, the cycle goes on) and which end the program through the abnormal end
// with their call-site number; the look-up's dispatch by kind.
#include <gtest/gtest.h>

#include "masters/common/frame.h"
#include "masters/common/mnt_cycle.h"
#include "platform/console/testkit.h"
#include "platform/runtime/cp932.h"
#include "renkit/renkit.h"
#include "renkit/renkit_test_kit.h"

namespace {

struct Outcome {
  int exit_status;
  std::string row0;  // the message row at the script's {Sync:row0}, UTF-8
  int writes;
};

// Runs the cycle with KEYS; the look-up answers LOOKUP, the write answers WRITE.
Outcome run_cycle(const std::string& keys, int16_t lookup, int16_t write) {
  rktest::start(80, 28, keys);
  std::string row0;
  console::set_sync_handler([&](const std::string&) { row0 = console::testkit::row_utf8(0); });
  static std::string key;
  key = "000001";
  int writes = 0;
  mc::ProgramValues v;
  v.name = "CYCLE";
  v.msg = {"  登録済                                ",
           "  未登録                                ",
           "",
           "  他プロセスで、追加されています  ！！  ",
           "  他プロセスで、変更されています  ！！  ",
           "  他プロセスで、削除されています  ！！  ",
           "",
           "",
           "",
           ""};
  v.job = {"  追加                                  ",
           "  変更                                  ",
           "  削除                                  ",
           "",
           "",
           "",
           "",
           "",
           "",
           ""};
  mc::MntProgram p;
  p.keys = {{&key, 27, 6, 0, 999999}};
  p.lookup = [&] {
    mc::MntLookup r;
    r.status = lookup;
    return r;
  };
  p.show_found = [] {};
  p.data_input = [](mc::MntEntry e) {
    return e == mc::MntEntry::kConfirmBack ? mc::MntExit::kToKey : mc::MntExit::kToConfirm;
  };
  auto w = [&] {
    ++writes;
    return write;
  };
  p.add = p.update = p.remove = w;
  p.clear_after_write = p.clear_before_end = [] {};
  char name[] = "CYCLE";
  char* argv[] = {name, nullptr};
  int status = mc::START_UP(1, argv, v, [&] { mc::MNT_CYCLE(p); });
  return {status, row0, writes};
}

TEST(MntCycle, WriteStatusesConflictOrEndTheProgram) {
  struct Case {
    char kind;
    int16_t write;
    int exit_status;
    const char* row0;  // how the message row starts after the write
  } cases[] = {
      {'1', 0, 0, "    "},
      {'1', 5, 0, "  他プロセスで、追加されています  ！！  有効とするためには、変更して下さい"},
      {'2', 80, 0, "  他プロセスで、変更されています  ！！  変更するためには、再入力して下さい"},
      {'3', 80, 0, "  他プロセスで、削除されています  ！！      "},
      {'1', 80, 1, "  エラーを、検出しました　！！           STAT = 80   RECM = 11   CYCLE"},
      {'2', 5, 1, "  エラーを、検出しました　！！           STAT = 5   RECM = 12   CYCLE"},
      {'3', 5, 1, "  エラーを、検出しました　！！           STAT = 5   RECM = 13   CYCLE"},
      {'2', 4, 1, "  エラーを、検出しました　！！           STAT = 4   RECM = 12   CYCLE"},
  };
  for (const auto& c : cases) {
    // The notice of a conflict and the error line wait for any key ("x"); the abnormal
    // end ignores every key but Enter, so one script serves both.
    std::string keys =
        std::string(1, c.kind) + "{Enter}{Enter}{Enter}{Sync:row0}x{Up}9{Enter}{Enter}";
    Outcome o = run_cycle(keys, c.kind == '1' ? 4 : 0, c.write);
    EXPECT_EQ(o.exit_status, c.exit_status) << c.kind << " " << c.write;
    EXPECT_EQ(o.writes, 1) << c.kind << " " << c.write;
    EXPECT_EQ(o.row0.rfind(c.row0, 0), 0u) << o.row0;
  }
}

TEST(MntCycle, LookUpDispatchesByKind) {
  struct Case {
    char kind;
    int16_t lookup;
    int writes;       // 1 when the look-up let the transaction through
    int exit_status;  // 1: an unexpected look-up status ends the program
  } cases[] = {
      {'1', 4, 1, 0}, {'1', 0, 0, 0},  // add: not found goes on, found is refused
      {'2', 0, 1, 0}, {'2', 4, 0, 0},  // change: found goes on, not found is refused
      {'3', 0, 1, 0}, {'3', 4, 0, 0},  // delete likewise
      {'2', 9, 0, 1},                  // anything else: MSGRECM site 1, abnormal end
  };
  for (const auto& c : cases) {
    // A refused look-up returns to the key: Up then leaves for the prompt.
    std::string keys = std::string(1, c.kind) + "{Enter}{Enter}{Enter}x{Up}9{Enter}{Enter}";
    Outcome o = run_cycle(keys, c.lookup, 0);
    EXPECT_EQ(o.exit_status, c.exit_status) << c.kind << " " << c.lookup;
    EXPECT_EQ(o.writes, c.writes) << c.kind << " " << c.lookup;
  }
}

}  // namespace
