// Module SUB101: printing. One printer object (PRN_OBJ) that the programs create at
// start-up; a print job from PRN_STT to PRN_END; text, lines, boxes, arrows, super- and
// subscripts and unit symbols placed on a grid of print columns (G_PRN_W2 twips) and
// print lines (G_PRN_HH twips). Column c, line l is drawn at x = c*G_PRN_W2 - 1,
// y = l*G_PRN_HH - 1 twips from the printable area's top-left corner, each 0 when
// negative. Every print position checks the keyboard for ESC and then asks whether to
// stop; the answer is left in PRN_ABT for the program. No routine starts a page.
// A print routine called before PRN_OBJ exists raises run-time error 91.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/printer/printer.h"

// ---- Print state shared with the programs.

// The printer object: created by the programs' start-up, lives for the whole run.
extern std::unique_ptr<prn::Printer> PRN_OBJ;
extern std::string G_PRN_FONT_NAME;  // print font name (CP932), "ＭＳ 明朝"
extern float G_PRN_FONT_SIZE;        // print font size in points; the grid follows it
extern float G_PRN_KNJ_W;            // full-width character width, twips (set by PRN_STT)
extern float G_PRN_W2;               // print column width, twips (set by PRN_STT)
extern float G_PRN_HH;               // print line height, twips (set by PRN_STT)
extern float G_PRN_SUB_OFS;          // subscript drop, twips (set by PRN_STT)
extern float G_PRN_LINE;             // current print line from the page top; never below 0
extern int16_t PRN_ABT;              // print-cancel answer: 0 go on, 1 the operator stops

// The font last handed to the printer. Layout of the face field:
//   [0..31] face name, left-justified, blank-filled; trailing blanks are not part of it.
struct PRN_FONT_T {
  float size;         // points
  int16_t bold;       // 0 normal, -1 bold
  int16_t italic;     // 0 upright, -1 italic
  int16_t underline;  // 0 none, -1 underlined
  int16_t strikeout;  // 0 none, -1 struck out
  char face[32];
};
extern PRN_FONT_T G_PRN_FONT;

// ---- Job, line advance and position.

// Starts a print job: resets PRN_ABT and G_PRN_LINE, hands PAPER (8 A3, 9 A4, 12 B4,
// 13 B5, 0 default) and ORIENT (1 portrait, 2 landscape, 0 default) to the printer, shows
// the set-up dialog, starts document DOC in font FONT at SIZE and sets the grid metrics
// from G_PRN_FONT_SIZE. Returns 1 when started, 0 when the dialog was cancelled.
int16_t PRN_STT(const std::string& FONT, float SIZE, const std::string& DOC, int16_t& PAPER,
                int16_t& ORIENT);
// Ends the document and releases the printer (only after a PRN_STT that returned 1).
void PRN_END();
// G_PRN_LINE += LF (never below 0), then the ESC check.
void ADD_G_PRN_LINE(float LF);
// ADD_G_PRN_LINE(LF), then the print position goes to column 0 of the new line.
void PRN_LF(float LF);
// Moves the print position to (COL, LINE), then the ESC check.
void PRN_LOCATE(float COL, float LINE);

// ---- Text on line G_PRN_LINE; each ends with ADD_G_PRN_LINE(LF).

// TEXT character by character, each on the column grid (full-width: two columns).
void PRN_STR(float COL, float LF, const std::string& TEXT);
// TEXT without its outer blanks spread evenly over WIDTH columns from COL (centred when
// it is one character; cut to WIDTH bytes, never inside a character, when too long).
void PRN_STR_KINTO(float COL, float LF, const std::string& TEXT, int16_t& WIDTH);
// TEXT as a whole at COL with a line along the bottom of the line under its columns.
void PRN_UNDER(float COL, float LF, const std::string& TEXT);
// VALUE formatted through the "#" picture FMT, as PRN_STR.
void PRN_NUM(float COL, float LF, const std::string& FMT, double VALUE);
// TEXT magnified XMAG times across and YMAG down (nearest whole numbers, halves away
// from zero; outside 16 bits: error 6).
void PRN_EXPAND(float COL, float LF, const std::string& TEXT, float XMAG, float YMAG);

