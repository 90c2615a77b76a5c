// Module SUB000: character classes, message and job lines, the standard questions, the
// argument-error notice, and number text. The lines are drawn through the console;
// number text is pure computation on decimal digit strings, so a value rounds the same
// way on every machine (15 significant digits first, then half up at the first dropped
// decimal digit).
#include "renkit/SUB000.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/console/console.h"
#include "platform/runtime/cp932.h"
#include "platform/runtime/number_text.h"
#include "platform/runtime/rt_error.h"
#include "renkit/SUB001.h"
#include "renkit/SUB003.h"
#include "renkit/SUB004.h"
#include "renkit/SUB101.h"

// ---------------------------------------------------------------- character classes

int16_t IS_CTL(int16_t c) { return (c >= 0 && c <= 31) ? -1 : 0; }
int16_t IS_ANK(int16_t c) { return ((c >= 32 && c <= 126) || (c >= 161 && c <= 223)) ? -1 : 0; }
int16_t IS_KANJI1(int16_t c) { return ((c >= 129 && c <= 159) || (c >= 224 && c <= 252)) ? -1 : 0; }
int16_t IS_KANJI2(int16_t c) { return ((c >= 64 && c <= 126) || (c >= 128 && c <= 252)) ? -1 : 0; }

// ---------------------------------------------------------------- fixed texts

namespace sub000 {
namespace {
const std::string& keep(const char* utf8) {
  // Each text is converted once; the caller's reference stays valid for the program's life.
  return *new std::string(rt::cp932(utf8));
}
}  // namespace

const std::string& text_error() {
  static const std::string& t = keep("  エラーを、検出しました　！！          ");
  return t;
}
const std::string& text_printing() {
  static const std::string& t = keep("  印刷中　！！ 　中止 ＝ ＥＳＣ ＫＥＹ  ");
  return t;
}
const std::string& text_endmsg() {
  static const std::string& t = keep("  終了確認 ＝ ＥＳＣキー                ");
  return t;
}
const std::string& text_end_prg() {
  static const std::string& t = keep("  プ ロ グ ラ ム を 終 了 し ま す  ！  ");
  return t;
}
const std::string& text_abt_prg() {
  static const std::string& t = keep("  処  理  を  中  断  し  ま  す  ！！  ");
  return t;
}
const std::string& text_mov_nxt() {
  static const std::string& t = keep("  次 の 画 面 に  移 動 し ま す  ！！  ");
  return t;
}
const std::string& text_mov_ret() {
  static const std::string& t = keep("  前 の 画 面 に  移 動 し ま す  ！！  ");
  return t;
}
const std::string& text_stt_prn() {
  static const std::string& t = keep("  印刷を開始します　プリンター用意　！  ");
  return t;
}
const std::string& text_end_prn() {
  static const std::string& t = keep("  印刷を中止しますか？  NO=0 / YES=1    ");
  return t;
}
const std::string& text_stt_prc() {
  static const std::string& t = keep("  処  理  を  開  始  し  ま  す　！！  ");
  return t;
}
const std::string& text_arg_error() {
  static const std::string& t = keep("  引数エラー！！  ");
  return t;
}

int16_t job_col(int16_t cols) {
  return static_cast<int16_t>(std::lround((static_cast<double>(cols) - 60.0) / 2.0));
}

CharCount count_chars(const std::string& text) {
  CharCount n;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IS_KANJI1(static_cast<uint8_t>(text[i])) && i + 1 < text.size()) {
      ++n.doubles;
      ++i;
    } else {
      ++n.singles;
    }
  }
  return n;
}
}  // namespace sub000

// ---------------------------------------------------------------- message line

namespace {

const std::string kBlanks40(40, ' ');

int16_t noted_err = 0;
int32_t noted_erl = 0;

// Waits for one key and drops it; a key typed ahead ends the wait at once.
void wait_any_key() { console::wait_key(); }

void set_mode(int mode) { console::color(console::kKeep, console::kKeep, console::kKeep, mode); }

int job_row() { return G_CRT_ROWS - 2; }
int job_column() { return sub000::job_col(G_CRT_COLS); }

}  // namespace

void MSGCLS() {
  console::locate(0, 0, false);
  console::print(kBlanks40);
}

void MSGMSG(const std::string& TEXT) {
  console::locate(0, 0, false);
  console::print(TEXT);
}

void MSGWAIT(const std::string& TEXT) {
  MSGMSG(TEXT);
  wait_any_key();
}

