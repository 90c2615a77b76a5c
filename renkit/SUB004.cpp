// Module SUB004: key buffer drain, ESC scan (every waiting key is compared), and the input
// method switch that hands the console font to the composition window.
#include "renkit/SUB004.h"

#include <cmath>
#include <cstring>

#include "platform/runtime/cp932.h"
#include "platform/runtime/numconv.h"
#include "renkit/SUB003.h"

IME_FONT_T IME_FONT;

void KB_CLEAR() {
  while (console::inkey() != console::kNoKey) {
  }
}

int16_t SCAN_ESC() {
  int16_t found = 0;
  for (int k; (k = console::inkey()) != console::kNoKey;)
    if (k == KC_ESC) found = 1;
  return found;
}

void FEP_ON() {
  console::set_ime_open(true);
  // IME_FONT keeps the composition font in force; the console font goes over it.
  IME_FONT.lfHeight = std::abs(TO_I32(G_CRT_FONT_SIZE));
  IME_FONT.lfWidth = 0;
  std::memset(IME_FONT.lfFaceName, 0, sizeof IME_FONT.lfFaceName);
  // At most 31 bytes, whole characters only, so the face name always ends in a NUL.
  size_t n = rt::whole_chars_prefix(G_CRT_FONT_NAME, sizeof IME_FONT.lfFaceName - 1);
  std::memcpy(IME_FONT.lfFaceName, G_CRT_FONT_NAME.data(), n);
  console::set_ime_font({std::string(IME_FONT.lfFaceName), IME_FONT.lfHeight});
}

void FEP_OFF() { console::set_ime_open(false); }
