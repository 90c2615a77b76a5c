// Module SUB000: character classes of CP932 byte values, the message line (row 0,
// columns 0-39), the job line (row G_CRT_ROWS-2, 40 columns centred, answer cell 60
// columns on), the standard questions asked there, the argument-error notice of the
// editors, and number text (the "#"-picture formatter and NUM_FMT).
// Every routine that writes to the screen hides the cursor and leaves the normal mode set.
#pragma once

#include <cstdint>
#include <string>

namespace rt { class RuntimeError; }

// ---- Character classes: -1 when the byte value is in the class, else 0 (out of 0-255: 0).
int16_t IS_CTL(int16_t c);     // control code 0x00-0x1F
int16_t IS_ANK(int16_t c);     // single-byte printable: 0x20-0x7E, 0xA1-0xDF
int16_t IS_KANJI1(int16_t c);  // lead byte: 0x81-0x9F, 0xE0-0xFC
int16_t IS_KANJI2(int16_t c);  // trail byte: 0x40-0x7E, 0x80-0xFC

// ---- Number text.
// Returns VALUE formatted through the picture PIC ("#" digit places, at most one "."):
// right-aligned, exactly as wide as PIC, or "%" and the plain value when it is too wide.
std::string NUM_PIC(const std::string& PIC, double VALUE);
// Returns the signed zero-filled text of VALUE ("+0012.50"), INT + 1 (+ DEC + 1) bytes;
// asterisks of that length when the value does not fit.
std::string NUM_FMT(double VALUE, int16_t INT, int16_t DEC);

// ---- The library's fixed texts (CP932 bytes), exposed for callers and tests.
namespace sub000 {
const std::string& text_error();        // MSGERR, MSGRECM (40 bytes)
const std::string& text_printing();     // JOBPRINTING (40 bytes)
const std::string& text_endmsg();       // ENDMSG (40 bytes)
const std::string& text_end_prg();      // SURE_END_PRG (40 bytes)
const std::string& text_abt_prg();      // SURE_ABT_PRG (40 bytes)
const std::string& text_mov_nxt();      // SURE_MOV_NXT (40 bytes)
const std::string& text_mov_ret();      // SURE_MOV_RET (40 bytes)
const std::string& text_stt_prn();      // SURE_STT_PRN (40 bytes)
const std::string& text_end_prn();      // SURE_END_PRN (40 bytes)
const std::string& text_stt_prc();      // SURE_STT_PRC (40 bytes)
const std::string& text_arg_error();    // the editors' argument-error notice (18 bytes)
// Column of the job line's first cell for a grid of COLS columns: (COLS - 60) / 2,
// halves away from zero.
int16_t job_col(int16_t cols);
}  // namespace sub000
