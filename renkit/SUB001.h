// Module SUB001: the numeric, code and decimal-text field editors and their checkers.
// An editor draws nothing at entry (the caller shows the field first), reads one key at a
// time with the cursor shown at the field, drops every key typed ahead of a read, and
// returns the ending key: 13 Enter, 27 ESC, 31 cursor down, 30 cursor up at the first
// cell (CODE also 11 Home there); -1 for bad arguments after the argument-error notice,
// the variable untouched. Enter and cursor down redraw the field and read on silently
// while the value lies outside MIN..MAX; the variable receives the value on every ending key.
#pragma once

#include <cstdint>
#include <string>

// 16-bit integer in DIG (1-5) digit cells, plus a leading sign cell when SGN is 1.
int16_t NUME_INT(int16_t& VAR, int16_t COL, int16_t ROW, int16_t DIG, int16_t SGN, int16_t MIN,
                 int16_t MAX);
// 32-bit integer in DIG (1-10) digit cells, plus a sign cell when SGN is 1.
int16_t NUME_LNG(int32_t& VAR, int16_t COL, int16_t ROW, int16_t DIG, int16_t SGN, int32_t MIN,
                 int32_t MAX);
// Double with INT (1-15) integer digits and DEC (0-15, INT + DEC <= 15) decimals.
int16_t NUME_DBL(double& VAR, int16_t COL, int16_t ROW, int16_t INT, int16_t DEC, int16_t SGN,
                 double MIN, double MAX);
// 1 when the layout suits the editor (on the grid, last cell on the row, counts allowed).
int16_t NUME_INT_CHK(int16_t COL, int16_t ROW, int16_t DIG, int16_t SGN);
int16_t NUME_LNG_CHK(int16_t COL, int16_t ROW, int16_t DIG, int16_t SGN);
int16_t NUME_DBL_CHK(int16_t COL, int16_t ROW, int16_t INT, int16_t DEC, int16_t SGN);

// Digit text of its own byte length (1-15) whose value must lie in MIN..MAX; Enter takes
// the digits left of the cursor right-aligned and zero-filled, cursor down the whole field.
int16_t CODE(std::string& TEXT, int16_t COL, int16_t ROW, double MIN, double MAX);
// 1 when TEXT, COL, ROW suit CODE, and then every non-digit of TEXT has become "0";
// 0 with TEXT untouched otherwise.
int16_t CODE_CHK(std::string& TEXT, int16_t COL, int16_t ROW);

// Unsigned decimal text ("0012.50": INT digits, "." and DEC digits when DEC > 0). MODE 0
// redraws the text, MODE 1 the value through the field's "#" picture.
int16_t NUDE(std::string& TEXT, int16_t COL, int16_t ROW, int16_t INT, int16_t DEC, double MIN,
             double MAX, int16_t MODE);
// Signed decimal text ("+0012.50"), its first cell the sign; as NUDE otherwise.
int16_t NUDE_SGN(std::string& TEXT, int16_t COL, int16_t ROW, int16_t INT, int16_t DEC, double MIN,
                 double MAX, int16_t MODE);
// 1 when the arguments suit NUDE, and then every byte of TEXT but "." and digits has
// become "0"; 0 with TEXT untouched otherwise.
int16_t NUDE_CHK(std::string& TEXT, int16_t COL, int16_t ROW, int16_t INT, int16_t DEC,
                 int16_t MODE);
// 1 when the layout suits NUDE_SGN (the text is not looked at).
int16_t NUDE_SGN_CHK(int16_t COL, int16_t ROW, int16_t INT, int16_t DEC, int16_t MODE);
