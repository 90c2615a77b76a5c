// Module SUB000: character classes of CP932 byte values, the message line (row 0,
// columns 0-39), the job line (row G_CRT_ROWS-2, 40 columns centred, answer cell 60
// columns on), the standard questions asked there, the argument-error notice of the
// editors, and number text (the "#"-picture formatter and NUM_FMT).
// Every routine that writes to the screen hides the cursor; those that switch to the
// job-line mode switch back to the normal mode (G_CRT_ATTR) before they return.
#pragma once

#include <cstdint>
#include <string>

namespace rt {
class RuntimeError;
}

// ---- Character classes: -1 when the byte value is in the class, else 0 (out of 0-255: 0).
int16_t IS_CTL(int16_t c);     // control code 0x00-0x1F
int16_t IS_ANK(int16_t c);     // single-byte printable: 0x20-0x7E, 0xA1-0xDF
int16_t IS_KANJI1(int16_t c);  // lead byte: 0x81-0x9F, 0xE0-0xFC
int16_t IS_KANJI2(int16_t c);  // trail byte: 0x40-0x7E, 0x80-0xFC

// ---- Message line (row 0, columns 0-39).
void MSGCLS();                          // 40 blanks on the message line
void MSGMSG(const std::string& TEXT);   // TEXT from column 0 of row 0
void MSGWAIT(const std::string& TEXT);  // MSGMSG, then waits for a key (dropped); text stays
// The error line of the last run-time error (ERR_SET) with PRG, then waits for a key.
void MSGERR(const std::string& PRG);
// ERR_SET(E), then MSGERR(PRG).
void MSGERR(const std::string& PRG, const rt::RuntimeError& E);
// Notes the run-time error that MSGERR reports (the error trap calls it first).
void ERR_SET(const rt::RuntimeError& E);
int16_t ERR_NO();    // the noted error number, 0 when none
int32_t ERR_LINE();  // the noted error's line, 0 when none
// The error line of a record-manager failure: status STAT at call site SITE, then waits.
void MSGRECM(const std::string& PRG, int16_t STAT, int16_t SITE);
void ENDMSG();  // MSGMSG of the end hint
// The editors' and solvers' bad-argument notice: beep, "  引数エラー！！  " until a key
// is pressed, message line cleared. The caller then returns its failure value.
void ARGERR();

// ---- Job line (row G_CRT_ROWS-2 from column (G_CRT_COLS-60)/2; answer cell 60 on).
void JOBCLS();                          // 40 blanks on the job line, 2 in the answer cell
void JOBMSG(const std::string& TEXT);   // TEXT on the job line in the job-line mode
void JOBWAIT(const std::string& TEXT);  // JOBMSG, then waits for a key (dropped)
void JOBPRINTING();                     // JOBMSG of the printing notice

// ---- Questions on the job line: the answer is read at the answer cell; only Enter with
// nothing or "0" typed confirms. Each returns 13 (yes), 27 (ESC) or 30 (cursor up).
int16_t SURE_END_PRG();
int16_t SURE_MOV_NXT();
int16_t SURE_MOV_RET();
int16_t SURE_STT_PRN();
int16_t SURE_STT_PRC();
// The abnormal-end notice: drops keys typed ahead, waits for Enter, blanks the job line.
void SURE_ABT_PRG();
// Asks on the message line whether to stop printing; the answer 0 or 1 goes to PRN_ABT.
void SURE_END_PRN();
// Clears the message line and asks the end question: 1 after Enter, 0 after cursor up.
int16_t END_SURE();

// ---- Number text.
// Returns VALUE formatted through the picture PIC ("#" digit places, at most one "."):
// right-aligned, exactly as wide as PIC, or "%" and the plain value when it is too wide.
// Blanks ending PIC are literal: they follow the number ("#####    ": five places, then
// four blanks).
std::string NUM_PIC(const std::string& PIC, double VALUE);
// Returns the signed zero-filled text of VALUE ("+0012.50"), INT + 1 (+ DEC + 1) bytes;
// asterisks of that length when the value does not fit.
std::string NUM_FMT(double VALUE, int16_t INT, int16_t DEC);

// ---- The library's fixed texts (CP932 bytes), exposed for callers and tests.
namespace sub000 {
const std::string& text_error();      // MSGERR, MSGRECM (40 bytes)
const std::string& text_printing();   // JOBPRINTING (40 bytes)
const std::string& text_endmsg();     // ENDMSG (40 bytes)
const std::string& text_end_prg();    // SURE_END_PRG (40 bytes)
const std::string& text_abt_prg();    // SURE_ABT_PRG (40 bytes)
const std::string& text_mov_nxt();    // SURE_MOV_NXT (40 bytes)
const std::string& text_mov_ret();    // SURE_MOV_RET (40 bytes)
const std::string& text_stt_prn();    // SURE_STT_PRN (40 bytes)
const std::string& text_end_prn();    // SURE_END_PRN (40 bytes)
const std::string& text_stt_prc();    // SURE_STT_PRC (40 bytes)
const std::string& text_arg_error();  // the editors' argument-error notice (18 bytes)
// The counting of characters that the checkers use: from the first byte on, a lead byte
// that is not the last byte forms one double-byte character with the byte after it
// (whatever that byte is); every other byte is one single-byte character.
struct CharCount {
  int singles = 0;
  int doubles = 0;
};
CharCount count_chars(const std::string& text);
// Column of the job line's first cell for a grid of COLS columns: (COLS - 60) / 2,
// halves away from zero.
int16_t job_col(int16_t cols);
}  // namespace sub000
