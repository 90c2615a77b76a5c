// Module ZZ-ADR of the common library: the address name master file's record module, the
// same template as ZZ-TRH: name, open flag, position block, record buffer (ADR_REC, 85
// bytes), the field variables the programs use directly, and the ten routines.
#pragma once

#include <cstdint>
#include <string>

// Module state.
extern std::string ADR_FILE_NAME;   // DRVDAT + "ZZ-ADR"
extern uint32_t ADR_DATA_LEN;       // 85
extern int16_t ADR_OPEN_FLAG;       // 1 while the file is open, else 0
extern std::string ADR_POS_BLOCK;   // 128 bytes
extern std::string ADR_REC;         // the record buffer, 85 bytes

// Record ADR_REC, 85 bytes:
//   [0..4]   ADR_CD      prefecture code + municipality number ("000": the prefecture) (key 0)
//   [5..12]  ADR_PREF    prefecture name, 4 double-byte characters
//   [13..32] ADR_CITY    municipality name, 10 double-byte characters
//   [33..84] ADR_FILLER  written as blanks; REC_ADR copies it into its variable
extern std::string ADR_CD, ADR_PREF, ADR_CITY, ADR_FILLER;
// Derived, set only by REC_ADR: characters 1-2 and 3-5 of ADR_CD.
extern std::string ADR_PREFCD, ADR_CITYCD;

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
