// Module ZZ-NEN of the common library: the era name master file's record module, on the
// template of ZZ-TRH and ZZ-ADR. It owns the file's name, open flag, position
// block and record buffer (NEN_REC, 85 bytes) and one field variable per field, which the
// era name maintenance program reads and sets directly; its ten routines open and close
// the file, move the record between buffer and variables, clear the variables and pass
// gets and writes to the record manager, returning its status. Only the era name
// maintenance program (and the demo data writer) opens the file.
#pragma once

#include <cstdint>
#include <string>

#include "renkit/RECLAYOUT.h"

// Module state.
extern std::string NEN_FILE_NAME;  // DRVDAT + "ZZ-NEN"
extern uint32_t NEN_DATA_LEN;      // 85, passed by reference on every call
extern int16_t NEN_OPEN_FLAG;      // 1 while the file is open, else 0
extern std::string NEN_POS_BLOCK;  // 128 bytes; written only by the record manager once open
extern std::string NEN_REC;        // the record buffer, 85 bytes; keeps the last record read

// Field variables (CP932 text, left-justified and blank padded).
extern std::string NEN_CD, NEN_ALPHA, NEN_KANJI, NEN_FROM, NEN_TO, NEN_FROM_Y, NEN_TO_Y;
// Derived, never stored (REC_NEN and CLR_NEN set them): characters 1-2, 3-4 and 5-6 of
// NEN_FROM and NEN_TO; the era code followed by NEN_FROM and by NEN_TO.
extern std::string NEN_FROM_YY, NEN_FROM_MM, NEN_FROM_DD, NEN_TO_YY, NEN_TO_MM, NEN_TO_DD;
extern std::string NEN_CD_FROM, NEN_CD_TO;

// Record NEN_REC, 85 bytes: the fields in record order, the layout REC_, SET_ and CLR_NEN
// walk (variable, offset, width, empty value).
inline constexpr size_t NEN_REC_LEN = 85;
inline constexpr RecField NEN_LAYOUT[] = {
    {&NEN_CD, 0, 2, RecClear::KEEP},            // era code, 2 digits, the key
    {&NEN_ALPHA, 2, 2, RecClear::BLANKS},       // era name in Latin letters, single-byte
    {&NEN_KANJI, 4, 4, RecClear::WIDE_BLANKS},  // era name in kanji, 2 double-byte characters
    {&NEN_FROM, 8, 6, RecClear::ZEROS},         // first day in the era's count, YYMMDD
    {&NEN_TO, 14, 6, RecClear::ZEROS},          // last day, YYMMDD
    {&NEN_FROM_Y, 20, 4, RecClear::ZEROS},      // Western year of the first day
    {&NEN_TO_Y, 24, 4, RecClear::ZEROS},        // Western year of the last day
    {nullptr, 28, 57, RecClear::FILLER},        // filler, written as blanks, never read
};
static_assert(RECLAYOUT_OK(NEN_LAYOUT, NEN_REC_LEN));

// Key number: key 0, the era code, the file's only key.
inline constexpr int16_t NEN_KEY0 = 0;
inline constexpr RecKey NEN_KEYS[] = {{{&NEN_CD}}};  // no duplicates, never changed
static_assert(RECLAYOUT_KEYS_OK(NEN_LAYOUT, NEN_KEYS));

// Sets the module state: file name from DRVDAT, data length 85, closed, 128-blank block.
void VALSET_NEN();
// Opens the file unless open (then 0 without a call); prints the open error line on failure.
int16_t OPEN_NEN(int16_t MODE);
// Closes the file if open; prints the close error line on failure and stays open.
void CLOSE_NEN();
// Buffer to variables, the seven fields in record order, then the derived variables.
void REC_NEN();
// Variables to buffer, each fitted to its field's width, filler blanked; the derived
// variables are not used (NEN_FROM and NEN_TO are stored as they stand).
void SET_NEN();
// Clears every variable but NEN_CD to its empty value; the date parts to "00", the code
// and date pairs to "00000000".
void CLR_NEN();
// Pass OP with a copy of KEY on KEYNO to the record manager; KEY is never changed.
// Returns the status.
int16_t GET_NEN(const std::string& KEY, int16_t OP, int16_t KEYNO);
int16_t ADD_NEN(const std::string& KEY, int16_t OP, int16_t KEYNO);
int16_t UPD_NEN(const std::string& KEY, int16_t OP, int16_t KEYNO);
int16_t DEL_NEN(const std::string& KEY, int16_t OP, int16_t KEYNO);