// ---- Lines; X in columns, Y in lines. STYLE 0 solid, 1 dash, 2 dot, 3 dash-dot,
// 4 dash-dot-dot, 5 invisible; any other style draws nothing. Each ends with the ESC check.

void PRN_LINE(float X1, float Y1, float X2, float Y2, int16_t STYLE);
// The outline of the box with opposite corners (X1, Y1) and (X2, Y2).
void PRN_LINE_BOX(float X1, float Y1, float X2, float Y2, int16_t STYLE);
// A shaft from (X1, Y1) to (X2, Y2) with the arrowhead at (X1, Y1); LEN is the barb
// length in lines for slanted shafts. Nothing when shorter than 0.01 both ways.
void PRN_ARROW(float X1, float Y1, float X2, float Y2, float LEN);

// ---- Half-size characters: TYPE 2 double width, any other value normal width.

// The first character of CHR in the upper (SPR) or lower (SUB) half of the line at COL.
void PRN_SPR_CHR(float COL, float LF, const std::string& CHR, int16_t TYPE);
void PRN_SUB_CHR(float COL, float LF, const std::string& CHR, int16_t TYPE);
// Every character of TEXT as a superscript (subscript) from COL on.
void PRN_SPR_STR(float COL, float LF, const std::string& TEXT, int16_t TYPE);
void PRN_SUB_STR(float COL, float LF, const std::string& TEXT, int16_t TYPE);
// BASE, then SUP (SUB) as superscripts (subscripts) right after it, then TAIL.
void PRN_M_SPR(float COL, float LF, const std::string& BASE, const std::string& SUP,
               const std::string& TAIL, int16_t& TYPE);
void PRN_M_SUB(float COL, float LF, const std::string& BASE, const std::string& SUB,
               const std::string& TAIL, int16_t& TYPE);

// ---- Unit symbols at COL: the base letters and a full-width superscript 2, 3 or 4.

void PRN_U_MM2(float COL, float LF);      // mm²
void PRN_U_CM2(float COL, float LF);      // cm²
void PRN_U_M2(float COL, float LF);       // m²
void PRN_U_MM3(float COL, float LF);      // mm³
void PRN_U_CM3(float COL, float LF);      // cm³
void PRN_U_M3(float COL, float LF);       // m³
void PRN_U_MM4(float COL, float LF);      // mm⁴
void PRN_U_CM4(float COL, float LF);      // cm⁴
void PRN_U_M4(float COL, float LF);       // m⁴
void PRN_U_KGPCM2(float COL, float LF);   // kg/cm²
void PRN_U_TPCM2(float COL, float LF);    // t/cm²
void PRN_U_KGPM2(float COL, float LF);    // kg/m²
void PRN_U_TPM2(float COL, float LF);     // t/m²
void PRN_U_KGPCM3(float COL, float LF);   // kg/cm³
void PRN_U_TPCM3(float COL, float LF);    // t/cm³
void PRN_U_KGPM3(float COL, float LF);    // kg/m³
void PRN_U_TPM3(float COL, float LF);     // t/m³
void PRN_U_KGFPCM2(float COL, float LF);  // kgf/cm²
void PRN_U_TFPCM2(float COL, float LF);   // tf/cm²
void PRN_U_KGFPM2(float COL, float LF);   // kgf/m²
void PRN_U_TFPM2(float COL, float LF);    // tf/m²
void PRN_U_KGFPCM3(float COL, float LF);  // kgf/cm³
void PRN_U_TFPCM3(float COL, float LF);   // tf/cm³
void PRN_U_KGFPM3(float COL, float LF);   // kgf/m³
void PRN_U_TFPM3(float COL, float LF);    // tf/m³
void PRN_U_NPMM2(float COL, float LF);    // N/mm²
void PRN_U_KNPMM2(float COL, float LF);   // kN/mm²
void PRN_U_NPM2(float COL, float LF);     // N/m²
void PRN_U_KNPM2(float COL, float LF);    // kN/m²
void PRN_U_KNPM3(float COL, float LF);    // kN/m³
