// The maintenance cycle: the main loop of the maintenance programs. One transaction at a
// time: processing kind, key fields, look-up, the program's data fields, the Yes/Enter
// confirmation on the job line, exactly one insert, update or delete through the record
// module, then back to the key fields with the same kind. A write refused because another
// process got there first drops the operator's input and says so; any other unexpected
// record-manager status takes the abnormal end. The cycle never returns: it ends the
// program through the end question or the abnormal end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "masters/common/frame.h"
#include "platform/recmgr/recmgr.h"

extern int16_t KBN_ADD, KBN_CHG, KBN_DEL, KBN_END;  // 1, 2, 3, 9 (set by TITLE_SET)
extern int16_t YES_ANS, FILE_OP, FILE_KEYNO;
extern std::string WRITE_KEY;

namespace mc {

// The kind values of the maintenance programs (their TITLE_SET): KBN_ADD 1, KBN_CHG 2,
// KBN_DEL 3, KBN_END 9.
void MNT_KBN_SET();

// A key field, read with CODE in place.
struct MntKeyField {
  std::string* text;  // the record module's key variable
  int16_t col, row;
  double min, max;
};

// What the look-up found; the cycle dispatches on it by kind.
struct MntLookup {
  int16_t status = BST_OK;        // found; BST_KEY_NOT_FOUND not found; other: fatal (MSGRECM)
  int16_t site = RECM_SITE_READ;  // call-site number for a fatal status
  int found_msg = 1;              // MSG_TABLE slot when an add finds the key
  int missing_msg = 2;            // MSG_TABLE slot when a change or delete misses it
  bool refuse = false;            // refused whatever the kind: beep, missing_msg, back to the key
};

// Where the program's data phase was entered from, and where it leaves to.
enum class MntEntry { kFirstField, kDeleteStep, kConfirmBack };
enum class MntExit { kToKey, kToConfirm };

// The program's part of the cycle.
struct MntProgram {
  std::vector<MntKeyField> keys;
  // CLR_, VALUE_CLEAR (and the program's other clears), then the look-up.
  std::function<MntLookup()> lookup;
  // REC_ and VALUE_SHOW after a found look-up (LCEDIT's municipality path: its own).
  std::function<void()> show_found;
  // The data fields and pages from ENTRY (add and change: kFirstField; delete of a found
  // record: kDeleteStep; cursor-up at the confirmation: kConfirmBack).
  std::function<MntExit(MntEntry)> data_input;
  // The writes (SET_ and the record routine, with FILE_OP, FILE_KEYNO, WRITE_KEY set);
  // each returns FILE_STAT.
  std::function<int16_t()> add, update, remove;
  std::function<void()> clear_after_write;  // the program's clear before the key again
  std::function<void()> clear_before_end;   // the program's clear before the end question
  bool msgcls_after_kind = false;           // blank the message line after the kind prompt
  bool msgcls_in_confirm = false;           // ... after the confirmation's answer
  bool msgcls_after_end = false;            // ... after the end question
};

// A data field: its editor working in place on a record module's variable at its cell.
enum class FieldEditor { kAnk, kKnj, kCode };  // ACCEPT_ANK, ACCEPT_KNJ, CODE
struct MntField {
  FieldEditor editor;
  std::string* text;
  int16_t col, row;
  bool fep;                 // the input method is on while the editor runs
  double min = 0, max = 0;  // CODE's range
};

// Runs F's editor once (between FEP_ON and FEP_OFF when F.fep, both whatever key ends
// it); returns the ending key, also left in RET_KEY.
int16_t field_edit(const MntField& f);

// Where a data field's ending key leads: cursor-up to the field's back target, Enter or
// cursor-down on, any other key (ESC, Home) into the same field again. An editor's -1 (the
// field holds a value the editor refuses, such as single-byte text written elsewhere into
// a double-byte field, already reported with the argument message) also leads back, so
// the operator is never held in that field for good.
enum class FieldMove { kBack, kNext, kAgain };
FieldMove field_move(int16_t ret_key);

// A master's record routines as the writes call them, and its key 0.
using MntRecordCall = int16_t (*)(const std::string& key, int16_t op, int16_t keyno);
struct MntMaster {
  void (*set)();                      // SET_
  MntRecordCall add, update, remove;  // ADD_, UPD_, DEL_
  const std::string* key;             // the key-0 variable (TRH_CD, ADR_CD, NEN_CD)
  size_t key_len;                     // key 0's length in bytes
};

// Fills P's writes for master M: add SET_ and ADD_ with WRITE_KEY as blanks of the key-0
// length (the keys come from the record buffer); change SET_ and UPD_, delete DEL_ alone,
// both with WRITE_KEY a copy of the key-0 value; every call on key 0.
void mnt_writes(MntProgram& p, const MntMaster& m);

// The hints printed from column 40 of row 0 after a refused insert or update.
const std::string& hint_insert();
const std::string& hint_update();

// Draws the cycle's own cells, the same in every maintenance program: the kind prompt at
// its usual place with the legend of kinds 1, 2, 3 and 9, and "Yes : Enter".
void mnt_draw_cells();

// Runs the cycle from the kind prompt; never returns.
[[noreturn]] void MNT_CYCLE(const MntProgram& program);

}  // namespace mc