void ERR_SET(const rt::RuntimeError& E) {
  noted_err = static_cast<int16_t>(E.number());
  noted_erl = E.line();
}
int16_t ERR_NO() { return noted_err; }
int32_t ERR_LINE() { return noted_erl; }

void MSGERR(const std::string& PRG) {
  console::locate(0, 0, false);
  console::print_line(sub000::text_error() + " ERR =" + rt::number_text(noted_err) +
                      "  ERL =" + rt::number_text(noted_erl) + "  " + PRG);
  wait_any_key();
}

void MSGERR(const std::string& PRG, const rt::RuntimeError& E) {
  ERR_SET(E);
  MSGERR(PRG);
}

void MSGRECM(const std::string& PRG, int16_t STAT, int16_t SITE) {
  console::locate(0, 0, false);
  console::print_line(sub000::text_error() + " STAT =" + rt::number_text(STAT) +
                      "  RECM =" + rt::number_text(SITE) + "  " + PRG);
  wait_any_key();
}

void ENDMSG() { MSGMSG(sub000::text_endmsg()); }

void ARGERR() {
  console::beep();
  MSGWAIT(sub000::text_arg_error());
  MSGCLS();
}

// ---------------------------------------------------------------- job line

void JOBCLS() {
  set_mode(G_CRT_ATTR);
  console::locate(job_column(), job_row(), false);
  console::print(kBlanks40);
  console::locate(job_column() + 60, job_row(), false);
  console::print("  ");
}

void JOBMSG(const std::string& TEXT) {
  set_mode(G_CRT_MSG_ATTR);
  console::locate(job_column(), job_row(), false);
  console::print(TEXT);
  set_mode(G_CRT_ATTR);
}

void JOBWAIT(const std::string& TEXT) {
  JOBMSG(TEXT);
  wait_any_key();
}

void JOBPRINTING() { JOBMSG(sub000::text_printing()); }

namespace {

// The yes question: TEXT on the job line, a one-digit answer of range 0..0 at the answer
// cell, asked again after cursor down.
int16_t ask_yes(const std::string& text) {
  int16_t k;
  for (;;) {
    JOBCLS();
    JOBMSG(text);
    int16_t answer = 0;
    k = NUME_INT(answer, static_cast<int16_t>(job_column() + 60), static_cast<int16_t>(job_row()),
                 1, 0, 0, 0);
    if (k == KC_UP || k == KC_ESC || k == KC_ENTER) break;
  }
  JOBCLS();
  return k;
}

}  // namespace

int16_t SURE_END_PRG() { return ask_yes(sub000::text_end_prg()); }
int16_t SURE_MOV_NXT() { return ask_yes(sub000::text_mov_nxt()); }
int16_t SURE_MOV_RET() { return ask_yes(sub000::text_mov_ret()); }
int16_t SURE_STT_PRN() { return ask_yes(sub000::text_stt_prn()); }
int16_t SURE_STT_PRC() { return ask_yes(sub000::text_stt_prc()); }

void SURE_ABT_PRG() {
  set_mode(G_CRT_ATTR);
  console::locate(job_column(), job_row(), false);
  console::print(kBlanks40);
  JOBMSG(sub000::text_abt_prg());
  for (;;) {
    KB_CLEAR();
    console::locate(job_column() + 60, job_row(), false);
    int k = console::getkey();
    console::inkey();  // a second byte of the same key stroke, if any, is dropped too
    if (k == KC_ENTER) break;
  }
  console::locate(job_column(), job_row(), false);
  console::print(kBlanks40);
}

void SURE_END_PRN() {
  console::beep();
  for (;;) {
    MSGCLS();
    MSGMSG(sub000::text_end_prn());
    int16_t k = NUME_INT(PRN_ABT, 39, 0, 1, 0, 0, 1);
    if (k == KC_ENTER && (PRN_ABT == 0 || PRN_ABT == 1)) break;
  }
  MSGCLS();
}

int16_t END_SURE() {
  for (;;) {
    MSGCLS();
    int16_t k = SURE_END_PRG();
    if (k == KC_ENTER) return 1;
    if (k == KC_UP) return 0;
  }
}

// ---------------------------------------------------------------- number text

