// PTEDIT, the partner master maintenance program: the procedures of its two pages, shared
// by its main module (start-up and the maintenance cycle's hooks), page 1 (codes, names,
// address look-ups) and page 2 (the thirty category flags).
#pragma once

// Page 1: screen procedures.
void SCREEN_DRAW();       // frame, header, upper labels, kind legend, "Yes : Enter"
void PAGE1_DRAW();        // the lower half of page 1 (also takes page 2 away)
void UPPER_LINES_DRAW();  // the underlines of the kind, code, kana, name and short name
void VALUE_CLEAR();       // blanks the kana, name and short name values
void VALUE_SHOW();        // shows the kana, name and short name
void LOWER_CLEAR();       // blanks the lower values and the two name boxes
void ADR_NAME_SHOW();     // shows the lower values and the looked-up address names

// Page 2: screen procedures.
void PAGE2_DRAW();  // draws the flag page over the lower half of page 1
void FLAGS_SHOW();  // shows the thirty flags

namespace ptedit {

// The places of the data phase: the page-1 fields, the next-screen question, the three
// flag columns (each entered at row 1), and the two ways out of the phase.
enum class Step {
  kKana,
  kName,
  kRname,
  kZip,
  kPref,
  kCity,
  kStreet,
  kTel,
  kFax,
  kNextScreen,
  kFlags1,
  kFlags2,
  kFlags3,
  kToKey,
  kToConfirm,
};

// Runs the page-1 field at STEP (kKana to kFax) once; returns where to go next.
Step page1_field(Step step);

// The next-screen question; returns where to go next.
Step NEXT_SCREEN();

// Flag column GROUP (1 to 3) from row 1; returns where to go next.
Step FLAG_INPUT(int group);

}  // namespace ptedit
