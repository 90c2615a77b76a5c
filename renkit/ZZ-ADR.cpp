// Module ZZ-ADR: the address name master's state, field moves and record-manager calls.
#include "renkit/ZZ-ADR.h"

#include "renkit/RECMGR.h"

// Filled in by VALSET_ADR from DRVDAT and empty until then, so OPEN_ADR must come after
// VALSET_ADR.
std::string ADR_FILE_NAME;
// Passed by reference on each record-manager call; VALSET_ADR puts it back to ADR_REC_LEN.
uint32_t ADR_DATA_LEN = ADR_REC_LEN;
int16_t ADR_OPEN_FLAG = 0;
std::string ADR_POS_BLOCK(RECMGR_POS_BLOCK_LEN, ' ');
std::string ADR_REC(ADR_REC_LEN, ' ');
std::string ADR_CD, ADR_PREF, ADR_CITY, ADR_FILLER;
std::string ADR_PREFCD, ADR_CITYCD;

namespace {

// Prefixes of the error lines that the record-manager open and close helpers print, with the
// status after them, as in "STAT =  103".
const char kOpenError[] = "  ZZ-ADR  OPEN   ERROR  !!       STAT = ";
const char kCloseError[] = "  ZZ-ADR  CLOSE  ERROR  !!       STAT = ";

}  // namespace

void VALSET_ADR() {
  ADR_FILE_NAME = DRVDAT + "ZZ-ADR";
  ADR_DATA_LEN = ADR_REC_LEN;
  ADR_OPEN_FLAG = 0;
  ADR_POS_BLOCK.assign(RECMGR_POS_BLOCK_LEN, ' ');
}

int16_t OPEN_ADR(int16_t MODE) {
  return RECMGR_MODULE_OPEN(ADR_FILE_NAME, MODE, ADR_POS_BLOCK, ADR_REC, ADR_DATA_LEN,
                            ADR_OPEN_FLAG, kOpenError);
}

void CLOSE_ADR() {
  RECMGR_MODULE_CLOSE(ADR_POS_BLOCK, ADR_REC, ADR_DATA_LEN, ADR_OPEN_FLAG, kCloseError);
}

// The derived codes are cut from ADR_CD after the fields are read, so "13101" gives ADR_PREFCD
// "13" and ADR_CITYCD "101".
void REC_ADR() {
  RECLAYOUT_TO_FIELDS(ADR_LAYOUT, ADR_REC, ADR_REC_LEN);
  ADR_PREFCD = ADR_CD.substr(0, 2);
  ADR_CITYCD = ADR_CD.substr(2, 3);
}

// Writes only the layout's variables, so a change to ADR_PREFCD or ADR_CITYCD is lost unless
// ADR_CD changes too.
void SET_ADR() { RECLAYOUT_TO_RECORD(ADR_LAYOUT, ADR_REC, ADR_REC_LEN); }

void CLR_ADR() { RECLAYOUT_CLEAR(ADR_LAYOUT); }

// The four call routines share one body: OP alone picks the operation, and the record manager's
// status comes back as it is.
int16_t GET_ADR(const std::string& KEY, int16_t OP, int16_t KEYNO) {
  return RECMGR_MODULE_CALL(KEY, OP, KEYNO, ADR_POS_BLOCK, ADR_REC, ADR_DATA_LEN);
}
int16_t ADD_ADR(const std::string& KEY, int16_t OP, int16_t KEYNO) {
  return RECMGR_MODULE_CALL(KEY, OP, KEYNO, ADR_POS_BLOCK, ADR_REC, ADR_DATA_LEN);
}
int16_t UPD_ADR(const std::string& KEY, int16_t OP, int16_t KEYNO) {
  return RECMGR_MODULE_CALL(KEY, OP, KEYNO, ADR_POS_BLOCK, ADR_REC, ADR_DATA_LEN);
}
int16_t DEL_ADR(const std::string& KEY, int16_t OP, int16_t KEYNO) {
  return RECMGR_MODULE_CALL(KEY, OP, KEYNO, ADR_POS_BLOCK, ADR_REC, ADR_DATA_LEN);
}
