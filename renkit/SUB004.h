// Module SUB004: the key buffer drain, the ESC scan, the input method switch with its
// composition font, and the key codes of the console.
#pragma once

#include <cstdint>

#include "platform/console/console.h"

// Key codes the editors and programs compare with: the console's own.
using console::KC_BS;
using console::KC_DEL;
using console::KC_DOWN;
using console::KC_ENTER;
using console::KC_ESC;
using console::KC_HOME;
using console::KC_INS;
using console::KC_LEFT;
using console::KC_RIGHT;
using console::KC_UP;

// The composition font in the 60-byte layout the input method takes:
//   [0..3] height  [4..7] width  [8..11] escapement  [12..15] orientation  [16..19] weight
//   [20] italic [21] underline [22] strike-out [23] charset [24] out precision
//   [25] clip precision [26] quality [27] pitch and family  [28..59] face name, NUL-padded
struct IME_FONT_T {
  int32_t lfHeight = 0, lfWidth = 0, lfEscapement = 0, lfOrientation = 0, lfWeight = 0;
  uint8_t lfItalic = 0, lfUnderline = 0, lfStrikeOut = 0, lfCharSet = 0;
  uint8_t lfOutPrecision = 0, lfClipPrecision = 0, lfQuality = 0, lfPitchAndFamily = 0;
  char lfFaceName[32] = {};
};
static_assert(sizeof(IME_FONT_T) == 60);
extern IME_FONT_T IME_FONT;  // filled by FEP_ON

// Reads and drops every waiting key.
void KB_CLEAR();
// Empties the key buffer; 1 if any waiting key was ESC (27), else 0.
int16_t SCAN_ESC();
// Opens the input method with the console font (G_CRT_FONT_NAME at G_CRT_FONT_SIZE); a
// name of 32 bytes or more is cut to whole characters within 31 so the face ends in a NUL.
void FEP_ON();
// Closes the input method.
void FEP_OFF();
