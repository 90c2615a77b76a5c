// Module ZZ-ADR of the common library: the address name master file's record module, the
// same template as ZZ-TRH: name, open flag, position block, record buffer (ADR_REC, 85
// bytes), the field variables the programs use directly, and the ten routines.
#pragma once

#include <cstdint>
#include <string>

#include "renkit/RECLAYOUT.h"

// Module state.
extern std::string ADR_FILE_NAME;  // DRVDAT + "ZZ-ADR"
extern uint32_t ADR_DATA_LEN;      // 85
extern int16_t ADR_OPEN_FLAG;      // 1 while the file is open, else 0
extern std::string ADR_POS_BLOCK;  // 128 bytes
extern std::string ADR_REC;        // the record buffer, 85 bytes

// Field variables and the derived ones.
extern std::string ADR_CD, ADR_PREF, ADR_CITY, ADR_FILLER;
// Derived, set only by REC_ADR: characters 1-2 and 3-5 of ADR_CD.
extern std::string ADR_PREFCD, ADR_CITYCD;

// Record ADR_REC, 85 bytes: the fields in record order, the layout REC_, SET_ and CLR_ADR
// walk (variable, offset, width, empty value).
inline constexpr size_t ADR_REC_LEN = 85;
inline constexpr RecField ADR_LAYOUT[] = {
    {&ADR_CD, 0, 5, RecClear::KEEP},             // prefecture code + municipality number
                                                 // ("000": the prefecture)
    {&ADR_PREF, 5, 8, RecClear::WIDE_BLANKS},    // prefecture name, 4 double-byte characters
    {&ADR_CITY, 13, 20, RecClear::WIDE_BLANKS},  // municipality name, 10 double-byte characters
    {&ADR_FILLER, 33, 52, RecClear::FILLER},     // written as blanks; REC_ADR copies it
};
static_assert(RECLAYOUT_OK(ADR_LAYOUT, ADR_REC_LEN));

// Key number: key 0, the code, the file's only key.
inline constexpr int16_t ADR_KEY0 = 0;
inline constexpr RecKey ADR_KEYS[] = {{{&ADR_CD}}};  // no duplicates, never changed
static_assert(RECLAYOUT_KEYS_OK(ADR_LAYOUT, ADR_KEYS));

// As the ZZ-TRH routines of the same prefix.
void VALSET_ADR();
int16_t OPEN_ADR(int16_t MODE);
void CLOSE_ADR();
void REC_ADR();
void SET_ADR();
// Clears ADR_PREF and ADR_CITY; ADR_CD, the derived variables and ADR_FILLER stay.
void CLR_ADR();
int16_t GET_ADR(const std::string& KEY, int16_t OP, int16_t KEYNO);
int16_t ADD_ADR(const std::string& KEY, int16_t OP, int16_t KEYNO);
int16_t UPD_ADR(const std::string& KEY, int16_t OP, int16_t KEYNO);
int16_t DEL_ADR(const std::string& KEY, int16_t OP, int16_t KEYNO);
