// Module ZZ-TRH of the common library: the partner master file's record module. It owns
// the file's name, open flag, position block and record buffer (TRH_REC, 240 bytes) and
// one field variable per field, which the programs read and set directly; its ten
// routines open and close the file, move the record between buffer and variables, clear
// the variables and pass gets and writes to the record manager, returning its status.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "renkit/RECLAYOUT.h"

// Module state.
extern std::string TRH_FILE_NAME;  // DRVDAT + "ZZ-TRH"
extern uint32_t TRH_DATA_LEN;      // 240, passed by reference on every call
extern int16_t TRH_OPEN_FLAG;      // 1 while the file is open, else 0
extern std::string TRH_POS_BLOCK;  // 128 bytes; written only by the record manager once open
extern std::string TRH_REC;        // the record buffer, 240 bytes; keeps the last record read

// Field variables (CP932 text, left-justified and blank padded) and the derived ones.
extern std::string TRH_CD, TRH_KANA, TRH_NAME, TRH_RNAME, TRH_ZIP, TRH_ADRCD, TRH_ADDR, TRH_TEL,
    TRH_FAX;
extern std::array<std::string, 11> TRH_KBN1, TRH_KBN2, TRH_KBN3;
// Derived, never stored: characters 1-2 and 3-5 of TRH_ADRCD.
extern std::string TRH_PREFCD, TRH_CITYCD;

// Record TRH_REC, 240 bytes: the fields in record order, the layout REC_, SET_ and CLR_TRH
// walk (variable, offset, width, empty value, slots).
inline constexpr size_t TRH_REC_LEN = 240;
inline constexpr RecField TRH_LAYOUT[] = {
    {&TRH_CD, 0, 6, RecClear::KEEP},                 // partner code, 6 digits
    {&TRH_KANA, 6, 20, RecClear::BLANKS},            // kana index, single-byte
    {&TRH_NAME, 26, 40, RecClear::WIDE_BLANKS},      // name, 20 double-byte characters
    {&TRH_RNAME, 66, 20, RecClear::WIDE_BLANKS},     // short name, 10 double-byte characters
    {&TRH_ZIP, 86, 8, RecClear::BLANKS},             // postal code
    {&TRH_ADRCD, 94, 5, RecClear::ZEROS},            // prefecture code + municipality number;
                                                     // "00000" none
    {&TRH_ADDR, 99, 40, RecClear::WIDE_BLANKS},      // street part, 20 double-byte characters
    {&TRH_TEL, 139, 20, RecClear::BLANKS},           // telephone number
    {&TRH_FAX, 159, 20, RecClear::BLANKS},           // fax number
    {TRH_KBN1.data(), 179, 1, RecClear::ZEROS, 11},  // category group 1, slots 0..10, "0"/"1"
    {TRH_KBN2.data(), 190, 1, RecClear::ZEROS, 11},  // category group 2
    {TRH_KBN3.data(), 201, 1, RecClear::ZEROS, 11},  // category group 3
    {nullptr, 212, 28, RecClear::FILLER},            // filler, written as blanks
};
static_assert(RECLAYOUT_OK(TRH_LAYOUT, TRH_REC_LEN));

// Key numbers: key 0 the code; key 1 the kana index + code; key 2 the address code + code.
inline constexpr int16_t TRH_KEY0 = 0, TRH_KEY1 = 1, TRH_KEY2 = 2;
// The keys by number, as the file is created: no duplicates; keys 1 and 2 may change.
inline constexpr RecKey TRH_KEYS[] = {
    {{&TRH_CD}},
    {{&TRH_KANA, &TRH_CD}, false, true},
    {{&TRH_ADRCD, &TRH_CD}, false, true},
};
static_assert(RECLAYOUT_KEYS_OK(TRH_LAYOUT, TRH_KEYS));

// Sets the module state: file name from DRVDAT, data length 240, closed, 128-blank block.
void VALSET_TRH();
// Opens the file unless open (then 0 without a call); prints the open error line on failure.
int16_t OPEN_TRH(int16_t MODE);
// Closes the file if open; prints the close error line on failure and stays open.
void CLOSE_TRH();
// Buffer to variables, whole fields, then the derived variables.
void REC_TRH();
// Variables to buffer, each fitted to its field's width (never half a double-byte
// character), filler blanked; the derived variables are not used.
void SET_TRH();
// Clears every variable but TRH_CD to its empty value; the derived ones to "00", "000".
void CLR_TRH();
// Pass OP (BTR_GET_EQUAL, _GREATER, _LESS; BTR_INSERT; BTR_UPDATE; BTR_DELETE) with a copy of KEY
// on KEYNO to the record manager; KEY is never changed. Returns the status.
int16_t GET_TRH(const std::string& KEY, int16_t OP, int16_t KEYNO);
int16_t ADD_TRH(const std::string& KEY, int16_t OP, int16_t KEYNO);
int16_t UPD_TRH(const std::string& KEY, int16_t OP, int16_t KEYNO);
int16_t DEL_TRH(const std::string& KEY, int16_t OP, int16_t KEYNO);
