// Module ZZ-TRH of the common library: the partner master file's record module. It owns
// the file's name, open flag, position block and record buffer (TRH_REC, 240 bytes) and
// one field variable per field, which the programs read and set directly; its ten
// routines open and close the file, move the record between buffer and variables, clear
// the variables and pass gets and writes to the record manager, returning its status.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Module state.
extern std::string TRH_FILE_NAME;   // DRVDAT + "ZZ-TRH"
extern uint32_t TRH_DATA_LEN;       // 240, passed by reference on every call
extern int16_t TRH_OPEN_FLAG;       // 1 while the file is open, else 0
extern std::string TRH_POS_BLOCK;   // 128 bytes; written only by the record manager once open
extern std::string TRH_REC;         // the record buffer, 240 bytes; keeps the last record read

// Record TRH_REC, 240 bytes, CP932 text fields left-justified and blank padded:
//   [0..5]     TRH_CD      partner code, 6 digits          (key 0)
//   [6..25]    TRH_KANA    kana index, single-byte         (key 1 = KANA + CD)
//   [26..65]   TRH_NAME    name, 20 double-byte characters
//   [66..85]   TRH_RNAME   short name, 10 double-byte characters
//   [86..93]   TRH_ZIP     postal code
//   [94..98]   TRH_ADRCD   prefecture code + municipality number; "00000" none (key 2 = ADRCD + CD)
//   [99..138]  TRH_ADDR    street part, 20 double-byte characters
//   [139..158] TRH_TEL     telephone number
//   [159..178] TRH_FAX     fax number
//   [179..189] TRH_KBN1    category group 1, slots 0..10, "0" or "1" each
//   [190..200] TRH_KBN2    category group 2
//   [201..211] TRH_KBN3    category group 3
//   [212..239] filler, written as blanks
extern std::string TRH_CD, TRH_KANA, TRH_NAME, TRH_RNAME, TRH_ZIP, TRH_ADRCD, TRH_ADDR, TRH_TEL,
    TRH_FAX;
extern std::array<std::string, 11> TRH_KBN1, TRH_KBN2, TRH_KBN3;
// Derived, never stored: characters 1-2 and 3-5 of TRH_ADRCD.
extern std::string TRH_PREFCD, TRH_CITYCD;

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
// Clears every variable but TRH_CD to its empty value.
void CLR_TRH();
// Pass OP (5, 8, 10 get; 2 insert; 3 update; 4 delete) with a copy of KEY on KEYNO to the
// record manager; KEY is never changed. Returns the status.
int16_t GET_TRH(const std::string& KEY, int16_t OP, int16_t KEYNO);
int16_t ADD_TRH(const std::string& KEY, int16_t OP, int16_t KEYNO);
int16_t UPD_TRH(const std::string& KEY, int16_t OP, int16_t KEYNO);
int16_t DEL_TRH(const std::string& KEY, int16_t OP, int16_t KEYNO);
