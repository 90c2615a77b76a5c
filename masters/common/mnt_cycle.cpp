// The maintenance cycle's steps, as one loop over a step variable.
#include "masters/common/mnt_cycle.h"

#include "masters/common/frame.h"
#include "masters/common/screen.h"
#include "platform/runtime/cp932.h"
#include "renkit/renkit.h"

// The kind codes that the cycle compares PROC_KBN with. MNT_KBN_SET writes these same four values
// again, so calling it restores 1, 2, 3 and 9 after any change.
int16_t KBN_ADD = 1, KBN_CHG = 2, KBN_DEL = 3, KBN_END = 9;
// YES_ANS receives the confirmation's answer, and only 0 leads to the write. FILE_OP and
// FILE_KEYNO are set just before each look-up and write, so they hold the operation and key of the
// record call in progress.
int16_t YES_ANS = 0, FILE_OP = 0, FILE_KEYNO = 0;
std::string WRITE_KEY;

namespace mc {

// Each text is converted to CP932 once, on the first call, into a function-local static; later
// calls return the same reference.
const std::string& hint_insert() {
  static const std::string t = rt::cp932("有効とするためには、変更して下さい");
  return t;
}
const std::string& hint_update() {
  static const std::string t = rt::cp932("変更するためには、再入力して下さい");
  return t;
}

namespace {
// Every call of the cycle is on key 0, the code of the master (TRH_KEY0, ADR_KEY0, NEN_KEY0).
constexpr int16_t kCodeKey = 0;
}  // namespace

void MNT_KBN_SET() {
  KBN_ADD = 1;
  KBN_CHG = 2;
  KBN_DEL = 3;
  KBN_END = 9;
}

// Each closure captures M by value, so P's writes stay usable after M is gone. *m.key is read when
// the write runs, not when mnt_writes is called. Only add and update call m.set() first.
void mnt_writes(MntProgram& p, const MntMaster& m) {
  p.add = [m] {
    m.set();
    WRITE_KEY = std::string(m.key_len, ' ');
    return m.add(WRITE_KEY, BTR_INSERT, kCodeKey);
  };
  p.update = [m] {
    m.set();
    WRITE_KEY = *m.key;
    return m.update(WRITE_KEY, BTR_UPDATE, kCodeKey);
  };
  p.remove = [m] {
    WRITE_KEY = *m.key;
    return m.remove(WRITE_KEY, BTR_DELETE, kCodeKey);
  };
}

// FEP_OFF runs after the editor returns, whatever key ended the field, so the input method never
// stays on past one field.
int16_t field_edit(const MntField& f) {
  if (f.fep) FEP_ON();
  switch (f.editor) {
    case FieldEditor::kAnk: RET_KEY = ACCEPT_ANK(*f.text, f.col, f.row); break;
    case FieldEditor::kKnj: RET_KEY = ACCEPT_KNJ(*f.text, f.col, f.row); break;
    case FieldEditor::kCode: RET_KEY = CODE(*f.text, f.col, f.row, f.min, f.max); break;
  }
  if (f.fep) FEP_OFF();
  return RET_KEY;
}

// For example, KC_UP or the editor's -1 gives kBack, KC_DOWN gives kNext, and ESC gives kAgain.
FieldMove field_move(int16_t ret_key) {
  if (ret_key == KC_UP || ret_key == -1) return FieldMove::kBack;
  if (ret_key == KC_ENTER || ret_key == KC_DOWN) return FieldMove::kNext;
  return FieldMove::kAgain;
}

void mnt_draw_cells() {
  kind_prompt_draw("(  1: 追加  2: 変更  3: 削除  9: 終了  )");
  yes_enter_draw();
}

namespace {

// Each case of MNT_CYCLE sets the next step and breaks back to the same switch; a case that leaves
// step unchanged repeats itself.
enum class Step {
  kKind,
  kKey,
  kLookup,
  kData,
  kDelete,
  kConfirm,
  kConfirmBack,
  kWrite,
  kClear,
  kEnd
};

// The key fields from the first: true to go on to the look-up, false for cursor-up on the
// first field (back to the kind prompt).
bool key_input(const MntProgram& p) {
  // p.keys must not be empty, because the first pass reads p.keys[0].
  size_t i = 0;
  for (;;) {
    const MntKeyField& k = p.keys[i];
    // Any key other than Up, Enter or Down leaves i as it is, so the same field is read again.
    // With two key fields: Enter on field 0 makes i 1, then Down makes i 2, which equals size, so
    // the function returns true.
    RET_KEY = CODE(*k.text, k.col, k.row, k.min, k.max);
    MSGCLS();
    if (RET_KEY == KC_UP) {
      if (i == 0) return false;
      --i;
    } else if (RET_KEY == KC_ENTER || RET_KEY == KC_DOWN) {
      if (++i == p.keys.size()) return true;
    }
  }
}

// The message of a refused write, with its hint from column 40, until any key.
void conflict_notice(int slot, const std::string* hint) {
  // After the key, 40 blanks overwrite the hint at columns 40 to 79 of row 0, and MSGCLS clears
  // the message, so no hint is left behind.
  MSGMSG(MSG_TABLE[slot]);
  if (hint) screen_put(40, 0, *hint);
  screen_wait_any_key();
  if (hint) screen_put(40, 0, std::string(40, ' '));
  MSGCLS();
}

}  // namespace

[[noreturn]] void MNT_CYCLE(const MntProgram& p) {
  test_fault_point();
  Step step = Step::kKind;
  for (;;) {
    switch (step) {
      case Step::kKind:
        RET_KEY = kind_input();
        if (p.msgcls_after_kind) MSGCLS();
        // A kind outside 1, 2, 3 and 9, or any other ending key, leaves step at kKind, so the
        // prompt is asked again.
        if (RET_KEY != KC_ENTER && RET_KEY != KC_DOWN) break;
        if (PROC_KBN == KBN_ADD || PROC_KBN == KBN_CHG || PROC_KBN == KBN_DEL)
          step = Step::kKey;
        else if (PROC_KBN == KBN_END)
          step = Step::kEnd;
        break;

      case Step::kKey: step = key_input(p) ? Step::kLookup : Step::kKind; break;

      case Step::kLookup: {
        FILE_OP = BTR_GET_EQUAL;
        FILE_KEYNO = kCodeKey;
        MntLookup r = p.lookup();
        FILE_STAT = r.status;
        // refuse is tested before the status, so a refused look-up goes back to the key fields
        // whatever it found.
        if (r.refuse) {
          mc::beep();
          MSGMSG(MSG_TABLE[r.missing_msg]);
          step = Step::kKey;
        } else if (FILE_STAT == BST_OK) {
          p.show_found();
          if (PROC_KBN == KBN_ADD) {
            mc::beep();
            MSGMSG(MSG_TABLE[r.found_msg]);
            step = Step::kKey;
          } else {
            step = PROC_KBN == KBN_DEL ? Step::kDelete : Step::kData;
          }
        } else if (FILE_STAT == BST_KEY_NOT_FOUND) {
          if (PROC_KBN == KBN_ADD) {
            step = Step::kData;
          } else {
            mc::beep();
            MSGMSG(MSG_TABLE[r.missing_msg]);
            step = Step::kKey;
          }
        } else {
          MSGRECM(PRG_NAME, FILE_STAT, r.site);
          PRG_ABORT();
        }
        break;
      }

      case Step::kData:
      case Step::kDelete:
      case Step::kConfirmBack: {
        // The three entries share data_input and differ only in MntEntry. kToConfirm leads to the
        // confirmation; any other exit goes back to the key fields.
        MntEntry e = step == Step::kData     ? MntEntry::kFirstField
                     : step == Step::kDelete ? MntEntry::kDeleteStep
                                             : MntEntry::kConfirmBack;
        step = p.data_input(e) == MntExit::kToConfirm ? Step::kConfirm : Step::kKey;
        break;
      }

      case Step::kConfirm:
        JOBMSG(JOB_TABLE[PROC_KBN]);
        RET_KEY = answer_input(YES_ANS);
        if (p.msgcls_in_confirm) MSGCLS();
        JOBCLS();
        // Up re-enters the data phase. Enter with YES_ANS 0 writes. Enter with any other answer,
        // or any other key, leaves step at kConfirm, so the question is asked again.
        if (RET_KEY == KC_UP)
          step = Step::kConfirmBack;
        else if (RET_KEY == KC_ENTER && YES_ANS == 0)
          step = Step::kWrite;
        break;

      case Step::kWrite: {
        // Per kind: the write, the status that means another process got there first,
        // its message slot and hint, and the call-site number of any other failure.
        const bool add = PROC_KBN == KBN_ADD, change = PROC_KBN == KBN_CHG;
        const int16_t conflict = add ? BST_DUPLICATE_KEY : BST_CONFLICT;
        const int16_t site = add ? RECM_SITE_INSERT : change ? RECM_SITE_UPDATE : RECM_SITE_DELETE;
        FILE_OP = add ? BTR_INSERT : change ? BTR_UPDATE : BTR_DELETE;
        FILE_KEYNO = kCodeKey;
        FILE_STAT = add ? p.add() : change ? p.update() : p.remove();
        if (FILE_STAT == conflict) {
          // MSG_TABLE slots 4, 5 and 6 are for add, change and delete; only delete gets no hint.
          conflict_notice(add      ? 4
                          : change ? 5
                                   : 6,
                          add      ? &hint_insert()
                          : change ? &hint_update()
                                   : nullptr);
        } else if (FILE_STAT != BST_OK) {
          MSGRECM(PRG_NAME, FILE_STAT, site);
          PRG_ABORT();
        }
        // Success and conflict both pass through kClear, so the operator's input is dropped either
        // way and the key fields come back with the same PROC_KBN.
        step = Step::kClear;
        break;
      }

      case Step::kClear:
        p.clear_after_write();
        step = Step::kKey;
        break;

      case Step::kEnd:
        // A key other than Up or Enter keeps step at kEnd, so clear_before_end runs again and the
        // question repeats.
        p.clear_before_end();
        RET_KEY = SURE_END_PRG();
        if (p.msgcls_after_end) MSGCLS();
        if (RET_KEY == KC_UP) {
          step = Step::kKind;
        } else if (RET_KEY == KC_ENTER) {
          FILE_CLOSE();
          PRG_EXIT(0);
        }
        break;
    }
  }
}

}  // namespace mc