namespace {

// A non-negative decimal number as a digit string and the place of its point:
// value = 0.DIGITS x 10^POINT (POINT digits stand left of the point; POINT may be
// negative or beyond the digits, the missing places being zeros).
struct Decimal {
  std::string digits;  // no leading zeros, or empty for zero
  int point = 0;
};

// The magnitude of V to 15 significant digits, trailing zeros dropped.
Decimal to_decimal(double v) {
  Decimal d;
  v = std::fabs(v);
  if (v == 0) return d;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14e", v);  // d.dddddddddddddde+XX
  std::string m;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') m += *p;
  int exp10 = std::atoi(p + 1);
  while (!m.empty() && m.back() == '0') m.pop_back();
  d.digits = m;
  d.point = exp10 + 1;
  return d;
}

// The digit at place I counted from the first significant digit (0-based), zero beyond.
char digit_at(const Decimal& d, int i) {
  return (i >= 0 && i < static_cast<int>(d.digits.size())) ? d.digits[i] : '0';
}

// Rounds D to DEC decimals, half up on the first dropped digit; returns the integer
// part's digits ("" when zero) and the DEC decimal digits.
void round_to(const Decimal& d, int dec, std::string& int_part, std::string& frac_part) {
  // All places from the highest integer place (or the point) down to the last decimal kept.
  int top = std::max(d.point, 0);  // integer places
  int n = top + dec;               // places kept
  std::string kept;
  for (int i = 0; i < n; ++i) kept += digit_at(d, i + (d.point - top));
  bool up = digit_at(d, n + (d.point - top)) >= '5';
  if (up) {
    int i = n - 1;
    for (; i >= 0; --i) {
      if (kept[i] == '9') {
        kept[i] = '0';
      } else {
        ++kept[i];
        break;
      }
    }
    if (i < 0) {
      kept.insert(kept.begin(), '1');
      ++top;
    }
  }
  int_part = kept.substr(0, top);
  frac_part = kept.substr(top);
  size_t nz = int_part.find_first_not_of('0');
  int_part = nz == std::string::npos ? "" : int_part.substr(nz);
}

// The plain form of V: blank or "-", the digits, a "." only where there is a fraction,
// no "0" ahead of the point of a value below 1.
std::string plain_form(double v) {
  if (std::isnan(v)) return " NaN";
  std::string out = v < 0 ? "-" : " ";
  if (std::isinf(v)) return out + "Inf";
  Decimal d = to_decimal(v);
  if (d.digits.empty()) return out + "0";
  int len = static_cast<int>(d.digits.size());
  for (int i = std::min(d.point, 0); i < std::max(d.point, len); ++i) {
    if (i == d.point) out += '.';
    out += digit_at(d, i);
  }
  return out;
}

}  // namespace

std::string NUM_PIC(const std::string& PIC, double VALUE) {
  // Blanks after the digit places are literal: the number stands where the picture
  // without them would put it, and the blanks follow it.
  size_t last = PIC.find_last_not_of(' ');
  if (last != std::string::npos && last + 1 < PIC.size())
    return NUM_PIC(PIC.substr(0, last + 1), VALUE) + PIC.substr(last + 1);
  size_t dot = PIC.find('.');
  int int_places = static_cast<int>(dot == std::string::npos ? PIC.size() : dot);
  int dec_places = dot == std::string::npos ? 0 : static_cast<int>(PIC.size() - dot - 1);
  if (!std::isfinite(VALUE)) return "%" + plain_form(VALUE);

  std::string ip, fp;
  round_to(to_decimal(VALUE), dec_places, ip, fp);
  bool zero = ip.empty() && fp.find_first_not_of('0') == std::string::npos;
  // A value that rounds to zero shows no sign: "-0" is never printed.
  bool negative = VALUE < 0 && !zero;
  if (ip.empty() && int_places > 0) ip = "0";
  std::string lead = (negative ? "-" : "") + ip;
  if (static_cast<int>(lead.size()) > int_places) return "%" + plain_form(VALUE);
  std::string out(int_places - lead.size(), ' ');
  out += lead;
  if (dot != std::string::npos) out += "." + fp;
  return out;
}

std::string NUM_FMT(double VALUE, int16_t INT, int16_t DEC) {
  std::string pic(std::max<int>(INT, 0), '#');
  if (DEC > 0) pic += "." + std::string(DEC, '#');
  const size_t width = pic.size() + 1;
  std::string s = NUM_PIC(pic, std::fabs(VALUE));
  if (s.size() != pic.size() || s[0] == '%') return std::string(width, '*');
  std::string r = " " + s;
  r[0] = VALUE < 0 ? '-' : '+';
  for (size_t i = 1; i < r.size(); ++i)
    if (r[i] == ' ') r[i] = '0';
  return r;
}
